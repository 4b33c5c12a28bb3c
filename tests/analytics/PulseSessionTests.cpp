/*
 * Exercises the session model: event and error recording with their caps, per-kind ids, archive
 * round trips and the version check, page views, location cutting, user facts, paused and timed
 * events, device measurements and tracked-property marks. SetUp stores the API key in the shared
 * storage and makes a fresh session with it for each test. Many checks read the current-session
 * file back through saved(), which shows that each change is written out as soon as it is made.
 */
#include "analytics/PulseSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "analytics/PulseAutoIncrement.h"
#include "analytics/PulseDeviceMeasurements.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseLimits.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/system/DeviceFacts.h"
#include "tests/analytics/AnalyticsTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSessionApiKey = "QW7PE9TMF1XXZQ7FJX8D";

class PulseSessionTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        PulseGlobalVariableStorage::sharedInstance()->setApiKey(kSessionApiKey);
        session = PulseSession::sessionWithAPIKey(kSessionApiKey, "1", NSDate::date());
    }

    // The session as the current-session file holds it now.
    std::shared_ptr<PulseSession> saved() const
    {
        // Decodes the file anew on each call, so it reflects the latest write.
        return PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseSession>(PulseSession::currentSessionFilePath(kSessionApiKey));
    }

    static PulseEvent::Parameters parameters(int count, const std::string& prefix = "p")
    {
        PulseEvent::Parameters made;
        // Keys are the prefix plus an index, p0 to p7 for eight, so the same prefix overlaps an
        // earlier set and a different one does not.
        for (int i = 0; i < count; ++i) made[prefix + std::to_string(i)] = Value("v");
        return made;
    }

    // Moves the clock on from its current time, so successive calls add up: 0.2 then 0.4 puts it
    // 0.6 s on.
    void advance(double seconds) { Clock::advanceTo(NSDate::date().dateByAddingTimeInterval(seconds)); }

    std::shared_ptr<PulseSession> session;
};

TEST_F(PulseSessionTest, EventsKeepTextAndNumberParametersAndAMergeBeyondTenIsDropped)
{
    // The date parameter is dropped, because only text and number values are kept.
    PulseEvent event("e", true, {{"text", Value("t")}, {"number", Value(2.5)}, {"date", Value(NSDate{})}});
    EXPECT_EQ(event.parameters(), (PulseEvent::Parameters{{"number", Value(2.5)}, {"text", Value("t")}}));

    PulseEvent eight("e", true, parameters(8));
    // Eight keys plus three new ones would make eleven, over the cap of ten, so the merge is
    // refused whole rather than cut.
    eight.updateParameters(parameters(3, "new"));
    EXPECT_EQ(eight.parameters().size(), 8u) << "11 would be too many: nothing changes";
    // Two new keys plus a replacement of p0 make exactly ten distinct keys, which is allowed: the
    // cap counts the keys after the merge.
    PulseEvent::Parameters update = parameters(2, "new");
    update["p0"] = Value("replaced");
    eight.updateParameters(update);
    EXPECT_EQ(eight.parameters().size(), 10u);
    EXPECT_EQ(eight.parameters().at("p0"), Value("replaced"));

    // A timed event with no end yet is unterminated and reports zero duration; an untimed event is
    // never unterminated.
    EXPECT_TRUE(eight.isUnterminated());
    EXPECT_EQ(eight.duration(), 0);
    PulseEvent untimed("u");
    EXPECT_FALSE(untimed.isUnterminated());
    EXPECT_EQ(untimed.duration(), 0);
}

TEST_F(PulseSessionTest, IdsCountPerKindAndRestartWithEverySession)
{
    // Events and errors draw from separate counters: the error gets 1 while events are at 2, and
    // the next event still gets 3.
    EXPECT_EQ(PulseEvent("a").eventLogId(), 1);
    EXPECT_EQ(PulseEvent("b").eventLogId(), 2);
    EXPECT_EQ(PulseError().errorID(), 1);
    EXPECT_EQ(PulseEvent("c").eventLogId(), 3);
    PulseAutoIncrement::instance()->resetAll();
    EXPECT_EQ(PulseEvent("d").eventLogId(), 1);
    EXPECT_EQ(PulseError().errorID(), 1);
    // The trailing type[3] in the description carries the type passed in.
    auto crash = PulseError::errorWithString("id", "message", "text", 3, {});
    EXPECT_TRUE(crash->description().ends_with("type[3]")) << crash->description();
}

TEST_F(PulseSessionTest, EventsErrorsAndSessionsDecodeBackEqual)
{
    // Sets every archived field to a non-default value, so that each round-trip check below can
    // fail.
    advance(1);
    session->recordEvent(std::string("open"), {{"count", Value(3)}});
    session->recordEvent(std::string("workout"), {}, true);
    advance(2);
    session->endTimedEvent("workout", {{"reps", Value("20")}});
    session->setCrashReportingEnabled(true);
    session->recordError("E1", "m", std::string("text"), 2, Value::Data{1, 2});
    session->setUserID(std::string("user"));
    session->setAgeInYears(30);
    session->setCrashReportData(Value::Data{9});
    session->recordPurchaseItem(Value("item"));

    auto decoded = saved();
    ASSERT_TRUE(decoded);
    // A fresh archive is written as version 2.
    EXPECT_EQ(decoded->serializationVersion(), 2);
    EXPECT_EQ(decoded->startTime(), session->startTime());
    EXPECT_EQ(decoded->eventCounts(), session->eventCounts());
    ASSERT_EQ(decoded->eventLog().size(), 2u);
    EXPECT_EQ(decoded->eventLog()[1]->name(), "workout");
    EXPECT_EQ(decoded->eventLog()[1]->ended(), session->eventLog()[1]->ended());
    EXPECT_EQ(decoded->eventLog()[1]->parameters(), session->eventLog()[1]->parameters());
    EXPECT_EQ(decoded->eventLog()[1]->eventLogId(), session->eventLog()[1]->eventLogId());
    ASSERT_EQ(decoded->errors().size(), 1u);
    EXPECT_EQ(decoded->errors()[0]->reportData(), (Value::Data{1, 2}));
    EXPECT_EQ(decoded->errors()[0]->description(), session->errors()[0]->description());
    EXPECT_EQ(decoded->sessionParams(), session->sessionParams());
    EXPECT_EQ(decoded->userID(), "user");
    EXPECT_EQ(decoded->age(), session->age());
    EXPECT_EQ(decoded->crashReportData(), (std::optional<Value::Data>{Value::Data{9}}));
    EXPECT_EQ(decoded->purchaseItems(), (Value::Array{Value("item")}));
    EXPECT_EQ(decoded->locale(), "en_US");
    EXPECT_EQ(decoded->timeZone(), "Europe/Berlin");
    EXPECT_FALSE(decoded->eventLoggingEnabled()) << "the switches are not archived";
    (void)session->data();   // marks the tracked properties as reported
    // data() was already called once on the session, so both calls here run after the tracked
    // properties were marked; they see the same marks and can match byte for byte.
    EXPECT_EQ(decoded->data(), session->data());
}

TEST_F(PulseSessionTest, ArchivesOfVersionOneOrThreeDoNotDecode)
{
    // Zero and negative versions decode, like the unversioned archive in the report test; only 1
    // and 3 are refused.
    for (int version : {1, 3, 0, -4}) {
        Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(session);
        for (Value& object : *archive["$objects"].asArray()) {
            // Rewrites the version in each archived object that carries the key.
            if (object.get("serializationVersion")) object.set("serializationVersion", Value(version));
        }
        auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<PulseSession>(archive);
        EXPECT_EQ(decoded != nullptr, version != 1 && version != 3) << "case " << version;
    }
}

TEST_F(PulseSessionTest, EventLimits)
{
    // Ten parameters is the most an event may carry; the event with eleven is dropped whole and
    // marks the log incomplete.
    session->recordEvent(std::string("ten"), parameters(10));
    EXPECT_EQ(session->eventLog().size(), 1u);
    EXPECT_TRUE(session->eventLogComplete());
    session->recordEvent(std::string("eleven"), parameters(11));
    EXPECT_EQ(session->eventLog().size(), 1u);
    EXPECT_FALSE(session->eventLogComplete());
    EXPECT_FALSE(saved()->eventLogComplete()) << "saved at once";

    auto names = PulseSession::sessionWithAPIKey(kSessionApiKey, "1", NSDate::date());
    // With 101 distinct names, counting stops at 100 names, so the last one is not counted at all;
    // a name already present keeps counting.
    for (int i = 0; i < 101; ++i) names->recordEvent("name" + std::to_string(i), {});
    EXPECT_EQ(names->eventCounts().size(), 100u);
    EXPECT_FALSE(names->eventCounts().contains("name100"));
    names->recordEvent(std::string("name0"), {});
    EXPECT_EQ(names->eventCounts().at("name0"), 2);

    auto many = PulseSession::sessionWithAPIKey(kSessionApiKey, "1", NSDate::date());
    // With a cap of three events per session, the fourth still raises the count but is not kept in
    // the log.
    PulseLimits::setEventsPerSession(3);
    for (int i = 0; i < 4; ++i) many->recordEvent(std::string("e"), {});
    EXPECT_EQ(many->eventLog().size(), 3u);
    EXPECT_EQ(many->eventCounts().at("e"), 4) << "the fourth is counted, not kept";
    EXPECT_FALSE(many->eventLogComplete());

    auto quiet = PulseSession::sessionWithAPIKey(kSessionApiKey, "1", NSDate::date());
    // With logging off, events are still counted but none are kept, and the log is marked
    // incomplete.
    quiet->setEventLoggingEnabled(false);
    quiet->recordEvent(std::string("e"), {});
    EXPECT_TRUE(quiet->eventLog().empty());
    EXPECT_EQ(quiet->eventCounts().at("e"), 1);
    EXPECT_FALSE(quiet->eventLogComplete());

    // A null or an empty name is ignored before any count or log entry.
    session->recordEvent(std::nullopt, {});
    session->recordEvent(std::string(), {});
    EXPECT_EQ(session->eventLog().size(), 1u);
}

TEST_F(PulseSessionTest, TheEleventhErrorCountsButIsNotKeptAndTheLiveReportNeedsCrashReporting)
{
    // Eleven errors: the first ten are kept, while the total and the saved total count all eleven.
    for (int i = 0; i < 11; ++i) session->recordError("E" + std::to_string(i), "m", std::string("t"), 1, Value::Data{7});
    EXPECT_EQ(session->errors().size(), 10u);
    EXPECT_EQ(session->totalErrorCount(), 11);
    EXPECT_EQ(saved()->totalErrorCount(), 11);
    // Report data is dropped while crash reporting is off. With it on, the null exception below is
    // recorded as "nil" with type 2, and its data is kept.
    EXPECT_TRUE(session->errors()[0]->reportData().empty()) << "crash reporting is off";
    const NSException* none = nullptr;
    auto other = PulseSession::sessionWithAPIKey(kSessionApiKey, "1", NSDate::date());
    other->setCrashReportingEnabled(true);
    other->recordError("E", "m", none, Value::Data{7});
    EXPECT_EQ(other->errors()[0]->exceptionString(), "nil");
    EXPECT_EQ(other->errors()[0]->errorType(), 2);
    EXPECT_EQ(other->errors()[0]->reportData(), (Value::Data{7}));
}

TEST_F(PulseSessionTest, PageViewsCountAtMostOnceInThreeTenthsOfASecond)
{
    // The first call counts. The second, 0.2 s later, is too soon. The third, 0.4 s after that and
    // 0.6 s after the first, counts again.
    session->maybeIncrementPageView();
    advance(0.2);
    session->maybeIncrementPageView();
    EXPECT_EQ(session->pageViewCount(), 1);
    advance(0.4);
    session->maybeIncrementPageView();
    EXPECT_EQ(session->pageViewCount(), 2);
    EXPECT_EQ(saved()->pageViewCount(), 2);
}

TEST_F(PulseSessionTest, LocationKeepsThreeDecimals)
{
    struct Case {
        double in, out;
    };
    // Values are cut, not rounded, to three decimals toward zero: 12.34567 gives 12.345 and
    // -12.34567 gives -12.345. NaN becomes 0, and 1e12 is held at 2147483.647, the largest 32-bit
    // signed integer divided by 1000.
    for (const Case& c : {Case{12.34567, 12.345}, Case{-12.34567, -12.345}, Case{NAN, 0}, Case{1e12, 2147483.647}}) {
        EXPECT_DOUBLE_EQ(PulseSession::reduceLocationPrecision(c.in), c.out) << "case " << c.in;
    }
    // The longitude -1.00099 is cut the same way to -1.000.
    session->setLatitude(12.34567, -1.00099, 3.0f, -5.0f);
    EXPECT_DOUBLE_EQ(session->latitude(), 12.345);
    EXPECT_DOUBLE_EQ(session->longitude(), -1.0);
    EXPECT_FLOAT_EQ(session->accuracy(), 4.0f);
    EXPECT_DOUBLE_EQ(saved()->latitude(), 12.345);
}

TEST_F(PulseSessionTest, UserFacts)
{
    // Ages of 0 and 151 are refused and leave the age unset.
    session->setAgeInYears(0);
    session->setAgeInYears(151);
    EXPECT_FALSE(session->age());
    session->setAgeInYears(30);
    ASSERT_TRUE(session->age());
    // 2014 - 30: January 1, 1984, 00:00 in Berlin (23:00 UTC the day before).
    EXPECT_EQ(session->age()->description(), "1983-12-31 23:00:00 +0000");
    // Only lowercase "m" and "f" map to 1 and 0; uppercase, any other letter and no value all give
    // -1.
    for (const auto& [given, code] : std::vector<std::pair<std::optional<std::string>, int32_t>>{
             {"m", 1}, {"f", 0}, {"M", -1}, {"x", -1}, {std::nullopt, -1}}) {
        session->setGenderAsString(given);
        EXPECT_EQ(session->gender(), code) << "case " << given.value_or("nil");
    }
    // No user ID was set, and the getter yields an empty text.
    EXPECT_EQ(session->userID(), "");
}

TEST_F(PulseSessionTest, EventsOfAPausedSessionWaitAndOpenTimedEventsFollowEachFinish)
{
    session->recordEvent(std::string("long"), {}, true);
    // While paused, new events go to the pending log, which is saved at once. The timed event
    // opened before the pause stays in the main log.
    session->setPauseTime(NSDate::date());
    session->recordEvent(std::string("while paused"), {});
    EXPECT_EQ(session->pendingEventLog().size(), 1u);
    EXPECT_EQ(session->eventLog().size(), 1u);
    EXPECT_EQ(saved()->pendingEventLog().size(), 1u);

    session->setEndTime(startDate().dateByAddingTimeInterval(5));
    // Open timed events are closed at the session's end time and marked as ended automatically. A
    // later end time moves that end forward.
    session->endTimedEvents();
    EXPECT_TRUE(session->eventLog()[0]->automaticallyEnded());
    EXPECT_EQ(session->eventLog()[0]->ended(), startDate().dateByAddingTimeInterval(5));
    session->setEndTime(startDate().dateByAddingTimeInterval(9));
    session->endTimedEvents();
    EXPECT_EQ(session->eventLog()[0]->ended(), startDate().dateByAddingTimeInterval(9)) << "moved to the latest finish";
    // After the automatic end no open event of that name is found, so the end stays at 9 s.
    session->endTimedEvent("long", {});
    EXPECT_EQ(session->eventLog()[0]->ended(), startDate().dateByAddingTimeInterval(9)) << "no longer found";
}

TEST_F(PulseSessionTest, MeasurementsOfStartAndEnd)
{
    // This fixture writes no process statistics and no stat file, so processor load reads -1 and
    // boot time 0.
    fs::create_directories(dataFolder() / "proc");
    std::ofstream(dataFolder() / "proc" / "meminfo") << "MemFree: 1 kB\nActive: 2 kB\nInactive: 3 kB\nUnevictable: 4 kB\n";
    DeviceFacts::setProcRoot(dataFolder() / "proc");
    const fs::path battery = dataFolder() / "sys" / "class" / "power_supply" / "BAT1";
    fs::create_directories(battery);
    std::ofstream(battery / "type") << "Battery\n";
    std::ofstream(battery / "capacity") << "50\n";
    std::ofstream(battery / "status") << "Charging\n";
    DeviceFacts::setSysRoot(dataFolder() / "sys");
    DeviceFacts::setFixedFileSystemSpace(DeviceFacts::FileSystemSpace{1000, 300});

    std::map<std::string, std::string> params;
    // Index 0 writes the .start keys. Wired memory is Unevictable times 1024, so 4 kB gives 4096.
    // The total is the four fields summed times 1024, so 10 kB gives 10240. Disk used is total
    // minus free: 1000 - 300 = 700.
    PulseDeviceMeasurements::measure(0, params);
    EXPECT_EQ(params.at("memory.used.wired.start"), "4096");
    EXPECT_EQ(params.at("memory.total"), "10240");
    EXPECT_EQ(params.at("cpu.load.start"), "-1.000000") << "no process statistics in the fixture";
    EXPECT_EQ(params.at("battery.charging.start"), "1");
    EXPECT_EQ(params.at("battery.remaining.start"), "50.000000");
    EXPECT_EQ(params.at("disk.size.used"), "700");
    EXPECT_EQ(params.at("boot.time"), "0");
    EXPECT_FALSE(params.contains("memory.used.wired.end"));

    std::ofstream(dataFolder() / "proc" / "meminfo") << "MemFree: 2 kB\nActive: 2 kB\nInactive: 3 kB\nUnevictable: 5 kB\n";
    std::ofstream(battery / "status") << "Full\n";
    // Index 1 adds the .end keys and leaves the .start ones alone, while the total is overwritten:
    // 2 + 2 + 3 + 5 = 12 kB gives 12288, and Unevictable 5 kB gives 5120. A Full battery counts as
    // not charging.
    PulseDeviceMeasurements::measure(1, params);
    EXPECT_EQ(params.at("memory.used.wired.start"), "4096");
    EXPECT_EQ(params.at("memory.used.wired.end"), "5120");
    EXPECT_EQ(params.at("memory.total"), "12288");
    EXPECT_EQ(params.at("battery.charging.end"), "0");
}

TEST_F(PulseSessionTest, TrackedPropertiesAreMarkedNewChangedOrUnchangedAcrossRestarts)
{
    // The result is 1 when the value is new or changed, 2 when it matches the stored one, and 0
    // for a key that is not tracked.
    EXPECT_EQ(session->updateIfTrackedAndChangedPropertyValue("en_US", "device.locale"), 1);
    EXPECT_EQ(session->updateIfTrackedAndChangedPropertyValue("en_US", "device.locale"), 2);
    EXPECT_EQ(session->updateIfTrackedAndChangedPropertyValue("de_DE", "device.locale"), 1);
    EXPECT_EQ(session->updateIfTrackedAndChangedPropertyValue("de_DE", "device.locale"), 2);
    EXPECT_EQ(session->updateIfTrackedAndChangedPropertyValue("123", "memory.total"), 0);
    for (const auto& [key, value] : PulseGlobalVariableStorage::sharedInstance()->persistentGlobalsMap()) {
        EXPECT_EQ(key.size(), 32u);
        EXPECT_EQ(value.find("de_DE"), std::string::npos) << "only digests are kept";
    }
    // The mark survives the reset below only because it is written to disk first.
    PulseGlobalVariableStorage::sharedInstance()->savePersistentGlobalsToDisk();

    // The environment is restarted over the same folder, so the stored digest is read back and
    // de_DE still counts as unchanged.
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    PulseGlobalVariableStorage::sharedInstance()->setApiKey(kSessionApiKey);
    EXPECT_EQ(session->updateIfTrackedAndChangedPropertyValue("de_DE", "device.locale"), 2);
}

}  // namespace
