/*
 * Holds the single, replaceable source of BBXContextFacts behind a mutex. current() copies the
 * source under the lock and calls it outside the lock, so a slow source or one that calls back in
 * does not hold the mutex. Without a source, current() returns default-constructed facts.
 */
#include "crashreporting/BBXContextFacts.h"

#include <mutex>

#include "platform/foundation/Environment.h"

namespace {

struct FactsSource {
    std::mutex mutex;
    std::function<BBXContextFacts(uint32_t parts)> source;
};

FactsSource& factsSource()
{
    static FactsSource* made = [] {
        auto* s = new FactsSource;
        // The reset drops the source, so facts read as not set up until one is installed again.
        Environment::registerReset("BBXContextFacts", [s] {
            std::lock_guard lock(s->mutex);
            s->source = nullptr;
        });
        return s;
    }();
    return *made;
}

}  // namespace

BBXContextFacts BBXContextFacts::current(uint32_t parts)
{
    std::function<BBXContextFacts(uint32_t parts)> source;
    {
        std::lock_guard lock(factsSource().mutex);
        source = factsSource().source;
    }
    // The `std::function` copy keeps the source alive even if setSource replaces it meanwhile.
    return source ? source(parts) : BBXContextFacts{};
}

void BBXContextFacts::setSource(std::function<BBXContextFacts(uint32_t parts)> source)
{
    std::lock_guard lock(factsSource().mutex);
    factsSource().source = std::move(source);
}
