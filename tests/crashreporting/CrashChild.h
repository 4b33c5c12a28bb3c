#pragma once
// Running the crash child (tests/crashreporting/child) on a data folder: it sets the crash context up and
// crashes as told. Its sanitizers leave the fatal signals to the default action or the handlers.
// Header-only.

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "tests/support/CrashChildSanitizers.h"

extern char** environ;

// Runs the child on `folder` and waits for it; its status as waitpid gives it.
inline int runCrashChild(const std::string& folder, const std::string& kind)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*variable, "UBSAN_OPTIONS=", 14) != 0) {
            environment.push_back(*variable);
        }
    }
    environment.push_back(CrashChildSanitizers::kASanOptions);
    environment.push_back(CrashChildSanitizers::kUBSanOptions);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = TRX_CRASHREPORTING_CHILD;
    std::string folderArgument = folder;
    std::string kindArgument = kind;
    char* argv[] = {program.data(), folderArgument.data(), kindArgument.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
