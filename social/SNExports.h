#pragma once
// SNExports: the services a user's posts are exported to.
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"

class SNExports : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* twitter() const { return objectSlot(Slot::twitter); }
    const Value* facebook() const { return objectSlot(Slot::facebook); }
    const Value* livejournal() const { return objectSlot(Slot::livejournal); }
    const Value* instagram() const { return objectSlot(Slot::instagram); }

private:
    struct Slot {
        enum : size_t {
            twitter = SNApiObject::kSlotEnd,
            facebook,
            livejournal,
            instagram,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::instagram + 1;
};
