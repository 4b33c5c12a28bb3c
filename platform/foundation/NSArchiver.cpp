/*
 * Builds a sequential archive as one property-list array. The array starts with the "NSArchiver"
 * marker, then the root's coder class name, then each value in the order the object encodes it.
 * The binary form serializes that same array.
 */
#include "platform/foundation/NSArchiver.h"

#include "platform/foundation/PropertyList.h"

Value NSArchiver::archivedPropertyListWithRootObject(const std::shared_ptr<NSCoding>& rootObject)
{
    NSArchiver archiver;
    // A null root adds nothing, which leaves the array holding the marker alone.
    if (rootObject) {
        archiver.archive_.emplace_back(rootObject->classForCoder());
        rootObject->encodeWithCoder(archiver);
    }
    // The archiver is local and ends here, so its array is moved out rather than copied.
    return Value(std::move(archiver.archive_));
}

std::optional<Value::Data> NSArchiver::archivedDataWithRootObject(const std::shared_ptr<NSCoding>& rootObject,
                                                                 NSError* error)
{
    return PropertyList::toBinary(archivedPropertyListWithRootObject(rootObject), error);
}

void NSArchiver::encodeValueOfObjCType(const char* type, const void* address)
{
    archive_.push_back(sequentialValue(type, address));
}

void NSArchiver::encodeDataObject(std::span<const uint8_t> bytes)
{
    archive_.emplace_back(Value::Data(bytes.begin(), bytes.end()));
}
