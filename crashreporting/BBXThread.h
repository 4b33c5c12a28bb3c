#pragma once
// BBXThread: one thread of a converted crash: its names, its frames and its importance (bit value 4 marks
// the crashed thread). Made with std::make_shared; filled by one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crashreporting/BBXStackFrame.h"
#include "platform/foundation/Value.h"

class BBXThread {
public:
    static constexpr uint32_t kCrashedImportance = 4;

    const std::optional<std::string>& pthreadName() const { return pthreadName_; }
    void setPthreadName(std::optional<std::string> name) { pthreadName_ = std::move(name); }
    const std::optional<std::string>& dispatchQueueName() const { return dispatchQueueName_; }
    void setDispatchQueueName(std::optional<std::string> name) { dispatchQueueName_ = std::move(name); }
    const std::vector<std::shared_ptr<BBXStackFrame>>& frames() const { return frames_; }
    void addFrame(std::shared_ptr<BBXStackFrame> frame) { frames_.push_back(std::move(frame)); }
    // Nothing in this system fills them.
    const Value::Dictionary& registers() const { return registers_; }
    uint32_t importance() const { return importance_; }
    void setImportance(uint32_t importance) { importance_ = importance; }

    bool crashed() const { return (importance_ & kCrashedImportance) != 0; }
    // Sets or clears bit value 4 of the importance.
    void setCrashed(bool crashed) { importance_ = crashed ? importance_ | kCrashedImportance : importance_ & ~kCrashedImportance; }

private:
    std::optional<std::string> pthreadName_;
    std::optional<std::string> dispatchQueueName_;
    std::vector<std::shared_ptr<BBXStackFrame>> frames_;
    Value::Dictionary registers_;
    uint32_t importance_ { 0 };
};
