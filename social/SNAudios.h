#pragma once
// SNAudios: a list of SNAudio whose reply may lead with the user it belongs to: when the first element
// is a dictionary with a "name" member, it becomes `user` and is not an element. Unlike the other lists
// it maps its reply with the plain mapping (the reply's own "count" and "items").

#include <memory>

#include "social/SNApiObjectArray.h"
#include "social/SNAudio.h"
#include "social/SNUser.h"

class SNAudios : public SNApiObjectArray {
public:
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }
    const SNClassInfo* objectClass() const override { return &SNAudio::classInfo(); }

    std::vector<SNArrayItem> parseItems(const Value::Array& items, const SNClassInfo* objectClass) override;

    std::shared_ptr<SNUser> user() const { return modelSlot<SNUser>(Slot::user); }
    std::shared_ptr<SNAudio> at(size_t index) const { return objectAs<SNAudio>(index); }

private:
    struct Slot {
        enum : size_t { user = SNApiObjectArray::kSlotEnd };
    };
};
