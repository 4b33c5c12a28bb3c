#pragma once
// What the analytics agent's tests share: captured log lines and a fixture on a fresh data folder (the
// waits for real I/O are those of tests/support/MainLoopWait.h).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TestSupport.h"
#include "tests/support/MainLoopWait.h"

// Collects the log lines written while it lives. A line logged on another thread may reach the sink
// just after the capture is gone: the lines are shared with the sink, not held by the capture alone.
class LogCapture {
public:
    LogCapture()
    {
        previous_ = NSLogSetSink([state = state_](const std::string& line) {
            std::lock_guard lock(state->mutex);
            state->lines.push_back(line);
        });
    }
    ~LogCapture() { NSLogSetSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->lines;
    }
    bool contains(const std::string& part) const
    {
        auto all = lines();
        return std::any_of(all.begin(), all.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    void clear()
    {
        std::lock_guard lock(state_->mutex);
        state_->lines.clear();
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    NSLogSink previous_;
};

// A port of 127.0.0.1 that nothing listens on (taken from the system and given back at once).
inline int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
