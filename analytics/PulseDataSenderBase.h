#pragma once
// PulseDataSenderBase: the sender's window of running uploads (at most 9), the background task that
// covers a run of uploads, and the reaction to network changes. A subclass supplies the retransmission
// of stored blocks and what happens once every task has ended.
//
// Everything runs on the agent's serial queue except networkStatusChanged, which only queues work.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotification.h"

class PulseHttpAsyncTask;

// What the sender takes from the agent's facade.
class PulseDataSenderHost {
public:
    virtual ~PulseDataSenderHost() = default;
    // The API key whose blocks are sent.
    virtual std::string apiKey() const = 0;
    // Whether the platform can run background tasks.
    virtual bool isBackgroundSupported() const = 0;
};

class PulseDataSenderBase : public std::enable_shared_from_this<PulseDataSenderBase> {
public:
    static constexpr size_t kMaxRunningTasks = 9;

    // `queue` is the agent's queue (not retained); `host` the facade (not retained).
    PulseDataSenderBase(const dispatch_queue_t& queue, std::weak_ptr<PulseDataSenderHost> host);
    // Stops observing and cancels the running tasks.
    virtual ~PulseDataSenderBase();
    PulseDataSenderBase(const PulseDataSenderBase&) = delete;
    PulseDataSenderBase& operator=(const PulseDataSenderBase&) = delete;

    // Observes PulseNetworkStatusChangedNotification; call once, after construction.
    void initialize();

    // Fewer than 9 tasks running.
    bool hasOngoingTasksWindow() const { return runningTasks_.size() < kMaxRunningTasks; }
    void registerNewTask(const std::shared_ptr<PulseHttpAsyncTask>& task);
    // Removes the task; after a success, retransmits stored blocks; once none runs, didCompleteAllTasks.
    void unregisterTask(const PulseHttpAsyncTask* task, bool completedSuccessfuly);
    // retransmitNotSentBlocks, unless the application is in the background.
    void performRetransmitNotSentBlocks();
    void cancelTasks();
    void startBackgroundTaskTrackingIfNeeded();
    void stopBackgroundTasksTracking();
    // On the posting thread: when the network is reachable, queues performRetransmitNotSentBlocks.
    void networkStatusChanged(const NSNotification& notification);

    const std::vector<std::shared_ptr<PulseHttpAsyncTask>>& runningTasks() const { return runningTasks_; }

protected:
    virtual void retransmitNotSentBlocks() = 0;
    virtual void didCompleteAllTasks() = 0;

    dispatch_queue_t queue() const { return queue_.lock(); }
    std::shared_ptr<PulseDataSenderHost> host() const { return host_.lock(); }

private:
    std::vector<std::shared_ptr<PulseHttpAsyncTask>> runningTasks_;
    uint64_t backgroundTask_ = 0;
    std::weak_ptr<DispatchQueue> queue_;
    std::weak_ptr<PulseDataSenderHost> host_;
    bool observing_ = false;
};
