#pragma once
// SNOperation: the base of the client's concurrent operations: an explicit state (paused, ready,
// executing, finished) whose every change is announced to key-value observers ("isPaused", "isReady",
// "isExecuting", "isFinished"), so that operation queues take readiness and the end from it. A paused
// operation is not ready: its queue holds it back until it is resumed.
//
// Transitions: paused -> ready; ready -> paused, executing, or finished once cancelled; executing ->
// paused or finished; finished -> nothing; an unset state -> anything. Others are ignored. Each change is
// tested and made under the operation's recursive lock.
//
// Made with std::make_shared; any thread.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSOperation.h"

class SNOperation : public NSOperation {
public:
    enum State : int32_t { Paused = -1, NotSet = 0, Ready = 1, Executing = 2, Finished = 3 };

    SNOperation() = default;

    // Changes the state when the transition is allowed (see above), announcing it.
    void setState(int32_t state);
    int32_t state() const;

    bool isReady() const override;
    bool isExecuting() const override;
    bool isFinished() const override;
    bool isCancelled() const override;
    bool isConcurrent() const override { return true; }
    // Announces "isCancelled", marks the operation cancelled and cancels the base operation.
    void cancel() override;

    // Where a subclass has its requests report (the main queue when unset).
    dispatch_queue_t responseQueue() const;
    void setResponseQueue(dispatch_queue_t queue);

protected:
    std::recursive_mutex& lock() const { return lock_; }

private:
    static const char* keyForState(int32_t state);

    mutable std::recursive_mutex lock_;
    bool wasCancelled_ { false };
    int32_t state_ { Ready };
    dispatch_queue_t responseQueue_;
};
