#pragma once
// SNLikes: the likes of an object.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNLikes : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* count() const { return objectSlot(Slot::count); }
    const Value* user_likes() const { return objectSlot(Slot::user_likes); }
    const Value* can_like() const { return objectSlot(Slot::can_like); }
    const Value* can_publish() const { return objectSlot(Slot::can_publish); }

private:
    struct Slot {
        enum : size_t {
            count = SNApiObject::kSlotEnd,
            user_likes,
            can_like,
            can_publish,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::can_publish + 1;
};
