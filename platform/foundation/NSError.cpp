/*
 * Renders an error as text and converts it to and from a property-list dictionary. Only domain,
 * code and the plain user info go into the property list; user objects are left out.
 */
#include "platform/foundation/NSError.h"

#include "platform/foundation/NSString.h"

std::string NSError::localizedDescription() const
{
    // A description that is not a string is ignored, and the domain-and-code text is used instead.
    if (const auto it = userInfo.find(NSLocalizedDescriptionKey); it != userInfo.end() && it->second.isString())
        return *it->second.asString();
    return NSString::format("The operation couldn\u2019t be completed. (%@ error %ld.)", domain, code);
}

std::string NSError::description() const
{
    std::string info;
    for (const auto& [key, value] : userInfo) {
        if (!info.empty()) info += ", ";
        info += key + "=" + value.description();
    }
    return NSString::format("Error Domain=%@ Code=%ld \"%@\" UserInfo={%@}", domain, code, localizedDescription(), info);
}

Value NSError::propertyListRepresentation() const
{
    return Value(Value::Dictionary{{"NSErrorDomain", Value(domain)},
                                   {"NSErrorCode", Value(static_cast<long long>(code))},
                                   {"NSErrorUserInfo", Value(userInfo)}});
}

std::optional<NSError> NSError::fromPropertyList(const Value& value)
{
    const Value* domain = value.get("NSErrorDomain");
    const Value* code = value.get("NSErrorCode");
    // Both a string domain and an integer code are required; otherwise the value is not read as an
    // error.
    if (!domain || !domain->isString() || !code || !code->asInteger()) return std::nullopt;
    NSError error{*domain->asString(), *code->asInteger(), {}};
    // A missing or non-dictionary user info leaves it empty rather than failing the read.
    if (const Value* info = value.get("NSErrorUserInfo"); info && info->isDictionary()) error.userInfo = *info->asDictionary();
    return error;
}
