#include "platform/foundation/NSUncaughtExceptionHandler.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

uintptr_t throwerStart = 0;

[[gnu::noinline]] void throwFromHere(bool platformException)
{
    throwerStart = reinterpret_cast<uintptr_t>(&throwFromHere);
    if (platformException) throw NSException(NSRangeException, "index 7 beyond bounds");
    throw std::out_of_range("position 9");
}

void report(const NSException& exception)
{
    const auto& addresses = exception.callStackReturnAddresses();
    const bool throwSite = std::any_of(addresses.begin(), addresses.end(), [](uintptr_t a) { return a > throwerStart && a < throwerStart + 4096; });
    fprintf(stderr, "uncaught %s: %s (throw site %s)\n", exception.name().c_str(), exception.reason().c_str(), throwSite ? "seen" : "missing");
}

// The exceptions are thrown on threads of their own: nothing catches them there (the death test's own
// statement is wrapped in a catch).
class NSUncaughtExceptionHandlerDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(NSUncaughtExceptionHandlerDeathTest, TheHandlerGetsThePlatformsExceptionWithItsThrowSiteThenTheProcessAborts)
{
    EXPECT_EXIT(
        {
            NSSetUncaughtExceptionHandler(report);
            std::thread([] { throwFromHere(true); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "uncaught NSRangeException: index 7 beyond bounds \\(throw site seen\\)");
}

TEST_F(NSUncaughtExceptionHandlerDeathTest, AnyOtherExceptionIsNamedByItsType)
{
    EXPECT_EXIT(
        {
            NSSetUncaughtExceptionHandler(report);
            std::thread([] { throwFromHere(false); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "uncaught std::out_of_range: position 9 \\(throw site seen\\)");
}

TEST(NSUncaughtExceptionHandler, TheInstalledHandlerCanBeReadAndRemoved)
{
    NSSetUncaughtExceptionHandler(report);
    EXPECT_EQ(NSGetUncaughtExceptionHandler(), &report);
    NSSetUncaughtExceptionHandler(nullptr);
    EXPECT_EQ(NSGetUncaughtExceptionHandler(), nullptr);
}

}  // namespace
