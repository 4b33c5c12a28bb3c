#pragma once
// SNSchool: a school a user went to.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNSchool : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    // An "id" given as a text is read as a number first.
    void initWithDictionary(const Value& dictionary) override;

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* country() const { return objectSlot(Slot::country); }
    const Value* city() const { return objectSlot(Slot::city); }
    const Value* name() const { return objectSlot(Slot::name); }
    const Value* year_from() const { return objectSlot(Slot::year_from); }
    const Value* year_to() const { return objectSlot(Slot::year_to); }
    const Value* year_graduated() const { return objectSlot(Slot::year_graduated); }
    const Value* Mclass() const { return objectSlot(Slot::Mclass); }
    const Value* speciality() const { return objectSlot(Slot::speciality); }
    const Value* type() const { return objectSlot(Slot::type); }
    const Value* type_str() const { return objectSlot(Slot::type_str); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            country,
            city,
            name,
            year_from,
            year_to,
            year_graduated,
            Mclass,
            speciality,
            type,
            type_str,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::type_str + 1;
};
