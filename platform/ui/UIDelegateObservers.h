#pragma once
// UIDelegateObservers: who wants to hear when a controller's delegate changes (the stand-in's form of
// observing the "delegate" key). A controller owns one list and notifies it after each change.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

class UIDelegateObservers {
public:
    // `changed` runs after every later change, for as long as the answered token is held.
    std::shared_ptr<void> observe(std::function<void()> changed);
    // Tells every observer still held (one that drops its token meanwhile is not told any more).
    void notify();

private:
    std::vector<std::weak_ptr<std::function<void()>>> observers_;
};
