#include "platform/kernel/ProcessFacts.h"

#include <csignal>
#include <ctime>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(ProcessFacts, TheOwnProcess)
{
    const std::optional<Kernel::ProcessFacts> facts = Kernel::processFacts(getpid());
    ASSERT_TRUE(facts);
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    EXPECT_EQ(facts->processID, getpid());
    EXPECT_EQ(facts->parentProcessID, getppid());
    EXPECT_EQ(facts->name, name);
    EXPECT_FALSE(facts->traced);
    // Started before now, and not before the machine could have booted.
    EXPECT_LE(facts->startSeconds, time(nullptr));
    EXPECT_GT(facts->startSeconds, 1000000000);
    EXPECT_GE(facts->startMicroseconds, 0);
    EXPECT_LT(facts->startMicroseconds, 1000000);
}

TEST(ProcessFacts, NoSuchProcess)
{
    EXPECT_FALSE(Kernel::processFacts(-5));
    EXPECT_FALSE(Kernel::processFacts(0x7ffffff0));
}

TEST(ProcessFacts, AChildThisProcessTracesIsTraced)
{
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    close(release[0]);
    ASSERT_EQ(ptrace(PTRACE_SEIZE, child, nullptr, nullptr), 0);
    const std::optional<Kernel::ProcessFacts> facts = Kernel::processFacts(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(release[1]);
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->traced);
    EXPECT_EQ(facts->parentProcessID, getpid());
}

}  // namespace
