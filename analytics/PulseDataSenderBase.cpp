/*
 * Keeps the sender's list of running tasks, one platform background task that spans each run of
 * uploads, and a network-change observer. registerNewTask begins background tracking with the
 * first task. unregisterTask removes a task and retransmits after a success; once the list is
 * empty, it calls didCompleteAllTasks and ends the background task. Both successes and
 * reachable-network notifications go through performRetransmitNotSentBlocks, which does nothing
 * while the application is in the background.
 */
#include "analytics/PulseDataSenderBase.h"

#include <algorithm>

#include "analytics/PulseHttpAsyncTask.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"

PulseDataSenderBase::PulseDataSenderBase(const dispatch_queue_t& queue, std::weak_ptr<PulseDataSenderHost> host)
    : queue_(queue), host_(std::move(host))
{
}

PulseDataSenderBase::~PulseDataSenderBase()
{
    // The observer is removed under this pointer, the key that initialize registered it with.
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
    cancelTasks();
    stopBackgroundTasksTracking();
}

void PulseDataSenderBase::initialize()
{
    // weak_from_this is empty until the object is owned by a shared_ptr, and then every
    // notification would be ignored. That is why initialize is called after construction.
    std::weak_ptr<PulseDataSenderBase> weak = weak_from_this();
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [weak](const NSNotification& notification) {
            if (auto self = weak.lock()) self->networkStatusChanged(notification);
        },
        PulseNetworkStatusChangedNotification, nullptr);
    observing_ = true;
}

void PulseDataSenderBase::registerNewTask(const std::shared_ptr<PulseHttpAsyncTask>& task)
{
    if (!task) return;
    startBackgroundTaskTrackingIfNeeded();
    // The window is not enforced here: callers check hasOngoingTasksWindow before sending.
    runningTasks_.push_back(task);
}

void PulseDataSenderBase::unregisterTask(const PulseHttpAsyncTask* task, bool completedSuccessfuly)
{
    if (!task) return;
    // Tasks are matched by address. A task that is already gone, for example cleared by
    // cancelTasks, is skipped, but the success and empty-list steps still run.
    auto it = std::find_if(runningTasks_.begin(), runningTasks_.end(), [&](const auto& running) { return running.get() == task; });
    if (it != runningTasks_.end()) runningTasks_.erase(it);
    // Retransmission runs before the empty check, so the tasks it starts keep the list non-empty
    // and the background task running.
    if (completedSuccessfuly) performRetransmitNotSentBlocks();
    if (runningTasks_.empty()) {
        didCompleteAllTasks();
        stopBackgroundTasksTracking();
    }
}

void PulseDataSenderBase::performRetransmitNotSentBlocks()
{
    if (UIApplication::sharedApplication()->applicationState() == UIApplicationStateBackground) {
        PulseUtil::log(2, "Pulse: application is in background, skipping sending data.");
        return;
    }
    retransmitNotSentBlocks();
}

void PulseDataSenderBase::cancelTasks()
{
    // The list is emptied before any task is cancelled, so it holds no task that is being
    // cancelled.
    std::vector<std::shared_ptr<PulseHttpAsyncTask>> tasks = std::move(runningTasks_);
    runningTasks_.clear();
    for (const auto& task : tasks) task->cancelTask();
}

void PulseDataSenderBase::startBackgroundTaskTrackingIfNeeded()
{
    auto facade = host();
    // Only one background task is held at a time; tasks registered later share it.
    if (!facade || !facade->isBackgroundSupported() || backgroundTask_ != UIBackgroundTaskInvalid) return;
    PulseUtil::log(2, "Pulse: start background task");
    backgroundTask_ = UIApplication::sharedApplication()->beginBackgroundTaskWithExpirationHandler(
        [] { PulseUtil::log(2, "Pulse: expiration handler reached"); });
}

void PulseDataSenderBase::stopBackgroundTasksTracking()
{
    if (backgroundTask_ == UIBackgroundTaskInvalid) return;
    PulseUtil::log(2, "Pulse: stop background task");
    UIApplication::sharedApplication()->endBackgroundTask(backgroundTask_);
    backgroundTask_ = UIBackgroundTaskInvalid;
}

void PulseDataSenderBase::networkStatusChanged(const NSNotification&)
{
    // Only the reachability check and the log run on the posting thread; the retransmission is
    // moved to the queue.
    const bool reachable = PulseNetworkUtil::isNetworkReachable();
    PulseUtil::log(2, "PulseSession: networkStatusChanged to %@ reachable", reachable ? "" : "not");
    if (!reachable) return;
    auto work = queue();
    if (!work) return;
    std::weak_ptr<PulseDataSenderBase> weak = weak_from_this();
    dispatch_async(work, [weak] {
        if (auto self = weak.lock()) self->performRetransmitNotSentBlocks();
    });
}
