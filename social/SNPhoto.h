#pragma once
// SNPhoto: a photo (photos.saveWallPhoto, photos.save).
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNPhoto : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    // "photo<owner_id>_<id>": how a photo is attached to a post.
    std::string attachmentString() const;
    SNPropertyValue valueForProperty(const SNPropertyHelper& property) const override;
    void setValueForProperty(const SNPropertyHelper& property, SNPropertyValue value) override;

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* album_id() const { return objectSlot(Slot::album_id); }
    const Value* owner_id() const { return objectSlot(Slot::owner_id); }
    const Value* photo_75() const { return objectSlot(Slot::photo_75); }
    const Value* photo_130() const { return objectSlot(Slot::photo_130); }
    const Value* photo_604() const { return objectSlot(Slot::photo_604); }
    const Value* photo_807() const { return objectSlot(Slot::photo_807); }
    const Value* photo_1280() const { return objectSlot(Slot::photo_1280); }
    const Value* photo_2560() const { return objectSlot(Slot::photo_2560); }
    const Value* width() const { return objectSlot(Slot::width); }
    const Value* height() const { return objectSlot(Slot::height); }
    const Value* text() const { return objectSlot(Slot::text); }
    const Value* date() const { return objectSlot(Slot::date); }

private:
    struct Slot {
        enum : size_t {
            id = SNApiObject::kSlotEnd,
            album_id,
            owner_id,
            photo_75,
            photo_130,
            photo_604,
            photo_807,
            photo_1280,
            photo_2560,
            width,
            height,
            text,
            date,
            attachmentString,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::attachmentString + 1;
};
