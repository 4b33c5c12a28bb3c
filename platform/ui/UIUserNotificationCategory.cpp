/*
 * Keeps the actions of a category per context and converts them to and from a dictionary. Each
 * context is stored as a list of action dictionaries under a key made from the context's number,
 * so default is "0" and minimal is "1". When reading back, the key "1" maps to minimal and any
 * other key maps to default.
 */
#include "platform/ui/UIUserNotificationCategory.h"

#include <algorithm>

UIUserNotificationCategory::Actions UIUserNotificationCategory::actionsForContext(UIUserNotificationActionContext context) const
{
    // A list set for the context is returned as it is, even when it was set empty.
    if (auto it = actions_.find(context); it != actions_.end()) return it->second;
    // With no list for the minimal context, it falls back to the default list cut to its first two
    // actions; the default context without a list gives an empty list.
    if (context == UIUserNotificationActionContextMinimal) {
        Actions all = actionsForContext(UIUserNotificationActionContextDefault);
        if (all.size() > 2) all.resize(2);
        return all;
    }
    return {};
}

void UIMutableUserNotificationCategory::setActions(const Actions& actions, UIUserNotificationActionContext context)
{
    Actions copies;
    for (const auto& action : actions) {
        // Null entries are dropped, and each action is copied, so later changes to the caller's
        // mutable actions do not reach the category.
        if (action) copies.push_back(action->copy());
    }
    actions_[context] = std::move(copies);
}

Value UIUserNotificationCategory::dictionaryRepresentation() const
{
    Value d = Value::dictionary();
    d.set("identifier", identifier_);
    Value contexts = Value::dictionary();
    for (const auto& [context, actions] : actions_) {
        Value list = Value::array();
        for (const auto& action : actions) list.push_back(action->dictionaryRepresentation());
        contexts.set(std::to_string(int64_t(context)), std::move(list));
    }
    d.set("actions", std::move(contexts));
    return d;
}

std::shared_ptr<UIUserNotificationCategory> UIUserNotificationCategory::fromDictionaryRepresentation(const Value& value)
{
    if (!value.isDictionary()) return nullptr;
    auto category = std::make_shared<UIMutableUserNotificationCategory>();
    if (const Value* v = value.get("identifier")) category->setIdentifier(v->stringValue());
    if (const Value* contexts = value.get("actions"); contexts && contexts->isDictionary()) {
        for (const auto& [key, list] : *contexts->asDictionary()) {
            // Every key other than "1" is read as the default context, and a later one of them
            // replaces the list an earlier one set.
            const auto context = key == "1" ? UIUserNotificationActionContextMinimal : UIUserNotificationActionContextDefault;
            Actions actions;
            // A list that is not an array gives an empty action list for that context, and items
            // that do not parse are skipped.
            if (const auto* items = list.asArray()) {
                for (const Value& item : *items) {
                    if (auto action = UIUserNotificationAction::fromDictionaryRepresentation(item)) actions.push_back(action);
                }
            }
            category->setActions(actions, context);
        }
    }
    return category;
}
