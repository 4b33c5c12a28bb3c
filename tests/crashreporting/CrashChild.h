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

#include "tests/support/ChildProcess.h"
#include "tests/support/CrashChildSanitizers.h"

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
    return waitForChild(child, program);
}

// Runs the child on `folder` and waits for it; its status as waitpid gives it.
inline int runCrashChild(const std::string& folder, const std::string& kind)
{
    return runChildProgram(TRX_CRASHREPORTING_CHILD, {folder, kind});
}
