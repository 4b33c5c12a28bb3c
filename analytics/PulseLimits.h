#pragma once
// PulseLimits: the analytics agent's process-wide limits. Writable; each starts at its fixed value in
// every process (and after Environment::resetAll()). Safe on any thread.

#include <cstdint>

class PulseLimits {
public:
    PulseLimits() = delete;

    static int32_t parametersPerEvent();          // 10
    static int32_t eventNamesPerSession();        // 100 distinct names
    static int32_t eventsPerSession();            // 1000
    static int32_t errorsPerSession();            // 10
    static int32_t entriesPerOriginSet();         // 10, the version entry included
    static int32_t savedSessions();               // 50
    static int32_t logLevel();                    // 1

    static void setParametersPerEvent(int32_t limit);
    static void setEventNamesPerSession(int32_t limit);
    static void setEventsPerSession(int32_t limit);
    static void setErrorsPerSession(int32_t limit);
    static void setEntriesPerOriginSet(int32_t limit);
    static void setSavedSessions(int32_t limit);
    static void setLogLevel(int32_t level);
};
