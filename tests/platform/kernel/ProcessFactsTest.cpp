/*
 * Checks processFacts and allProcesses against what the running process can learn of itself: its
 * id, parent, prctl name and start time. It also checks that the table rises in pid order, that
 * ids with no process give an empty result, and that a child this process traces through
 * TracedChild is reported as traced.
 */
#include "platform/kernel/ProcessFacts.h"

#include <ctime>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TracedChild.h"

namespace {

TEST(ProcessFacts, TheOwnProcess)
{
    const std::optional<Kernel::ProcessFacts> facts = Kernel::processFacts(getpid());
    ASSERT_TRUE(facts);
    // PR_GET_NAME writes at most 16 bytes, null included; the buffer is zeroed so the name is
    // always terminated.
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    EXPECT_EQ(facts->processID, getpid());
    EXPECT_EQ(facts->parentProcessID, getppid());
    EXPECT_EQ(facts->name, name);
    EXPECT_FALSE(facts->traced);
    // Started before now, and not before the machine could have booted.
    EXPECT_LE(facts->startSeconds, time(nullptr));
    // The start time must be a real epoch time, not zero or a small offset; microseconds must lie
    // within one second.
    EXPECT_GT(facts->startSeconds, 1000000000);
    EXPECT_GE(facts->startMicroseconds, 0);
    EXPECT_LT(facts->startMicroseconds, 1000000);
}

TEST(ProcessFacts, TheProcessTableListsThisProcessAndItsParentInPidOrder)
{
    const auto processes = Kernel::allProcesses();
    ASSERT_TRUE(processes);
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    bool self = false;
    bool parent = false;
    for (size_t i = 0; i < processes->size(); ++i) {
        const Kernel::ProcessEntry& entry = (*processes)[i];
        if (i > 0) {
            // Strictly rising ids also mean no pid appears twice.
            EXPECT_LT((*processes)[i - 1].processID, entry.processID);
        }
        if (entry.processID == getpid()) {
            self = true;
            EXPECT_EQ(entry.name, name);
        }
        // The parent must be listed too, not only this process.
        if (entry.processID == getppid()) parent = true;
    }
    EXPECT_TRUE(self);
    EXPECT_TRUE(parent);
}

TEST(ProcessFacts, NoSuchProcess)
{
    // A negative id and one near the top of the pid range both give an empty optional.
    EXPECT_FALSE(Kernel::processFacts(-5));
    EXPECT_FALSE(Kernel::processFacts(0x7ffffff0));
}

TEST(ProcessFacts, AChildThisProcessTracesIsTraced)
{
    TracedChild child;
    ASSERT_TRUE(child.traced());
    const std::optional<Kernel::ProcessFacts> facts = Kernel::processFacts(child.pid());
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->traced);
    // The tracer is this process, which is also the child's parent.
    EXPECT_EQ(facts->parentProcessID, getpid());
}

}  // namespace
