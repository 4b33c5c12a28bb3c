#pragma once
// NSJSONSerialization: JSON text to Value and back (over nlohmann-json). Integers stay integers and
// numbers with a fraction or exponent stay reals, as the platform's number objects keep them apart;
// true and false are booleans; null is the null Value. Object members keep no order (Value's
// dictionaries are sorted by key).

#include <optional>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

namespace NSJSONSerialization {

// The value of a JSON text (UTF-8). Empty, with *error (NSCocoaErrorDomain, 3840, a description of where
// it went wrong), when the text is not JSON. Any JSON value may stand at the top, as with the platform's
// "fragments allowed" reading. Integers beyond the signed 64-bit range read as reals.
std::optional<Value> JSONObjectWithData(std::string_view text, NSError* error = nullptr);
std::optional<Value> JSONObjectWithData(const Value::Data& data, NSError* error = nullptr);

// The JSON text of a value; dates and data have no JSON form: empty, with *error.
std::optional<std::string> dataWithJSONObject(const Value& value, NSError* error = nullptr);

}  // namespace NSJSONSerialization
