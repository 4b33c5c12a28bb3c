#pragma once
// SNAudio: an audio record.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNAudio : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* owner_id() const { return objectSlot(Slot::owner_id); }
    const Value* artist() const { return objectSlot(Slot::artist); }
    const Value* title() const { return objectSlot(Slot::title); }
    const Value* duration() const { return objectSlot(Slot::duration); }
    const Value* url() const { return objectSlot(Slot::url); }
    const Value* lyrics_id() const { return objectSlot(Slot::lyrics_id); }
    const Value* album_id() const { return objectSlot(Slot::album_id); }
    const Value* genre_id() const { return objectSlot(Slot::genre_id); }
    bool fromCache() const { return boolSlot(Slot::fromCache); }
    bool ignoreCache() const { return boolSlot(Slot::ignoreCache); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            owner_id,
            artist,
            title,
            duration,
            url,
            lyrics_id,
            album_id,
            genre_id,
            fromCache,
            ignoreCache,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::ignoreCache + 1;
};
