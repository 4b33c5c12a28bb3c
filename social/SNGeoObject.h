#pragma once
// SNGeoObject: a place with an identifier and a title.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNGeoObject : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* title() const { return objectSlot(Slot::title); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            title,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::title + 1;
};
