/*
 * Holds a list's elements and a separate count. They are filled either from a plain array or,
 * through the inherited mapping, from a count-and-items dictionary. Both paths end in parseItems,
 * which turns dictionaries into objects of the element class. The overridden slot accessors
 * redirect the count and items properties to count_ and items_, so the generic mapping writes
 * straight into them.
 */
#include "social/SNApiObjectArray.h"

#include <algorithm>

#include "social/SNPropertyHelper.h"

namespace {

bool sameItem(const SNArrayItem& a, const SNArrayItem& b)
{
    if (a.index() != b.index()) return false;
    // Objects match only by pointer identity, so two objects parsed from equal dictionaries are
    // different elements. Values compare with the Value's own equality.
    if (const auto* object = std::get_if<std::shared_ptr<SNApiObject>>(&a)) return *object == std::get<1>(b);
    return std::get<0>(a) == std::get<0>(b);
}

}  // namespace

const SNClassInfo& SNApiObjectArray::classInfo()
{
    static const SNClassInfo info("SNApiObjectArray", &SNApiObject::classInfo(),
                                  {{"count", "TQ,N,V_count"}, {"items", "T@\"NSMutableArray\",&,N,V_items"}},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNApiObjectArray>()); });
    return info;
}

void SNApiObjectArray::initWithDictionary(const Value& dictionary, const SNClassInfo* objectClass)
{
    const Value* response = dictionary.get("response");
    if (response && response->isArray()) {
        initWithArray(*response->asArray(), objectClass);
        return;
    }
    // parse writes count and items through setValueForProperty as plain values; the items are then
    // parsed with the element class. Example: {"count": 40, "items": [three dictionaries]} gives
    // count 40 and three objects.
    parse(response ? *response : dictionary);
    Value::Array mapped;
    mapped.reserve(items_.size());
    for (SNArrayItem& item : items_) {
        if (Value* value = std::get_if<Value>(&item)) mapped.push_back(std::move(*value));
    }
    items_ = parseItems(mapped, objectClass);
}

void SNApiObjectArray::initWithArray(const Value::Array& array, const SNClassInfo* objectClass)
{
    items_ = parseItems(array, objectClass);
    // Unlike the dictionary form, count here is the number of elements, never a stated total.
    count_ = items_.size();
}

void SNApiObjectArray::initWithArray(const Value::Array& array)
{
    items_.assign(array.begin(), array.end());
    count_ = items_.size();
}

std::vector<SNArrayItem> SNApiObjectArray::parseItems(const Value::Array& items, const SNClassInfo* objectClass)
{
    std::vector<SNArrayItem> parsed;
    parsed.reserve(items.size());
    for (const Value& item : items) {
        // Without an element class, or for an element that is not a dictionary, the element stays
        // as decoded.
        if (objectClass && item.isDictionary()) {
            auto object = objectClass->make();
            object->initWithDictionary(item);
            parsed.emplace_back(std::move(object));
        } else {
            parsed.emplace_back(item);
        }
    }
    return parsed;
}

std::optional<SNArrayItem> SNApiObjectArray::firstObject() const
{
    return items_.empty() ? std::nullopt : std::optional<SNArrayItem>(items_.front());
}

std::optional<SNArrayItem> SNApiObjectArray::lastObject() const
{
    return items_.empty() ? std::nullopt : std::optional<SNArrayItem>(items_.back());
}

void SNApiObjectArray::addObject(SNArrayItem item)
{
    items_.push_back(std::move(item));
    count_ = items_.size();
}

void SNApiObjectArray::removeObject(const SNArrayItem& item)
{
    // Every matching element is removed, not only the first.
    std::erase_if(items_, [&](const SNArrayItem& each) { return sameItem(each, item); });
    count_ = items_.size();
}

void SNApiObjectArray::insertObject(SNArrayItem item, size_t index)
{
    // An index past the end appends: index 10 on three elements inserts at position 3.
    items_.insert(items_.begin() + std::ptrdiff_t(std::min(index, items_.size())), std::move(item));
    count_ = items_.size();
}

void SNApiObjectArray::serializeTo(Value::Dictionary& dictionary, const std::string& name) const
{
    Value::Array array;
    array.reserve(items_.size());
    for (const SNArrayItem& item : items_) {
        // A null object pointer is written as a null value, so the array keeps one entry per
        // element.
        if (const auto* object = std::get_if<std::shared_ptr<SNApiObject>>(&item)) array.push_back(*object ? (*object)->serialize() : Value());
        else array.push_back(std::get<Value>(item));
    }
    dictionary[name] = Value(std::move(array));
}

SNPropertyValue SNApiObjectArray::valueForProperty(const SNPropertyHelper& property) const
{
    if (property.propertyName() == "count") return Value(static_cast<unsigned long long>(count_));
    if (property.propertyName() == "items") {
        Value::Array plain;
        for (const SNArrayItem& item : items_) {
            // Only plain values are exposed; parsed objects are left out of the items property.
            if (const Value* value = std::get_if<Value>(&item)) plain.push_back(*value);
        }
        return Value(std::move(plain));
    }
    return SNApiObject::valueForProperty(property);
}

void SNApiObjectArray::setValueForProperty(const SNPropertyHelper& property, SNPropertyValue value)
{
    const Value* plain = std::get_if<Value>(&value);
    if (property.propertyName() == "count") {
        // Nil or a nested object gives 0.
        count_ = plain ? uint64_t(plain->longLongValue()) : 0;
    } else if (property.propertyName() == "items") {
        items_.clear();
        // Anything but an array leaves the list empty; the elements come in as plain values.
        if (plain && plain->isArray()) items_.assign(plain->asArray()->begin(), plain->asArray()->end());
    } else {
        SNApiObject::setValueForProperty(property, std::move(value));
    }
}
