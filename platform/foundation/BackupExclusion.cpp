/*
 * Sets and reads the backup-exclusion mark as a user extended attribute of the file, whose value
 * is compared with the one written.
 */
#include "platform/foundation/BackupExclusion.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

namespace {

constexpr std::string_view kExcludedValue = "false";

}  // namespace

namespace BackupExclusion {

bool exclude(const std::filesystem::path& path)
{
    return ::setxattr(path.c_str(), kAttributeName, kExcludedValue.data(), kExcludedValue.size(), 0) == 0;
}

std::optional<bool> isExcluded(const std::filesystem::path& path)
{
    char value[16] = {};
    const ssize_t length = ::getxattr(path.c_str(), kAttributeName, value, sizeof value);
    if (length < 0) {
        // A file without the attribute is simply not excluded. Any other failure, such as a
        // missing file, no attribute support or a value too long for the buffer, leaves the answer
        // unknown.
        if (errno == ENODATA) return false;
        return std::nullopt;
    }
    return std::string_view(value, size_t(length)) == kExcludedValue;
}

}  // namespace BackupExclusion
