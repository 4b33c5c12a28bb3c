/*
 * Builds, archives and serialises a single recorded error. The plain constructor draws the next
 * error id and stamps the current date, so errorWithString fills the remaining fields of a freshly
 * numbered error. The coder constructor restores the saved id and date instead. appendToData
 * writes the wire record, and description the log text.
 */
#include "analytics/PulseError.h"

#include "analytics/PulseAutoIncrement.h"
#include "analytics/PulseProtocolData.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSString.h"

namespace {

// Registers the class under its archive name so archived errors decode back into this type.
const NSCodingRegistrar<PulseError> registrarOfPulseError("PulseError");

}  // namespace

PulseError::PulseError()
    : errorID_(PulseAutoIncrement::instance()->nextCountFor(PulseAutoIncrement::kErrorIds)), date_(NSDate::date())
{
}

PulseError::PulseError(NSCoder& coder)
{
    errorID_ = coder.decodeInt32ForKey("errorID");
    date_ = NSDate{coder.decodeDoubleForKey("date")};
    // Absent strings and data decode as empty, so a missing key cannot be told apart from an empty
    // value.
    errorString_ = coder.decodeStringForKey("errorString").value_or("");
    errorMessage_ = coder.decodeStringForKey("errorMessage").value_or("");
    exceptionString_ = coder.decodeStringForKey("exceptionString").value_or("");
    errorType_ = coder.decodeInt32ForKey("errorType");
    reportData_ = coder.decodeDataForKey("reportData").value_or(Value::Data{});
}

std::shared_ptr<PulseError> PulseError::errorWithString(std::string errorString, std::string message, std::string exceptionString,
                                                        int32_t errorType, Value::Data reportData)
{
    auto error = std::make_shared<PulseError>();
    error->errorString_ = std::move(errorString);
    error->errorMessage_ = std::move(message);
    error->exceptionString_ = std::move(exceptionString);
    error->errorType_ = errorType;
    error->reportData_ = std::move(reportData);
    return error;
}

void PulseError::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeInt32(errorID_, "errorID");
    coder.encodeDouble(date_.timeIntervalSinceReferenceDate(), "date");   // seconds since the reference date
    coder.encodeString(errorString_, "errorString");
    coder.encodeString(errorMessage_, "errorMessage");
    coder.encodeString(exceptionString_, "exceptionString");
    coder.encodeInt32(errorType_, "errorType");
    coder.encodeData(reportData_, "reportData");
}

void PulseError::appendToData(Value::Data& data) const
{
    PulseProtocolData::appendUshort(errorID_, data);
    PulseProtocolData::appendTimestamp(date_, data);
    PulseProtocolData::appendString(errorString_, data);
    PulseProtocolData::appendString(errorMessage_, data);
    PulseProtocolData::appendString(exceptionString_, data);
    PulseProtocolData::appendByte(errorType_, data);
    // A flag byte precedes the report: 0 with nothing after it, or 1 followed by the report as
    // large data, so an empty report is never written.
    PulseProtocolData::appendByte(reportData_.empty() ? 0 : 1, data);
    if (!reportData_.empty()) PulseProtocolData::appendLargeData(reportData_, data);
}

std::string PulseError::description() const
{
    // Strings go in through the %@ placeholders, the id and type through %d.
    return NSString::format("errorLogId[%d] errorTime[%@] errorId[%@] errorMessage[%@] exception[%@] type[%d]", errorID_,
                            date_.description(), errorString_, errorMessage_, exceptionString_, errorType_);
}
