/*
 * Owns the agent's live session behind a lazily made singleton and moves every session operation
 * onto one serial dispatch queue. Queued operations hold the facade weakly, so work that runs
 * after the facade is dropped does nothing, and each queued task runs inside a PulseFileStep. A
 * thread-local record lets a thread collect several operations and queue them as one task and one
 * step. Getters and drain block on the queue with dispatch_sync. cleanup swaps the instance out
 * first, then drains, then drops the session.
 */
#include "analytics/PulseImpl.h"

#include "analytics/PulseAutoIncrement.h"
#include "analytics/PulseDataSender.h"
#include "analytics/PulseFileStep.h"
#include "analytics/PulseSession.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"
#include "platform/ui/UIApplication.h"

namespace {

// Allocated once and never deleted; its mutex guards both the lazy creation in instance() and the
// handoff in cleanup().
struct ImplSingleton {
    std::mutex mutex;
    std::shared_ptr<PulseImpl> instance;
};

ImplSingleton& implSingleton()
{
    // The static-local guard runs this lambda once, so the reset hook is registered only once
    // however many threads call in.
    static ImplSingleton* made = [] {
        auto* s = new ImplSingleton;
        // Resets run in the reverse order of registration: the facade drains its queue before the
        // sender, which works on that queue, goes.
        (void)PulseDataSender::instance();
        Environment::registerReset("PulseImpl", [] { PulseImpl::cleanup(); });
        return s;
    }();
    return *made;
}

// The tasks a thread keeps for one step (queueAsOneStep) while it queues them.
struct KeptStep {
    // Lets enqueue tell which facade the thread is collecting for; tasks queued on any other
    // facade are dispatched at once.
    const PulseImpl* facade = nullptr;
    std::vector<std::function<void()>> tasks;
};

// Points at a KeptStep on the stack of the outermost queueAsOneStep frame, and is null while no
// step is open on this thread.
thread_local KeptStep* keptStep = nullptr;

}  // namespace

std::shared_ptr<PulseImpl> PulseImpl::instance()
{
    ImplSingleton& s = implSingleton();
    std::lock_guard lock(s.mutex);
    // After cleanup() this makes a fresh facade with a new queue and no session.
    if (!s.instance) s.instance = std::make_shared<PulseImpl>();
    return s.instance;
}

void PulseImpl::cleanup()
{
    std::shared_ptr<PulseImpl> dropped;
    {
        ImplSingleton& s = implSingleton();
        std::lock_guard lock(s.mutex);
        // The lock is released before the drain, so the wait does not hold the singleton lock, and
        // callers meanwhile get a new instance.
        dropped = std::move(s.instance);
    }
    // Nothing was made since the last cleanup, so there is nothing to drain.
    if (!dropped) return;
    dropped->drain();
    // The session goes on the queue that owns it.
    dispatch_sync(dropped->queue_, [&] { dropped->session_.reset(); });
}

uint64_t PulseImpl::registerBackgoundTask()
{
    auto facade = instance();
    // Calling this creates the facade if none exists yet.
    if (!facade->isBackgroundSupported()) return UIBackgroundTaskInvalid;
    return UIApplication::sharedApplication()->beginBackgroundTaskWithExpirationHandler([] {});
}

void PulseImpl::unregisterBackgoundTask(uint64_t identifier)
{
    // The invalid identifier is ignored, so whatever registerBackgoundTask returned can always be
    // passed back.
    if (identifier != UIBackgroundTaskInvalid) UIApplication::sharedApplication()->endBackgroundTask(identifier);
}

PulseImpl::PulseImpl() : queue_(dispatch_queue_create(kQueueLabel, DISPATCH_QUEUE_SERIAL)) {}

PulseImpl::~PulseImpl() = default;

void PulseImpl::queueAsOneStep(const std::function<void()>& queueing)
{
    // A nested call, or one made while another facade's step is open, only runs `queueing`; the
    // outer frame queues what was kept.
    if (keptStep) {
        queueing();
        return;
    }
    KeptStep step{this, {}};
    keptStep = &step;
    // The guard also runs if `queueing` throws, so the thread is never left with a dangling
    // keptStep. queueKeptStep must run before the reset because it reads keptStep.
    struct End {
        PulseImpl& facade;
        ~End()
        {
            facade.queueKeptStep();
            keptStep = nullptr;
        }
    } end{*this};
    // Example: if `queueing` calls setUserID and then recordEvent, both tasks are kept, and one
    // dispatch_async later runs them in order under a single PulseFileStep.
    queueing();
}

void PulseImpl::enqueue(std::function<void()> task)
{
    if (keptStep && keptStep->facade == this) {
        keptStep->tasks.push_back(std::move(task));
        return;
    }
    dispatch_async(queue_, [task = std::move(task)] {
        // The step spans the whole task: it begins before the task and ends after it.
        PulseFileStep step;
        task();
    });
}

void PulseImpl::queueKeptStep()
{
    if (!keptStep || keptStep->facade != this || keptStep->tasks.empty()) return;
    std::vector<std::function<void()>> tasks;
    // The swap empties the kept list, so a drain in the middle of a step does not queue the same
    // tasks twice; later tasks start a new batch.
    tasks.swap(keptStep->tasks);
    dispatch_async(queue_, [tasks = std::move(tasks)] {
        PulseFileStep step;
        for (const auto& task : tasks) task();
    });
}

void PulseImpl::setupForApiKey(const std::optional<std::string>& apiKey)
{
    bool firstSetUp = false;
    {
        std::lock_guard lock(mutex_);
        apiKey_ = apiKey;
        startTime_ = NSDate::date();
        // True only on the first set-up of this facade, so the sender is set up once.
        firstSetUp = !senderSetUp_;
        senderSetUp_ = true;
    }
    std::weak_ptr<PulseImpl> weak = weak_from_this();
    if (firstSetUp) {
        // The sender's first task on the queue, once the key is known: it shares the queue and takes the
        // data key from the facade (a sender made without a key would drop every stored block).
        enqueue([weak, queue = std::weak_ptr<DispatchQueue>(queue_)] {
            auto facade = weak.lock();
            auto work = queue.lock();
            if (facade && work) PulseDataSender::setupInstanceWithQueue(work, facade);
        });
    }
    enqueue([weak, apiKey] {
        auto self = weak.lock();
        if (!self) return;
        // Runs on every set-up, with or without a key.
        PulseAutoIncrement::instance()->resetAll();
        // Read when the task runs, not when it is queued, so a later set-up or resetStartDate
        // before this task runs changes the start it gets.
        const NSDate start = self->startTime();
        // Existing session with a key: it is archived and its successor follows. Existing session
        // without a key: it is archived and then dropped. No session with a key: a new one is
        // made. Neither: nothing happens.
        if (self->session_) {
            self->session_->archiveSession();
            self->session_ = apiKey ? self->session_->sessionWithNewEventsWithApiKey(*apiKey, start) : nullptr;
        } else if (apiKey) {
            self->session_ = PulseSession::sessionWithApiKey(*apiKey, start);
        }
    });
}

void PulseImpl::withSession(std::function<void(PulseSession&)> work)
{
    std::weak_ptr<PulseImpl> weak = weak_from_this();
    enqueue([weak, work = std::move(work)] {
        auto self = weak.lock();
        // The session is looked up when the task runs, so work queued before setupForApiKey finds
        // no session and is skipped.
        if (self && self->session_) PulseUtil::guarded([&] { work(*self->session_); });
    });
}

void PulseImpl::setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy)
{
    // The lambdas capture by value, so the arguments outlive the caller's frame.
    withSession([=](PulseSession& s) { s.setLatitude(latitude, longitude, horizontalAccuracy, verticalAccuracy); });
}
void PulseImpl::setEventLoggingEnabled(bool enabled)
{
    withSession([=](PulseSession& s) { s.setEventLoggingEnabled(enabled); });
}
void PulseImpl::setUserID(const std::optional<std::string>& userID)
{
    withSession([=](PulseSession& s) { s.setUserID(userID); });
}
void PulseImpl::setSessionReportsOnCloseEnabled(bool enabled)
{
    withSession([=](PulseSession& s) { s.setSessionReportsOnCloseEnabled(enabled); });
}
void PulseImpl::setSessionReportsOnPauseEnabled(bool enabled)
{
    withSession([=](PulseSession& s) { s.setSessionReportsOnPauseEnabled(enabled); });
}
void PulseImpl::setCrashReportingEnabled(bool enabled)
{
    withSession([=](PulseSession& s) { s.setCrashReportingEnabled(enabled); });
}
void PulseImpl::maybeIncrementPageView()
{
    withSession([](PulseSession& s) { s.maybeIncrementPageView(); });
}
void PulseImpl::setGenderAsString(const std::optional<std::string>& gender)
{
    withSession([=](PulseSession& s) { s.setGenderAsString(gender); });
}
void PulseImpl::setAgeInYears(int32_t age)
{
    withSession([=](PulseSession& s) { s.setAgeInYears(age); });
}
void PulseImpl::recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters)
{
    withSession([=](PulseSession& s) { s.recordEvent(name, parameters); });
}
void PulseImpl::recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters, bool timed)
{
    withSession([=](PulseSession& s) { s.recordEvent(name, parameters, timed); });
}
void PulseImpl::endTimedEvent(const std::string& name, const PulseEvent::Parameters& parameters)
{
    withSession([=](PulseSession& s) { s.endTimedEvent(name, parameters); });
}
void PulseImpl::recordError(const std::string& errorId, const std::string& message, const NSException* exception,
                            const Value::Data& liveReport)
{
    // The exception is copied because the pointer may not outlive this call. The task passes a
    // pointer to its own copy, and null stays null.
    std::optional<NSException> copy = exception ? std::optional<NSException>(*exception) : std::nullopt;
    withSession([=](PulseSession& s) { s.recordError(errorId, message, copy ? &*copy : nullptr, liveReport); });
}
void PulseImpl::recordError(const std::string& errorId, const std::string& message, const NSError* error,
                            const Value::Data& liveReport)
{
    std::optional<NSError> copy = error ? std::optional<NSError>(*error) : std::nullopt;
    withSession([=](PulseSession& s) { s.recordError(errorId, message, copy ? &*copy : nullptr, liveReport); });
}
void PulseImpl::recordError(const std::string& errorId, const std::string& message, const std::string& exceptionString,
                            int32_t errorType, const Value::Data& liveReport)
{
    withSession([=](PulseSession& s) { s.recordError(errorId, message, exceptionString, errorType, liveReport); });
}
void PulseImpl::recordPurchaseItem(const Value& item)
{
    withSession([=](PulseSession& s) { s.recordPurchaseItem(item); });
}

void PulseImpl::pauseSession()
{
    uint64_t task = UIBackgroundTaskInvalid;
    if (isBackgroundSupported_) {
        // The background task is begun on the calling thread, before the pause is queued, so the
        // queued pause runs while it is open.
        task = UIApplication::sharedApplication()->beginBackgroundTaskWithExpirationHandler(
            [] { PulseUtil::log(2, "Pulse: Session suspend expiration handler reached"); });
    }
    std::weak_ptr<PulseImpl> weak = weak_from_this();
    enqueue([weak, task] {
        if (auto self = weak.lock(); self && self->session_) PulseUtil::guarded([&] { self->session_->pauseSession(); });
        // The task is ended even when the facade or the session is gone.
        if (task != UIBackgroundTaskInvalid) {
            // The application object is the main thread's; the end of the task goes there.
            dispatch_async(dispatch_get_main_queue(), [task] { UIApplication::sharedApplication()->endBackgroundTask(task); });
        }
    });
}
void PulseImpl::markSessionAsResuming()
{
    withSession([](PulseSession& s) { s.markSessionAsResuming(); });
}
void PulseImpl::resumeSession()
{
    withSession([](PulseSession& s) { s.resumeSession(); });
}
void PulseImpl::endSessionAsync()
{
    withSession([](PulseSession& s) { s.endSession(); });
}
void PulseImpl::sendSessionsToServerForCreateSession()
{
    withSession([](PulseSession& s) { s.sendSessionsToServerForCreateSession(); });
}

void PulseImpl::endSession()
{
    endSessionAsync();
    drain();
}

void PulseImpl::inspectSession(const std::function<void(PulseSession*)>& work)
{
    // Queues what this thread has kept first, so `work` sees the operations gathered in an open
    // step and is not left waiting behind tasks that were never queued.
    queueKeptStep();
    dispatch_sync(queue_, [&] { work(session_.get()); });
}

void PulseImpl::drain()
{
    queueKeptStep();
    // On a serial queue this empty block returns only after every earlier task has finished.
    dispatch_sync(queue_, [] {});
}

double PulseImpl::latitude()
{
    double value = 0;
    // The getters answer 0, or no date, when there is no session.
    inspectSession([&](PulseSession* s) { value = s ? s->latitude() : 0; });
    return value;
}
double PulseImpl::longitude()
{
    double value = 0;
    inspectSession([&](PulseSession* s) { value = s ? s->longitude() : 0; });
    return value;
}
double PulseImpl::accuracy()
{
    double value = 0;
    inspectSession([&](PulseSession* s) { value = s ? double(s->accuracy()) : 0; });
    return value;
}
int32_t PulseImpl::gender()
{
    int32_t value = 0;
    inspectSession([&](PulseSession* s) { value = s ? s->gender() : 0; });
    return value;
}
std::optional<NSDate> PulseImpl::age()
{
    std::optional<NSDate> value;
    inspectSession([&](PulseSession* s) { value = s ? s->age() : std::nullopt; });
    return value;
}
int32_t PulseImpl::pageViewCount()
{
    int32_t value = 0;
    inspectSession([&](PulseSession* s) { value = s ? s->pageViewCount() : 0; });
    return value;
}
std::optional<NSDate> PulseImpl::pauseTime()
{
    std::optional<NSDate> value;
    inspectSession([&](PulseSession* s) { value = s ? s->pauseTime() : std::nullopt; });
    return value;
}

void PulseImpl::resetStartDate()
{
    std::lock_guard lock(mutex_);
    // Only tasks that read startTime() after this call see the new date.
    startTime_ = NSDate::date();
}

NSDate PulseImpl::startTime() const
{
    std::lock_guard lock(mutex_);
    return startTime_;
}

std::string PulseImpl::apiKey() const
{
    std::lock_guard lock(mutex_);
    // Gives empty text when no key has been set.
    return apiKey_.value_or("");
}
