/*
 * Builds a keyed archive by walking an object graph depth first. encodeObject turns each object
 * into a slot index through referenceTo, which gives one slot to each object identity (uids_). The
 * first time, it calls fill, which records the class and runs encodeWithCoder; the entries written
 * there land in the slot on top of stack_ through put. A conditional reference reserves a slot
 * without filling it. finishEncoding writes the slots into "$objects", writes still-unfilled ones
 * as "$null", and freezes the archiver so that later encoding raises. retained_ keeps every object
 * seen alive, so its address cannot be reused by another object while archiving.
 */
#include "platform/foundation/NSKeyedArchiver.h"

#include <cstring>

#include "platform/foundation/NSException.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/NSString.h"

namespace {

// The reference form {"CF$UID": uid}; uid 0 stands for nil.
Value reference(int64_t uid) { return Value(Value::Dictionary{{"CF$UID", Value(uid)}}); }

// Doubles a leading '$', so a caller's "$0" is stored as "$$0" and cannot collide with sequential
// keys or "$class".
std::string escapedKey(const std::string& key) { return !key.empty() && key[0] == '$' ? std::string(1, '$').append(key) : key; }

// "$0", "$1", ...: the keys of sequential values.
std::string sequentialKey(int64_t index) { return std::string(1, '$').append(std::to_string(index)); }

}  // namespace

Value NSKeyedArchiver::archivedPropertyListWithRootObject(const std::shared_ptr<NSCoding>& rootObject)
{
    NSKeyedArchiver archiver;
    // The root goes into $top; encodedPropertyList then finishes the archive.
    archiver.encodeObject(rootObject, NSKeyedArchiveRootObjectKey);
    return archiver.encodedPropertyList();
}

std::optional<Value::Data> NSKeyedArchiver::archivedDataWithRootObject(const std::shared_ptr<NSCoding>& rootObject,
                                                                      NSError* error)
{
    NSKeyedArchiver archiver;
    archiver.encodeObject(rootObject, NSKeyedArchiveRootObjectKey);
    return archiver.encodedData(error);
}

std::optional<Value::Data> NSKeyedArchiver::encodedData(NSError* error)
{
    // Finishes the archive if needed; PropertyList::toBinary decides what can fail.
    return PropertyList::toBinary(encodedPropertyList(), error);
}

void NSKeyedArchiver::setClassName(const std::string& codedName, const std::string& className)
{
    // Keyed by the real class name, which is what fill looks up.
    classNames_[className] = codedName;
}

std::optional<std::string> NSKeyedArchiver::classNameForClass(const std::string& className) const
{
    auto it = classNames_.find(className);
    if (it == classNames_.end()) return std::nullopt;
    return it->second;
}

void NSKeyedArchiver::finishEncoding()
{
    // A repeated call does nothing, so encodedPropertyList can be called again and keeps answering
    // the same archive.
    if (finished_) return;
    // Finishing from inside an encodeWithCoder would leave that object half written, so it raises
    // instead.
    if (!stack_.empty())
        throw NSException(NSInvalidArchiveOperationException, "finishEncoding called while an object is being encoded");
    finished_ = true;
    Value::Array objects;
    objects.reserve(objects_.size());
    objects.emplace_back("$null");
    // Indices are kept as they are, so references handed out earlier still point at the right
    // entry.
    for (size_t i = 1; i < objects_.size(); ++i) {
        // An object only ever referred to conditionally was never archived: its references read as nil.
        if (objects_[i].encoded) objects.emplace_back(std::move(objects_[i].entries));
        else objects.emplace_back("$null");
    }
    archive_ = Value(Value::Dictionary{
        {"$archiver", Value("NSKeyedArchiver")},
        {"$version", Value(100000)},
        {"$top", Value(std::move(top_.entries))},
        {"$objects", Value(std::move(objects))},
    });
    // The entries were moved into archive_. The working state is dropped here, including the
    // retained objects.
    objects_.clear();
    retained_.clear();
    uids_.clear();
}

const Value& NSKeyedArchiver::encodedPropertyList()
{
    finishEncoding();
    return archive_;
}

void NSKeyedArchiver::checkOpen() const
{
    if (finished_) throw NSException(NSInvalidArchiveOperationException, "encoding after finishEncoding");
}

void NSKeyedArchiver::put(const std::string& key, Value value)
{
    checkOpen();
    // Entries go to the object being encoded, or to $top when none is.
    Slot& slot = stack_.empty() ? top_ : objects_[size_t(stack_.back())];
    slot.entries[escapedKey(key)] = std::move(value);
}

int64_t NSKeyedArchiver::newSlot()
{
    objects_.emplace_back();
    return int64_t(objects_.size() - 1);
}

int64_t NSKeyedArchiver::referenceTo(const std::shared_ptr<NSCoding>& object)
{
    // A null object refers to slot 0, nil.
    if (!object) return 0;
    auto it = uids_.find(object.get());
    if (it != uids_.end()) {
        // A slot reserved by encodeConditionalObject is filled on the first unconditional
        // reference.
        if (!objects_[size_t(it->second)].encoded) fill(it->second, object);
        return it->second;
    }
    int64_t uid = newSlot();
    // Registered before fill, so a reference back to this object during its own encoding finds
    // this uid.
    uids_[object.get()] = uid;
    retained_.push_back(object);
    fill(uid, object);
    return uid;
}

void NSKeyedArchiver::fill(int64_t uid, const std::shared_ptr<NSCoding>& object)
{
    // Marked first: a cycle back to this object then refers to it instead of encoding it again.
    objects_[size_t(uid)].encoded = true;
    std::string className = object->classForCoder();
    if (auto coded = classNameForClass(className)) className = *coded;
    objects_[size_t(uid)].entries["$class"] = Value(className);
    stack_.push_back(uid);
    try {
        object->encodeWithCoder(*this);
    } catch (...) {
        stack_.pop_back();
        throw;
    }
    stack_.pop_back();
}

void NSKeyedArchiver::encodeObject(const std::shared_ptr<NSCoding>& object, const std::string& key)
{
    checkOpen();
    put(key, reference(referenceTo(object)));
}

void NSKeyedArchiver::encodeConditionalObject(const std::shared_ptr<NSCoding>& object, const std::string& key)
{
    checkOpen();
    int64_t uid = 0;
    if (object) {
        auto it = uids_.find(object.get());
        if (it != uids_.end()) {
            uid = it->second;
        } else {
            uid = newSlot();   // filled if the object is encoded unconditionally later
            uids_[object.get()] = uid;
            retained_.push_back(object);
        }
    }
    put(key, reference(uid));
}

void NSKeyedArchiver::encodeArrayOfObjects(const std::vector<std::shared_ptr<NSCoding>>& objects,
                                           const std::string& key)
{
    checkOpen();
    Value::Array references;
    references.reserve(objects.size());
    // The elements are encoded first, so the array's own slot gets a higher index than any element
    // it adds.
    for (const auto& object : objects) references.push_back(reference(referenceTo(object)));
    int64_t uid = newSlot();
    Slot& slot = objects_[size_t(uid)];
    slot.encoded = true;
    slot.entries["$class"] = Value("NSArray");
    slot.entries["NS.objects"] = Value(std::move(references));
    put(key, reference(uid));
}

void NSKeyedArchiver::encodeBool(bool value, const std::string& key) { put(key, Value(value)); }
// Integers of every width are stored as 64-bit values, and floats are widened to double.
void NSKeyedArchiver::encodeInt(int32_t value, const std::string& key) { put(key, Value(int64_t(value))); }
void NSKeyedArchiver::encodeInt32(int32_t value, const std::string& key) { put(key, Value(int64_t(value))); }
void NSKeyedArchiver::encodeInt64(int64_t value, const std::string& key) { put(key, Value(value)); }
void NSKeyedArchiver::encodeInteger(int64_t value, const std::string& key) { put(key, Value(value)); }
void NSKeyedArchiver::encodeFloat(float value, const std::string& key) { put(key, Value(double(value))); }
void NSKeyedArchiver::encodeDouble(double value, const std::string& key) { put(key, Value(value)); }
void NSKeyedArchiver::encodeString(const std::string& value, const std::string& key) { put(key, Value(value)); }

void NSKeyedArchiver::encodeData(std::span<const uint8_t> bytes, const std::string& key)
{
    put(key, Value(Value::Data(bytes.begin(), bytes.end())));
}

void NSKeyedArchiver::encodePropertyList(const Value& value, const std::string& key)
{
    checkOpen();
    // Each call makes a new slot, so the same value encoded twice is stored twice.
    int64_t uid = newSlot();
    Slot& slot = objects_[size_t(uid)];
    slot.encoded = true;
    slot.entries["$class"] = Value("NSPropertyList");
    slot.entries["NS.value"] = value;
    put(key, reference(uid));
}

void NSKeyedArchiver::encodeValueOfObjCType(const char* type, const void* address)
{
    checkOpen();
    Value value = sequentialValue(type, address);
    Slot& slot = stack_.empty() ? top_ : objects_[size_t(stack_.back())];
    // Each slot keeps its own counter, so the sequential values of each object are numbered "$0",
    // "$1", ... in the order written.
    slot.entries[sequentialKey(slot.nextSequential++)] = std::move(value);
}
