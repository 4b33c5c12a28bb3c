#pragma once
// Waiting for real I/O in tests: runs the main run loop (without moving the manual clock) until the
// event a test needs has happened. The bound is a hang guard only, far beyond what any event takes on a
// machine busy with other builds and test shards: a test never relies on something happening within a
// given span of real time.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLSession.h"

// How long a wait may last before the test calls it a hang (below ctest's limit for a whole program).
inline constexpr std::chrono::seconds kHangGuard{300};

// Success once `condition` holds; a failure saying "still waiting for <what> after <bound> s" when
// `bound` of real time passed first. `what` names the event ("the second upload"). Runs nothing but
// `condition`: for a wait that must not run the main run loop's blocks.
inline ::testing::AssertionResult waitUntil(const std::string& what, const std::function<bool()>& condition,
                                            std::chrono::seconds bound = kHangGuard)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (condition()) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline)
            return ::testing::AssertionFailure() << "still waiting for " << what << " after " << bound.count() << " s";
        std::this_thread::yield();
    }
}

// As waitUntil, running the main run loop's due work before each look at `condition`.
inline ::testing::AssertionResult runMainLoopUntil(const std::string& what, const std::function<bool()>& condition,
                                                  std::chrono::seconds bound = kHangGuard)
{
    auto loop = NSRunLoop::mainRunLoop();
    return waitUntil(what, [&] {
        loop->runFor(0);
        return condition();
    }, bound);
}

// Until every background queue is idle, no URL transfer is in flight (but the `heldTransfers` a case
// keeps open on purpose) and `alsoQuiet` (when given) holds, twice in a row, running the main run loop
// in between: what is left is timed work of the manual clock. Fails only past the hang guard, saying
// which of the three was still busy.
inline ::testing::AssertionResult runMainLoopUntilQuiet(const std::function<bool()>& alsoQuiet = nullptr,
                                                       int64_t heldTransfers = 0)
{
    int quietPasses = 0;
    bool idle = false;
    int64_t transfers = 0;
    bool also = false;
    const auto settled = runMainLoopUntil("quiet queues and transfers", [&] {
        idle = dispatch_background_work_idle();
        transfers = NSURLSession::transfersInFlight();
        also = !alsoQuiet || alsoQuiet();
        const bool quiet = idle && transfers == heldTransfers && also;
        quietPasses = quiet ? quietPasses + 1 : 0;
        return quietPasses >= 2;
    });
    if (settled) return settled;
    return ::testing::AssertionFailure() << "not quiet after " << kHangGuard.count() << " s: background work "
                                         << (idle ? "idle" : "busy") << ", " << transfers << " URL transfer(s) in flight, "
                                         << (also ? "the case's own condition held" : "the case's own condition did not hold");
}
