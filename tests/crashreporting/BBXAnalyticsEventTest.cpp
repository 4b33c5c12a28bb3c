/*
 * Tests analytics events and the helpers that feed them. Covered are the millisecond timestamp and
 * UUID identifier generators, and the factory methods that give each event kind its key, priority
 * and JSON payload. Events built separately must compare equal when their fields match. The
 * metadata dictionary and its controller are built from context facts plus the bundle's info
 * dictionary. The last test first installs a context source through BBXContextFacts::setSource,
 * because without one no controller is produced.
 */
#include "crashreporting/BBXAnalyticsEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "crashreporting/BBXAnalyticsIdentifierGenerator.h"
#include "crashreporting/BBXAnalyticsMetadataController.h"
#include "crashreporting/BBXAnalyticsMetadataEvent.h"
#include "crashreporting/BBXAnalyticsTimestampGenerator.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNotification.h"
#include "platform/ui/UIViewController.h"
#include "tests/support/TestSupport.h"

namespace {

class BBXAnalyticsEventTest : public TrxTest {};

std::string text(const std::optional<Value::Data>& data) { return data ? std::string(data->begin(), data->end()) : "<none>"; }

// An empty subclass, so className() yields a distinct value that the payload checks can compare
// against.
class SettingsScreen : public UIViewController {};

TEST_F(BBXAnalyticsEventTest, TimestampsAreMillisecondsSince1970RoundedDown)
{
    struct Case {
        const char* name;
        double secondsSince1970;
        uint64_t expected;
    };
    // 1.9999 s is 1999.9 ms and must give 1999, so the value is truncated rather than rounded, and
    // 1393837200.2507 s gives 1393837200250. A time before 1970 (-5 s) must come out as 0 rather
    // than wrapping in the unsigned result.
    const Case cases[] = {
        {"the epoch", 0, 0},
        {"just short of two seconds", 1.9999, 1999},
        {"a whole millisecond", 1.001, 1001},
        {"a date of the start", 1393837200.2507, 1393837200250},
        {"before 1970", -5, 0},
    };
    BBXAnalyticsTimestampGenerator generator;
    for (const Case& c : cases) {
        // Fixing the clock makes each case see exactly its own time; the same generator is reused
        // across cases, so it must not carry state from one call to the next.
        Clock::setManual(NSDate::dateWithTimeIntervalSince1970(c.secondsSince1970));
        EXPECT_EQ(generator.generateAnalyticsTimestamp(), c.expected) << "case " << c.name;
    }
}

TEST_F(BBXAnalyticsEventTest, IdentifiersAreNewUpperCaseUUIDTexts)
{
    BBXAnalyticsIdentifierGenerator generator;
    // Only upper-case hex digits in 8-4-4-4-12 groups match, so a lower-case UUID text fails.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        // Both kinds of identifier go into one set, so across four rounds all eight identifiers
        // must differ, including event identifiers versus session fragment identifiers.
        for (const std::string& identifier : {generator.generateEventIdentifier(), generator.generateSessionFragmentIdentifier()}) {
            EXPECT_TRUE(std::regex_match(identifier, form)) << identifier;
            EXPECT_TRUE(seen.insert(identifier).second) << "repeated " << identifier;
        }
    }
}

TEST_F(BBXAnalyticsEventTest, EachKindHasItsKeyPriorityAndIdentifierPayload)
{
    using Make = std::function<std::shared_ptr<BBXAnalyticsEvent>()>;
    // Returns a factory that captures the notification name and the flag; timestamp 42 and event
    // id "E-1" are the same for every case.
    auto notification = [](const char* name, bool high) {
        return [name, high] { return BBXAnalyticsEvent::eventWithApplicationNotificationName(name, 42, "E-1", high); };
    };
    struct Case {
        const char* name;
        Make make;
        const char* key;
        uint64_t priority;
    };
    // Installed has priority 0 and most kinds have 1. For resign active the flag decides: true
    // gives 0 and false gives 1. Become active gives 0 either way.
    const Case cases[] = {
        {"installed", [] { return BBXAnalyticsEvent::applicationInstalledEvent(42, "E-1"); }, "app_installed", 0},
        {"launched", [] { return BBXAnalyticsEvent::applicationLaunchedEvent(42, "E-1"); }, "app_launched", 1},
        {"crashed", [] { return BBXAnalyticsEvent::applicationCrashedEvent(42, "E-1"); }, "app_crashed", 1},
        {"terminate", notification(UIApplicationWillTerminateNotification, true), "app_terminated", 1},
        {"memory warning", notification(UIApplicationDidReceiveMemoryWarningNotification, true), "app_memory_warning", 1},
        {"background", notification(UIApplicationDidEnterBackgroundNotification, true), "app_entered_background", 1},
        {"foreground", notification(UIApplicationWillEnterForegroundNotification, true), "app_entered_foreground", 1},
        {"resign active, high on background", notification(UIApplicationWillResignActiveNotification, true), "app_became_inactive", 0},
        {"resign active", notification(UIApplicationWillResignActiveNotification, false), "app_became_inactive", 1},
        {"become active", notification(UIApplicationDidBecomeActiveNotification, false), "app_became_active", 0},
        {"become active, high on background", notification(UIApplicationDidBecomeActiveNotification, true), "app_became_active", 0},
    };
    for (const Case& c : cases) {
        auto event = c.make();
        ASSERT_TRUE(event) << "case " << c.name;
        EXPECT_EQ(event->key(), c.key) << "case " << c.name;
        EXPECT_EQ(event->priority(), c.priority) << "case " << c.name;
        EXPECT_EQ(event->timestamp(), 42u) << "case " << c.name;
        // These kinds carry only the event identifier in their payload, in compact form.
        EXPECT_EQ(text(event->payload()), R"({"eventId":"E-1"})") << "case " << c.name;
    }
    // A notification name outside the handled set yields no event at all.
    EXPECT_FALSE(BBXAnalyticsEvent::eventWithApplicationNotificationName("UIApplicationDidFinishLaunchingNotification", 42, "E-1", false));
}

TEST_F(BBXAnalyticsEventTest, ViewControllerEventsCarryClassAndTitleAsValidJSON)
{
    struct Case {
        const char* name;
        std::string title;
    };
    // Titles include an empty one and one with quotes, a backslash, a line end and a tab, all of
    // which must survive escaping and parse back unchanged.
    const Case cases[] = {
        {"no title", ""},
        {"plain", "Settings"},
        {"quote, backslash and line end", "Say \"hi\" \\ there\n\tnow"},
    };
    for (const Case& c : cases) {
        auto controller = std::make_shared<SettingsScreen>();
        controller->setTitle(c.title);
        auto appeared = BBXAnalyticsEvent::appearedEventForViewController(*controller, 7, "E-2");
        auto disappeared = BBXAnalyticsEvent::disappearedEventForViewController(*controller, 7, "E-2");
        ASSERT_TRUE(appeared && disappeared) << "case " << c.name;
        EXPECT_EQ(appeared->key(), "view_controller_appeared") << "case " << c.name;
        EXPECT_EQ(disappeared->key(), "view_controller_disappeared") << "case " << c.name;
        EXPECT_EQ(appeared->priority(), 2u) << "case " << c.name;

        // The payload is parsed back rather than compared as text, so escaping is judged by
        // meaning, not by the exact escape sequences chosen.
        std::optional<Value> parsed = NSJSONSerialization::JSONObjectWithData(*appeared->payload());
        ASSERT_TRUE(parsed && parsed->isDictionary()) << "case " << c.name << ": " << text(appeared->payload());
        EXPECT_EQ(*parsed, Value(Value::Dictionary{{"eventId", Value("E-2")},
                                                   {"view_controller_class", Value(controller->className())},
                                                   {"view_controller_title", Value(c.title)}}))
            << "case " << c.name;
    }
    // Members after the first are separated by a comma and a blank, and nothing else is added.
    auto controller = std::make_shared<SettingsScreen>();
    controller->setTitle("Settings");
    // Pins the member order (eventId, class, title); no space follows any colon.
    EXPECT_EQ(text(BBXAnalyticsEvent::appearedEventForViewController(*controller, 7, "E-2")->payload()),
              R"({"eventId":"E-2", "view_controller_class":")" + controller->className() + R"(", "view_controller_title":"Settings"})");
}

TEST_F(BBXAnalyticsEventTest, EventsMadeApartAreEqualWhenTheirFieldsAre)
{
    auto a = BBXAnalyticsEvent::applicationLaunchedEvent(5, "E-3");
    auto b = BBXAnalyticsEvent::applicationLaunchedEvent(5, "E-3");
    // Equality and hash go by field values, not by object identity; a different event id alone
    // breaks equality.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(*a == *BBXAnalyticsEvent::applicationLaunchedEvent(5, "E-4"));

    const BBXAnalyticsMetadataEvent metadata(1, 5, Value::Data{'{', '}'});
    EXPECT_EQ(metadata.key(), "metadata");
    EXPECT_EQ(text(metadata.metadataJSONData()), "{}");
    // A metadata event equals a plain event log event carrying the same numbers, the key
    // "metadata" and the same bytes.
    EXPECT_EQ(metadata, BBXEventLogEvent(1, 5, "metadata", Value::Data{'{', '}'}));
}

// Every field is set, so every context-derived key appears in the resulting dictionary.
BBXContextFacts::Metadata fullContext()
{
    BBXContextFacts::Metadata context;
    context.generator = "Blackbox iOS SDK/2.2.5";
    context.apiKey = "0123456789abcdef0123456789abcdef01234567";
    context.sessionIdentifier = "53159A90-00FA-0001-04D2-2B07D2E1CA8A";
    context.startedAt = 1393837200;
    context.deviceIdentifier = "device";
    context.vendorIdentifier = "vendor";
    context.advertisingIdentifier = "advertising";
    context.installIdentifier = "install";
    context.model = "x86_64-model";
    context.machine = "x86_64";
    context.locale = "en_US";
    context.osBuild = "6.1.0";
    context.osVersion = "7.1";
    context.platform = "iOS";
    context.platformCode = 1;
    context.processorCount = 4;
    context.jailbroken = true;
    return context;
}

TEST_F(BBXAnalyticsEventTest, MetadataHoldsTheContextAndBundleFacts)
{
    const Value::Dictionary info{{"CFBundleIdentifier", Value("com.trevanolix.Trevanolix")},
                                 {"CFBundleVersion", Value(12)},
                                 {"CFBundleShortVersionString", Value("1.2")}};
    const Value::Dictionary metadata = BBXAnalyticsMetadataController::metadataDictionaryFromContext(fullContext(), info);
    // Context fields become snake_case keys, with processorCount stored as "cores". The keys
    // config, compiler, debug, arc, os_max and os_min do not come from the context and take fixed
    // values. The bundle_* keys come from the info dictionary, where CFBundleVersion stays a
    // number.
    const Value::Dictionary expected{
        {"generator", Value("Blackbox iOS SDK/2.2.5")},
        {"api_key", Value("0123456789abcdef0123456789abcdef01234567")},
        {"session_id", Value("53159A90-00FA-0001-04D2-2B07D2E1CA8A")},
        {"started_at", Value(1393837200)},
        {"device_id", Value("device")},
        {"vendor_id", Value("vendor")},
        {"advertising_id", Value("advertising")},
        {"install_id", Value("install")},
        {"model", Value("x86_64-model")},
        {"machine", Value("x86_64")},
        {"locale", Value("en_US")},
        {"os_build", Value("6.1.0")},
        {"os_version", Value("7.1")},
        {"platform", Value("iOS")},
        {"platform_code", Value(1)},
        {"cores", Value(4)},
        {"jailbroken", Value(true)},
        {"config", Value("unknown")},
        {"compiler", Value("unknown")},
        {"debug", Value(false)},
        {"arc", Value(false)},
        {"os_max", Value(0)},
        {"os_min", Value(0)},
        {"bundle_id", Value("com.trevanolix.Trevanolix")},
        {"bundle_version", Value(12)},
        {"bundle_short_version", Value("1.2")},
    };
    EXPECT_EQ(Value(metadata), Value(expected));

    // Missing texts are left out; numbers and booleans stay.
    BBXContextFacts::Metadata sparse = fullContext();
    sparse.advertisingIdentifier.reset();
    sparse.generator.reset();
    // An empty info dictionary is passed, so no bundle_* key can appear.
    const Value::Dictionary without = BBXAnalyticsMetadataController::metadataDictionaryFromContext(sparse, {});
    EXPECT_FALSE(without.count("advertising_id"));
    EXPECT_FALSE(without.count("generator"));
    EXPECT_FALSE(without.count("bundle_id"));
    for (const char* key : {"jailbroken", "cores", "platform_code", "started_at", "os_max", "os_min", "debug", "arc"}) {
        EXPECT_TRUE(without.count(key)) << key;
    }
}

TEST_F(BBXAnalyticsEventTest, MetadataControllerNeedsASetUpContext)
{
    // No context source has been installed yet, so no controller is made.
    EXPECT_FALSE(BBXAnalyticsMetadataController::controllerWithAppInfoDictionary({})) << "no context";

    BBXContextFacts facts;
    facts.initialized = true;
    facts.metadata = fullContext();
    // The source ignores its uint32_t argument and always returns these initialized facts.
    BBXContextFacts::setSource([facts](uint32_t) { return facts; });
    auto controller = BBXAnalyticsMetadataController::controllerWithAppInfoDictionary({{"CFBundleIdentifier", Value("b")}});
    ASSERT_TRUE(controller);
    std::optional<Value> parsed = NSJSONSerialization::JSONObjectWithData(controller->metadataJSONData());
    ASSERT_TRUE(parsed);
    // The JSON data parses back to exactly the controller's dictionary.
    EXPECT_EQ(*parsed, Value(controller->metadata()));
    EXPECT_EQ(controller->metadata().at("bundle_id"), Value("b"));
    const std::string json(controller->metadataJSONData().begin(), controller->metadataJSONData().end());
    // The metadata JSON must be compact, with no blank after a colon or comma and no line ends,
    // unlike the event payloads, which put a blank after each comma.
    for (const char* loose : {"\": ", ", \"", "\n"}) EXPECT_EQ(json.find(loose), std::string::npos) << "compact: " << json;
}

}  // namespace
