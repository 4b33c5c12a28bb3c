#pragma once
// SNApiObjectArray: a list of model objects from a reply, in either of the API's two forms:
//   {"response": [ {...}, {...} ]}              every element; count = the number of elements
//   {"response": {"count": 40, "items": [...]}}  the delivered items; count = what the reply states
// Elements that are dictionaries become objects of the list's element class; elements already of that
// class and anything else (a text, a number) stay as they are.
//
// Subclasses name their element class (objectClass) and take it in initWithDictionary. As SNApiObject:
// made with std::make_shared, one thread at a time.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "social/SNApiObject.h"

// One element: a model object, or a value that did not become one.
using SNArrayItem = std::variant<Value, std::shared_ptr<SNApiObject>>;

class SNApiObjectArray : public SNApiObject {
public:
    // Its two properties ("count", "items") take the first slots.
    static constexpr size_t kSlotEnd = 2;

    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }
    // The element class; null for a plain list.
    virtual const SNClassInfo* objectClass() const { return nullptr; }

    using SNApiObject::initWithDictionary;
    // From a reply: its "response" array, or the "count" and "items" of its "response" dictionary (of
    // the reply itself when it has no "response").
    void initWithDictionary(const Value& dictionary, const SNClassInfo* objectClass);
    // Every element of the array, parsed; count = the number of elements.
    void initWithArray(const Value::Array& array, const SNClassInfo* objectClass);
    // The elements as decoded, none parsed; count = the number of elements.
    void initWithArray(const Value::Array& array);
    // Dictionaries become new objects of the class (mapped straight from the reply); anything else stays
    // as decoded.
    virtual std::vector<SNArrayItem> parseItems(const Value::Array& items, const SNClassInfo* objectClass);

    uint64_t count() const { return count_; }
    const std::vector<SNArrayItem>& items() const { return items_; }
    // The element at the index (which must be below items().size()).
    const SNArrayItem& objectAtIndex(size_t index) const { return items_.at(index); }
    const SNArrayItem& operator[](size_t index) const { return items_.at(index); }
    // The element as an object of T; null when it is something else.
    template <class T>
    std::shared_ptr<T> objectAs(size_t index) const
    {
        if (index >= items_.size()) return nullptr;
        const auto* object = std::get_if<std::shared_ptr<SNApiObject>>(&items_[index]);
        return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
    }
    // Empty when there are no elements.
    std::optional<SNArrayItem> firstObject() const;
    std::optional<SNArrayItem> lastObject() const;
    std::vector<SNArrayItem>::const_iterator begin() const { return items_.begin(); }
    std::vector<SNArrayItem>::const_iterator end() const { return items_.end(); }

    // These change the elements and set count to their number.
    void addObject(SNArrayItem item);
    void removeObject(const SNArrayItem& item);
    void insertObject(SNArrayItem item, size_t index);

    // A list serializes only into its owner: null here; serializeTo stores under `name` an array of each
    // element's serialize() (an object) or the element itself.
    Value serialize() const override { return Value(); }
    void serializeTo(Value::Dictionary& dictionary, const std::string& name) const;

    SNPropertyValue valueForProperty(const SNPropertyHelper& property) const override;
    void setValueForProperty(const SNPropertyHelper& property, SNPropertyValue value) override;

private:
    uint64_t count_ { 0 };
    std::vector<SNArrayItem> items_;
};

// Declares a list class over its element class (the classes below SNApiObjectArray).
#define SN_DECLARE_LIST_CLASS(ListClass)                                                         \
public:                                                                                          \
    static const SNClassInfo& classInfo();                                                       \
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }                  \
    const SNClassInfo* objectClass() const override;                                             \
    void initWithDictionary(const Value& dictionary) override                                    \
    {                                                                                            \
        SNApiObjectArray::initWithDictionary(dictionary, objectClass());                         \
    }                                                                                            \
    using SNApiObjectArray::initWithDictionary;

// Defines what SN_DECLARE_LIST_CLASS declares: the class's description and its element class.
#define SN_DEFINE_LIST_CLASS(ListClass, ElementClass)                                                        \
    const SNClassInfo& ListClass::classInfo()                                                                \
    {                                                                                                        \
        static const SNClassInfo info(#ListClass, &SNApiObjectArray::classInfo(), {},                          \
                                      [] { return std::shared_ptr<SNApiObject>(std::make_shared<ListClass>()); }); \
        return info;                                                                                         \
    }                                                                                                        \
    const SNClassInfo* ListClass::objectClass() const                                                        \
    {                                                                                                        \
        return &ElementClass::classInfo();                                                                   \
    }
