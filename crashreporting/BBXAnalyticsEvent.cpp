/*
 * Builds the kit's analytics events. Each is a BBXEventLogEvent whose payload is a flat JSON
 * object: the event identifier plus optional string values, serialised by payloadWithIdentifier
 * before the base is constructed. Named factories fix the key and priority for install, launch,
 * crash, lifecycle notifications and view-controller appearance. The notification and
 * view-controller factories return null for input they don't map.
 */
#include "crashreporting/BBXAnalyticsEvent.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NSNotification.h"
#include "platform/ui/UIViewController.h"

namespace {

// The text as a JSON string, quotes included; bytes that are no UTF-8 become U+FFFD.
std::string JSONString(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The base is initialised before the members, so payloadWithIdentifier still sees the identifier
// and values intact; they are moved into the members only afterwards.
BBXAnalyticsEvent::BBXAnalyticsEvent(uint64_t priority, uint64_t timestamp, std::string key, std::string eventIdentifier,
                                     StringValues values)
    : BBXEventLogEvent(priority, timestamp, std::move(key), payloadWithIdentifier(eventIdentifier, values)),
      eventIdentifier_(std::move(eventIdentifier)), values_(std::move(values))
{
}

Value::Data BBXAnalyticsEvent::payloadWithIdentifier(const std::string& eventIdentifier, const StringValues& values)
{
    // Built by hand rather than as a JSON object, so each value goes in by the map's iteration
    // order. Example: identifier "e1" with one value {"a":"b"} gives {"eventId":"e1", "a":"b"}.
    std::string text = "{\"eventId\":" + JSONString(eventIdentifier);
    for (const auto& [key, value] : values) text += ", " + JSONString(key) + ":" + JSONString(value);
    text += "}";
    return Value::Data(text.begin(), text.end());
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::applicationInstalledEvent(uint64_t timestamp, std::string eventIdentifier)
{
    // Priority 0 marks the highest-priority events: launch and crash use 1, lifecycle events 0 or
    // 1, and view-controller events 2.
    return std::make_shared<BBXAnalyticsEvent>(0, timestamp, "app_installed", std::move(eventIdentifier));
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::applicationLaunchedEvent(uint64_t timestamp, std::string eventIdentifier)
{
    return std::make_shared<BBXAnalyticsEvent>(1, timestamp, "app_launched", std::move(eventIdentifier));
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::applicationCrashedEvent(uint64_t timestamp, std::string eventIdentifier)
{
    return std::make_shared<BBXAnalyticsEvent>(1, timestamp, "app_crashed", std::move(eventIdentifier));
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::eventWithApplicationNotificationName(const std::string& name, uint64_t timestamp,
                                                                                           std::string eventIdentifier,
                                                                                           bool highPriorityEventOnBackground)
{
    struct Kind {
        const char* notification;
        const char* key;
        uint64_t priority;
    };
    const Kind kinds[] = {
        {UIApplicationWillTerminateNotification, "app_terminated", 1},
        {UIApplicationDidReceiveMemoryWarningNotification, "app_memory_warning", 1},
        {UIApplicationDidEnterBackgroundNotification, "app_entered_background", 1},
        {UIApplicationWillEnterForegroundNotification, "app_entered_foreground", 1},
        {UIApplicationWillResignActiveNotification, "app_became_inactive", highPriorityEventOnBackground ? 0u : 1u},
        {UIApplicationDidBecomeActiveNotification, "app_became_active", 0},
    };
    for (const Kind& kind : kinds) {
        // The first name that matches wins, and the identifier is moved only then.
        if (name == kind.notification) return std::make_shared<BBXAnalyticsEvent>(kind.priority, timestamp, kind.key, std::move(eventIdentifier));
    }
    // Any other notification name gives null, so callers must check before logging.
    return nullptr;
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::appearedEventForViewController(const UIViewController& controller, uint64_t timestamp,
                                                                                     std::string eventIdentifier)
{
    return eventForViewController(controller, "view_controller_appeared", timestamp, std::move(eventIdentifier));
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::disappearedEventForViewController(const UIViewController& controller,
                                                                                        uint64_t timestamp, std::string eventIdentifier)
{
    return eventForViewController(controller, "view_controller_disappeared", timestamp, std::move(eventIdentifier));
}

std::shared_ptr<BBXAnalyticsEvent> BBXAnalyticsEvent::eventForViewController(const UIViewController& controller, const std::string& key,
                                                                             uint64_t timestamp, std::string eventIdentifier)
{
    std::string className = controller.className();
    // A controller without a class name yields no event. The title is copied as is, even when
    // empty.
    if (className.empty()) return nullptr;
    return std::make_shared<BBXAnalyticsEvent>(
        2, timestamp, key, std::move(eventIdentifier),
        StringValues{{"view_controller_class", std::move(className)}, {"view_controller_title", controller.title()}});
}
