/*
 * Formats a response for logging, showing its JSON's description, or "(null)" when it has no JSON.
 */
#include "social/SNResponse.h"

#include "platform/foundation/NSString.h"

std::string SNResponse::description() const
{
    const void* self = this;
    return NSString::format("<SNResponse: %p; API response: %@>", self, json_ ? json_->description() : std::string("(null)"));
}
