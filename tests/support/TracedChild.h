#pragma once
// A child process that waits until it is ended, traced by this process (PTRACE_SEIZE): for tests of
// what a process learns about a debugger. Header-only.

#include <csignal>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class TracedChild {
public:
    TracedChild()
    {
        int release[2];
        if (pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            char byte;
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        close(release[0]);
        release_ = release[1];
        traced_ = pid_ > 0 && ptrace(PTRACE_SEIZE, pid_, nullptr, nullptr) == 0;
    }
    ~TracedChild()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (release_ >= 0) close(release_);
    }
    TracedChild(const TracedChild&) = delete;
    TracedChild& operator=(const TracedChild&) = delete;

    pid_t pid() const { return pid_; }
    // The child runs and this process traces it.
    bool traced() const { return traced_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool traced_ = false;
};
