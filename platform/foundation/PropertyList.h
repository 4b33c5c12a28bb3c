#pragma once
// Property lists (XML and binary) to and from Value, through libplist.
//
// Mapping: boolean, integer (signed 64-bit), real, text, data, date, array and dictionary map one to one.
// A keyed archive's object reference (UID) reads as the dictionary {"CF$UID": n}, as the XML form writes
// it, and such a one-key dictionary is written back as a UID. A null value has no property-list form:
// writing one fails. Dates must lie within the years 1 to 9999 (UTC), those the XML form's dates hold; the
// binary form keeps a date whole (its double), the XML form to the whole second (the earlier
// one).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

namespace PropertyList {

enum class Format { XML, Binary };

// Reads XML or binary (told apart by the first bytes). Empty and fills *error when the bytes are not a
// property list, also when a text or key in it is not UTF-8 or holds a NUL character (which the writer
// refuses, so such a file could not be written back), or a date in it is not a number or infinite.
std::optional<Value> fromData(std::span<const uint8_t> data, NSError* error = nullptr);
std::optional<Value> fromData(std::string_view data, NSError* error = nullptr);
// Empty when the file is missing (NSFileReadNoSuchFileError) or unreadable or not a property list.
std::optional<Value> fromFile(const std::filesystem::path& path, NSError* error = nullptr);

// Empty when the value holds a null or a date out of range.
std::optional<std::string> toXML(const Value& value, NSError* error = nullptr);
std::optional<Value::Data> toBinary(const Value& value, NSError* error = nullptr);

// Writes the file in the given format, atomically (a temporary file in the same folder, flushed, then
// renamed over the target), so a reader sees the old file or the new one, never a torn one.
// `mode`: the permission bits of the new file.
bool write(const Value& value, const std::filesystem::path& path, Format format = Format::Binary, NSError* error = nullptr,
           unsigned mode = 0644);

}  // namespace PropertyList
