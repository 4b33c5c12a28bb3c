#pragma once
// SNGroupContact: a contact of a community.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNGroupContact : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* user_id() const { return objectSlot(Slot::user_id); }
    const Value* desc() const { return objectSlot(Slot::desc); }
    const Value* email() const { return objectSlot(Slot::email); }

private:
    struct Slot {
        enum : size_t {
            user_id = SNApiObject::kSlotEnd,
            desc,
            email,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::email + 1;
};
