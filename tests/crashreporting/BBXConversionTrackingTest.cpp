/*
 * Tests the conversion events that ride on settings requests in an encrypted header, each event
 * keyed by a SHA-1 of the conversion identifier, salt, store item and event type. The fixture puts
 * a salt and a slash-bearing bundle identifier into the bundle and installs facts with tracking
 * on. eventsOfNextRequest drives one settings load and decodes that header. The install event
 * stays in user defaults until a settings request succeeds, while an activation event goes with
 * every request.
 */
#include "crashreporting/BBXConversionTracking.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"

namespace {

const std::string kSalt = "9f3c61e0b2a74d58c6e1f0a9b8d7c6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9";
const std::string kConversionIdentifier = "AD-1234";
constexpr uint64_t kItem = 912345678;

class BBXConversionTrackingTest : public CrashReportingNetworkTest {
protected:
    void SetUp() override
    {
        bundleChange = [](Value& info) {
            info["BlackboxConversionSalt"] = Value(kSalt);
            info["CFBundleIdentifier"] = Value("com.trevanolix/Trevanolix");
        };
        CrashReportingNetworkTest::SetUp();
        setContext(trackingContext());
    }

    static BBXContextFacts trackingContext()
    {
        BBXContextFacts facts;
        facts.initialized = true;
        facts.conversionTrackingEnabled = true;
        facts.conversionIdentifier = kConversionIdentifier;
        facts.conversionItemIdentifier = kItem;
        return facts;
    }

    // The expected event key is the hex SHA-1 of the identifier, the salt, the item number in
    // decimal and the type, joined in that order with no separators.
    static std::string key(const std::string& type) { return Digest::sha1Hex(kConversionIdentifier + kSalt + "912345678" + type); }

    // Sends one settings request answered by `reply` and gives the event types of its event header (none
    // without the header).
    std::optional<std::vector<std::string>> eventsOfNextRequest(TestHTTPSServer::Reply reply)
    {
        answerSettings(std::move(reply));
        std::atomic<bool> done{false};
        client->loadSettingsWithCompletion([&](auto, auto) { done = true; });
        EXPECT_TRUE(runMainLoopUntil("the completion", [&] { return done.load(); }));
        // The server's last request is the one just sent; an empty header means no event was
        // attached to it.
        const std::string header = server->requests().back().header("X-BLACKBOX-E");
        if (header.empty()) return std::nullopt;
        auto events = nlohmann::json::parse(decryptHeader(header), nullptr, false);
        EXPECT_TRUE(events.is_array());
        std::vector<std::string> types;
        for (const auto& event : events) {
            const std::string type = event.value("event_type", "");
            types.push_back(type);
            EXPECT_EQ(event["key"], key(type)) << type;
            EXPECT_EQ(event["app_id"], "912345678");
            EXPECT_EQ(event["happened_at"], "1393837200");
            // The bundle identifier's slash is sent as an underscore.
            EXPECT_EQ(event["bundle_identifier"], "com.trevanolix_Trevanolix");
        }
        return types;
    }
};

using Types = std::vector<std::string>;

// The install key stays in defaults through a failed reply and through a reply whose plist is an
// array. Only a good settings reply clears it, so the request after that carries activation alone.
TEST_F(BBXConversionTrackingTest, TheInstallEventRidesOnSettingsRequestsUntilOneSucceeds)
{
    (void)BBXInstallUUID();   // the first launch after installation
    EXPECT_EQ(eventsOfNextRequest({500, "down", "text/plain", {}}), (Types{"Install", "Activation"}));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("BlackboxInstallEventKey"), key("Install"));
    EXPECT_EQ(eventsOfNextRequest(plistReply(Value(Value::Array{}))), (Types{"Install", "Activation"}));
    EXPECT_EQ(eventsOfNextRequest(plistReply(Value(goodSettings()))), (Types{"Install", "Activation"}));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("BlackboxInstallEventKey"));
    EXPECT_EQ(eventsOfNextRequest(plistReply(Value(goodSettings()))), (Types{"Activation"}));
}

TEST_F(BBXConversionTrackingTest, AnInstallationThatKeptItsIdentifierSendsNoInstallEvent)
{
    // A stored install UUID means BBXInstallUUID finds an existing identifier, so no install event
    // is queued.
    NSUserDefaults::standardUserDefaults()->setObject(Value("6A1B2C3D-0000-4000-8000-00000000000A"), kBBXInstallUUIDDefaultsKey);
    (void)BBXInstallUUID();
    EXPECT_EQ(eventsOfNextRequest(plistReply(Value(goodSettings()))), (Types{"Activation"}));
}

// Dropping any one piece (the context, tracking, the identifier, the store item or the salt) must
// stop every event and leave no install key stored.
TEST_F(BBXConversionTrackingTest, WithoutAnyOfItsPiecesNoEventIsSent)
{
    struct Case {
        const char* name;
        std::function<void(BBXContextFacts&)> changeContext;
        bool salt = true;
    };
    const Case cases[] = {
        {"no crash context", [](BBXContextFacts& f) { f = BBXContextFacts{}; }},
        {"tracking switched off", [](BBXContextFacts& f) { f.conversionTrackingEnabled = false; }},
        {"no conversion identifier", [](BBXContextFacts& f) { f.conversionIdentifier.reset(); }},
        {"no store item", [](BBXContextFacts& f) { f.conversionItemIdentifier = 0; }},
        {"no salt", [](BBXContextFacts&) {}, false},
    };
    for (const auto& c : cases) {
        // The no-salt case relaunches with a bundle that sets only the identifier, leaving the
        // fixture's salt out.
        if (!c.salt) relaunch([](Value& info) { info["CFBundleIdentifier"] = Value("com.trevanolix/Trevanolix"); });
        // Each as the first launch after installation.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kBBXInstallUUIDDefaultsKey);
        (void)BBXInstallUUID();
        BBXContextFacts facts = trackingContext();
        c.changeContext(facts);
        setContext(facts);
        EXPECT_EQ(eventsOfNextRequest(plistReply(Value(goodSettings()))), std::nullopt) << "case " << c.name;
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("BlackboxInstallEventKey")) << "case " << c.name;
    }
    // Without the salt, no hashed key can be made even for the install type.
    EXPECT_FALSE(BBXConversionHashedKey("Install"));
}

}  // namespace
