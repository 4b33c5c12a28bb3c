#pragma once
// UIUserNotificationSettings: what the application asks to use when it notifies the user (alerts,
// badge, sound) and the categories of actions its notifications offer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/UIUserNotificationCategory.h"

enum UIUserNotificationType : uint64_t {
    UIUserNotificationTypeNone = 0,
    UIUserNotificationTypeBadge = 1 << 0,
    UIUserNotificationTypeSound = 1 << 1,
    UIUserNotificationTypeAlert = 1 << 2,
};

class UIUserNotificationSettings {
public:
    using Categories = std::vector<std::shared_ptr<UIUserNotificationCategory>>;

    // `types` is a set of UIUserNotificationType flags. Categories with the same identifier count once
    // (the last one given).
    static std::shared_ptr<UIUserNotificationSettings> settingsForTypes(uint64_t types, const Categories& categories);

    uint64_t types() const { return types_; }
    const Categories& categories() const { return categories_; }
    // The registered category with that identifier; null when there is none.
    std::shared_ptr<UIUserNotificationCategory> categoryWithIdentifier(const std::string& identifier) const;

    Value dictionaryRepresentation() const;
    static std::shared_ptr<UIUserNotificationSettings> fromDictionaryRepresentation(const Value& value);

private:
    uint64_t types_ = UIUserNotificationTypeNone;
    Categories categories_;
};
