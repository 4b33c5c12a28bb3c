#pragma once
// NSOperation: a unit of work with dependencies, run by an NSOperationQueue (or by calling start()).
// An operation is ready when every dependency has finished, or as soon as it is cancelled: a
// cancelled operation still passes through its queue, but start() then only marks it finished.
//
// Subclasses put their work in main(). An operation that finishes later than start() returns (its
// work continues on another thread or run loop) overrides start(), calls setExecuting(true) there and
// finish() when done.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NSOperationQueue;

class NSOperation : public std::enable_shared_from_this<NSOperation> {
public:
    NSOperation() = default;
    virtual ~NSOperation() = default;
    NSOperation(const NSOperation&) = delete;
    NSOperation& operator=(const NSOperation&) = delete;

    // Runs main() on the calling thread unless cancelled, then finishes.
    virtual void start();
    virtual void main() {}

    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    bool isReady() const;

    // Dependencies may belong to other queues. Add them before the operation is queued.
    void addDependency(const std::shared_ptr<NSOperation>& operation);
    void removeDependency(const std::shared_ptr<NSOperation>& operation);
    std::vector<std::shared_ptr<NSOperation>> dependencies() const;

    // Runs once, on the thread that finishes the operation, after it is marked finished.
    std::function<void()> completionBlock() const;
    void setCompletionBlock(std::function<void()> block);

    // Blocks the calling thread until the operation has finished.
    void waitUntilFinished();

    std::string name() const;
    void setName(std::string name);

protected:
    void setExecuting(bool executing);
    // Marks the operation finished (once), wakes waiters, runs the completion block and lets the
    // queues and dependants move on.
    void finish();

private:
    friend class NSOperationQueue;
    // Called (on whatever thread) when the operation finishes or becomes ready through cancellation.
    void addStateObserver(std::function<void()> observer);
    void notifyObservers();

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::shared_ptr<NSOperation>> dependencies_;
    std::vector<std::function<void()>> observers_;
    std::function<void()> completionBlock_;
    std::string name_;
    bool cancelled_ = false;
    bool executing_ = false;
    bool finishedFlag_ = false;
};

// NSBlockOperation: runs its blocks one after the other.
class NSBlockOperation : public NSOperation {
public:
    static std::shared_ptr<NSBlockOperation> blockOperationWithBlock(std::function<void()> block);
    void addExecutionBlock(std::function<void()> block);
    void main() override;

private:
    std::mutex blocksMutex_;
    std::vector<std::function<void()>> blocks_;
};
