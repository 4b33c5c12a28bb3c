/*
 * Drives the public Pulse entry points through the AgentTest harness, using settle() to let the
 * agent's queued work run before results or reports are read. The tests cover cleaning and masking
 * the API key, refusing names that are not texts, converting launch options, events and user facts
 * reaching the report, setting the server URL, and what shutdown resets.
 */
#include "analytics/Pulse.h"

#include <gtest/gtest.h>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulseUtil.h"
#include "tests/analytics/AgentTestSupport.h"

namespace {

class PulseTest : public AgentTest {};

TEST_F(PulseTest, TheFirstStartKeepsTheKeyWithoutBlanksAndLogsItMasked)
{
    PulseUtil::setLogLevel(2);
    LogCapture log;
    EXPECT_FALSE(Pulse::startSessionCalled());
    // Blanks are removed wherever they stand in the key, inside it and at its end.
    Pulse::startSession("QW7RT 2KMX9PLBZ4VNC8D ");
    settle();
    EXPECT_TRUE(Pulse::startSessionCalled());
    EXPECT_EQ(Pulse::apiKey(), "QW7PE9TMF1XXZQ7FJX8D");
    // The log shows only the first four characters, followed by an ellipsis.
    EXPECT_TRUE(log.contains("Pulse: Start session called with apiKey[QW7R…]"));
    EXPECT_TRUE(log.contains("Pulse: Finish starting session with apiKey[QW7R…]"));
    EXPECT_FALSE(log.contains("2KMX9PLBZ4VNC8D")) << "the key never shows whole";
    EXPECT_EQ(reports().back().apiKey, "QW7PE9TMF1XXZQ7FJX8D");
}

TEST_F(PulseTest, NamesThatAreNoTextsAreRefusedWithTheirMessages)
{
    start();
    PulseUtil::setLogLevel(2);
    LogCapture log;
    // Each call passes a non-text where a name, version, ID, message or gender is required. Each
    // logs one refusal, and the expected list follows the call order.
    Pulse::logEvent(Value());
    Pulse::logEvent(Value(42), true);
    Pulse::endTimedEvent(Value(), {});
    Pulse::addOrigin(Value(1), Value("1.0"));
    Pulse::addOrigin(Value("name"), Value());
    Pulse::logError(Value(), Value("m"), static_cast<const NSError*>(nullptr));
    Pulse::logError(Value("id"), Value(3), static_cast<const NSException*>(nullptr));
    Pulse::setGender(Value(1));
    const std::vector<std::string> expected = {
        "Pulse: Event not logged -- eventName must be of NSString type.",
        "Pulse: Event not logged -- eventName must be of NSString type.",
        "Pulse: Event not logged -- eventName must be of NSString type.",
        "Pulse: Origin not added -- originName must be of NSString type.",
        "Pulse: Origin not added -- originVersion must be of NSString type.",
        "Pulse: Error not logged -- errorId must be of NSString type.",
        "Pulse: Error not logged -- message must be of NSString type.",
        "Pulse: setGender failed -- gender must be of NSString type.",
    };
    EXPECT_EQ(log.lines(), expected);
    // After the refusals, the ended session has no event counts and no origin was stored.
    Pulse::endSession();
    settle();
    EXPECT_TRUE(reports().back().records.back().eventCounts.empty());
    EXPECT_TRUE(PulseGlobalVariableStorage::sharedInstance()->originSets().empty());
}

TEST_F(PulseTest, LaunchOptionsKeepTheirKnownKeysAndTurnOtherValuesIntoTexts)
{
    // A date value becomes its milliseconds since 1970 as text, so 1.5 s gives "1500", and each
    // value is wrapped in a one-element array.
    Pulse::setLaunchOptions(Value(Value::Dictionary{{"Referrer", Value(NSDate::dateWithTimeIntervalSince1970(1.5))}}));
    EXPECT_EQ(PulseGlobalVariableStorage::sharedInstance()->launchOptions(),
              (Value::Dictionary{{"Referrer", Value(Value::Array{Value("1500")})}}));
    // The notification payload is reduced to its key with Flag appended. The annotation dictionary
    // is spread into top-level keys with its values turned to text, and its own key is dropped.
    Pulse::setLaunchOptions(Value(Value::Dictionary{
        {"UIApplicationLaunchOptionsURLKey", Value("trevanolix://open")},
        {"UIApplicationLaunchOptionsRemoteNotificationKey", Value(Value::Dictionary{{"aps", Value("x")}})},
        {"UIApplicationLaunchOptionsAnnotationKey", Value(Value::Dictionary{{"campaign", Value(Value::Array{Value("a"), Value(2)})}})},
    }));
    const Value::Dictionary options = PulseGlobalVariableStorage::sharedInstance()->launchOptions();
    EXPECT_EQ(options.at("UIApplicationLaunchOptionsURLKey"), Value(Value::Array{Value("trevanolix://open")}));
    EXPECT_TRUE(options.contains("UIApplicationLaunchOptionsRemoteNotificationKeyFlag"));
    EXPECT_EQ(options.at("campaign"), Value(Value::Array{Value("a"), Value("2")}));
    EXPECT_FALSE(options.contains("UIApplicationLaunchOptionsAnnotationKey"));

    start();
    Pulse::addOrigin("newsletter", "1.0", {{"campaign", Value("spring")}});
    Pulse::endSession();
    settle();
    const PulseReport report = reports().back();
    EXPECT_EQ(report.launchOptions.size(), 4u);
    ASSERT_EQ(report.origins.size(), 1u);
    EXPECT_EQ(report.origins[0].name, "newsletter");
}

TEST_F(PulseTest, EventsTimedEventsAndUserFactsReachTheReport)
{
    start();
    Pulse::setUserID("user-7");
    Pulse::setGender("f");
    Pulse::setAge(30);
    Pulse::logEvent("open", {{"count", Value(3)}});
    Pulse::logEvent("workout", true);
    settle();   // the event starts when the agent's queue runs it
    // The two seconds between the start and the end give the 2000 ms duration checked below.
    advance(2);
    Pulse::endTimedEvent("workout", {{"reps", Value("20")}});
    Pulse::logPageView();
    Pulse::endSession();
    settle();
    const PulseReport::Record record = reports().back().records.back();
    EXPECT_EQ(record.userID, "user-7");
    // Gender "f" maps to 0.
    EXPECT_EQ(record.gender, 0);
    EXPECT_TRUE(record.birthDate);
    EXPECT_EQ(record.pageViews, 1);
    ASSERT_EQ(record.events.size(), 2u);
    EXPECT_EQ(record.events[1].duration, 2000);
    EXPECT_EQ(record.events[1].parameters, (std::vector<std::pair<std::string, std::string>>{{"reps", "20"}}));
}

TEST_F(PulseTest, TheServerUrlCanBeSetAtAnyTime)
{
    Pulse::setServerURL("https://127.0.0.1:1/aas.do");
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "https://127.0.0.1:1/aas.do");
    // Turning secure transport on keeps the https scheme of the URL set above.
    Pulse::setSecureTransportEnabled(true);
    EXPECT_EQ(PulseNetworkUtil::serverURL().substr(0, 8), "https://");
}

TEST_F(PulseTest, ShutdownDropsTheSessionAndTheSettings)
{
    Pulse::setSessionContinueSeconds(99);
    start();
    // Shutdown drops the current session, clears the start flag and puts the continue time back
    // from 99 to 10 seconds.
    Pulse::shutdown();
    EXPECT_EQ(PulseSession::currentSession(), nullptr);
    EXPECT_FALSE(Pulse::startSessionCalled());
    EXPECT_EQ(Pulse::sessionContinueSeconds(), 10);
    // The call runs with no session to record into and has to return normally.
    Pulse::logEvent("nothing to record into");
}

}  // namespace
