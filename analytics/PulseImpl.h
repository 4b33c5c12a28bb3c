#pragma once
// PulseImpl: the facade that owns the agent's one live session. Every session operation runs on its
// serial queue, in order, so the session, its files and the report sender never run side by side; the
// asynchronous operations return at once, endSession and the getters wait for the queue (never call
// them from a task on it). The sender shares the queue. Each operation runs as one step of the agent's
// files (PulseFileStep): each file it writes is written once, when it ends; queueAsOneStep makes one
// step of several.
//
// A singleton (instance()); cleanup() drains the queue and drops it, and so does Environment::resetAll(),
// as the end of the process would: queued work finishes, nothing new starts. The report sender is made
// on the queue with the first set-up (when the API key is known).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/IPulseSession.h"
#include "analytics/PulseDataSenderBase.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDate.h"

class PulseSession;

class PulseImpl : public IPulseSession, public PulseDataSenderHost, public std::enable_shared_from_this<PulseImpl> {
public:
    static constexpr const char* kQueueLabel = "org.pulseagent.session";

    static std::shared_ptr<PulseImpl> instance();
    // Waits for the queue's work, then drops the facade.
    static void cleanup();
    // A background task with an empty expiration handler when background tasks are supported; else 0.
    static uint64_t registerBackgoundTask();
    static void unregisterBackgoundTask(uint64_t identifier);

    PulseImpl();
    ~PulseImpl() override;
    PulseImpl(const PulseImpl&) = delete;
    PulseImpl& operator=(const PulseImpl&) = delete;

    // The session for the key: the first one (taking over one left by the last run), or the successor of
    // the current one (which is archived). Without a key there is no session.
    void setupForApiKey(const std::optional<std::string>& apiKey);

    // Calls `queueing` at once; what it queues on this facade from this thread runs, in order, as one
    // task and one step (the session's start and its settings at launch). Calls nest: the outermost
    // queues the task. A wait for the queue meanwhile (drain, a getter) queues what was kept first.
    void queueAsOneStep(const std::function<void()>& queueing);

    // --- Queued (IPulseSession) ---
    void setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy) override;
    void setEventLoggingEnabled(bool enabled) override;
    void setUserID(const std::optional<std::string>& userID) override;
    void setSessionReportsOnCloseEnabled(bool enabled) override;
    void setSessionReportsOnPauseEnabled(bool enabled) override;
    void setCrashReportingEnabled(bool enabled) override;
    void maybeIncrementPageView() override;
    void setGenderAsString(const std::optional<std::string>& gender) override;
    void setAgeInYears(int32_t age) override;
    void recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters) override;
    void recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters, bool timed) override;
    void endTimedEvent(const std::string& name, const PulseEvent::Parameters& parameters) override;
    void recordError(const std::string& errorId, const std::string& message, const NSException* exception,
                     const Value::Data& liveReport) override;
    void recordError(const std::string& errorId, const std::string& message, const NSError* error,
                     const Value::Data& liveReport) override;
    void recordError(const std::string& errorId, const std::string& message, const std::string& exceptionString,
                     int32_t errorType, const Value::Data& liveReport) override;
    void recordPurchaseItem(const Value& item) override;
    // Within a background task when the platform has them.
    void pauseSession();
    void markSessionAsResuming();
    void resumeSession();
    void endSessionAsync();
    void sendSessionsToServerForCreateSession();

    // --- Waiting for the queue ---
    void endSession();
    double latitude();
    double longitude();
    double accuracy();
    int32_t gender();
    std::optional<NSDate> age();
    int32_t pageViewCount();
    std::optional<NSDate> pauseTime();
    // Runs `work` on the queue with the session (null when none) and waits for it.
    void inspectSession(const std::function<void(PulseSession*)>& work);
    // Waits until everything queued so far has run.
    void drain();

    void resetStartDate();
    NSDate startTime() const;

    // --- What the sender takes ---
    std::string apiKey() const override;
    bool isBackgroundSupported() const override { return isBackgroundSupported_; }

    const dispatch_queue_t& queue() const { return queue_; }

private:
    // Queues the task as a step of its own, or keeps it for the one step this thread is gathering.
    void enqueue(std::function<void()> task);
    // Queues what the open one step of this thread kept so far, as one task.
    void queueKeptStep();
    // Queues work on the session current when it runs (nothing without one).
    void withSession(std::function<void(PulseSession&)> work);

    dispatch_queue_t queue_;
    const bool isBackgroundSupported_ = true;
    mutable std::mutex mutex_;
    std::optional<std::string> apiKey_;
    bool senderSetUp_ = false;
    NSDate startTime_;
    std::shared_ptr<PulseSession> session_;   // touched on the queue only
};
