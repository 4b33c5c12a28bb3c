#include "tests/support/OtherUser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kOpenFile = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kOpenProgram = kOpenFolder;

// `original` at `copy`: a folder made anew, each of its entries shared the same way; a file hard-linked
// when its own mode already lets everyone use it, copied otherwise. Symbolic links are followed: their
// targets may lie where the other user cannot go. What the other user needs of the copy: to read it,
// and to run or enter it.
int shareEntry(const fs::path& original, const fs::path& copy)
{
    const fs::file_status status = fs::status(original);
    if (fs::is_directory(status)) {
        fs::create_directory(copy);
        fs::permissions(copy, kOpenFolder);
        for (const fs::directory_entry& entry : fs::directory_iterator(original)) shareEntry(entry.path(), copy / entry.path().filename());
        return R_OK | X_OK;
    }
    const bool program = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
    const fs::perms everyone = fs::perms::others_read | (program ? fs::perms::others_exec : fs::perms::none);
    const bool linked = (status.permissions() & everyone) == everyone &&
                        ::linkat(AT_FDCWD, original.c_str(), AT_FDCWD, copy.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linked) {
        fs::copy_file(original, copy);
        fs::permissions(copy, program ? kOpenProgram : kOpenFile);
    }
    return program ? R_OK | X_OK : R_OK;
}

bool optionSeparator(char c)
{
    // What the sanitizers' option parser takes for the end of a value.
    return c == ' ' || c == ',' || c == ':' || c == '\n' || c == '\t' || c == '\r';
}

// One path that another user could not use: the index of the need, the folder on its way that stopped
// the user (-1: the path itself) and the system's error. Written by the probing child, whole.
struct Refusal {
    int need;
    int folder;
    int error;
};

std::string accessWords(int access, bool folder)
{
    std::string words;
    const auto add = [&words](const char* word) { words += (words.empty() ? "" : " and ") + std::string(word); };
    if (access & R_OK) add("read");
    if (access & W_OK) add("write");
    if (access & X_OK) add(folder ? "enter" : "run");
    return words;
}

std::string ownerAndMode(const fs::path& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return "cannot be examined: " + std::string(std::strerror(errno));
    std::ostringstream out;
    out << "owner " << st.st_uid << ", group " << st.st_gid << ", mode 0" << std::oct << (st.st_mode & 07777);
    return out.str();
}

}  // namespace

namespace OtherUser {

SharedFiles::SharedFiles()
{
    std::string pattern = (fs::temp_directory_path() / "trx-shared-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    folder_ = pattern;
    fs::permissions(folder_, kOpenFolder);
}

SharedFiles::~SharedFiles()
{
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

fs::path SharedFiles::share(const fs::path& original)
{
    // Each share in a folder of its own keeps the original's name (a program's name is in what it logs).
    const fs::path place = folder_ / std::to_string(needs_.size() + 1);
    fs::create_directory(place);
    fs::permissions(place, kOpenFolder);
    fs::path name = original.lexically_normal().filename();
    if (name.empty()) name = original.lexically_normal().parent_path().filename();
    const fs::path copy = place / name;
    needs_.push_back({copy, shareEntry(original, copy)});
    return copy;
}

std::string SharedFiles::shareSuppressions(const std::string& options)
{
    std::string result;
    size_t at = 0;
    while (at < options.size()) {
        if (optionSeparator(options[at])) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < options.size() && options[at] != '=' && !optionSeparator(options[at])) ++at;
        const std::string name = options.substr(start, at - start);
        std::string value;
        if (at < options.size() && options[at] == '=') {
            ++at;
            if (at < options.size() && (options[at] == '\'' || options[at] == '"')) {
                const size_t close = options.find(options[at], at + 1);
                const size_t end = close == std::string::npos ? options.size() : close;
                value = options.substr(at + 1, end - at - 1);
                at = close == std::string::npos ? options.size() : close + 1;
            } else {
                const size_t valueStart = at;
                while (at < options.size() && !optionSeparator(options[at])) ++at;
                value = options.substr(valueStart, at - valueStart);
            }
        }
        const std::string option = name == "suppressions" && !value.empty()
                                       ? name + "='" + share(value).string() + "'"
                                       : options.substr(start, at - start);
        result += (result.empty() ? "" : ":") + option;
    }
    return result;
}

std::string unreachable(uid_t user, const std::vector<Need>& needs)
{
    // Every string the probing child uses is made before the fork: the child of a threaded process
    // only switches its user, asks and writes.
    std::vector<fs::path> paths;
    std::vector<std::vector<fs::path>> folders;   // each path's folders, from the root down
    for (const Need& need : needs) {
        const fs::path path = fs::absolute(need.path).lexically_normal();
        std::vector<fs::path> on;
        fs::path folder = path.root_path();
        for (const fs::path& part : path.relative_path()) {
            on.push_back(folder);
            folder /= part;
        }
        paths.push_back(path);
        folders.push_back(std::move(on));
    }

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return "pipe: " + std::string(std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return "fork: " + std::string(std::strerror(errno));
    }
    if (child == 0) {
        const auto refuse = [&report](Refusal refusal) {
            if (::write(report[1], &refusal, sizeof refusal) != ssize_t(sizeof refusal)) ::_exit(2);
        };
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) {
            refuse({-1, -1, errno});
            ::_exit(1);
        }
        for (size_t i = 0; i < paths.size(); ++i) {
            bool passed = true;
            for (size_t f = 0; f < folders[i].size() && passed; ++f) {
                if (::access(folders[i][f].c_str(), X_OK) != 0) {
                    refuse({int(i), int(f), errno});
                    passed = false;
                }
            }
            if (passed && ::access(paths[i].c_str(), needs[i].access) != 0) refuse({int(i), -1, errno});
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::ostringstream said;
    Refusal refusal{};
    while (::read(report[0], &refusal, sizeof refusal) == ssize_t(sizeof refusal)) {
        const std::string why = std::strerror(refusal.error);
        if (refusal.need < 0) {
            said << "cannot become user " << user << ": " << why << "\n";
            continue;
        }
        const fs::path& path = paths[size_t(refusal.need)];
        said << path.string() << ": ";
        if (refusal.folder >= 0) {
            const fs::path& folder = folders[size_t(refusal.need)][size_t(refusal.folder)];
            said << "user " << user << " may not pass through the folder " << folder.string() << " (" << ownerAndMode(folder) << ")";
        } else {
            said << "user " << user << " may not " << accessWords(needs[size_t(refusal.need)].access, fs::is_directory(path))
                 << " it (" << ownerAndMode(path) << ")";
        }
        said << ": " << why << "\n";
    }
    ::close(report[0]);
    const int status = waitForChild(child, "the check as user " + std::to_string(user));
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && said.str().empty()))
        said << "the process that asked as user " << user << " ended with status " << status << "\n";
    return said.str();
}

}  // namespace OtherUser
