/*
 * Creates one shared counter set lazily under a static mutex, with a single reset hook that drops
 * it. Each instance guards its own map with its own mutex in nextCountFor and resetAll.
 */
#include "analytics/PulseAutoIncrement.h"

#include "platform/foundation/Environment.h"

std::shared_ptr<PulseAutoIncrement> PulseAutoIncrement::instance()
{
    static std::mutex mutex;
    static std::shared_ptr<PulseAutoIncrement> shared;
    std::lock_guard lock(mutex);
    if (!shared) {
        shared = std::make_shared<PulseAutoIncrement>();
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("PulseAutoIncrement", [] {
                std::lock_guard l(mutex);
                shared.reset();
            });
        });
    }
    return shared;
}

int32_t PulseAutoIncrement::nextCountFor(int32_t kind)
{
    std::lock_guard lock(mutex_);
    // operator[] inserts 0 for an unseen kind, so that kind's first result is 1.
    return ++counters_[kind];
}

void PulseAutoIncrement::resetAll()
{
    std::lock_guard lock(mutex_);
    counters_.clear();
}
