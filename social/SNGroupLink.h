#pragma once
// SNGroupLink: a link of a community.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNGroupLink : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* url() const { return objectSlot(Slot::url); }
    const Value* name() const { return objectSlot(Slot::name); }
    const Value* desc() const { return objectSlot(Slot::desc); }
    const Value* photo_50() const { return objectSlot(Slot::photo_50); }
    const Value* photo_100() const { return objectSlot(Slot::photo_100); }

private:
    struct Slot {
        enum : size_t {
            url = SNApiObject::kSlotEnd,
            name,
            desc,
            photo_50,
            photo_100,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::photo_100 + 1;
};
