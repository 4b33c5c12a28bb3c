#pragma once
// NSJSONSerialization: JSON text to the dynamic Value, through nlohmann-json.
//
// Mapping: object -> dictionary, array -> array, string -> text, true/false -> boolean, integers that
// fit 64 signed bits -> integer, other numbers -> real, null -> the null Value (the platform's NSNull).
// Pure functions; safe on any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

enum NSJSONReadingOptions : uint64_t {
    NSJSONReadingNone = 0,
    // A top level that is not an array or an object (a lone number, text, true, false or null) is accepted.
    NSJSONReadingAllowFragments = 1 << 2,
};

namespace NSJSONSerialization {

// Nesting deeper than this (arrays and objects inside each other) is refused as malformed.
inline constexpr size_t kMaximumNestingDepth = 512;

// The value of UTF-8 JSON text. Empty, with *error set to NSCocoaErrorDomain 3840, when the bytes are not
// JSON, are nested too deeply, or (without AllowFragments) hold no array or object at the top.
std::optional<Value> JSONObjectWithData(std::span<const uint8_t> data, uint64_t options = NSJSONReadingNone,
                                        NSError* error = nullptr);

// The JSON text of a value (objects with their keys sorted). Dates and data have no JSON form: empty,
// with *error set to NSCocoaErrorDomain 3840.
std::optional<std::string> dataWithJSONObject(const Value& value, NSError* error = nullptr);

}  // namespace NSJSONSerialization
