#pragma once
// BBXAnalyticsEvent: an analytics event of the event log (the application was installed, launched,
// crashed, changed state; a view controller appeared or disappeared). Immutable.
//
// Its payload is a JSON object written as text: first "eventId" with the event's identifier, then one
// member per string value, each further member preceded by ", ", no other whitespace, keys and values
// with JSON's string escaping:
//     {"eventId":"<identifier>", "view_controller_class":"Settings", "view_controller_title":"Say \"hi\""}
//
// Kinds and priorities: "app_installed" 0; "app_launched", "app_crashed" 1; the lifecycle kinds 1 but
// "app_became_active" 0 and "app_became_inactive" 0 when asked for high priority on background; the
// view-controller kinds 2. Any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "crashreporting/BBXEventLog/BBXEventLogEvent.h"

class UIViewController;

class BBXAnalyticsEvent : public BBXEventLogEvent {
public:
    using StringValues = std::map<std::string, std::string>;

    BBXAnalyticsEvent(uint64_t priority, uint64_t timestamp, std::string key, std::string eventIdentifier, StringValues values = {});

    const std::string& eventIdentifier() const { return eventIdentifier_; }
    const StringValues& stringPayloadValueDict() const { return values_; }

    static std::shared_ptr<BBXAnalyticsEvent> applicationInstalledEvent(uint64_t timestamp, std::string eventIdentifier);
    static std::shared_ptr<BBXAnalyticsEvent> applicationLaunchedEvent(uint64_t timestamp, std::string eventIdentifier);
    static std::shared_ptr<BBXAnalyticsEvent> applicationCrashedEvent(uint64_t timestamp, std::string eventIdentifier);
    // The event of one of the six application lifecycle notifications (terminate, memory warning,
    // background, foreground, resign active, become active); null for any other name.
    static std::shared_ptr<BBXAnalyticsEvent> eventWithApplicationNotificationName(const std::string& name, uint64_t timestamp,
                                                                                   std::string eventIdentifier,
                                                                                   bool highPriorityEventOnBackground);
    // "view_controller_appeared" / "view_controller_disappeared" with the controller's class name and
    // title ("" without one); null when the class name cannot be had.
    static std::shared_ptr<BBXAnalyticsEvent> appearedEventForViewController(const UIViewController& controller, uint64_t timestamp,
                                                                             std::string eventIdentifier);
    static std::shared_ptr<BBXAnalyticsEvent> disappearedEventForViewController(const UIViewController& controller,
                                                                                uint64_t timestamp, std::string eventIdentifier);
    static std::shared_ptr<BBXAnalyticsEvent> eventForViewController(const UIViewController& controller, const std::string& key,
                                                                     uint64_t timestamp, std::string eventIdentifier);

private:
    static Value::Data payloadWithIdentifier(const std::string& eventIdentifier, const StringValues& values);

    std::string eventIdentifier_;
    StringValues values_;
};
