#pragma once
// SNCounters: the counters of a user or community.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNCounters : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* friends() const { return objectSlot(Slot::friends); }
    const Value* messages() const { return objectSlot(Slot::messages); }
    const Value* photos() const { return objectSlot(Slot::photos); }
    const Value* videos() const { return objectSlot(Slot::videos); }
    const Value* notifications() const { return objectSlot(Slot::notifications); }
    const Value* groups() const { return objectSlot(Slot::groups); }
    const Value* gifts() const { return objectSlot(Slot::gifts); }
    const Value* events() const { return objectSlot(Slot::events); }
    const Value* albums() const { return objectSlot(Slot::albums); }
    const Value* audios() const { return objectSlot(Slot::audios); }
    const Value* online_friends() const { return objectSlot(Slot::online_friends); }
    const Value* mutual_friends() const { return objectSlot(Slot::mutual_friends); }
    const Value* user_videos() const { return objectSlot(Slot::user_videos); }
    const Value* followers() const { return objectSlot(Slot::followers); }
    const Value* user_photos() const { return objectSlot(Slot::user_photos); }
    const Value* subscriptions() const { return objectSlot(Slot::subscriptions); }
    const Value* documents() const { return objectSlot(Slot::documents); }
    const Value* topics() const { return objectSlot(Slot::topics); }
    const Value* pages() const { return objectSlot(Slot::pages); }

private:
    struct Slot {
        enum : size_t {
            friends = SNApiObject::kSlotEnd,
            messages,
            photos,
            videos,
            notifications,
            groups,
            gifts,
            events,
            albums,
            audios,
            online_friends,
            mutual_friends,
            user_videos,
            followers,
            user_photos,
            subscriptions,
            documents,
            topics,
            pages,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::pages + 1;
};
