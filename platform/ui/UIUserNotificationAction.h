#pragma once
// UIUserNotificationAction: a button a notification offers (e.g. "postpone by an hour"), and its
// mutable kind through which the application builds it.

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

enum UIUserNotificationActivationMode : int64_t {
    UIUserNotificationActivationModeForeground = 0,   // the application comes to the front
    UIUserNotificationActivationModeBackground = 1,   // the application handles it without coming to the front
};

class UIUserNotificationAction {
public:
    UIUserNotificationAction() = default;
    virtual ~UIUserNotificationAction() = default;

    const std::string& identifier() const { return identifier_; }
    const std::string& title() const { return title_; }
    UIUserNotificationActivationMode activationMode() const { return activationMode_; }
    bool isDestructive() const { return destructive_; }
    bool isAuthenticationRequired() const { return authenticationRequired_; }

    std::shared_ptr<UIUserNotificationAction> copy() const { return std::make_shared<UIUserNotificationAction>(*this); }

    // The property-list form kept with the registered settings, and back.
    Value dictionaryRepresentation() const;
    static std::shared_ptr<UIUserNotificationAction> fromDictionaryRepresentation(const Value& value);

protected:
    std::string identifier_;
    std::string title_;
    UIUserNotificationActivationMode activationMode_ = UIUserNotificationActivationModeForeground;
    bool destructive_ = false;
    bool authenticationRequired_ = false;
};

class UIMutableUserNotificationAction : public UIUserNotificationAction {
public:
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    void setTitle(std::string title) { title_ = std::move(title); }
    void setActivationMode(UIUserNotificationActivationMode mode) { activationMode_ = mode; }
    void setDestructive(bool destructive) { destructive_ = destructive; }
    void setAuthenticationRequired(bool required) { authenticationRequired_ = required; }
};
