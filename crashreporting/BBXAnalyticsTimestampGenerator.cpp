/*
 * Turns the clock's current date into an unsigned millisecond count, giving 0 for any date at or
 * before 1970.
 */
#include "crashreporting/BBXAnalyticsTimestampGenerator.h"

#include <cmath>

#include "platform/foundation/Clock.h"

uint64_t BBXAnalyticsTimestampGenerator::generateAnalyticsTimestamp() const { return analyticsTimestampForDate(Clock::now()); }

uint64_t BBXAnalyticsTimestampGenerator::analyticsTimestampForDate(NSDate date)
{
    const double milliseconds = std::floor(date.timeIntervalSince1970() * 1000.0);
    // For example 1.2345 s gives floor(1234.5) = 1234, while -0.5 s gives -500, which becomes 0.
    return milliseconds > 0 ? static_cast<uint64_t>(milliseconds) : 0;
}
