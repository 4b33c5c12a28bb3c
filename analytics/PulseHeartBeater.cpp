/*
 * Keeps one heartbeater in a mutex-guarded slot and starts its repeating timer when it is first
 * made. On environment reset the slot is cleared, so the heartbeater's destructor invalidates the
 * timer.
 */
#include "analytics/PulseHeartBeater.h"

#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"

namespace {

struct HeartBeaterSingleton {
    std::mutex mutex;
    std::shared_ptr<PulseHeartBeater> instance;
};

HeartBeaterSingleton& heartBeaterSingleton()
{
    static HeartBeaterSingleton* made = [] {
        auto* s = new HeartBeaterSingleton;
        // dropped outlives the lock, so the heartbeater and its timer are destroyed after the
        // mutex is released.
        Environment::registerReset("PulseHeartBeater", [s] {
            std::shared_ptr<PulseHeartBeater> dropped;
            std::lock_guard lock(s->mutex);
            dropped = std::move(s->instance);
        });
        return s;
    }();
    return *made;
}

}  // namespace

std::shared_ptr<PulseHeartBeater> PulseHeartBeater::createAndStartInstance(NSTimeInterval interval)
{
    HeartBeaterSingleton& s = heartBeaterSingleton();
    std::lock_guard lock(s.mutex);
    // start runs under the singleton mutex. Any later call's interval is ignored.
    if (!s.instance) {
        s.instance = std::make_shared<PulseHeartBeater>();
        s.instance->start(interval);
    }
    return s.instance;
}

std::shared_ptr<PulseHeartBeater> PulseHeartBeater::instance()
{
    HeartBeaterSingleton& s = heartBeaterSingleton();
    std::lock_guard lock(s.mutex);
    return s.instance;
}

PulseHeartBeater::~PulseHeartBeater()
{
    if (timer_) timer_->invalidate();
}

void PulseHeartBeater::start(NSTimeInterval interval)
{
    // A second start replaces the running timer instead of adding one.
    if (timer_) timer_->invalidate();
    // The timer reaches the heartbeater weakly: dropping the heartbeater ends the beats.
    timer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [](NSTimer&) {
        // The instance is looked up at each beat, so once the slot is cleared the beats do
        // nothing.
        if (auto beater = PulseHeartBeater::instance()) beater->heartBeat();
    });
    // A beat that nobody observes changes nothing: scripted time jumps over such stretches.
    timer_->setQuietWhile([] { return !NSNotificationCenter::defaultCenter()->hasObserversForName(PulseHeartBeatNotification); });
}

void PulseHeartBeater::heartBeat()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(PulseHeartBeatNotification);
}
