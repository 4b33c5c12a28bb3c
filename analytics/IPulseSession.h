/*
 * Declares an abstract interface whose pure virtual operations set location, logging, report and
 * crash switches, user id, gender and age, and record page views, plain and timed events, errors
 * and purchases. Every operation returns nothing, so an implementer's results show only through
 * its side effects.
 */
#pragma once
// IPulseSession: the session operations the facade forwards onto the agent's queue. PulseSession
// implements them on the live session; the facade implements them by queueing.

#include <cstdint>
#include <optional>
#include <string>

#include "analytics/PulseEvent.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/Value.h"

class IPulseSession {
public:
    // The virtual default destructor lets an implementer be destroyed through a pointer to this
    // base.
    virtual ~IPulseSession() = default;

    virtual void setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy) = 0;
    virtual void setEventLoggingEnabled(bool enabled) = 0;
    virtual void setUserID(const std::optional<std::string>& userID) = 0;
    virtual void setSessionReportsOnCloseEnabled(bool enabled) = 0;
    virtual void setSessionReportsOnPauseEnabled(bool enabled) = 0;
    virtual void setCrashReportingEnabled(bool enabled) = 0;
    virtual void maybeIncrementPageView() = 0;
    virtual void setGenderAsString(const std::optional<std::string>& gender) = 0;
    virtual void setAgeInYears(int32_t age) = 0;
    virtual void recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters) = 0;
    // Differs from the overload above only by the explicit timed flag.
    virtual void recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters, bool timed) = 0;
    virtual void endTimedEvent(const std::string& name, const PulseEvent::Parameters& parameters) = 0;
    // An exception (type 2) or an error object (type 1), either possibly absent.
    virtual void recordError(const std::string& errorId, const std::string& message, const NSException* exception,
                             const Value::Data& liveReport) = 0;
    virtual void recordError(const std::string& errorId, const std::string& message, const NSError* error,
                             const Value::Data& liveReport) = 0;
    // For callers holding only a textual description: the caller passes the error type number,
    // where the overloads above tie the type to the argument's class.
    virtual void recordError(const std::string& errorId, const std::string& message, const std::string& exceptionString,
                             int32_t errorType, const Value::Data& liveReport) = 0;
    virtual void recordPurchaseItem(const Value& item) = 0;
};
