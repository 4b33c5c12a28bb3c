#pragma once
// SNRelative: a relative of a user.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNRelative : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* type() const { return objectSlot(Slot::type); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            type,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::type + 1;
};
