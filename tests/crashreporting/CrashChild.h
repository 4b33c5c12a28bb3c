#pragma once
// Running the crash children: the crash child (tests/crashreporting/child) on a data folder sets the
// crash context up and crashes as told; the kit child (tests/crashreporting/kitchild) starts the whole kit
// first. Its sanitizers leave the fatal signals to the default action or the handlers.
// Header-only.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "tests/support/CrashChildSanitizers.h"

// Waits for the child to end, at most `boundSeconds` of real time: a child that hangs (a crash handler
// stuck under load) is killed then, so that the test fails with SIGKILL instead of hanging. Its status
// as waitpid gives it.
inline int waitForChild(pid_t child, int boundSeconds = 120)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&ended, 1, boundSeconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) kill(child, SIGKILL);
        close(pidfd);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs `program` with `arguments` under the crash children's sanitizer options (standard output
// silenced) and waits for it; its status as waitpid gives it.
inline int runChildProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment = CrashChildSanitizers::environment();
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return waitForChild(child);
}

// Runs the child on `folder` and waits for it; its status as waitpid gives it.
inline int runCrashChild(const std::string& folder, const std::string& kind)
{
    return runChildProgram(TRX_CRASHREPORTING_CHILD, {folder, kind});
}
