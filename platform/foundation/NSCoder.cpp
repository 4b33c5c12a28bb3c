/*
 * Holds the base coder's method bodies. Every keyed and sequential encode or decode entry point
 * raises NSInvalidArgumentException naming its selector, so a concrete archiver or unarchiver must
 * override the half it supports. hasMoreSequentialValues is the one entry point that answers
 * instead of raising: it gives false. Three static helpers serve subclasses' sequential values:
 * sequentialValue turns a typed location into a Value when encoding, checkSequentialType checks an
 * encoding against the destination size before decoding, and storeSequentialValue writes a decoded
 * number back with a range check. failWithError records the error on the coder before raising
 * NSInvalidUnarchiveOperationException, so error() still holds it after the exception is caught.
 */
#include "platform/foundation/NSCoder.h"

#include <cstring>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

// Being [[noreturn]] lets every non-void stub below end without a return statement.
[[noreturn]] void notThisHalf(const char* operation)
{
    // The operation text is the selector as the platform spells it, so the message names the exact
    // call that reached the base class.
    throw NSException(NSInvalidArgumentException,
                      NSString::format("-[NSCoder %s] only defined for abstract class. Define it in a coder "
                                       "that encodes or decodes, such as NSKeyedArchiver or NSKeyedUnarchiver.",
                                       operation));
}

}  // namespace

void NSCoder::encodeObject(const std::shared_ptr<NSCoding>&, const std::string&) { notThisHalf("encodeObject:forKey:"); }
void NSCoder::encodeConditionalObject(const std::shared_ptr<NSCoding>&, const std::string&)
{
    notThisHalf("encodeConditionalObject:forKey:");
}
void NSCoder::encodeArrayOfObjects(const std::vector<std::shared_ptr<NSCoding>>&, const std::string&)
{
    notThisHalf("encodeArrayOfObjects:forKey:");
}
void NSCoder::encodeBool(bool, const std::string&) { notThisHalf("encodeBool:forKey:"); }
void NSCoder::encodeInt(int32_t, const std::string&) { notThisHalf("encodeInt:forKey:"); }
void NSCoder::encodeInt32(int32_t, const std::string&) { notThisHalf("encodeInt32:forKey:"); }
void NSCoder::encodeInt64(int64_t, const std::string&) { notThisHalf("encodeInt64:forKey:"); }
void NSCoder::encodeInteger(int64_t, const std::string&) { notThisHalf("encodeInteger:forKey:"); }
void NSCoder::encodeFloat(float, const std::string&) { notThisHalf("encodeFloat:forKey:"); }
void NSCoder::encodeDouble(double, const std::string&) { notThisHalf("encodeDouble:forKey:"); }
void NSCoder::encodeString(const std::string&, const std::string&) { notThisHalf("encodeString:forKey:"); }
void NSCoder::encodeData(std::span<const uint8_t>, const std::string&) { notThisHalf("encodeData:forKey:"); }
void NSCoder::encodePropertyList(const Value&, const std::string&) { notThisHalf("encodePropertyList:forKey:"); }
void NSCoder::encodeValueOfObjCType(const char*, const void*) { notThisHalf("encodeValueOfObjCType:at:"); }
void NSCoder::encodeDataObject(std::span<const uint8_t>) { notThisHalf("encodeDataObject:"); }

bool NSCoder::containsValueForKey(const std::string&) const { notThisHalf("containsValueForKey:"); }
std::shared_ptr<NSCoding> NSCoder::decodeObjectForKey(const std::string&) { notThisHalf("decodeObjectForKey:"); }
std::optional<std::vector<std::shared_ptr<NSCoding>>> NSCoder::decodeArrayOfObjectsForKey(const std::string&)
{
    notThisHalf("decodeArrayOfObjectsForKey:");
}
bool NSCoder::decodeBoolForKey(const std::string&) { notThisHalf("decodeBoolForKey:"); }
int32_t NSCoder::decodeIntForKey(const std::string&) { notThisHalf("decodeIntForKey:"); }
int32_t NSCoder::decodeInt32ForKey(const std::string&) { notThisHalf("decodeInt32ForKey:"); }
int64_t NSCoder::decodeInt64ForKey(const std::string&) { notThisHalf("decodeInt64ForKey:"); }
int64_t NSCoder::decodeIntegerForKey(const std::string&) { notThisHalf("decodeIntegerForKey:"); }
float NSCoder::decodeFloatForKey(const std::string&) { notThisHalf("decodeFloatForKey:"); }
double NSCoder::decodeDoubleForKey(const std::string&) { notThisHalf("decodeDoubleForKey:"); }
std::optional<std::string> NSCoder::decodeStringForKey(const std::string&) { notThisHalf("decodeStringForKey:"); }
std::optional<Value::Data> NSCoder::decodeDataForKey(const std::string&) { notThisHalf("decodeDataForKey:"); }
Value NSCoder::decodePropertyListForKey(const std::string&) { notThisHalf("decodePropertyListForKey:"); }
void NSCoder::decodeValueOfObjCType(const char*, void*, size_t) { notThisHalf("decodeValueOfObjCType:at:size:"); }
std::optional<Value::Data> NSCoder::decodeDataObject() { notThisHalf("decodeDataObject"); }
// A coder without sequential values never has any left, so the base answers false.
bool NSCoder::hasMoreSequentialValues() { return false; }

Value NSCoder::sequentialValue(const char* type, const void* address)
{
    // Only one-letter encodings pass, so "i" is accepted while "" or "^i" is rejected before any
    // read; a null type is printed as empty text so the format never receives a null pointer.
    if (!type || std::strlen(type) != 1 || !address)
        throw NSException(NSInvalidArgumentException, NSString::format("unsupported type encoding '%s'", type ? type : ""));
    // Each integer kind widens to int64_t, and unsigned kinds up to 32 bits keep their value: 'I'
    // holding 4000000000 gives 4000000000.
    switch (type[0]) {
    case 'c': return Value(int64_t(*static_cast<const int8_t*>(address)));
    case 'C': return Value(int64_t(*static_cast<const uint8_t*>(address)));
    case 's': return Value(int64_t(*static_cast<const int16_t*>(address)));
    case 'S': return Value(int64_t(*static_cast<const uint16_t*>(address)));
    case 'i': return Value(int64_t(*static_cast<const int32_t*>(address)));
    case 'I': return Value(int64_t(*static_cast<const uint32_t*>(address)));
    case 'l':
    // 'l' is read as 8 bytes, the same width checkSequentialType demands for it.
    case 'q': return Value(*static_cast<const int64_t*>(address));
    case 'L':
    // Values above INT64_MAX come out negative, so UINT64_MAX reads as -1.
    case 'Q': return Value(int64_t(*static_cast<const uint64_t*>(address)));   // the bit pattern
    // Widening to double holds every float exactly.
    case 'f': return Value(double(*static_cast<const float*>(address)));
    case 'd': return Value(*static_cast<const double*>(address));
    // A bool stays a Value boolean, and storeSequentialValue reads it back through boolValue.
    case 'B': return Value(*static_cast<const bool*>(address));
    default: throw NSException(NSInvalidArgumentException, NSString::format("unsupported type encoding '%s'", type));
    }
}

void NSCoder::checkSequentialType(const char* type, const void* address, size_t size)
{
    if (!type || std::strlen(type) != 1 || !address)
        throw NSException(NSInvalidArgumentException, NSString::format("unsupported type encoding '%s'", type ? type : ""));
    // These widths match the bytes sequentialValue reads and storeSequentialValue writes for each
    // letter.
    size_t expected;
    switch (type[0]) {
    case 'c': case 'C': case 'B': expected = 1; break;
    case 's': case 'S': expected = 2; break;
    case 'i': case 'I': case 'f': expected = 4; break;
    case 'l': case 'L': case 'q': case 'Q': case 'd': expected = 8; break;
    default: throw NSException(NSInvalidArgumentException, NSString::format("unsupported type encoding '%s'", type));
    }
    // A mismatch, such as 'i' with size 8, raises with both sizes in the message.
    if (size != expected)
        throw NSException(NSInvalidArgumentException,
                          NSString::format("type encoding '%s' needs %zu bytes, given %zu", type, expected, size));
}

bool NSCoder::storeSequentialValue(const Value& value, const char* type, void* address)
{
    // A text, data or null value is refused before anything is written, so *address keeps its old
    // contents.
    if (!value.isNumber()) return false;
    // Booleans count as 0 or 1; if asInteger gives no value, every integer case below answers
    // false.
    const std::optional<int64_t> integer = value.isBool() ? int64_t(value.boolValue()) : value.asInteger();
    // An integer within [min, max], stored as T.
    auto store = [&]<class T>(int64_t min, int64_t max) {
        // The range test comes before the conversion, so 300 for 'C' answers false instead of
        // wrapping to 44.
        if (!integer || *integer < min || *integer > max) return false;
        const T v = T(*integer);
        // Copies exactly sizeof(T) bytes, the size checkSequentialType confirmed for this letter.
        std::memcpy(address, &v, sizeof v);
        return true;
    };
    switch (type[0]) {
    case 'c': return store.template operator()<int8_t>(INT8_MIN, INT8_MAX);
    case 'C': return store.template operator()<uint8_t>(0, UINT8_MAX);
    // Only 0 and 1 fit 'B'; an integer 2 answers false.
    case 'B': return store.template operator()<bool>(0, 1);
    case 's': return store.template operator()<int16_t>(INT16_MIN, INT16_MAX);
    case 'S': return store.template operator()<uint16_t>(0, UINT16_MAX);
    case 'i': return store.template operator()<int32_t>(INT32_MIN, INT32_MAX);
    case 'I': return store.template operator()<uint32_t>(0, UINT32_MAX);
    case 'l': case 'q': return store.template operator()<int64_t>(INT64_MIN, INT64_MAX);
    // The whole int64_t range is accepted because sequentialValue stored 'L' and 'Q' as the same
    // bits, so -1 converts back to UINT64_MAX.
    case 'L': case 'Q': return store.template operator()<uint64_t>(INT64_MIN, INT64_MAX);   // the bit pattern
    // Unlike the integer cases, 'f' and 'd' apply no range test; the number is converted and
    // copied in 4 or 8 bytes.
    case 'f': { const float v = float(*value.asNumber()); std::memcpy(address, &v, 4); return true; }
    case 'd': { const double v = *value.asNumber(); std::memcpy(address, &v, 8); return true; }
    // An unknown letter answers false here instead of raising.
    default: return false;
    }
}

void NSCoder::failWithError(const NSError& error)
{
    // Recording comes first so error() keeps the error after the exception is caught; a later
    // failure replaces it.
    recordError(error);
    throw NSException(NSInvalidUnarchiveOperationException, error.localizedDescription());
}

void NSCoder::failForUnexpectedClass(const NSCoding& object, const std::string& key)
{
    // Reports a corrupt archive whose description names the key and the class the object gives
    // through classForCoder.
    failWithError(NSError::errorWithDomain(
        NSCocoaErrorDomain, NSCoderReadCorruptError,
        {{NSLocalizedDescriptionKey,
          Value(NSString::format("value for key '%s' was of unexpected class '%s'", key, object.classForCoder()))}}));
}
