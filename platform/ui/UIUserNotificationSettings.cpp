/*
 * Builds a settings object from notification type flags and a list of categories, and converts it
 * to and from a dictionary. settingsForTypes is also the path used when reading back, so the rule
 * that each category identifier appears only once holds either way.
 */
#include "platform/ui/UIUserNotificationSettings.h"

std::shared_ptr<UIUserNotificationSettings> UIUserNotificationSettings::settingsForTypes(uint64_t types,
                                                                                        const Categories& categories)
{
    auto settings = std::make_shared<UIUserNotificationSettings>();
    settings->types_ = types;
    for (const auto& category : categories) {
        if (!category) continue;
        // An earlier category with the same identifier is removed before this one is added.
        // Example: [A, B, A′] with A and A′ sharing an identifier gives [B, A′].
        std::erase_if(settings->categories_,
                      [&](const auto& kept) { return kept->identifier() == category->identifier(); });
        settings->categories_.push_back(category);
    }
    return settings;
}

std::shared_ptr<UIUserNotificationCategory> UIUserNotificationSettings::categoryWithIdentifier(const std::string& identifier) const
{
    for (const auto& category : categories_) {
        // The first match is the only match, because settingsForTypes keeps identifiers unique.
        if (category->identifier() == identifier) return category;
    }
    return nullptr;
}

Value UIUserNotificationSettings::dictionaryRepresentation() const
{
    Value d = Value::dictionary();
    // The flags are stored as a signed 64-bit integer and read back through the same cast.
    d.set("types", int64_t(types_));
    Value list = Value::array();
    for (const auto& category : categories_) list.push_back(category->dictionaryRepresentation());
    d.set("categories", std::move(list));
    return d;
}

std::shared_ptr<UIUserNotificationSettings> UIUserNotificationSettings::fromDictionaryRepresentation(const Value& value)
{
    // Anything other than a dictionary yields null; a missing "categories" array gives no
    // categories, and a missing "types" gives no flags.
    if (!value.isDictionary()) return nullptr;
    Categories categories;
    if (const Value* list = value.get("categories"); list && list->isArray()) {
        for (const Value& item : *list->asArray()) {
            if (auto category = UIUserNotificationCategory::fromDictionaryRepresentation(item)) categories.push_back(category);
        }
    }
    const Value* types = value.get("types");
    return settingsForTypes(types ? uint64_t(types->longLongValue()) : 0, categories);
}
