/*
 * Converts an action to and from a property-list dictionary. The writer stores every field under a
 * fixed key; the reader builds a mutable action, applies only the keys it finds, so missing keys
 * keep their defaults, and returns a copy as a plain action.
 */
#include "platform/ui/UIUserNotificationAction.h"

Value UIUserNotificationAction::dictionaryRepresentation() const
{
    Value d = Value::dictionary();
    d.set("identifier", identifier_);
    d.set("title", title_);
    // The activation mode is stored as its integer value.
    d.set("activationMode", int64_t(activationMode_));
    d.set("destructive", destructive_);
    d.set("authenticationRequired", authenticationRequired_);
    return d;
}

std::shared_ptr<UIUserNotificationAction> UIUserNotificationAction::fromDictionaryRepresentation(const Value& value)
{
    // Anything other than a dictionary yields null.
    if (!value.isDictionary()) return nullptr;
    auto action = std::make_shared<UIMutableUserNotificationAction>();
    if (const Value* v = value.get("identifier")) action->setIdentifier(v->stringValue());
    if (const Value* v = value.get("title")) action->setTitle(v->stringValue());
    // Only the value 1 reads back as background; any other number falls back to foreground.
    if (const Value* v = value.get("activationMode"))
        action->setActivationMode(v->longLongValue() == UIUserNotificationActivationModeBackground
                                      ? UIUserNotificationActivationModeBackground
                                      : UIUserNotificationActivationModeForeground);
    if (const Value* v = value.get("destructive")) action->setDestructive(v->boolValue());
    if (const Value* v = value.get("authenticationRequired")) action->setAuthenticationRequired(v->boolValue());
    return action->copy();
}
