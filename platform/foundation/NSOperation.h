#pragma once
// NSOperation: a unit of work with dependencies, run by an NSOperationQueue (or by calling start()).
// An operation is ready when every dependency has finished, or as soon as it is cancelled: a
// cancelled operation still passes through its queue, but start() then only marks it finished.
//
// Subclasses put their work in main(). An operation that finishes later than start() returns (its
// work continues on another thread or run loop) overrides start(), calls setExecuting(true) there and
// finish() when done.
//
// An operation that keeps a state of its own (a concurrent operation that can pause) overrides the
// state readings (isReady, isExecuting, isFinished, isCancelled) and announces each change of them with
// willChangeValueForKey / didChangeValueForKey ("isReady", "isExecuting", "isFinished", "isCancelled",
// or keys of its own): the queue then takes readiness and the end from those readings, the completion
// block runs when "isFinished" is announced with isFinished() true, and key-value observers hear every
// announcement.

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

    virtual void cancel();
    virtual bool isCancelled() const;
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    virtual bool isReady() const;
    virtual bool isConcurrent() const { return false; }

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

    // Key-value observing of the state keys: the observer hears each announcement, `prior` YES for the
    // coming change and NO once it is done, on the thread that made the change. Observers stay for the
    // operation's life.
    using KeyValueObserver = std::function<void(const std::string& key, bool prior)>;
    void addKeyValueObserver(KeyValueObserver observer);

protected:
    // Announcements of a change of a state reading (see the top of this file).
    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);

    void setExecuting(bool executing);
    // Marks the operation finished (once), wakes waiters, runs the completion block and lets the
    // queues and dependants move on.
    void finish();

private:
    friend class NSOperationQueue;
    // Called (on whatever thread) when the operation finishes or becomes ready through cancellation.
    void addStateObserver(std::function<void()> observer);
    void notifyObservers();
    // Ends an operation that will never run (its queue's turn was dropped with the process's state):
    // cancelled and finished, waiters woken, its completion dropped unrun and nobody told.
    void abandon();

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::shared_ptr<NSOperation>> dependencies_;
    std::vector<std::function<void()>> observers_;
    std::vector<KeyValueObserver> keyValueObservers_;
    std::function<void()> completionBlock_;
    std::string name_;
    bool cancelled_ = false;
    bool executing_ = false;
    bool finishedFlag_ = false;
    bool completionDone_ = false;   // the completion block has run (or been dropped) and waiters woken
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
