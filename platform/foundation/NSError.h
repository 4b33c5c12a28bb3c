#pragma once
// NSError: a failure reported as a value (domain, code, user info). Operations that can fail take an
// `NSError* error` out-parameter that may be null, and fill it when they fail.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

// An object that travels in an error's user info beside the plain values (a component's own record of
// what failed). Components derive their record classes from it.
class NSErrorUserObject {
public:
    virtual ~NSErrorUserObject() = default;
};

struct NSError {
    std::string domain;
    int64_t code = 0;
    Value::Dictionary userInfo;
    // User-info entries that are objects, not values; shared with every copy of the error.
    std::map<std::string, std::shared_ptr<NSErrorUserObject>> userObjects = {};

    static NSError errorWithDomain(std::string domain, int64_t code, Value::Dictionary userInfo = {})
    {
        return NSError{std::move(domain), code, std::move(userInfo)};
    }
    // The user info's localized description, or a text made of the domain and the code.
    std::string localizedDescription() const;
    std::string description() const;

    // A property-list form for archives: domain, code and the plain user info ("NSErrorDomain",
    // "NSErrorCode", "NSErrorUserInfo"); user objects are not archived. fromPropertyList answers empty
    // for anything else.
    Value propertyListRepresentation() const;
    static std::optional<NSError> fromPropertyList(const Value& value);

    friend bool operator==(const NSError&, const NSError&) = default;
};

// Fills *out when out is not null; for the `NSError*` out-parameters.
inline void setError(NSError* out, NSError error)
{
    if (out) *out = std::move(error);
}
