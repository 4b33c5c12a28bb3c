#pragma once
// Waiting for real I/O in tests: runs the main run loop (without moving the manual clock) until a
// condition holds, bounded by a generous real-time limit instead of a fixed sleep.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

// True once `condition` holds; false when `bound` of real time passed first.
inline bool runMainLoopUntil(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(30))
{
    auto loop = NSRunLoop::mainRunLoop();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        loop->runFor(0);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
}
