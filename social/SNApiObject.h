#pragma once
// SNApiObject: the base of the client's model objects. A model class only declares its properties (in
// its SNClassInfo, named exactly like the reply's keys); one generic mapping assigns a decoded reply to
// them, building nested models and lists from the declared classes, and serialize() gives the reverse.
//
// Mapping a reply (parse):
//   - keys without a declared property are ignored; properties without a key keep their values;
//   - a nested model takes a dictionary (anything else clears it); a nested list a dictionary or an
//     array (anything else clears it);
//   - a value of the wrong kind is dropped (the property keeps its value): JSON null, an object or an
//     array where a number or a text is declared, a text where a number is (scalars included);
//   - "id" properties and classes the client does not know take the value unchanged.
// Each class's property table is built once, on its first reply, and kept in a process-wide cache that
// replies mapped on several threads at once share safely.
//
// Ownership: objects are made with std::make_shared (or SNClassInfo::make) and held by shared pointers;
// after mapping they are plain values that refer to nothing else. One object is mapped or changed by one
// thread at a time.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Value.h"
#include "social/SNClassInfo.h"
#include "social/SNObject.h"

class SNApiObject;
class SNPropertyHelper;

// What a property holds: nothing (nil), a plain value (a number, a text, an array, a decoded JSON value;
// scalars as numbers), or a nested model or list.
using SNPropertyValue = std::variant<std::monostate, Value, std::shared_ptr<SNApiObject>>;

class SNApiObject : public SNObject {
public:
    SNApiObject() = default;

    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = 0;

    static const SNClassInfo& classInfo();
    // The class of this object (the most derived one).
    virtual const SNClassInfo& objectClassInfo() const { return classInfo(); }

    // Maps the reply onto a new object (the platform's init followed by parse). Classes that read their
    // reply first (lists, schools) override it.
    virtual void initWithDictionary(const Value& dictionary);
    // Assigns the reply's members to the declared properties (see the top of this file). A reply that
    // is not a dictionary assigns nothing.
    void parse(const Value& dictionary);
    // Calls `block` for each declared property of this object's class and its bases up to, not
    // including, SNApiObject (ignored names skipped), with the number of properties its class declares.
    void enumPropertiesWithBlock(const std::function<void(const SNPropertyHelper&, size_t)>& block) const;
    // Names never mapped: "objectClass" and "fields".
    virtual std::vector<std::string> ignoredProperties() const { return {"objectClass", "fields"}; }
    // The reverse mapping: a dictionary of every property that holds something (scalars always), nested
    // models as dictionaries, nested lists as arrays. Lists themselves answer null.
    virtual Value serialize() const;

    // Key-value access to the declared properties by name; a name that is not declared reads as nil and
    // is not written.
    SNPropertyValue valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, SNPropertyValue value);

    const Value& fields() const { return fields_; }
    void setFields(Value fields) { fields_ = std::move(fields); }

    // The slots of the properties, for the mapping and the classes' accessors.
    virtual SNPropertyValue valueForProperty(const SNPropertyHelper& property) const;
    virtual void setValueForProperty(const SNPropertyHelper& property, SNPropertyValue value);

protected:
    // Reading a slot: a plain value (null pointer when nil), a scalar (0 when nil), a nested object of
    // the accessor's class (null when nil).
    const Value* objectSlot(size_t slot) const;
    double doubleSlot(size_t slot) const;
    int64_t integerSlot(size_t slot) const;
    bool boolSlot(size_t slot) const;
    template <class T>
    std::shared_ptr<T> modelSlot(size_t slot) const
    {
        if (slot >= slots_.size()) return nullptr;
        const auto* object = std::get_if<std::shared_ptr<SNApiObject>>(&slots_[slot]);
        return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
    }

private:
    void assign(const SNPropertyHelper& property, const Value& value);

    std::vector<SNPropertyValue> slots_;
    Value fields_;
};
