#pragma once
// LogCapture: the log lines written while it lives, from any thread, for a test to read. Every test
// that looks at what was logged uses it: lines reach the sink on whatever thread logs them (a queue's
// worker, a kit's thread), and a test reading a plain vector meanwhile races with them.

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSLog.h"

// Installs its sink on construction and puts the previous one back on destruction, so a test that
// stops at a failed assertion leaves no sink behind. The lines are shared with the sink, not held by
// the capture alone: captures ended out of order leave no sink pointing at a capture that is gone.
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

    // A copy of the lines so far, in the order they were logged.
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->lines;
    }
    // True when a line so far holds `part`.
    bool contains(const std::string& part) const
    {
        const auto all = lines();
        return std::any_of(all.begin(), all.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // How many lines so far are exactly `line`.
    size_t count(const std::string& line) const
    {
        const auto all = lines();
        return size_t(std::count(all.begin(), all.end(), line));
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
