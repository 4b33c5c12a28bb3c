#pragma once
// UIUserNotificationCategory: a named group of actions that notifications of that category offer, per
// context (the full list, and the few shown where room is short), and its mutable kind.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/UIUserNotificationAction.h"

enum UIUserNotificationActionContext : int64_t {
    UIUserNotificationActionContextDefault = 0,   // up to four actions, as in an alert
    UIUserNotificationActionContextMinimal = 1,   // up to two actions, as in a banner
};

class UIUserNotificationCategory {
public:
    using Actions = std::vector<std::shared_ptr<UIUserNotificationAction>>;

    UIUserNotificationCategory() = default;
    virtual ~UIUserNotificationCategory() = default;

    const std::string& identifier() const { return identifier_; }
    // The actions for the context. Without a minimal list, the minimal context offers the first two
    // default actions.
    Actions actionsForContext(UIUserNotificationActionContext context) const;

    Value dictionaryRepresentation() const;
    static std::shared_ptr<UIUserNotificationCategory> fromDictionaryRepresentation(const Value& value);

protected:
    std::string identifier_;
    std::map<UIUserNotificationActionContext, Actions> actions_;
};

class UIMutableUserNotificationCategory : public UIUserNotificationCategory {
public:
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    // Keeps copies of the actions, in order.
    void setActions(const Actions& actions, UIUserNotificationActionContext context);
};
