/*
 * Reads a keyed archive back into objects. The constructor checks the outer dictionary and, when
 * it has the right shape, points at $top and $objects and keeps one Decoded record per object; the
 * factory functions refuse anything else. Decoding starts at a key in $top and follows CF$UID
 * references through objectWithUID. That function creates each object once through
 * NSCodingRegistry, pushes its index on stack_ so the decode calls read its entries, and caches
 * the result in decoded_, so shared and cyclic references get the same object. Malformed entries
 * go to fail. decodeTopLevelObjectForKey runs the decoding inside guarded, which turns an
 * NSException into *error and resets records left unfinished.
 */
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/foundation/NSException.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/NSString.h"

namespace {

// Same escaping as the archiver: a lookup for "$x" reads the entry stored as "$$x".
std::string escapedLookupKey(const std::string& key) { return !key.empty() && key[0] == '$' ? std::string(1, '$').append(key) : key; }

// "$0", "$1", ...: the keys of sequential values.
std::string sequentialLookupKey(int64_t index) { return std::string(1, '$').append(std::to_string(index)); }

NSError corruptError(const std::string& reason)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                    {{NSLocalizedDescriptionKey, Value(reason)}});
}

const Value* find(const Value::Dictionary& entries, const std::string& key)
{
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

}  // namespace

NSKeyedUnarchiver::NSKeyedUnarchiver(const Value& archive) : archive_(archive)
{
    const Value::Dictionary* root = archive_.asDictionary();
    if (!root) return;
    const Value* top = find(*root, "$top");
    const Value* objects = find(*root, "$objects");
    const Value* archiver = find(*root, "$archiver");
    // On any missing or wrong piece it returns before top_ and objects_ are set;
    // forReadingWithPropertyList refuses an unarchiver that lacks either one.
    if (!top || !objects || !archiver || !archiver->asString() || *archiver->asString() != "NSKeyedArchiver") return;
    top_ = top->asDictionary();
    objects_ = objects->asArray();
    // One record per $objects entry, so any uid that passes the range check also indexes decoded_.
    if (objects_) decoded_.resize(objects_->size());
}

std::unique_ptr<NSKeyedUnarchiver> NSKeyedUnarchiver::forReadingWithPropertyList(const Value& archive, NSError* error)
{
    std::unique_ptr<NSKeyedUnarchiver> unarchiver(new NSKeyedUnarchiver(archive));
    // $top must be a dictionary and $objects an array, because asDictionary and asArray give null
    // for any other kind.
    if (!unarchiver->top_ || !unarchiver->objects_) {
        setError(error, corruptError("The data isn't in the correct format: not a keyed archive."));
        return nullptr;
    }
    return unarchiver;
}

std::unique_ptr<NSKeyedUnarchiver> NSKeyedUnarchiver::forReadingFromData(std::span<const uint8_t> data, NSError* error)
{
    std::optional<Value> archive = PropertyList::fromData(data, error);
    // A parse failure has already filled *error through PropertyList::fromData.
    if (!archive) return nullptr;
    return forReadingWithPropertyList(*archive, error);
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> data, NSError* error)
{
    auto unarchiver = forReadingFromData(data, error);
    if (!unarchiver) return nullptr;
    return unarchiver->decodeTopLevelObjectForKey(NSKeyedArchiveRootObjectKey, error);
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::unarchiveObjectWithPropertyList(const Value& archive, NSError* error)
{
    auto unarchiver = forReadingWithPropertyList(archive, error);
    if (!unarchiver) return nullptr;
    return unarchiver->decodeTopLevelObjectForKey(NSKeyedArchiveRootObjectKey, error);
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::decodeTopLevelObjectForKey(const std::string& key, NSError* error)
{
    std::shared_ptr<NSCoding> result;
    // result stays null when decoding raises.
    guarded([&] { result = decodeObjectForKey(key); }, error);
    return result;
}

void NSKeyedUnarchiver::guarded(const std::function<void()>& body, NSError* error)
{
    try {
        body();
    } catch (const NSException& e) {
        // Nothing half-made is handed out later: objects whose decoding did not finish start afresh.
        for (Decoded& d : decoded_) {
            if (d.state != Decoded::State::Done) d = Decoded();
        }
        // An error already set through failWithError is reported as given; otherwise the
        // exception's reason becomes a corrupt-data error.
        setError(error, this->error() ? *this->error() : corruptError(e.reason()));
    }
}

void NSKeyedUnarchiver::fail(const std::string& reason) { failWithError(corruptError(reason)); }

void NSKeyedUnarchiver::setClass(const std::string& className, const std::string& codedName)
{
    // Keyed by the archived name, which objectWithUID maps to the class to create.
    classes_[codedName] = className;
}

std::optional<std::string> NSKeyedUnarchiver::classForClassName(const std::string& codedName) const
{
    auto it = classes_.find(codedName);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
}

const Value::Dictionary& NSKeyedUnarchiver::objectEntries(int64_t uid)
{
    // The uid comes from the archive, so its range is checked before indexing.
    if (uid < 0 || uid >= int64_t(objects_->size())) fail(NSString::format("object reference %lld out of range", uid));
    const Value::Dictionary* entries = (*objects_)[size_t(uid)].asDictionary();
    if (!entries) fail(NSString::format("object %lld is not an object", uid));
    return *entries;
}

const Value::Dictionary& NSKeyedUnarchiver::currentEntries() const
{
    if (stack_.empty()) return *top_;
    // Only objects whose entries were checked are on the stack.
    return *(*objects_)[size_t(stack_.back())].asDictionary();
}

const Value* NSKeyedUnarchiver::entry(const std::string& key) const
{
    if (!top_) return nullptr;
    // Without a valid $top, every key reads as absent.
    return find(currentEntries(), escapedLookupKey(key));
}

std::optional<int64_t> NSKeyedUnarchiver::uidOf(const Value& value) const
{
    const Value::Dictionary* d = value.asDictionary();
    // A reference is exactly a one-entry dictionary with an integer CF$UID; {"CF$UID": 3, "x": 1}
    // is not one.
    if (!d || d->size() != 1) return std::nullopt;
    const Value* uid = find(*d, "CF$UID");
    if (!uid || !uid->isInteger()) return std::nullopt;
    return uid->asInteger();
}

// True for any stored entry, including a nil reference.
bool NSKeyedUnarchiver::containsValueForKey(const std::string& key) const { return entry(key) != nullptr; }

std::shared_ptr<NSCoding> NSKeyedUnarchiver::objectWithUID(int64_t uid)
{
    // 0 means nil, without looking at $objects[0].
    if (uid == 0) return nullptr;
    if (uid < 0 || uid >= int64_t(objects_->size())) fail(NSString::format("object reference %lld out of range", uid));
    const Value& slot = (*objects_)[size_t(uid)];
    // A "$null" slot, such as the one left for an object that was only referred to conditionally,
    // also decodes as nil.
    if (slot.asString() && *slot.asString() == "$null") return nullptr;
    Decoded& decoded = decoded_[size_t(uid)];
    // While an object is Decoding, a cycle back to it gets decoded.object. When the class has
    // decode, that is still null. When it has make, it is the object made before initWithCoder
    // ran.
    if (decoded.state != Decoded::State::NotStarted) return decoded.object;   // done, or a cycle back to it

    const Value::Dictionary& entries = objectEntries(uid);
    const Value* classValue = find(entries, "$class");
    if (!classValue || !classValue->asString()) fail(NSString::format("object %lld has no class", uid));
    const std::string& codedName = *classValue->asString();
    // Array and property-list slots are read only through decodeArrayOfObjectsForKey and
    // decodePropertyListForKey.
    if (codedName == "NSArray" || codedName == "NSPropertyList") return nullptr;   // not archivable objects
    // A name mapped by setClass takes precedence; otherwise the archived name is looked up
    // unchanged.
    std::string className = classForClassName(codedName).value_or(codedName);
    const NSCodingRegistry::ClassEntry* cls = NSCodingRegistry::classNamed(className);
    if (!cls) fail(NSString::format("cannot decode object of class (%s)", codedName));

    // Marked before the class code runs, so a cycle back here returns the cached object instead of
    // recursing without end.
    decoded.state = Decoded::State::Decoding;
    struct StackEntry {
        std::vector<int64_t>& stack;
        StackEntry(std::vector<int64_t>& s, int64_t uid) : stack(s) { stack.push_back(uid); }
        ~StackEntry() { stack.pop_back(); }
    } current(stack_, uid);
    std::shared_ptr<NSCoding> object;
    if (cls->decode) {
        object = cls->decode(*this);
    } else {
        object = cls->make();
        // Stored before initWithCoder, so objects that refer back to this one during its decoding
        // receive it.
        decoded_[size_t(uid)].object = object;
        cls->initWithCoder(*object, *this);
    }
    Decoded& done = decoded_[size_t(uid)];
    done.object = object;
    done.state = Decoded::State::Done;
    return object;
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::decodeObjectForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return nullptr;
    std::optional<int64_t> uid = uidOf(*value);
    if (!uid) return nullptr;   // a number or a text: not an object
    return objectWithUID(*uid);
}

std::optional<std::vector<std::shared_ptr<NSCoding>>> NSKeyedUnarchiver::decodeArrayOfObjectsForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return std::nullopt;
    std::optional<int64_t> uid = uidOf(*value);
    if (!uid) fail(NSString::format("value for key '%s' is not an array", key));
    // A nil reference decodes as no array rather than an empty one.
    if (*uid == 0) return std::nullopt;
    const Value::Dictionary& entries = objectEntries(*uid);
    const Value* classValue = find(entries, "$class");
    const Value* references = find(entries, "NS.objects");
    if (!classValue || !classValue->asString() || *classValue->asString() != "NSArray" || !references ||
        !references->asArray())
        fail(NSString::format("value for key '%s' is not an array", key));
    std::vector<std::shared_ptr<NSCoding>> objects;
    objects.reserve(references->asArray()->size());
    for (const Value& reference : *references->asArray()) {
        std::optional<int64_t> element = uidOf(reference);
        if (!element) fail(NSString::format("array for key '%s' holds a value that is not an object", key));
        // A nil element stays in the result as a null pointer, and an element shared with other
        // references comes back as the same object.
        objects.push_back(objectWithUID(*element));
    }
    return objects;
}

// An absent key reads as 0. A boolean counts as 0 or 1. A real is truncated toward zero after
// checking that it lies within ±2^63, so that the conversion is defined: 3.9 gives 3 and 1e19
// fails. The result is then checked against [min, max], so 3000000000 fails for decodeIntForKey
// but passes decodeInt64ForKey.
int64_t NSKeyedUnarchiver::integerEntry(const std::string& key, int64_t min, int64_t max, const char* what)
{
    const Value* value = entry(key);
    if (!value) return 0;
    int64_t v;
    if (value->isInteger()) {
        v = *value->asInteger();
    } else if (value->isBool()) {
        v = value->boolValue() ? 1 : 0;
    } else if (value->isReal()) {
        double d = *value->asNumber();
        if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            fail(NSString::format("value for key '%s' does not fit in %s", key, what));
        v = int64_t(d);
    } else {
        fail(NSString::format("value for key '%s' is not a number", key));
    }
    if (v < min || v > max) fail(NSString::format("value (%lld) for key '%s' too large to fit in %s", v, key, what));
    return v;
}

bool NSKeyedUnarchiver::decodeBoolForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return false;
    // Any number counts: 0 is false, and anything else, such as 2 or 0.5, is true.
    if (!value->isNumber()) fail(NSString::format("value for key '%s' is not a boolean", key));
    return *value->asNumber() != 0;
}

int32_t NSKeyedUnarchiver::decodeIntForKey(const std::string& key)
{
    return int32_t(integerEntry(key, INT32_MIN, INT32_MAX, "int"));
}

int32_t NSKeyedUnarchiver::decodeInt32ForKey(const std::string& key)
{
    return int32_t(integerEntry(key, INT32_MIN, INT32_MAX, "a 32-bit integer"));
}

int64_t NSKeyedUnarchiver::decodeInt64ForKey(const std::string& key)
{
    return integerEntry(key, INT64_MIN, INT64_MAX, "a 64-bit integer");
}

int64_t NSKeyedUnarchiver::decodeIntegerForKey(const std::string& key)
{
    return integerEntry(key, INT64_MIN, INT64_MAX, "an integer");
}

double NSKeyedUnarchiver::decodeDoubleForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return 0;
    if (!value->isNumber()) fail(NSString::format("value for key '%s' is not a number", key));
    return *value->asNumber();
}

// Follows decodeDoubleForKey's rules, then narrows the double to float.
float NSKeyedUnarchiver::decodeFloatForKey(const std::string& key) { return float(decodeDoubleForKey(key)); }

std::optional<std::string> NSKeyedUnarchiver::decodeStringForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return std::nullopt;
    // A nil reference is accepted in place of a text and gives empty, as it does for data.
    if (uidOf(*value) == int64_t(0)) return std::nullopt;   // nil
    if (!value->asString()) fail(NSString::format("value for key '%s' is not a text", key));
    return *value->asString();
}

std::optional<Value::Data> NSKeyedUnarchiver::decodeDataForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return std::nullopt;
    if (uidOf(*value) == int64_t(0)) return std::nullopt;   // nil
    if (!value->asData()) fail(NSString::format("value for key '%s' is not data", key));
    return *value->asData();
}

Value NSKeyedUnarchiver::decodePropertyListForKey(const std::string& key)
{
    const Value* value = entry(key);
    if (!value) return Value();
    std::optional<int64_t> uid = uidOf(*value);
    if (!uid) fail(NSString::format("value for key '%s' is not a property list", key));
    if (*uid == 0) return Value();
    const Value::Dictionary& entries = objectEntries(*uid);
    const Value* classValue = find(entries, "$class");
    const Value* plist = find(entries, "NS.value");
    if (!classValue || !classValue->asString() || *classValue->asString() != "NSPropertyList" || !plist)
        fail(NSString::format("value for key '%s' is not a property list", key));
    // The stored value is returned unchanged, whatever its kind.
    return *plist;
}

int64_t& NSKeyedUnarchiver::sequentialCounter()
{
    // Each object being decoded has its own counter in its Decoded record, and the top level uses
    // topSequential_, matching the archiver's numbering per object.
    return stack_.empty() ? topSequential_ : decoded_[size_t(stack_.back())].nextSequential;
}

bool NSKeyedUnarchiver::hasMoreSequentialValues()
{
    // Only looks for the next key and does not advance the counter.
    return top_ && find(currentEntries(), sequentialLookupKey(sequentialCounter())) != nullptr;
}

void NSKeyedUnarchiver::decodeValueOfObjCType(const char* type, void* address, size_t size)
{
    checkSequentialType(type, address, size);
    const std::string key = sequentialLookupKey(sequentialCounter());
    const Value* value = top_ ? find(currentEntries(), key) : nullptr;
    if (!value) fail("no more sequential values to decode");
    if (!value->isNumber()) fail("a sequential value is not a number");
    // The counter advances before the store, so a value that fails to fit has still been consumed.
    ++sequentialCounter();
    if (!storeSequentialValue(*value, type, address))
        fail(NSString::format("sequential value does not fit type '%s'", type));
}
