/*
 * Runs operations through a small state machine whose cancelled, executing and finished flags live
 * under one mutex. start runs main at most once. finish then sets the flags, runs the completion
 * block once, wakes waiters and calls the state observers. An operation may instead report its end
 * through didChangeValueForKey with "isFinished"; completionDone_ keeps the block to a single run
 * whichever path comes first. Observers and blocks are always called from copies taken outside the
 * lock, so they may call back into the operation.
 */
#include "platform/foundation/NSOperation.h"

#include <algorithm>

#include "platform/foundation/DispatchPool.h"

void NSOperation::start()
{
    {
        std::lock_guard lock(mutex_);
        // A start while running, or after finishing, does nothing.
        if (finishedFlag_ || executing_) return;
        // A cancelled operation is not marked executing, but it is still finished below.
        executing_ = !cancelled_;
    }
    // finish runs on every exit, including an exception from main, so waiters are always woken.
    struct FinishOnExit {
        NSOperation& op;
        ~FinishOnExit() { op.finish(); }
    } finishOnExit{*this};
    // A cancel that lands after the lock was released still skips main.
    if (!isCancelled()) main();
}

void NSOperation::cancel()
{
    {
        std::lock_guard lock(mutex_);
        // A repeated cancel, or a cancel after finishing, sends no second notification.
        if (cancelled_ || finishedFlag_) return;
        cancelled_ = true;
    }
    notifyObservers();   // it may be ready now
}

bool NSOperation::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool NSOperation::isExecuting() const
{
    std::lock_guard lock(mutex_);
    return executing_;
}

bool NSOperation::isFinished() const
{
    std::lock_guard lock(mutex_);
    return finishedFlag_;
}

bool NSOperation::isReady() const
{
    std::vector<std::shared_ptr<NSOperation>> dependencies;
    {
        std::lock_guard lock(mutex_);
        // A cancelled operation is ready at once, so it can be started and finished without
        // waiting for its dependencies.
        if (cancelled_) return true;
        // The list is copied, and each dependency is checked outside this lock, so two operations'
        // mutexes are never held together.
        dependencies = dependencies_;
    }
    return std::all_of(dependencies.begin(), dependencies.end(),
                       [](const std::shared_ptr<NSOperation>& d) { return d->isFinished(); });
}

void NSOperation::addDependency(const std::shared_ptr<NSOperation>& operation)
{
    // Null, self and duplicates are ignored.
    if (!operation || operation.get() == this) return;
    std::lock_guard lock(mutex_);
    if (std::find(dependencies_.begin(), dependencies_.end(), operation) == dependencies_.end())
        dependencies_.push_back(operation);
}

void NSOperation::removeDependency(const std::shared_ptr<NSOperation>& operation)
{
    {
        std::lock_guard lock(mutex_);
        std::erase(dependencies_, operation);
    }
    notifyObservers();
}

std::vector<std::shared_ptr<NSOperation>> NSOperation::dependencies() const
{
    std::lock_guard lock(mutex_);
    return dependencies_;
}

std::function<void()> NSOperation::completionBlock() const
{
    std::lock_guard lock(mutex_);
    return completionBlock_;
}

void NSOperation::setCompletionBlock(std::function<void()> block)
{
    std::lock_guard lock(mutex_);
    completionBlock_ = std::move(block);
}

void NSOperation::waitUntilFinished()
{
    DispatchPool::BlockedScope blocked;   // a worker waiting here leaves its place in the pool to others
    std::unique_lock lock(mutex_);
    // Both finish and abandon set these flags and notify.
    finished_.wait(lock, [&] { return finishedFlag_ || completionDone_; });
}

void NSOperation::addKeyValueObserver(KeyValueObserver observer)
{
    std::lock_guard lock(mutex_);
    keyValueObservers_.push_back(std::move(observer));
}

void NSOperation::willChangeValueForKey(const std::string& key)
{
    std::vector<KeyValueObserver> observers;
    {
        std::lock_guard lock(mutex_);
        observers = keyValueObservers_;
    }
    // Observers get true before a change and false after it.
    for (auto& o : observers) o(key, true);
}

void NSOperation::didChangeValueForKey(const std::string& key)
{
    std::vector<KeyValueObserver> observers;
    {
        std::lock_guard lock(mutex_);
        observers = keyValueObservers_;
    }
    for (auto& o : observers) o(key, false);
    if (key == "isFinished" && isFinished()) {
        std::function<void()> completion;
        {
            std::lock_guard lock(mutex_);
            // This flag is shared with finish and abandon, so the completion block runs at most
            // once across all of them.
            if (completionDone_) return;
            completionDone_ = true;
            completion = std::move(completionBlock_);
            completionBlock_ = nullptr;
            finished_.notify_all();
        }
        // Holds the operation alive in case an observer drops its last owner.
        auto keepAlive = weak_from_this().lock();
        if (completion) completion();
        notifyObservers();
    } else if (key == "isReady" || key == "isCancelled") {
        notifyObservers();
    }
}

std::string NSOperation::name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

void NSOperation::setName(std::string name)
{
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void NSOperation::setExecuting(bool executing)
{
    std::lock_guard lock(mutex_);
    executing_ = executing;
}

void NSOperation::abandon()
{
    std::function<void()> completion;   // dropped outside the lock
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    executing_ = false;
    finishedFlag_ = true;
    completionDone_ = true;
    // No completion block runs and no observer is notified; waiters are still woken.
    completion.swap(completionBlock_);
    finished_.notify_all();
}

void NSOperation::finish()
{
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        // Once finish, abandon or the isFinished path has run, a further finish does nothing.
        if (finishedFlag_ || completionDone_) return;
        finishedFlag_ = true;
        completionDone_ = true;
        executing_ = false;
        completion = std::move(completionBlock_);   // run once; dropping it also ends any cycle through it
        finished_.notify_all();
    }
    auto keepAlive = weak_from_this().lock();   // observers may drop the last owner
    if (completion) completion();
    notifyObservers();
}

void NSOperation::addStateObserver(std::function<void()> observer)
{
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

void NSOperation::notifyObservers()
{
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        // The copy lets an observer add observers without deadlocking.
        observers = observers_;
    }
    for (auto& o : observers) o();
}

std::shared_ptr<NSBlockOperation> NSBlockOperation::blockOperationWithBlock(std::function<void()> block)
{
    auto op = std::make_shared<NSBlockOperation>();
    op->addExecutionBlock(std::move(block));
    return op;
}

void NSBlockOperation::addExecutionBlock(std::function<void()> block)
{
    std::lock_guard lock(blocksMutex_);
    blocks_.push_back(std::move(block));
}

void NSBlockOperation::main()
{
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard lock(blocksMutex_);
        // Blocks run in the order they were added, on the calling thread. A block added while they
        // run is not run by this call, and null blocks are skipped.
        blocks = blocks_;
    }
    for (auto& b : blocks) {
        if (b) b();
    }
}
