/*
 * Keeps an operation's state behind a recursive lock and lets it move only along the allowed
 * transitions, announcing each move to key-value observers under that lock. Readiness needs both
 * the state Ready and the base operation's own readiness; cancelling marks the flag and then
 * cancels the base. A cancelled operation that is still Ready may then go straight to Finished.
 */
#include "social/SNOperation.h"

namespace {

bool allowed(int32_t from, int32_t to, bool cancelled)
{
    switch (from) {
    case SNOperation::Paused: return to == SNOperation::Ready;
    case SNOperation::Ready:
        return to == SNOperation::Paused || to == SNOperation::Executing || (to == SNOperation::Finished && cancelled);
    case SNOperation::Executing: return to == SNOperation::Paused || to == SNOperation::Finished;
    case SNOperation::Finished: return false;
    // NotSet and any number outside the enum land here, so from them every move is allowed.
    default: return true;
    }
}

}  // namespace

const char* SNOperation::keyForState(int32_t state)
{
    switch (state) {
    case Paused: return "isPaused";
    case Ready: return "isReady";
    case Executing: return "isExecuting";
    case Finished: return "isFinished";
    default: return "state";
    }
}

void SNOperation::setState(int32_t state)
{
    std::lock_guard guard(lock_);
    // A move that is not allowed is dropped without any notice, and so is a move to the same
    // state.
    if (!allowed(state_, state, wasCancelled_)) return;
    const std::string newKey = keyForState(state);
    const std::string oldKey = keyForState(state_);
    // The new state's key is announced around the old one's, so observers see both flags change in
    // one nested pair.
    willChangeValueForKey(newKey);
    willChangeValueForKey(oldKey);
    state_ = state;
    didChangeValueForKey(oldKey);
    didChangeValueForKey(newKey);
}

int32_t SNOperation::state() const
{
    std::lock_guard guard(lock_);
    return state_;
}

bool SNOperation::isReady() const
{
    {
        std::lock_guard guard(lock_);
        // The lock is released before the base is asked.
        if (state_ != Ready) return false;
    }
    return NSOperation::isReady();
}

bool SNOperation::isExecuting() const
{
    return state() == Executing;
}

bool SNOperation::isFinished() const
{
    return state() == Finished;
}

bool SNOperation::isCancelled() const
{
    std::lock_guard guard(lock_);
    return wasCancelled_;
}

void SNOperation::cancel()
{
    {
        std::lock_guard guard(lock_);
        // The announcement is made under the lock; the base cancel runs after the lock is
        // released.
        willChangeValueForKey("isCancelled");
        wasCancelled_ = true;
        didChangeValueForKey("isCancelled");
    }
    NSOperation::cancel();
}

dispatch_queue_t SNOperation::responseQueue() const
{
    std::lock_guard guard(lock_);
    return responseQueue_ ? responseQueue_ : dispatch_get_main_queue();
}

void SNOperation::setResponseQueue(dispatch_queue_t queue)
{
    std::lock_guard guard(lock_);
    responseQueue_ = std::move(queue);
}
