#pragma once
// NSOperationQueue: runs operations when they are ready, at most maxConcurrentOperationCount at a time
// (unlimited by default), in the order added among the ready ones. Operations run on the dispatch
// pool's threads; those of mainQueue() run on the main run loop, one at a time.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSOperation.h"

inline constexpr int64_t NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

class NSOperationQueue : public std::enable_shared_from_this<NSOperationQueue> {
public:
    // The queue of the main run loop. Tests get a fresh one per case.
    ~NSOperationQueue();
    static std::shared_ptr<NSOperationQueue> mainQueue();
    // The queue running the calling operation; on the main thread outside any operation, the main
    // queue; otherwise null.
    static std::shared_ptr<NSOperationQueue> currentQueue();

    NSOperationQueue() = default;
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    void addOperation(const std::shared_ptr<NSOperation>& operation);
    void addOperations(const std::vector<std::shared_ptr<NSOperation>>& operations, bool waitUntilFinished);
    void addOperationWithBlock(std::function<void()> block);

    // The operations not finished yet, in the order added.
    std::vector<std::shared_ptr<NSOperation>> operations() const;
    size_t operationCount() const;
    // Operations added to any queue of the process and not finished yet (a transfer an operation carries
    // counts until it ends). For front ends that settle before they look (the headless driver).
    static int64_t unfinishedOperationsInAllQueues();

    int64_t maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int64_t count);
    // A suspended queue starts no operation; the running ones go on.
    bool isSuspended() const;
    void setSuspended(bool suspended);

    void cancelAllOperations();
    // Blocks the calling thread until every operation added so far has finished. Not for mainQueue()
    // on the main thread, whose operations need that thread to run.
    void waitUntilAllOperationsAreFinished();

    std::string name() const;
    void setName(std::string name);

private:
    void startReadyOperations();
    // startReadyOperations on the queue's own thread. An operation announces its state changes holding
    // its own lock; asking the other operations whether they are ready on that thread would take their
    // locks under it, and two operations announcing at once would wait for each other.
    void startReadyOperationsLater();
    void operationFinished(const NSOperation* operation);

    bool isMain_ = false;
    mutable std::mutex mutex_;
    std::condition_variable allFinished_;
    std::vector<std::shared_ptr<NSOperation>> operations_;   // not finished, in the order added
    std::vector<const NSOperation*> started_;
    int64_t maxConcurrent_ = NSOperationQueueDefaultMaxConcurrentOperationCount;
    bool suspended_ = false;
    std::string name_;
};
