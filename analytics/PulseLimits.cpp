/*
 * Keeps the analytics limits in one lazily created, process-wide object of atomics. Each getter
 * and setter loads or stores a single field with no lock and no range check. An Environment reset
 * hook, registered when the object is first used, puts every field back to its default. Setting
 * several limits is not atomic as a group, so a concurrent reader may see some new values and some
 * old ones.
 */
#include "analytics/PulseLimits.h"

#include <atomic>

#include "platform/foundation/Environment.h"

namespace {

// The defaults here must stay equal to the numbers in reset(), or a reset would change the
// starting limits.
struct Limits {
    std::atomic<int32_t> parametersPerEvent{10};
    std::atomic<int32_t> eventNamesPerSession{100};
    std::atomic<int32_t> eventsPerSession{1000};
    std::atomic<int32_t> errorsPerSession{10};
    std::atomic<int32_t> entriesPerOriginSet{10};
    std::atomic<int32_t> savedSessions{50};
    std::atomic<int32_t> logLevel{1};

    // Called only through the Environment reset hook; it repeats the initializer values field by
    // field.
    void reset()
    {
        parametersPerEvent = 10;
        eventNamesPerSession = 100;
        eventsPerSession = 1000;
        errorsPerSession = 10;
        entriesPerOriginSet = 10;
        savedSessions = 50;
        logLevel = 1;
    }
};

Limits& limits()
{
    // Heap-allocated and never freed, so the object and the pointer captured by the reset hook
    // stay valid until the process ends; static initialization runs this lambda once even if the
    // first calls are concurrent.
    static Limits* made = [] {
        auto* l = new Limits;
        // Registration happens on first use, so a reset before any limit is touched has nothing to
        // restore.
        Environment::registerReset("PulseLimits", [l] { l->reset(); });
        return l;
    }();
    return *made;
}

}  // namespace

int32_t PulseLimits::parametersPerEvent() { return limits().parametersPerEvent; }
int32_t PulseLimits::eventNamesPerSession() { return limits().eventNamesPerSession; }
int32_t PulseLimits::eventsPerSession() { return limits().eventsPerSession; }
int32_t PulseLimits::errorsPerSession() { return limits().errorsPerSession; }
int32_t PulseLimits::entriesPerOriginSet() { return limits().entriesPerOriginSet; }
int32_t PulseLimits::savedSessions() { return limits().savedSessions; }
int32_t PulseLimits::logLevel() { return limits().logLevel; }

// Setters accept any value, including zero or negative, and store it as given.
void PulseLimits::setParametersPerEvent(int32_t limit) { limits().parametersPerEvent = limit; }
void PulseLimits::setEventNamesPerSession(int32_t limit) { limits().eventNamesPerSession = limit; }
void PulseLimits::setEventsPerSession(int32_t limit) { limits().eventsPerSession = limit; }
void PulseLimits::setErrorsPerSession(int32_t limit) { limits().errorsPerSession = limit; }
void PulseLimits::setEntriesPerOriginSet(int32_t limit) { limits().entriesPerOriginSet = limit; }
void PulseLimits::setSavedSessions(int32_t limit) { limits().savedSessions = limit; }
void PulseLimits::setLogLevel(int32_t level) { limits().logLevel = level; }
