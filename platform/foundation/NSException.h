#pragma once
// NSException: "raise an exception named X with reason R" throws this, carrying X and R.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSRangeException = "NSRangeException";
inline constexpr const char* NSGenericException = "NSGenericException";
inline constexpr const char* NSInvalidArchiveOperationException = "NSInvalidArchiveOperationException";
inline constexpr const char* NSInvalidUnarchiveOperationException = "NSInvalidUnarchiveOperationException";

class NSException : public std::runtime_error {
public:
    NSException(std::string name, std::string reason, Value::Dictionary userInfo = {});

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const Value::Dictionary& userInfo() const { return userInfo_; }
    // The return addresses of the stack where the exception was raised, innermost first; filled for an
    // exception handed to the uncaught-exception handler (NSUncaughtExceptionHandler.h), else empty.
    const std::vector<uintptr_t>& callStackReturnAddresses() const { return callStackReturnAddresses_; }
    void setCallStackReturnAddresses(std::vector<uintptr_t> addresses) { callStackReturnAddresses_ = std::move(addresses); }

    [[noreturn]] static void raise(std::string name, std::string reason) { throw NSException(std::move(name), std::move(reason)); }

private:
    std::string name_;
    std::string reason_;
    Value::Dictionary userInfo_;
    std::vector<uintptr_t> callStackReturnAddresses_;
};

// The assertion handler: raises NSInternalInconsistencyException with
// "Invalid parameter not satisfying: <condition>".
[[noreturn]] void NSAssertionFailedParameter(const char* condition, const char* file, int line);
[[noreturn]] void NSAssertionFailed(const std::string& reason, const char* file, int line);

#define NSParameterAssert(condition) \
    do { if (!(condition)) NSAssertionFailedParameter(#condition, __FILE__, __LINE__); } while (0)
#define NSAssert(condition, reason) \
    do { if (!(condition)) NSAssertionFailed((reason), __FILE__, __LINE__); } while (0)
