/*
 * Maps decoded replies onto model objects by looking up each reply key in a per-class table of
 * declared properties and storing the converted value in that property's slot. tableFor builds
 * each class's table once and shares it through a reader-writer locked cache. assign picks the
 * storing rule from the property's kind. The slot accessors and serialize read the same slot
 * vector back, treating a missing slot as nil.
 */
#include "social/SNApiObject.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "social/SNApiObjectArray.h"
#include "social/SNPropertyHelper.h"

namespace {

using PropertyTable = std::unordered_map<std::string, SNPropertyHelper>;

// Class name -> that class's property table. Read by every mapping, filled once per class.
struct TableCache {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const PropertyTable>> tables;
};

TableCache& cache()
{
    // Made exactly once, even when first reached from several threads, by the language's rule for
    // local statics.
    static TableCache* c = [] {
        auto* made = new TableCache;
        made->tables.reserve(100);
        return made;
    }();
    return *c;
}

// The table of the object's class; built (outside the lock) on the first reply of the class. A class
// without properties has none.
std::shared_ptr<const PropertyTable> tableFor(const SNApiObject& object)
{
    TableCache& c = cache();
    const std::string& name = object.objectClassInfo().name();
    {
        std::shared_lock lock(c.mutex);
        if (auto it = c.tables.find(name); it != c.tables.end()) return it->second;
    }
    std::shared_ptr<PropertyTable> table;
    // Built without the lock held; the reserve uses the count passed with the first property
    // yielded.
    object.enumPropertiesWithBlock([&](const SNPropertyHelper& property, size_t count) {
        if (!table) {
            table = std::make_shared<PropertyTable>();
            table->reserve(count);
        }
        // A name declared again further up replaces the entry.
        table->insert_or_assign(property.propertyName(), property);
    });
    // No property in the whole chain: nothing is cached, so the walk repeats on each reply of such
    // a class.
    if (!table) return nullptr;
    std::unique_lock lock(c.mutex);
    // If another thread stored this class first, emplace keeps and returns that table.
    auto [it, inserted] = c.tables.emplace(name, std::move(table));
    return it->second;
}

// The value as a scalar property stores it (a real, an integer or a boolean).
Value scalarValue(const SNPropertyHelper& p, const Value& value)
{
    // Converts through the Value's accessor for the declared kind, so the stored value's type
    // matches the property whatever numeric type the reply used.
    switch (p.kind()) {
    case SNPropertyHelper::Kind::Double: return Value(value.doubleValue());
    case SNPropertyHelper::Kind::Integer: return Value(static_cast<long long>(value.longLongValue()));
    case SNPropertyHelper::Kind::Boolean: return Value(value.boolValue());
    default: return value;
    }
}

bool isScalarKind(SNPropertyHelper::Kind kind)
{
    return kind == SNPropertyHelper::Kind::Double || kind == SNPropertyHelper::Kind::Integer || kind == SNPropertyHelper::Kind::Boolean;
}

}  // namespace

const SNClassInfo& SNApiObject::classInfo()
{
    static const SNClassInfo info("SNApiObject", nullptr, {}, [] { return std::make_shared<SNApiObject>(); });
    return info;
}

void SNApiObject::initWithDictionary(const Value& dictionary)
{
    parse(dictionary);
}

void SNApiObject::parse(const Value& dictionary)
{
    const Value::Dictionary* members = dictionary.asDictionary();
    if (!members) return;
    const auto table = tableFor(*this);
    // A null table means the class declares no properties, so nothing is assigned.
    if (!table) return;
    for (const auto& [key, value] : *members) {
        auto it = table->find(key);
        if (it != table->end()) assign(it->second, value);
    }
}

void SNApiObject::assign(const SNPropertyHelper& property, const Value& value)
{
    using Kind = SNPropertyHelper::Kind;
    switch (property.kind()) {
    case Kind::Model:
    case Kind::ModelsArray: {
        std::shared_ptr<SNApiObject> nested;
        if (value.isDictionary()) {
            // propertyClass must be set for the model kinds. The declared class's factory makes
            // the nested object, which then maps the dictionary itself.
            nested = property.propertyClass()->make();
            nested->initWithDictionary(value);
        } else if (property.kind() == Kind::ModelsArray && value.isArray()) {
            // An array goes through the one-argument initWithArray, so its elements stay decoded
            // values; the declared class must be a list class.
            auto list = std::static_pointer_cast<SNApiObjectArray>(property.propertyClass()->make());
            list->initWithArray(*value.asArray());
            nested = std::move(list);
        }
        // When neither case matched, the slot is cleared to nil rather than left as it was.
        setValueForProperty(property, nested ? SNPropertyValue(std::move(nested)) : SNPropertyValue());
        return;
    }
    case Kind::AnyValue: setValueForProperty(property, value); return;
    case Kind::Number:
        if (value.isNumber()) setValueForProperty(property, value);
        return;
    case Kind::Double:
    case Kind::Integer:
    case Kind::Boolean:
        if (value.isNumber()) setValueForProperty(property, scalarValue(property, value));
        return;
    case Kind::Text:
        if (!value.isNull() && !value.isDictionary() && !value.isArray()) setValueForProperty(property, value);
        return;
    case Kind::Other: setValueForProperty(property, value); return;
    }
}

void SNApiObject::enumPropertiesWithBlock(const std::function<void(const SNPropertyHelper&, size_t)>& block) const
{
    const std::vector<std::string> ignored = ignoredProperties();
    // Walks from the most derived class up through the superclass links, so a derived class's
    // properties come before its bases'.
    for (const SNClassInfo* c = &objectClassInfo(); c && c != &SNApiObject::classInfo(); c = c->superclass()) {
        const auto& declared = c->properties();
        for (size_t i = 0; i < declared.size(); ++i) {
            if (std::find(ignored.begin(), ignored.end(), declared[i].name) != ignored.end()) continue;
            // Slots are numbered from each class's firstSlot. The count is the class's declared
            // total, ignored names included.
            block(SNPropertyHelper(declared[i], c->firstSlot() + i), declared.size());
        }
    }
}

Value SNApiObject::serialize() const
{
    Value::Dictionary result;
    enumPropertiesWithBlock([&](const SNPropertyHelper& property, size_t) {
        const SNPropertyValue value = valueForProperty(property);
        if (const auto* object = std::get_if<std::shared_ptr<SNApiObject>>(&value)) {
            if (!*object) return;
            if (auto list = std::dynamic_pointer_cast<SNApiObjectArray>(*object)) list->serializeTo(result, property.propertyName());
            else result[property.propertyName()] = (*object)->serialize();
        } else if (const auto* plain = std::get_if<Value>(&value)) {
            result[property.propertyName()] = *plain;
        } else if (isScalarKind(property.kind())) {
            // A scalar always reads as a number.
            result[property.propertyName()] = scalarValue(property, Value(0));
        }
    });
    return Value(std::move(result));
}

SNPropertyValue SNApiObject::valueForKey(std::string_view key) const
{
    SNPropertyValue found;
    enumPropertiesWithBlock([&](const SNPropertyHelper& property, size_t) {
        // Only a slot that holds something ends the search, so an empty derived slot lets a base
        // declaration of that name answer.
        if (property.propertyName() == key && std::holds_alternative<std::monostate>(found)) found = valueForProperty(property);
    });
    return found;
}

void SNApiObject::setValueForKey(std::string_view key, SNPropertyValue value)
{
    bool done = false;
    enumPropertiesWithBlock([&](const SNPropertyHelper& property, size_t) {
        if (done || property.propertyName() != key) return;
        setValueForProperty(property, std::move(value));
        done = true;
    });
}

SNPropertyValue SNApiObject::valueForProperty(const SNPropertyHelper& property) const
{
    // A slot past the vector reads as nil, so an object that was never written has an empty
    // vector.
    return property.slot() < slots_.size() ? slots_[property.slot()] : SNPropertyValue();
}

void SNApiObject::setValueForProperty(const SNPropertyHelper& property, SNPropertyValue value)
{
    // The first write grows the vector to the class's slot end, covering every declared property
    // at once.
    if (property.slot() >= slots_.size()) slots_.resize(objectClassInfo().slotEnd());
    if (property.slot() < slots_.size()) slots_[property.slot()] = std::move(value);
}

const Value* SNApiObject::objectSlot(size_t slot) const
{
    return slot < slots_.size() ? std::get_if<Value>(&slots_[slot]) : nullptr;
}

double SNApiObject::doubleSlot(size_t slot) const
{
    const Value* value = objectSlot(slot);
    return value ? value->doubleValue() : 0;
}

int64_t SNApiObject::integerSlot(size_t slot) const
{
    const Value* value = objectSlot(slot);
    return value ? value->longLongValue() : 0;
}

bool SNApiObject::boolSlot(size_t slot) const
{
    const Value* value = objectSlot(slot);
    // Nil reads as false, matching the 0 of the numeric readers.
    return value && value->boolValue();
}
