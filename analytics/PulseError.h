#pragma once
// PulseError: one recorded error of a session: the application's error id string and message, the
// exception or error text, its type (1 error object, 2 exception, 3 crash) and an attached crash
// report, with an error id from PulseAutoIncrement (kind 1). Archived under its own keys.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class PulseError : public NSCoding {
public:
    static constexpr int32_t kTypeError = 1;
    static constexpr int32_t kTypeException = 2;
    static constexpr int32_t kTypeCrash = 3;

    // init: the next error id, date = now.
    PulseError();
    // initWithCoder: takes no new id.
    explicit PulseError(NSCoder& coder);
    static std::shared_ptr<PulseError> errorWithString(std::string errorString, std::string message, std::string exceptionString,
                                                       int32_t errorType, Value::Data reportData);

    int32_t errorID() const { return errorID_; }
    int32_t errorType() const { return errorType_; }
    NSDate date() const { return date_; }
    const std::string& errorString() const { return errorString_; }
    const std::string& errorMessage() const { return errorMessage_; }
    const std::string& exceptionString() const { return exceptionString_; }
    const Value::Data& reportData() const { return reportData_; }

    // Appends the error's report record.
    void appendToData(Value::Data& data) const;
    // "errorLogId[<id>] errorTime[<date>] errorId[..] errorMessage[..] exception[..] type[<type>]"
    std::string description() const;

    std::string classForCoder() const override { return "PulseError"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    int32_t errorID_ = 0;
    int32_t errorType_ = 0;
    NSDate date_;
    std::string errorString_;
    std::string errorMessage_;
    std::string exceptionString_;
    Value::Data reportData_;
};
