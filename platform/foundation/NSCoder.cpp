#include "platform/foundation/NSCoder.h"

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

[[noreturn]] void notThisHalf(const char* operation)
{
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
bool NSCoder::hasMoreSequentialValues() { return false; }

void NSCoder::failWithError(const NSError& error)
{
    recordError(error);
    throw NSException(NSInvalidUnarchiveOperationException, error.localizedDescription());
}

void NSCoder::failForUnexpectedClass(const NSCoding& object, const std::string& key)
{
    failWithError(NSError::errorWithDomain(
        NSCocoaErrorDomain, NSCoderReadCorruptError,
        {{NSLocalizedDescriptionKey,
          Value(NSString::format("value for key '%s' was of unexpected class '%s'", key, object.classForCoder()))}}));
}
