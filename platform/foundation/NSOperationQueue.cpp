#include "platform/foundation/NSOperationQueue.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchPool.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"

namespace {

thread_local std::vector<std::weak_ptr<NSOperationQueue>> runningOperationQueues;

struct RunningScope {
    explicit RunningScope(std::weak_ptr<NSOperationQueue> q) { runningOperationQueues.push_back(std::move(q)); }
    ~RunningScope() { runningOperationQueues.pop_back(); }
};

struct MainQueueHolder {
    std::mutex mutex;
    std::shared_ptr<NSOperationQueue> queue;
};

MainQueueHolder& mainHolder()
{
    static MainQueueHolder* holder = new MainQueueHolder;
    return *holder;
}

// Runs `block` on the queue's threads: the main run loop for the main queue, a worker otherwise.
void runOnQueueThread(bool isMain, std::function<void()> block)
{
    if (isMain)
        NSRunLoop::mainRunLoop()->performBlock(std::move(block));
    else
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), std::move(block));
}

}  // namespace

std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue()
{
    MainQueueHolder& h = mainHolder();
    std::lock_guard lock(h.mutex);
    if (!h.queue) {
        h.queue = std::make_shared<NSOperationQueue>();
        h.queue->isMain_ = true;
        h.queue->maxConcurrent_ = 1;
        h.queue->name_ = "NSOperationQueue Main Queue";
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("NSOperationQueue.main", [] {
                std::shared_ptr<NSOperationQueue> old;
                MainQueueHolder& holder = mainHolder();
                std::lock_guard l(holder.mutex);
                old.swap(holder.queue);
            });
        });
    }
    return h.queue;
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::currentQueue()
{
    if (!runningOperationQueues.empty()) return runningOperationQueues.back().lock();
    if (NSThread::isMainThread()) return mainQueue();
    return nullptr;
}

namespace {

std::atomic<int64_t>& unfinishedOperations()
{
    static std::atomic<int64_t> count{0};
    return count;
}

}  // namespace

NSOperationQueue::~NSOperationQueue()
{
    std::lock_guard lock(mutex_);
    unfinishedOperations() -= int64_t(operations_.size());
}

int64_t NSOperationQueue::unfinishedOperationsInAllQueues()
{
    return unfinishedOperations().load();
}

void NSOperationQueue::addOperation(const std::shared_ptr<NSOperation>& operation)
{
    if (!operation || operation->isFinished()) return;
    auto queued = [&] {
        return std::find(operations_.begin(), operations_.end(), operation) != operations_.end();
    };
    {
        std::lock_guard lock(mutex_);
        if (queued()) return;
    }
    // The queue listens before the operation is in it: once it is, a worker finishing the one before
    // may start it at once, and an operation that finished before the queue listened would keep the
    // queue waiting for it for ever.
    std::weak_ptr<NSOperationQueue> weak = weak_from_this();
    const NSOperation* raw = operation.get();
    operation->addStateObserver([weak, raw] {
        if (auto q = weak.lock()) q->operationFinished(raw);
    });
    for (auto& dependency : operation->dependencies()) {
        dependency->addStateObserver([weak] {
            if (auto q = weak.lock()) q->startReadyOperationsLater();
        });
    }
    {
        std::lock_guard lock(mutex_);
        if (queued()) return;
        operations_.push_back(operation);
        ++unfinishedOperations();
    }
    // One that finished elsewhere between the look above and now was told to a queue that did not hold it.
    if (operation->isFinished()) {
        operationFinished(raw);
        return;
    }
    startReadyOperations();
}

void NSOperationQueue::addOperations(const std::vector<std::shared_ptr<NSOperation>>& operations, bool waitUntilFinished)
{
    for (auto& op : operations) addOperation(op);
    if (!waitUntilFinished) return;
    for (auto& op : operations) op->waitUntilFinished();
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    addOperation(NSBlockOperation::blockOperationWithBlock(std::move(block)));
}

std::vector<std::shared_ptr<NSOperation>> NSOperationQueue::operations() const
{
    std::lock_guard lock(mutex_);
    return operations_;
}

size_t NSOperationQueue::operationCount() const
{
    std::lock_guard lock(mutex_);
    return operations_.size();
}

int64_t NSOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

void NSOperationQueue::setMaxConcurrentOperationCount(int64_t count)
{
    {
        std::lock_guard lock(mutex_);
        if (isMain_) return;   // the main queue runs one at a time
        maxConcurrent_ = count < 0 ? NSOperationQueueDefaultMaxConcurrentOperationCount : count;
    }
    startReadyOperations();
}

bool NSOperationQueue::isSuspended() const
{
    std::lock_guard lock(mutex_);
    return suspended_;
}

void NSOperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(mutex_);
        suspended_ = suspended;
    }
    if (!suspended) startReadyOperations();
}

void NSOperationQueue::cancelAllOperations()
{
    for (auto& op : operations()) op->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished()
{
    DispatchPool::BlockedScope blocked;
    std::unique_lock lock(mutex_);
    allFinished_.wait(lock, [&] { return operations_.empty(); });
}

std::string NSOperationQueue::name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

void NSOperationQueue::setName(std::string name)
{
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

void NSOperationQueue::startReadyOperations()
{
    // Operations are asked whether they are ready outside the queue's lock: an operation may hold its
    // own lock while it announces a change, and the announcement comes back into this queue.
    std::vector<std::shared_ptr<NSOperation>> waiting;
    {
        std::lock_guard lock(mutex_);
        if (suspended_) return;
        for (auto& op : operations_) {
            if (std::find(started_.begin(), started_.end(), op.get()) == started_.end()) waiting.push_back(op);
        }
    }
    std::vector<std::shared_ptr<NSOperation>> ready;
    for (auto& op : waiting) {
        if (op->isReady()) ready.push_back(std::move(op));
    }
    std::vector<std::shared_ptr<NSOperation>> toStart;
    {
        std::lock_guard lock(mutex_);
        if (suspended_) return;
        for (auto& op : ready) {
            if (maxConcurrent_ >= 0 && int64_t(started_.size()) >= maxConcurrent_) break;
            // Another caller may have started it meanwhile, or it may have left the queue.
            if (std::find(started_.begin(), started_.end(), op.get()) != started_.end()) continue;
            if (std::find(operations_.begin(), operations_.end(), op) == operations_.end()) continue;
            started_.push_back(op.get());
            toStart.push_back(op);
        }
    }
    std::weak_ptr<NSOperationQueue> weak = weak_from_this();
    for (auto& op : toStart) {
        auto run = [weak, op] {
            RunningScope scope(weak);
            op->start();
        };
        if (!isMain_) {
            runOnQueueThread(false, std::move(run));
            continue;
        }
        // Should the main run loop be dropped before the block runs (the process's state is reset), the
        // operation is over: whoever waits for it goes on. Nothing of it runs then, neither its work nor
        // its completion, and no queue hears of it.
        struct EndIfDropped {
            explicit EndIfDropped(std::shared_ptr<NSOperation> dropped) : op(std::move(dropped)) {}
            EndIfDropped(const EndIfDropped&) = delete;
            EndIfDropped& operator=(const EndIfDropped&) = delete;
            ~EndIfDropped()
            {
                if (!ran) op->abandon();
            }
            std::shared_ptr<NSOperation> op;
            bool ran = false;
        };
        auto guard = std::make_shared<EndIfDropped>(op);
        NSRunLoop::mainRunLoop()->performBlock([guard, run = std::move(run)] {
            guard->ran = true;
            run();
        });
    }
}

void NSOperationQueue::startReadyOperationsLater()
{
    std::weak_ptr<NSOperationQueue> weak = weak_from_this();
    runOnQueueThread(isMain_, [weak] {
        if (auto q = weak.lock()) q->startReadyOperations();
    });
}

void NSOperationQueue::operationFinished(const NSOperation* operation)
{
    std::shared_ptr<NSOperation> held;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(operations_.begin(), operations_.end(),
                               [&](const std::shared_ptr<NSOperation>& op) { return op.get() == operation; });
        if (it != operations_.end()) held = *it;
    }
    // Not finished: a cancellation, which may have made it ready. Asked outside the lock, as above.
    if (held && held->isFinished()) {
        std::shared_ptr<NSOperation> released;
        std::lock_guard lock(mutex_);
        auto it = std::find(operations_.begin(), operations_.end(), held);
        if (it != operations_.end()) {
            released = std::move(*it);
            operations_.erase(it);
            --unfinishedOperations();
            std::erase(started_, operation);
            if (operations_.empty()) allFinished_.notify_all();
        }
    }
    startReadyOperationsLater();
}
