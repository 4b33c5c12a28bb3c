#include "platform/foundation/Environment.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct EnvironmentState {
    std::mutex mutex;
    fs::path dataFolder;
    fs::path bundleFolder;
    std::vector<std::pair<std::string, std::function<void()>>> resets;
};

EnvironmentState& environmentState()
{
    static EnvironmentState s;
    return s;
}

fs::path defaultDataFolder()
{
    if (const char* dir = std::getenv("TREVANOLIX_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "trevanolix";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/trevanolix";
    return fs::temp_directory_path() / "trevanolix";
}

fs::path defaultBundleFolder()
{
    if (const char* dir = std::getenv("TREVANOLIX_BUNDLE_DIR"); dir && *dir) return dir;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path() / "resources";
    return fs::current_path() / "resources";
}

// The data folder holds the token store and the keychain: only its owner may enter it. Made so when
// missing; an existing one of ours with wider permissions is narrowed (not a shared folder such as /tmp
// that someone named as the data folder).
// Narrowing takes rights from the group and the others only: a folder its owner made read-only stays so.
constexpr fs::perms groupAndOthers = fs::perms::group_all | fs::perms::others_all;

void ownerOnlyDataFolder(const fs::path& root)
{
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        fs::create_directories(root, ec);
        fs::permissions(root, fs::perms::owner_all, ec);
        return;
    }
    struct stat st{};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    if ((st.st_mode & (S_IWOTH | S_ISVTX)) != 0) return;
    if ((st.st_mode & 077) != 0) fs::permissions(root, groupAndOthers, fs::perm_options::remove, ec);
}

// A folder of the data folder `root` only its owner may enter, each level of `relative` (the data
// folder too): made so when missing, and narrowed when it exists with wider permissions.
fs::path ownerOnly(const fs::path& root, const fs::path& relative)
{
    std::error_code ec;
    ownerOnlyDataFolder(root);
    fs::path p = root;
    for (const fs::path& part : relative) {
        p /= part;
        if (fs::create_directory(p, ec)) fs::permissions(p, fs::perms::owner_all, ec);
        else fs::permissions(p, groupAndOthers, fs::perm_options::remove, ec);
    }
    return p;
}

}  // namespace

namespace Environment {

fs::path dataFolder()
{
    EnvironmentState& s = environmentState();
    std::lock_guard lock(s.mutex);
    if (s.dataFolder.empty()) s.dataFolder = defaultDataFolder();
    return s.dataFolder;
}

void setDataFolder(const fs::path& folder)
{
    EnvironmentState& s = environmentState();
    std::lock_guard lock(s.mutex);
    s.dataFolder = folder;
}

fs::path bundleFolder()
{
    EnvironmentState& s = environmentState();
    std::lock_guard lock(s.mutex);
    if (s.bundleFolder.empty()) s.bundleFolder = defaultBundleFolder();
    return s.bundleFolder;
}

void setBundleFolder(const fs::path& folder)
{
    EnvironmentState& s = environmentState();
    std::lock_guard lock(s.mutex);
    s.bundleFolder = folder;
}

fs::path defaultsFolder() { return ownerOnly(dataFolder(), "Preferences"); }
fs::path documentsFolder() { return ownerOnly(dataFolder(), "Documents"); }
fs::path cachesFolder() { return ownerOnly(dataFolder(), "Caches"); }
fs::path libraryFolder() { return ownerOnly(dataFolder(), "Library"); }
fs::path logsFolder() { return ownerOnly(dataFolder(), fs::path("Library") / "Logs"); }
fs::path appGroupFolder(const std::string& group) { return ownerOnly(dataFolder(), fs::path("Groups") / group); }

void registerReset(const std::string& name, std::function<void()> reset)
{
    EnvironmentState& s = environmentState();
    std::lock_guard lock(s.mutex);
    for (auto& entry : s.resets) {
        if (entry.first == name) {
            entry.second = std::move(reset);
            return;
        }
    }
    s.resets.emplace_back(name, std::move(reset));
}

void resetAll()
{
    std::vector<std::pair<std::string, std::function<void()>>> resets;
    {
        EnvironmentState& s = environmentState();
        std::lock_guard lock(s.mutex);
        resets = s.resets;
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) it->second();
}

}  // namespace Environment
