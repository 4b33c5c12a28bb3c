#pragma once
// Waiting for a child process of a test: bounded, so that a child that hangs fails the test with a
// message instead of holding the test program until ctest ends it. Header-only.

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

// Waits for `child` (`what` names it in the failure) to end, at most `boundSeconds` of real time (a hang
// guard: a crash handler stuck under load, a child that waits for nothing); past it the child is killed
// and the test fails saying so. Its status as waitpid gives it.
inline int waitForChild(pid_t child, const std::string& what = "the child process", int boundSeconds = 120)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&ended, 1, boundSeconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            ADD_FAILURE() << "still waiting for " << what << " (pid " << child << ") to end after " << boundSeconds << " s: killed";
            kill(child, SIGKILL);
        }
        close(pidfd);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}
