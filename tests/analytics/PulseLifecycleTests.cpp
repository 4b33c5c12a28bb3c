/*
 * Exercises the agent's session lifecycle through the Pulse facade and the test clock. It covers
 * whether becoming active resumes or replaces a session, and how a resumed session is recorded
 * when it ends, pauses or is killed. It also covers how a crash report left by an earlier run is
 * attached, and how saved sessions are capped, archived and withheld from opted-out users. Each
 * test drives Pulse calls, lets queued work finish with settle(), and reads what was sent through
 * reports() and records(). Loops set the settings each case relies on at their top and call
 * restart() at their end, so every case begins a fresh run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/PulseDataSender.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseHeartBeater.h"
#include "analytics/PulseUtil.h"
#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "tests/analytics/AgentTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A crash engine of the test's own: a pending report, whether loading it works, and what was purged.
class ScriptedCrashReporter : public PulseCrashReporterInterface {
public:
    // Enabling always succeeds, so the agent's crash path is governed only by the fields below.
    bool enableCrashReporterAndReturnError(NSError*) override { return true; }
    bool hasPendingCrashReport() override { return pending.has_value(); }
    // When loadFails is set, this fills in a POSIX-domain error and yields nothing, so the agent
    // sees a pending report it cannot read. Otherwise it hands back whatever pending holds.
    std::optional<std::vector<uint8_t>> loadPendingCrashReportDataAndReturnError(NSError* error) override
    {
        if (loadFails) {
            setError(error, NSError::errorWithDomain(NSPOSIXErrorDomain, 5));
            return std::nullopt;
        }
        return pending;
    }
    // Counts each purge and drops the pending report, so hasPendingCrashReport answers false
    // afterwards. The crash test expects one purge per start whether loading worked or not.
    bool purgePendingCrashReport() override
    {
        ++purges;
        pending.reset();
        return true;
    }
    // Ignores the error argument and returns live as it stands.
    std::optional<std::vector<uint8_t>> generateLiveReportAndReturnError(NSError*) override { return live; }

    std::optional<std::vector<uint8_t>> pending;
    bool loadFails = false;
    int purges = 0;
    // Two fixed bytes, compared byte for byte with the report data of an error logged after a
    // start-up with crash reporting on.
    std::vector<uint8_t> live = {0x11, 0x22};
};

// Adds nothing; start, restart, settle, advance and the report readers all come from AgentTest.
class PulseLifecycleTest : public AgentTest {};

TEST_F(PulseLifecycleTest, TheContinueRuleDecidesBetweenResumeAndANewSession)
{
    struct Case {
        const char* name;
        int32_t continueSeconds;
        bool backgroundSessions;
        std::optional<double> pause;   // seconds away; empty: become active without a pause
        bool sameSession;
    };
    // The boundary is inclusive: with a 10 s interval, 10.000 s away resumes and 10.001 s starts
    // anew. Interval 0 ends the session on any pause, yet keeps it when no pause happened; a
    // negative interval replaces it even then. With background sessions on, an hour away still
    // resumes. The last case's 3,000,000 s is 3,000,000,000 ms, above the largest signed 32-bit
    // value 2,147,483,647, and a 2,500,000 s pause must still count as within it.
    const Case cases[] = {
        {"10.000 s", 10, false, 10.000, true},
        {"10.001 s", 10, false, 10.001, false},
        {"interval 0, 1 ms away", 0, false, 0.001, false},
        {"interval 0, no pause", 0, false, std::nullopt, true},
        {"negative interval, no pause", -1, false, std::nullopt, false},
        {"background sessions on", 10, true, 3600.0, true},
        {"an interval beyond 32 bits of milliseconds", 3000000, false, 2500000.0, true},
    };
    for (const Case& c : cases) {
        Pulse::setSessionContinueSeconds(c.continueSeconds);
        Pulse::setBackgroundSessionEnabled(c.backgroundSessions);
        start();
        const auto first = sessionStart();
        ASSERT_TRUE(first) << "case " << c.name;
        advance(1);
        // Without a pause, didBecomeActive arrives while the session is still running.
        if (c.pause) {
            Pulse::applicationWillResignActive();
            advance(*c.pause);
            Pulse::applicationWillEnterForeground();
        }
        Pulse::applicationDidBecomeActive();
        settle();
        EXPECT_EQ(sessionStart() == first, c.sameSession) << "case " << c.name;
        // With background sessions on, the resume must also clear the stored pause time.
        if (c.backgroundSessions) {
            EXPECT_FALSE(PulseGlobalVariableStorage::sharedInstance()->pauseTime()) << "case " << c.name;
        }
        restart();
    }
}

TEST_F(PulseLifecycleTest, AResumedSessionIsOpenAgainWhetherItThenEndsPausesOrIsKilled)
{
    enum class Then { End, PauseAgain, Kill };
    struct Case {
        const char* name;
        Then then;
        int64_t length;   // -1: the session reaches the collector open
    };
    // Each case expects 4500 ms paused, the 4.5 s away. An ended or re-paused session has length
    // 1000 + 4500 + 2000 = 7500 ms, counting time before the pause, away and after the return. A
    // killed run leaves it open at -1.
    const Case cases[] = {
        {"ends", Then::End, 7500},
        {"pauses again", Then::PauseAgain, 7500},
        {"is killed", Then::Kill, -1},
    };
    for (const Case& c : cases) {
        Pulse::setSessionContinueSeconds(10);
        // Reports from earlier cases are skipped by starting the scan from this count.
        const size_t before = reports().size();
        start();
        const auto first = sessionStart();
        advance(1);
        Pulse::applicationWillResignActive();
        settle();   // the pause is taken at this time, not when the clock has moved on
        advance(4.5);
        Pulse::applicationWillEnterForeground();
        Pulse::applicationDidBecomeActive();
        settle();
        ASSERT_EQ(sessionStart(), first) << "case " << c.name << ": resumed";
        advance(2);
        if (c.then == Then::End) Pulse::endSession();
        if (c.then == Then::PauseAgain) Pulse::applicationWillResignActive();
        restart();   // a kill; an ended or paused session was saved before it
        start();     // reports what the last run left

        std::optional<PulseReport::Record> resumed;
        const std::vector<PulseReport> sent = reports();
        // Keeps the last record with a nonzero pause among all reports sent since this case began;
        // that record is the resumed session.
        for (size_t i = before; i < sent.size(); ++i) {
            for (const auto& record : sent[i].records) {
                if (record.paused > 0) resumed = record;
            }
        }
        ASSERT_TRUE(resumed) << "case " << c.name;
        EXPECT_EQ(resumed->paused, 4500) << "case " << c.name;
        EXPECT_EQ(resumed->length, c.length) << "case " << c.name;
        restart();
    }
}

TEST_F(PulseLifecycleTest, TheApplicationsNotificationsDriveTheSession)
{
    // Drives state through the application object rather than direct Pulse calls, so the agent
    // must follow the application's notifications.
    auto application = UIApplication::sharedApplication();
    start();
    application->launch(std::make_shared<UIApplicationDelegate>());
    settle();
    ASSERT_EQ(application->applicationState(), UIApplicationStateActive);
    const auto first = sessionStart();
    Pulse::logEvent("before");
    application->resignActive();
    settle();
    ASSERT_EQ(reports().size(), 2u) << "the start's report and the pause's";
    EXPECT_EQ(reports().back().records.size(), 1u);
    // The continue interval in effect lies between the two pauses: 5 s away resumes, 11 s away
    // starts a new session.
    advance(5);
    application->becomeActive();
    settle();
    EXPECT_EQ(sessionStart(), first);
    Pulse::logEvent("after");
    application->resignActive();
    advance(11);
    application->becomeActive();
    settle();
    EXPECT_NE(sessionStart(), first);
    const auto last = reports().back();
    ASSERT_EQ(last.records.size(), 1u) << "the pause reported the session, the new one sends nothing saved";
    // Both events, logged before and after the resume, land in the first session's one record.
    EXPECT_EQ(last.records[0].eventCounts, (std::vector<std::pair<std::string, int32_t>>{{"after", 1}, {"before", 1}}));
}

TEST_F(PulseLifecycleTest, EndingTheSessionWaitsForItAndKeepsItsRecordForTheNextStart)
{
    start();
    Pulse::logEvent("kept");
    Pulse::endSession();
    EXPECT_EQ(PulseSession::savedSessions(kApiKey).size(), 1u) << "written before endSession returned";
    settle();
    // Ending sends a second report, as a pause does, carrying the one record.
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports().back().records.size(), 1u);
    // Sending the record did not remove it from the store, so the next start sends it again.
    restart();
    start();
    EXPECT_EQ(reports().back().records.size(), 1u) << "reported again at the next start";
    EXPECT_EQ(reports().back().records[0].eventCounts.front().first, "kept");
}

TEST_F(PulseLifecycleTest, ASessionLeftByACrashedRunTakesThePendingReportAsItsCrashRecord)
{
    // One pass with a readable pending report, one with a pending report whose load fails.
    for (bool loadFails : {false, true}) {
        start();
        Pulse::logEvent("before the crash");
        settle();
        restart();   // the run ends without ending its session

        auto reporter = std::make_shared<ScriptedCrashReporter>();
        reporter->pending = std::vector<uint8_t>{0xde, 0xad};
        reporter->loadFails = loadFails;
        // Installed between runs, before start, because the pending report is looked at during
        // start-up.
        Pulse::setCrashReportingEnabled(true);
        PulseGlobalVariableStorage::sharedInstance()->setPulseCrashReporter(reporter);
        const size_t before = collector->reports().size();
        start();
        // The report is purged even when loading failed, so a broken report does not stay pending.
        EXPECT_EQ(reporter->purges, 1) << "case load fails " << loadFails;
        ASSERT_EQ(collector->reports().size(), before + 1);
        const PulseReport report = reports().back();
        ASSERT_EQ(report.records.size(), 1u);
        const auto& errors = report.records[0].errors;
        // The crashed run's session never closed, so its length is -1, as for the killed case
        // above.
        EXPECT_EQ(report.records[0].length, -1);
        if (loadFails) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].type, 3);
            EXPECT_EQ(errors[0].reportData, std::string("\xde\xad"));
        }
        restart();
        PulseUtil::setLogLevel(1);
    }
}

TEST_F(PulseLifecycleTest, ALiveReportJoinsALoggedErrorOnlyWhenCrashReportingWasOnBeforeStartUp)
{
    // Raised so that the failure message below is logged and captured.
    PulseUtil::setLogLevel(2);
    start();
    // Switched on only after start-up: the error is kept without report data, and the failure is
    // logged with a null error.
    Pulse::setCrashReportingEnabled(true);
    {
        LogCapture log;
        const NSException boom("Boom", "why");
        Pulse::logError("late", "switched on after start-up", &boom);
        EXPECT_TRUE(log.contains("PulseSession: Failed to generate crash report: (null)"));
    }
    restart();

    auto reporter = std::make_shared<ScriptedCrashReporter>();
    // This time crash reporting and the scripted reporter are both in place before start, so its
    // live bytes are attached.
    Pulse::setCrashReportingEnabled(true);
    PulseGlobalVariableStorage::sharedInstance()->setPulseCrashReporter(reporter);
    start();
    const NSError failed = NSError::errorWithDomain("D", 1);
    Pulse::logError("early", "switched on before start-up", &failed);
    Pulse::endSession();
    settle();
    const auto all = records();
    ASSERT_FALSE(all.empty());
    // Maps each error string to its report data across all records, so each error can be checked
    // whichever record holds it.
    std::map<std::string, std::optional<std::string>> reportOf;
    for (const auto& record : all) {
        for (const auto& error : record.errors) reportOf[error.errorString] = error.reportData;
    }
    // The first run's error is still among the records, and still without report data.
    EXPECT_EQ(reportOf.at("late"), std::nullopt);
    EXPECT_EQ(reportOf.at("early"), std::string("\x11\x22"));
}

TEST_F(PulseLifecycleTest, ArchivingAnEmptySessionWithReportsOnPauseKeepsTheSavedRecords)
{
    PulseGlobalVariableStorage::sharedInstance()->setApiKey(kApiKey);
    auto saved = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    saved->recordEvent(std::string("e"), {});
    saved->archiveSession();
    ASSERT_EQ(PulseSession::savedSessions(kApiKey).size(), 1u);
    auto empty = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    empty->setSessionReportsOnPauseEnabled(true);
    // An empty session with reports on pause adds nothing to the store, keeps the earlier record,
    // and leaves no current-session file behind.
    empty->archiveSession();
    EXPECT_EQ(PulseSession::savedSessions(kApiKey).size(), 1u) << "the store is kept, the empty session left out";
    EXPECT_FALSE(fs::exists(PulseSession::currentSessionFilePath(kApiKey)));
}

TEST_F(PulseLifecycleTest, EventsRecordedWhilePausedSurviveATakeOverAndGoToTheRightSession)
{
    PulseGlobalVariableStorage::sharedInstance()->setApiKey(kApiKey);
    auto killed = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    // While a pause time is set, events go to the pending log, not the event log.
    killed->setPauseTime(NSDate::date());
    killed->recordEvent(std::string("while paused"), {});
    EXPECT_EQ(killed->pendingEventLog().size(), 1u);
    // Creating the next session stores the paused one; its pending event was moved into the event
    // log first, as the report read below shows.
    auto next = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    const auto stored = PulseSession::savedSessions(kApiKey);
    ASSERT_EQ(stored.size(), 1u);
    // dataForSessions encodes the stored record into report bytes, which PulseReportReader decodes
    // so the events can be counted.
    auto report = next->dataForSessions({Value::Data(*stored[0].asData())});
    auto read = PulseReportReader::read(std::string(report->begin(), report->end()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->records[0].events.size(), 1u) << "moved into the log before it was saved";

    // A long pause: events before the return go to the old session, later ones to the new.
    auto old = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    old->setPauseTime(NSDate::date());
    advance(1);
    old->recordEvent(std::string("before the return"), {});
    advance(1);
    old->markSessionAsResuming();
    advance(1);
    old->recordEvent(std::string("after the return"), {});
    old->archiveSession();
    // The log is split at the resume mark: the event before it stays with old, and the one after
    // moves to the replacement, which starts no later than that event.
    auto replacing = old->sessionWithNewEventsWithApiKey(kApiKey, NSDate::date());
    EXPECT_EQ(old->eventLog().size(), 1u);
    ASSERT_EQ(replacing->eventLog().size(), 1u);
    EXPECT_EQ(replacing->eventLog()[0]->name(), "after the return");
    EXPECT_LE(replacing->startTime(), replacing->eventLog()[0]->started());
}

TEST_F(PulseLifecycleTest, SavedSessionsKeepTheNewestWithinTheLimitAndOptedOutUsersSendNothing)
{
    PulseGlobalVariableStorage::sharedInstance()->setApiKey(kApiKey);
    auto session = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    Pulse::setMaxSessionsSaved(5);
    // Seven saves against a limit of five drop the two oldest, users 0 and 1, so the first stored
    // record is user 2.
    for (int i = 0; i < 7; ++i) {
        session->setUserID("user " + std::to_string(i));
        PulseSession::addToSavedSessions(*session);
    }
    const auto stored = PulseSession::savedSessions(kApiKey);
    ASSERT_EQ(stored.size(), 5u);
    auto report = session->dataForSessions({Value::Data(*stored[0].asData())});
    EXPECT_EQ(PulseReportReader::read(std::string(report->begin(), report->end()))->records[0].userID, "user 2");

    // Only the first change to opted out marks a pending opt-out session. After the flag is
    // cleared, calling again with the same value leaves it unmarked.
    Pulse::setPulseOptOut(true);
    Pulse::setPulseOptOut(true);
    EXPECT_TRUE(PulseGlobalVariableStorage::sharedInstance()->optOutSessionPending()) << "marked the first time";
    PulseGlobalVariableStorage::sharedInstance()->setOptOutSessionPending(false);
    Pulse::setPulseOptOut(true);
    EXPECT_FALSE(PulseGlobalVariableStorage::sharedInstance()->optOutSessionPending()) << "only the first time";
    session->sendSessionsToServerForCreateSession();
    EXPECT_TRUE(PulseSession::savedSessions(kApiKey).empty()) << "an opted-out user's records go unsent";
}

TEST_F(PulseLifecycleTest, StartingTwiceStartsOnceAndTheHeartbeatBeatsEverySecond)
{
    int beats = 0;
    // Counts heartbeat notifications posted while the main run loop runs.
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(PulseHeartBeatNotification, nullptr, nullptr,
                                                                           [&](const NSNotification&) { ++beats; });
    start();
    LogCapture log;
    Pulse::startSession(kApiKey);
    EXPECT_TRUE(log.contains("Pulse: startSession has been called already. It should only be called once. Returning."));
    // Three seconds of run loop give three beats.
    NSRunLoop::mainRunLoop()->runFor(3);
    EXPECT_EQ(beats, 3);
    // A version set after start-up is refused with a log line; the value from before start, 1,
    // stays.
    Pulse::setAppVersion("2.0");
    EXPECT_TRUE(log.contains("Pulse: Please call setAppVersion before startSession."));
    EXPECT_EQ(PulseGlobalVariableStorage::sharedInstance()->appVersion(), "1");
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(PulseLifecycleTest, GettersBeforeAnySetUpAnswerNothing)
{
    // Before any set-up, every getter gives zero or nothing instead of failing.
    auto facade = PulseImpl::instance();
    EXPECT_EQ(facade->pageViewCount(), 0);
    EXPECT_EQ(facade->latitude(), 0);
    EXPECT_FALSE(facade->pauseTime());
    EXPECT_FALSE(facade->age());
}

}  // namespace
