/*
 * Decodes sequential archives: the bytes become a property list that must be an array whose first
 * element is the text "NSArchiver" and whose second is the root object's class name, and the
 * root's decoding then reads the elements after those in order through nextValue. Failures leave
 * by an NSException, which unarchiveObjectWithPropertyList catches and turns into nullptr plus
 * *error: the error the coder recorded, else one made from the exception's reason.
 */
#include "platform/foundation/NSUnarchiver.h"

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"

namespace {

NSError sequentialCorruptError(const std::string& reason)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                    {{NSLocalizedDescriptionKey, Value(reason)}});
}

}  // namespace

std::shared_ptr<NSCoding> NSUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> data, NSError* error)
{
    std::optional<Value> archive = PropertyList::fromData(data, error);
    if (!archive) return nullptr;
    return unarchiveObjectWithPropertyList(*archive, error);
}

std::shared_ptr<NSCoding> NSUnarchiver::unarchiveObjectWithPropertyList(const Value& archive, NSError* error)
{
    const Value::Array* values = archive.asArray();
    // A non-array, an empty array, or a first element that is not text all fail this check.
    const std::string* archiver = values && !values->empty() ? values->front().asString() : nullptr;
    if (!archiver || *archiver != "NSArchiver") {
        setError(error, sequentialCorruptError("The data isn't in the correct format: not a sequential archive."));
        return nullptr;
    }
    // The unarchiver keeps a reference to the array, so `archive` must outlive the decoding done
    // here.
    NSUnarchiver unarchiver(*values);
    try {
        return unarchiver.decodeRootObject();
    } catch (const NSException& e) {
        setError(error, unarchiver.error() ? *unarchiver.error() : sequentialCorruptError(e.reason()));
        return nullptr;
    }
}

std::shared_ptr<NSCoding> NSUnarchiver::decodeRootObject()
{
    // An array holding only the archiver's name is a nil root: nullptr without an error.
    if (archive_.size() < 2) return nullptr;
    const std::string* className = archive_[1].asString();
    if (!className) failWithError(sequentialCorruptError("the root object's class name is not a text"));
    const NSCodingRegistry::ClassEntry* entry = NSCodingRegistry::classNamed(*className);
    if (!entry) failWithError(sequentialCorruptError(NSString::format("cannot decode object of class (%@)", *className)));
    // A class with its own decode function makes the object itself; otherwise a default-made
    // object is filled by initWithCoder.
    if (entry->decode) return entry->decode(*this);
    std::shared_ptr<NSCoding> object = entry->make();
    entry->initWithCoder(*object, *this);
    return object;
}

const Value& NSUnarchiver::nextValue()
{
    // next_ starts at 2, so the first value read is the array's third element.
    if (next_ >= archive_.size()) failWithError(sequentialCorruptError("no more sequential values to decode"));
    return archive_[next_++];
}

bool NSUnarchiver::hasMoreSequentialValues() { return next_ < archive_.size(); }

void NSUnarchiver::decodeValueOfObjCType(const char* type, void* address, size_t size)
{
    checkSequentialType(type, address, size);
    if (!storeSequentialValue(nextValue(), type, address))
        failWithError(sequentialCorruptError(NSString::format("sequential value does not fit type '%s'", type)));
}

std::optional<Value::Data> NSUnarchiver::decodeDataObject()
{
    const Value& value = nextValue();
    if (!value.asData()) failWithError(sequentialCorruptError("a sequential value is not data"));
    return *value.asData();
}
