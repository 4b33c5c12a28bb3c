#pragma once
// NSError: a failure reported as a value (domain, code, user info). Operations that can fail take an
// `NSError* error` out-parameter that may be null, and fill it when they fail.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

struct NSError {
    std::string domain;
    int64_t code = 0;
    Value::Dictionary userInfo;

    static NSError errorWithDomain(std::string domain, int64_t code, Value::Dictionary userInfo = {})
    {
        return NSError{std::move(domain), code, std::move(userInfo)};
    }
    // The user info's localized description, or a text made of the domain and the code.
    std::string localizedDescription() const;
    std::string description() const;

    friend bool operator==(const NSError&, const NSError&) = default;
};

// Fills *out when out is not null; for the `NSError*` out-parameters.
inline void setError(NSError* out, NSError error)
{
    if (out) *out = std::move(error);
}
