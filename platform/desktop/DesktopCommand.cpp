#include "platform/desktop/DesktopCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace DesktopCommand {

std::string find(const std::string& name)
{
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat st{};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

// What the tool wrote into `fd` from its start, without a trailing line end; then no one writes there
// any more.
std::string readSaid(int fd)
{
    std::string said(kMaxSaid, '\0');
    ssize_t n;
    do {
        n = ::pread(fd, said.data(), said.size(), 0);
    } while (n < 0 && errno == EINTR);
    said.resize(n > 0 ? size_t(n) : 0);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    // A browser the opener started still holds the file: its later writes fail instead of growing it.
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
    return said;
}

}  // namespace

Result run(const std::vector<std::string>& argv, bool quiet)
{
    Result result;
    if (argv.empty()) return result;
    const std::string program = find(argv[0]);
    if (program.empty()) return result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The tool's output and messages go to a file in memory, not to the terminal; it is read once the
    // tool ended (a pipe could not be left to programs the tool starts: they would block on it, or die
    // writing once it closed).
    int said = -1;
    if (!quiet) {
        said = ::memfd_create("desktop-tool", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (said < 0) quiet = true;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, said, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, said, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started == 0) {
        int status = 0;
        int waited;
        while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited == pid) {
            if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
            else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
        }
        if (said >= 0) result.said = readSaid(said);
    }
    if (said >= 0) ::close(said);
    return result;
}

}  // namespace DesktopCommand
