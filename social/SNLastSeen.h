#pragma once
// SNLastSeen: when and where a user was last seen.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNLastSeen : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* time() const { return objectSlot(Slot::time); }
    const Value* platform() const { return objectSlot(Slot::platform); }

private:
    struct Slot {
        enum : size_t {
            time = SNApiObject::kSlotEnd,
            platform,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::platform + 1;
};
