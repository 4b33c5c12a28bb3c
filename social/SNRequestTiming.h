#pragma once
// SNRequestTiming: how long one API call took: loading (the transfer), parsing (the model) and the
// whole from the start of its transfer. Filled by the request from its transfer and processing threads,
// read after the call has ended.

#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "social/SNObject.h"

class SNRequestTiming : public SNObject {
public:
    SNRequestTiming() = default;

    std::optional<NSDate> startTime;
    std::optional<NSDate> parseStartTime;
    std::optional<NSDate> finishTime;
    double loadTime { 0 };
    double parseTime { 0 };

    // finishTime - startTime; 0 until both are known.
    double totalTime() const;
    // "<SNRequestTiming: %p (load: %f, parse: %f, total: %f)>".
    std::string description() const;
};
