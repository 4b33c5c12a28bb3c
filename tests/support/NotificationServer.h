#pragma once
// For tests of the desktop: a private session bus (dbus-daemon --session started by the test, its
// address put in DBUS_SESSION_BUS_ADDRESS while it lives) and a notification service on it that records
// what it is asked to show and can answer as a user would (choose a button, close a notification).

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/MainLoopWait.h"

class PrivateSessionBus {
public:
    // Starts the bus; address() is empty when dbus-daemon cannot be started.
    PrivateSessionBus();
    // Ends the bus (the process it started) and puts DBUS_SESSION_BUS_ADDRESS back.
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::optional<std::string> previous_;
};

class NotificationServer {
public:
    struct Shown {
        uint32_t id = 0;
        std::string appName, icon, summary, body;
        std::vector<std::pair<std::string, std::string>> actions;   // (key, title)
        std::map<std::string, std::string> hints;                   // text and boolean hints, as text
    };

    // Owns org.freedesktop.Notifications on the bus at `address`; ready() tells whether it does.
    explicit NotificationServer(const std::string& address);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    bool ready() const { return ready_; }
    std::vector<Shown> shown() const;
    // Waits in real time until at least `count` notifications were shown; fails saying so when `bound`
    // (a hang guard) passed first.
    ::testing::AssertionResult waitForShown(size_t count, std::chrono::seconds bound = kHangGuard) const;
    // The user chooses button `key` of notification `id` (then the notification closes).
    void invokeAction(uint32_t id, const std::string& key);
    // The user dismisses notification `id`.
    void dismiss(uint32_t id);

    // Called on the server's thread after each notification was shown.
    std::function<void(const Shown&)> onShown;
    // Called on the server's thread when a program takes a notification off the screen.
    std::function<void(uint32_t id)> onCloseRequested;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ready_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Shown> shown_;
    friend struct NotificationServerAccess;
};
