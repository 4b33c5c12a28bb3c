#pragma once
// BBXAnalyticsTimestampGenerator: the analytics timestamps of the event log (session, fragment and event
// timestamps): milliseconds since 1970, rounded down. Any thread.

#include <cstdint>

#include "platform/foundation/NSDate.h"

class BBXAnalyticsTimestampGenerator {
public:
    virtual ~BBXAnalyticsTimestampGenerator() = default;

    // Now, from the clock.
    uint64_t generateAnalyticsTimestamp() const;
    // The seconds of `date` since 1970 times 1000, rounded down (0 before 1970).
    static uint64_t analyticsTimestampForDate(NSDate date);
};
