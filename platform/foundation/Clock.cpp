#include "platform/foundation/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

struct ClockState {
    std::atomic<bool> manual{false};
    std::atomic<double> manualTime{0};
    std::mutex listenersMutex;
    std::vector<std::weak_ptr<Clock::ManualTimeListener>> listeners;
    // One advance at a time: a step must tell every listener before the next step is chosen.
    std::mutex advanceMutex;
};

ClockState& clockState()
{
    static ClockState* s = new ClockState;   // outlives every thread that may still read the clock at exit
    return *s;
}

std::vector<std::shared_ptr<Clock::ManualTimeListener>> liveListeners()
{
    ClockState& s = clockState();
    std::lock_guard lock(s.listenersMutex);
    std::vector<std::shared_ptr<Clock::ManualTimeListener>> live;
    std::erase_if(s.listeners, [&](const std::weak_ptr<Clock::ManualTimeListener>& w) {
        auto l = w.lock();
        if (!l) return true;
        live.push_back(std::move(l));
        return false;
    });
    return live;
}

}  // namespace

namespace Clock {

NSDate now()
{
    ClockState& s = clockState();
    if (s.manual.load()) return NSDate{s.manualTime.load()};
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return NSDate{unix - NSTimeIntervalSince1970};
}

bool isManual() { return clockState().manual.load(); }

void setManual(NSDate start)
{
    ClockState& s = clockState();
    s.manualTime.store(start.secondsSinceReferenceDate);
    s.manual.store(true);
}

void setReal() { clockState().manual.store(false); }

void advanceTo(NSDate t)
{
    ClockState& s = clockState();
    if (!s.manual.load()) return;
    std::lock_guard advancing(s.advanceMutex);
    for (;;) {
        const double current = s.manualTime.load();
        if (t.secondsSinceReferenceDate <= current) return;
        auto listeners = liveListeners();
        double step = t.secondsSinceReferenceDate;
        for (auto& l : listeners) {
            if (auto d = l->nextManualDeadline(); d && d->secondsSinceReferenceDate > current)
                step = std::min(step, d->secondsSinceReferenceDate);
        }
        s.manualTime.store(step);
        // Told from a list taken after the store: a wait that added its listener after the list above
        // was taken may have read the old time, and would sleep untold.
        for (auto& l : liveListeners()) l->manualTimeAdvanced(NSDate{step});
        if (step >= t.secondsSinceReferenceDate) return;
    }
}

double monotonicSeconds()
{
    ClockState& s = clockState();
    if (s.manual.load()) return s.manualTime.load();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void addManualTimeListener(const std::shared_ptr<ManualTimeListener>& listener)
{
    ClockState& s = clockState();
    std::lock_guard lock(s.listenersMutex);
    s.listeners.push_back(listener);
}

void removeManualTimeListener(const ManualTimeListener* listener)
{
    ClockState& s = clockState();
    std::lock_guard lock(s.listenersMutex);
    std::erase_if(s.listeners, [&](const std::weak_ptr<ManualTimeListener>& w) {
        auto l = w.lock();
        return !l || l.get() == listener;
    });
}

}  // namespace Clock
