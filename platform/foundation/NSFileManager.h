#pragma once
// NSFileManager: the few file operations the system needs, over std::filesystem, with failures reported
// as NSError values (NSCocoaErrorDomain codes below, the POSIX error as the underlying error).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

inline constexpr int64_t NSFileNoSuchFileError = 4;
inline constexpr int64_t NSFileReadUnknownError = 256;
inline constexpr int64_t NSFileReadNoSuchFileError = 260;
inline constexpr int64_t NSFileReadCorruptFileError = 259;
inline constexpr int64_t NSFileWriteUnknownError = 512;
inline constexpr int64_t NSFileWriteFileExistsError = 516;
inline constexpr int64_t NSPropertyListReadCorruptError = 3840;
inline constexpr int64_t NSPropertyListWriteInvalidError = 3852;
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";

class NSFileManager {
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    bool fileExistsAtPath(const std::filesystem::path& path) const;
    bool fileExistsAtPath(const std::filesystem::path& path, bool* isDirectory) const;
    bool createDirectoryAtPath(const std::filesystem::path& path, bool withIntermediateDirectories, NSError* error = nullptr) const;
    bool removeItemAtPath(const std::filesystem::path& path, NSError* error = nullptr) const;
    // Fails when something already exists at the destination, as the platform does.
    bool moveItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to, NSError* error = nullptr) const;
    bool copyItemAtPath(const std::filesystem::path& from, const std::filesystem::path& to, NSError* error = nullptr) const;
    // Names of the entries (not paths), sorted.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::filesystem::path& path, NSError* error = nullptr) const;
    // The file's bytes; empty when it cannot be read.
    std::optional<Value::Data> contentsAtPath(const std::filesystem::path& path, NSError* error = nullptr) const;
    // Writes the file atomically without waiting for the disk (see replaceFileAtomically); missing
    // folders are not created.
    bool createFileAtPath(const std::filesystem::path& path, const Value::Data& contents, NSError* error = nullptr) const;
};

// Replaces the file with the bytes through a temporary file in the same folder, flushed to disk and
// renamed over the target, so a crash leaves either the old file or the new one. The file gets
// `permissions` (less the process's umask).
bool writeFileAtomically(const std::filesystem::path& path, const void* bytes, size_t length, NSError* error = nullptr,
                         unsigned permissions = 0644);
// As writeFileAtomically, without waiting for the disk: readers and a process that is killed meanwhile
// still find the old file or the new one, but after a power loss the file may be neither. For files
// rewritten very often, and for second copies, whose loss in a power cut is acceptable.
bool replaceFileAtomically(const std::filesystem::path& path, const void* bytes, size_t length, NSError* error = nullptr,
                           unsigned permissions = 0644);
// Reads a whole file; empty (with NSFileReadNoSuchFileError or NSFileReadUnknownError) when it cannot.
std::optional<Value::Data> readFile(const std::filesystem::path& path, NSError* error = nullptr);
// Keeps a damaged file beside itself as "<file>.corrupt" (then ".corrupt.1", ... when that exists), so
// that a fresh one can start in its place without losing the user's data. Answers the new path, or
// nothing (with *error filled) when the file could not be renamed.
std::optional<std::filesystem::path> moveFileAsideAsCorrupt(const std::filesystem::path& path, NSError* error = nullptr);
// Keeps a damaged file's bytes under the same kind of name while the file itself stays where it is (a
// second name for it, or a copy where the file system has no hard links), so that a repaired file can
// then take its place in one rename. Answers the new path, or nothing (with *error filled).
[[nodiscard]] std::optional<std::filesystem::path> keepFileAsCorrupt(const std::filesystem::path& path, NSError* error = nullptr);
// An error of the POSIX errno, wrapped in NSCocoaErrorDomain's `code` with the path.
NSError fileError(int64_t code, int posixError, const std::filesystem::path& path);
