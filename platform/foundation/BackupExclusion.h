#pragma once
// Marks files that the user's backups should leave out: a user extended attribute of the file,
// "user.xdg.robots.backup" = "false", which backup tools that follow the freedesktop convention honour.
// A file system without user extended attributes cannot carry the mark. Safe on any thread.

#include <filesystem>
#include <optional>

namespace BackupExclusion {

inline constexpr const char* kAttributeName = "user.xdg.robots.backup";

// Sets the mark on the file or folder at `path`; false when the item is missing or the file system
// keeps no user extended attributes.
[[nodiscard]] bool exclude(const std::filesystem::path& path);
// Whether the item carries the mark; empty when the item cannot be asked (missing, no attributes).
std::optional<bool> isExcluded(const std::filesystem::path& path);

}  // namespace BackupExclusion
