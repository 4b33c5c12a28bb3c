#pragma once
// SNUniversity: a university a user went to.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNUniversity : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* country() const { return objectSlot(Slot::country); }
    const Value* city() const { return objectSlot(Slot::city); }
    const Value* name() const { return objectSlot(Slot::name); }
    const Value* faculty() const { return objectSlot(Slot::faculty); }
    const Value* faculty_name() const { return objectSlot(Slot::faculty_name); }
    const Value* chair() const { return objectSlot(Slot::chair); }
    const Value* chair_name() const { return objectSlot(Slot::chair_name); }
    const Value* graduation() const { return objectSlot(Slot::graduation); }
    const Value* education_form() const { return objectSlot(Slot::education_form); }
    const Value* education_status() const { return objectSlot(Slot::education_status); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            country,
            city,
            name,
            faculty,
            faculty_name,
            chair,
            chair_name,
            graduation,
            education_form,
            education_status,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::education_status + 1;
};
