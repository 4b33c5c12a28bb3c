/*
 * Tests for NSOperationQueue and NSBlockOperation. They cover ordering and limits set by the
 * concurrency width, dependencies that span queues, cancellation, the main queue driven by the
 * main run loop, a reset that happens while a thread waits on the main queue, and whether the
 * queue reads operation state outside its own lock. Operations run on queue threads, so the
 * fixture's note appends to order under a mutex. noting wraps note in a block operation, and each
 * case compares the recorded order.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestSupport.h"

namespace {

class OperationQueueTest : public TrxTest {
protected:
    // Guards order, because operations on several queue threads can append to it at the same time.
    std::mutex mutex;
    std::vector<std::string> order;
    void note(const std::string& what)
    {
        std::lock_guard lock(mutex);
        order.push_back(what);
    }
    std::shared_ptr<NSBlockOperation> noting(const std::string& what)
    {
        return NSBlockOperation::blockOperationWithBlock([this, what] { note(what); });
    }
};

TEST_F(OperationQueueTest, AWidthOfOneRunsOperationsInTheOrderAdded)
{
    auto queue = std::make_shared<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    for (int i = 0; i < 20; ++i) queue->addOperation(noting(std::to_string(i)));
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(20u, order.size());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(std::to_string(i), order[i]);
    // A count of zero after the wait shows that finished operations leave the queue.
    EXPECT_EQ(0u, queue->operationCount());
}

TEST_F(OperationQueueTest, TheWidthBoundsHowManyRunAtOnce)
{
    auto queue = std::make_shared<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(2);
    auto started = dispatch_semaphore_create(0);
    auto release = dispatch_semaphore_create(0);
    // running counts the blocks now inside their body, most keeps the highest value running
    // reached, and finished counts completed blocks.
    std::atomic<int> running{0}, most{0}, finished{0};
    for (int i = 0; i < 6; ++i) {
        queue->addOperationWithBlock([&] {
            const int now = ++running;
            // Raises most to now only when now is larger; a failed compare_exchange_weak reloads
            // seen and retries. For example, with most at 1 and now at 2, most becomes 2, and the
            // loop stops once most is at least now.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            dispatch_semaphore_signal(started);
            // Every block holds here until it is released, so the first two occupy both slots of
            // the width.
            dispatch_semaphore_wait(release, DISPATCH_TIME_FOREVER);
            --running;
            ++finished;
        });
    }
    dispatch_semaphore_wait(started, DISPATCH_TIME_FOREVER);
    dispatch_semaphore_wait(started, DISPATCH_TIME_FOREVER);
    // With DISPATCH_TIME_NOW the wait returns nonzero at once when no third signal is pending.
    EXPECT_NE(0, dispatch_semaphore_wait(started, DISPATCH_TIME_NOW)) << "a third started while two run";
    // All six still count, two running and four waiting.
    EXPECT_EQ(6u, queue->operationCount());
    // Six signals, one for each block, including the four that have not started yet.
    for (int i = 0; i < 6; ++i) dispatch_semaphore_signal(release);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(6, finished.load());
    EXPECT_EQ(2, most.load());
}

TEST_F(OperationQueueTest, DependenciesOrderOperationsAcrossQueues)
{
    auto first = std::make_shared<NSOperationQueue>();
    auto second = std::make_shared<NSOperationQueue>();
    auto fetch = noting("fetch");
    auto parse = noting("parse");
    auto report = noting("report");
    parse->addDependency(fetch);
    report->addDependency(parse);
    report->addDependency(fetch);
    // Suspending first keeps fetch from running, so parse is still not ready even though report
    // and parse sit on an active queue.
    first->setSuspended(true);
    second->addOperation(report);
    second->addOperation(parse);
    first->addOperation(fetch);
    EXPECT_FALSE(parse->isReady());
    first->setSuspended(false);
    // Waiting on report is enough, because it depends on both of the other operations.
    report->waitUntilFinished();
    EXPECT_EQ((std::vector<std::string>{"fetch", "parse", "report"}), order);
}

TEST_F(OperationQueueTest, ACancelledOperationSkipsItsWorkButStillFinishes)
{
    auto queue = std::make_shared<NSOperationQueue>();
    queue->setSuspended(true);
    auto gate = noting("gate");
    auto cancelled = noting("cancelled");
    auto after = noting("after");
    bool completed = false;
    cancelled->setCompletionBlock([&] { completed = true; });
    cancelled->addDependency(gate);
    after->addDependency(cancelled);
    // false means the call returns without waiting for the operations to finish.
    queue->addOperations({gate, cancelled, after}, false);
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isReady()) << "cancelling ignores the dependencies";
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(completed);
    // Cancelling makes the operation ready before gate finishes, so after may run before gate and
    // the order is not fixed.
    std::sort(order.begin(), order.end());
    EXPECT_EQ((std::vector<std::string>{"after", "gate"}), order) << "the cancelled block never ran";
}

TEST_F(OperationQueueTest, TheMainQueueRunsOperationsOnTheMainRunLoop)
{
    auto main = NSOperationQueue::mainQueue();
    EXPECT_EQ(1, main->maxConcurrentOperationCount());
    EXPECT_EQ(main, NSOperationQueue::currentQueue()) << "the main thread counts as the main queue";
    std::shared_ptr<NSOperationQueue> current;
    bool onMain = false;
    main->addOperationWithBlock([&] {
        onMain = NSThread::isMainThread();
        current = NSOperationQueue::currentQueue();
    });
    EXPECT_FALSE(onMain);
    // Runs the main loop without waiting, which executes the pending operation.
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(main, current);

    auto other = std::make_shared<NSOperationQueue>();
    std::shared_ptr<NSOperationQueue> seen;
    // true makes the call wait, so seen is set by the time it returns.
    other->addOperations({NSBlockOperation::blockOperationWithBlock([&] { seen = NSOperationQueue::currentQueue(); })},
                         true);
    EXPECT_EQ(other, seen);
}

TEST_F(OperationQueueTest, AWaitForAMainQueueOperationEndsWhenTheLoopIsDroppedBeforeItRuns)
{
    // A case ends while a background thread waits for an operation of the main queue: the reset drops
    // the main run loop and the main queue. The waiter goes on; the operation counts as cancelled and
    // finished, and neither its work nor its completion ran.
    bool ran = false;
    bool completed = false;
    auto op = NSBlockOperation::blockOperationWithBlock([&] { ran = true; });
    op->setCompletionBlock([&] { completed = true; });
    // The waiter blocks inside addOperations until the operation ends or the reset lets it go.
    std::thread waiter([main = NSOperationQueue::mainQueue(), op] { main->addOperations({op}, true); });
    // Until the operation's block waits in the loop: a mode of its own runs none of the loop's blocks,
    // but it returns at once when there is none to run.
    while (!NSRunLoop::mainRunLoop()->runMode("trx.test.elsewhere", Clock::now())) std::this_thread::yield();
    Environment::resetAll();
    waiter.join();
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(completed);
}

// An operation that, each time it is asked about its state, checks from another thread that its queue
// can still be used: operations may take their own locks in those readings while another thread holds
// that lock and reports a change into the queue, so the queue must not ask them under its own lock.
class QueueProbingOperation : public NSOperation {
public:
    // A weak pointer, so the operation does not keep its queue alive; probe does nothing once the
    // queue is gone or was never set.
    std::weak_ptr<NSOperationQueue> queue;
    // Mutable because the const state overrides update these counters.
    mutable std::atomic<int> readings{0};
    mutable std::atomic<int> readingsUnderTheQueuesLock{0};

    bool isReady() const override
    {
        probe();
        return NSOperation::isReady();
    }
    bool isFinished() const override
    {
        probe();
        return NSOperation::isFinished();
    }

private:
    void probe() const
    {
        auto q = queue.lock();
        if (!q) return;
        ++readings;
        // Shared with the detached thread, so it can still set the value after probe has timed out
        // and returned.
        auto answered = std::make_shared<std::promise<void>>();
        auto answer = answered->get_future();
        std::thread([q, answered] {
            (void)q->operationCount();
            answered->set_value();
        }).detach();
        // If the queue holds its lock while asking for this state, the other thread's
        // operationCount cannot answer within kHangGuard.
        if (answer.wait_for(kHangGuard) != std::future_status::ready) ++readingsUnderTheQueuesLock;
    }
};

TEST_F(OperationQueueTest, TheQueueAsksItsOperationsAboutTheirStateOutsideItsOwnLock)
{
    auto queue = std::make_shared<NSOperationQueue>();
    auto first = std::make_shared<QueueProbingOperation>();
    auto second = std::make_shared<QueueProbingOperation>();
    second->addDependency(first);
    first->queue = queue;
    second->queue = queue;
    // second is added before first, so the queue has to read readiness to respect the dependency.
    queue->addOperations({second, first}, false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(second->isFinished());
    // Confirms that the probes actually ran, so the two zero counts below mean something.
    EXPECT_GT(first->readings.load() + second->readings.load(), 0);
    EXPECT_EQ(0, first->readingsUnderTheQueuesLock.load());
    EXPECT_EQ(0, second->readingsUnderTheQueuesLock.load());
}

}  // namespace
