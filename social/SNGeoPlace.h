#pragma once
// SNGeoPlace: a community's place.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNGeoPlace : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* title() const { return objectSlot(Slot::title); }
    const Value* latitude() const { return objectSlot(Slot::latitude); }
    const Value* longitude() const { return objectSlot(Slot::longitude); }
    const Value* created() const { return objectSlot(Slot::created); }
    const Value* icon() const { return objectSlot(Slot::icon); }
    const Value* group_id() const { return objectSlot(Slot::group_id); }
    const Value* group_photo() const { return objectSlot(Slot::group_photo); }
    const Value* checkins() const { return objectSlot(Slot::checkins); }
    const Value* updated() const { return objectSlot(Slot::updated); }
    const Value* type() const { return objectSlot(Slot::type); }
    const Value* country() const { return objectSlot(Slot::country); }
    const Value* city() const { return objectSlot(Slot::city); }
    const Value* address() const { return objectSlot(Slot::address); }
    const Value* showmap() const { return objectSlot(Slot::showmap); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            title,
            latitude,
            longitude,
            created,
            icon,
            group_id,
            group_photo,
            checkins,
            updated,
            type,
            country,
            city,
            address,
            showmap,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::showmap + 1;
};
