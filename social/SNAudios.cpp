/*
 * Registers SNAudios' description, with user as its one property, mapped as SNUser, and overrides
 * item parsing so that a leading owner record is taken out of the elements.
 */
#include "social/SNAudios.h"

#include "social/SNPropertyHelper.h"

const SNClassInfo& SNAudios::classInfo()
{
    static const SNClassInfo info("SNAudios", &SNApiObjectArray::classInfo(),
                                  {{"user", "T@\"SNUser\",&,N,V_user", &SNUser::classInfo}},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNAudios>()); });
    return info;
}

std::vector<SNArrayItem> SNAudios::parseItems(const Value::Array& items, const SNClassInfo* objectClass)
{
    std::vector<SNArrayItem> parsed;
    parsed.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Value* value = &items[i];
        // Items that are not dictionaries, and every item when no class is given, are kept as raw
        // Values.
        if (!value->isDictionary() || !objectClass) {
            parsed.emplace_back(items[i]);
            continue;
        }
        // Only index 0 is tested, so a later dictionary with name stays an audio; a leading user
        // makes the result one shorter, so 5 items give 4 elements.
        if (i == 0 && value->get("name")) {
            auto owner = std::make_shared<SNUser>();
            owner->initWithDictionary(*value);
            setValueForKey("user", std::shared_ptr<SNApiObject>(std::move(owner)));
            continue;
        }
        auto audio = objectClass->make();
        audio->initWithDictionary(*value);
        parsed.emplace_back(std::move(audio));
    }
    return parsed;
}
