/*
 * Derives a call's total time as the interval from its start date to its finish date, and formats
 * the timings for display.
 */
#include "social/SNRequestTiming.h"

#include "platform/foundation/NSString.h"

double SNRequestTiming::totalTime() const
{
    return startTime && finishTime ? finishTime->timeIntervalSinceDate(*startTime) : 0;
}

std::string SNRequestTiming::description() const
{
    const void* self = this;
    return NSString::format("<SNRequestTiming: %p (load: %f, parse: %f, total: %f)>", self, loadTime, parseTime, totalTime());
}
