/*
 * Checks the shared signal handler's chaining in child processes: registering one signal twice
 * still hands on to the disposition the first registration replaced, an ignored signal without
 * callbacks keeps the process running, and a callback returning true keeps the earlier handler
 * from running.
 */
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashSignalHandler.h"

namespace {

// Signal dispositions are the process's: each case runs in a process of its own.
class SignalHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Counts calls to earlierHandler within the child.
int earlierHandlerCalls = 0;

void earlierHandler(int)
{
    ++earlierHandlerCalls;
}

TEST_F(SignalHandlerDeathTest, ASignalRegisteredTwiceHandsOnToTheActionItFirstReplaced)
{
    EXPECT_EXIT(
        {
            signal(SIGUSR1, earlierHandler);
            PulseCrashSignalHandler& handler = PulseCrashSignalHandler::sharedHandler();
            if (!handler.registerHandlerWithSignal(SIGUSR1, nullptr) || !handler.registerHandlerWithSignal(SIGUSR1, nullptr)) _exit(1);
            raise(SIGUSR1);
            fprintf(stderr, "earlier handler called %d time(s)\n", earlierHandlerCalls);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "earlier handler called 1 time");
}

TEST_F(SignalHandlerDeathTest, AnIgnoredSignalWithoutCrashCallbacksStaysHandled)
{
    EXPECT_EXIT(
        {
            signal(SIGUSR2, SIG_IGN);
            if (!PulseCrashSignalHandler::sharedHandler().registerHandlerWithSignal(SIGUSR2, nullptr)) _exit(1);
            raise(SIGUSR2);
            fprintf(stderr, "still running\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "still running");
}

TEST_F(SignalHandlerDeathTest, ACallbackThatHandlesTheSignalEndsTheChain)
{
    EXPECT_EXIT(
        {
            static int seen = 0;
            signal(SIGUSR1, earlierHandler);
            const auto handles = [](int signo, siginfo_t*, ucontext_t*, void* context, const pulsecrash_signal_handler_next*) {
                *static_cast<int*>(context) = signo;
                // Returning true marks the signal handled: the expected text shows the callback
                // stored SIGUSR1's number and earlierHandler never ran.
                return true;
            };
            if (!PulseCrashSignalHandler::sharedHandler().registerHandlerForSignal(SIGUSR1, handles, &seen, nullptr)) _exit(1);
            raise(SIGUSR1);
            fprintf(stderr, "callback saw %d, earlier handler %d\n", seen, earlierHandlerCalls);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "callback saw 10, earlier handler 0");
}

}  // namespace
