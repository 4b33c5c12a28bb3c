/*
 * Checks when the shared rating prompt counts a use, when its rule asks for a rating, and how
 * launches, updates and returns to the foreground change its stored counters. Each test takes the
 * shared instance and changes settings before settle() turns the main loop. It then reads the
 * counters, the user defaults, the lookup server's requests and the alerts the fixture recorded.
 * Alerts are answered through the fixture's dismiss callback with a button index. relaunch()
 * starts a fresh process state on the same data folder and at the same clock time.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/rating/RatePromptTestSupport.h"

namespace {

// Seconds in a day, used to move dates back by whole days from the manual clock's now.
constexpr double kDay = 86400.0;

using RatePromptRuleTest = RatePromptTest;

// The first launch counts only once the main loop turns: the first use is the start date and uses
// go to 1.
TEST_F(RatePromptRuleTest, TheFirstLaunchStartsTheCountingPeriod)
{
    auto prompt = RatePrompt::sharedInstance();
    // Settings made after creation, before the main loop turns, are in force when the launch counts.
    prompt->setEventsUntilPrompt(5);
    // Nothing has been recorded before the main loop turns, so no first-use date exists yet.
    EXPECT_FALSE(prompt->firstUsed());
    settle();

    EXPECT_EQ(prompt->firstUsed(), startDate());
    EXPECT_EQ(prompt->usesCount(), 1u);
    EXPECT_EQ(prompt->eventCount(), 0u);
    // Even on an empty data folder, the delegate hears of an update and of nothing else; no prompt
    // is asked for.
    EXPECT_EQ(appDelegate->messages, std::vector<std::string>{"didDetectAppUpdate"});
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->stringForKey("RatePromptLastVersionUsed"), "1.0");
    EXPECT_EQ(defaults->integerForKey("RatePromptUseCount"), 1);
    // The launch's changes are written together, and are in the file once it is over.
    const auto file = PropertyList::fromFile(defaults->filePath());
    // Reads the defaults file from disk, so the keys are checked as persisted and not only as held
    // in memory.
    ASSERT_TRUE(file && file->isDictionary());
    for (const char* key : {"RatePromptLastVersionUsed", "RatePromptFirstUsed", "RatePromptUseCount", "RatePromptEventCount"})
        EXPECT_TRUE(file->asDictionary()->contains(key)) << key;
    // The launch's lookup learned the store identifier and the genre.
    EXPECT_EQ(defaults->integerForKey("RatePromptAppStoreID"), 310633997);
    // These match the reply that the fixture's SetUp gives for every lookup path.
    EXPECT_EQ(prompt->appStoreID(), 310633997u);
    EXPECT_EQ(prompt->appStoreGenreID(), 6007u);
    // One use and no events must not show an alert.
    EXPECT_TRUE(alerts.empty());
}

// Runs the rule over a table of cases, each reset to the launched state first, so a case differs
// only in what it arranges.
TEST_F(RatePromptRuleTest, TheRuleTakesTheFirstLineThatMatches)
{
    auto prompt = launchWithApplicationSettings();
    struct Case {
        const char* name;
        std::function<void(RatePrompt&)> arrange;
        bool expected;
    };
    // The launch set eventsUntilPrompt to 5, so five events alone prompt; four events prompt at
    // ten uses but not at nine.
    const Case cases[] = {
        {"fresh install, no events", [](RatePrompt&) {}, false},
        {"five events", [](RatePrompt& p) { p.setEventCount(5); }, true},
        {"four events, ten uses", [](RatePrompt& p) { p.setEventCount(4); p.setUsesCount(10); }, true},
        {"four events, nine uses", [](RatePrompt& p) { p.setEventCount(4); p.setUsesCount(9); }, false},
        {"preview mode", [](RatePrompt& p) { p.setPreviewMode(true); }, true},
        {"rated this version", [](RatePrompt& p) { p.setEventCount(5); p.setRatedThisVersion(true); }, false},
        {"rated an older version",
         [](RatePrompt& p) { p.setEventCount(5); NSUserDefaults::standardUserDefaults()->setObject(Value("0.9"), "RatePromptRatedVersionChecked"); },
         false},
        {"rated an older version, asking again for new ones",
         [](RatePrompt& p) {
             p.setEventCount(5);
             // With prompting for new versions on, a rating of 0.9 no longer blocks the 1.0
             // prompt.
             p.setPromptForNewVersionIfUserRated(true);
             NSUserDefaults::standardUserDefaults()->setObject(Value("0.9"), "RatePromptRatedVersionChecked");
         },
         true},
        {"declined an older version", [](RatePrompt& p) {
             // A decline of an older version still blocks the prompt, though nothing was declined
             // for 1.0.
             p.setEventCount(5);
             NSUserDefaults::standardUserDefaults()->setObject(Value("0.9"), "RatePromptDeclinedVersion");
         }, false},
        {"first used less than the days ago", [](RatePrompt& p) { p.setEventCount(5); p.setDaysUntilPrompt(1.5f); }, false},
        {"first used exactly the days ago", [](RatePrompt& p) {
             p.setEventCount(5);
             // Exactly one day back with daysUntilPrompt 1 counts as enough; the case before keeps
             // firstUsed at the start date, short of 1.5 days.
             p.setDaysUntilPrompt(1.0f);
             p.setFirstUsed(NSDate::date().dateByAddingTimeInterval(-kDay));
         }, true},
        {"too few uses a week", [](RatePrompt& p) {
             p.setEventCount(5);
             p.setUsesCount(2);
             p.setFirstUsed(NSDate::date().dateByAddingTimeInterval(-14 * kDay));
             // Two uses over fourteen days is one a week, under the 1.5 asked; the next case's
             // three uses make 1.5 a week and meet it.
             p.setUsesPerWeekForPrompt(1.5f);
         }, false},
        {"enough uses a week", [](RatePrompt& p) {
             p.setEventCount(5);
             p.setUsesCount(3);
             p.setFirstUsed(NSDate::date().dateByAddingTimeInterval(-14 * kDay));
             p.setUsesPerWeekForPrompt(1.5f);
         }, true},
        {"reminded within the remind period", [](RatePrompt& p) {
             p.setEventCount(5);
             p.setRemindPeriod(1.0f);
             // Half a day since the reminder is inside a one-day remind period; the next case's
             // full day reaches its end and prompts.
             p.setLastReminded(NSDate::date().dateByAddingTimeInterval(-0.5 * kDay));
         }, false},
        {"reminded before the remind period", [](RatePrompt& p) {
             p.setEventCount(5);
             p.setRemindPeriod(1.0f);
             p.setLastReminded(NSDate::date().dateByAddingTimeInterval(-kDay));
         }, true},
        {"reminded just now with no remind period", [](RatePrompt& p) { p.setEventCount(5); p.setLastReminded(NSDate::date()); }, true},
    };
    for (const auto& c : cases) {
        // Names the failing case in any assertion message from this iteration.
        SCOPED_TRACE(c.name);
        // Every case starts from the launched state with the application's settings.
        prompt->setUsesCount(1);
        prompt->setEventCount(0);
        prompt->setFirstUsed(startDate());
        // Cleared, so a reminder arranged by an earlier case cannot hold back a later one.
        prompt->setLastReminded(std::nullopt);
        prompt->setRatedThisVersion(false);
        prompt->setDeclinedThisVersion(false);
        prompt->setPreviewMode(false);
        prompt->setPromptForNewVersionIfUserRated(false);
        // With these at zero, five events alone prompt, as the "five events" case shows.
        prompt->setDaysUntilPrompt(0);
        prompt->setRemindPeriod(0);
        prompt->setUsesPerWeekForPrompt(0);
        c.arrange(*prompt);
        EXPECT_EQ(prompt->shouldPromptForRating(), c.expected);
    }
}

// Five events prompt once the lookup ends; "Remind Me Later" zeroes the events, and five more an
// hour later prompt again with a zero remind period.
TEST_F(RatePromptRuleTest, FiveFinishedDaysPromptAndARemindNeedsFiveMore)
{
    auto prompt = launchWithApplicationSettings();
    for (int i = 0; i < 4; ++i) prompt->logEvent(false);
    settle();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(server->requests().size(), 1u);   // the launch's lookup only

    prompt->logEvent(false);
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    // The fifth event starts a second lookup before the alert is shown.
    EXPECT_EQ(server->requests().size(), 2u);
    // The delegate is asked shouldPrompt and answers before didPrompt reports the alert.
    EXPECT_EQ(appDelegate->messages, (std::vector<std::string>{"didDetectAppUpdate", "shouldPrompt", "didPrompt"}));

    dismiss(2);   // "Remind Me Later"
    // The manual clock stays still until advanced, so the reminder date equals now.
    EXPECT_EQ(prompt->lastReminded(), NSDate::date());
    // Zero because RecordingRatePromptDelegate sets the event count back on the reminder request.
    EXPECT_EQ(prompt->eventCount(), 0u);
    EXPECT_FALSE(prompt->visibleAlert());

    // Only an hour later; with a remind period of 0 that is enough.
    Clock::advanceTo(NSDate::date().dateByAddingTimeInterval(3600));
    for (int i = 0; i < 4; ++i) prompt->logEvent(false);
    settle();
    EXPECT_EQ(alerts.size(), 1u);
    prompt->logEvent(false);
    settle();
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(prompt->usesCount(), 1u);   // uses still count toward their own threshold
}

// Deferred events raise the count past five but start no lookup and show no alert.
TEST_F(RatePromptRuleTest, ADeferredEventCountsButNeverPrompts)
{
    auto prompt = launchWithApplicationSettings();
    for (int i = 0; i < 7; ++i) prompt->logEvent(true);
    settle();
    EXPECT_EQ(prompt->eventCount(), 7u);
    EXPECT_TRUE(alerts.empty());
    // Still only the launch's request: a deferred event never starts the lookup that comes before
    // a prompt.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(RatePromptRuleTest, ADeclineIsNeverForgottenNotEvenByAnUpdate)
{
    auto prompt = launchWithApplicationSettings();
    for (int i = 0; i < 5; ++i) prompt->logEvent(false);
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    dismiss(0);   // "No, Thanks"
    EXPECT_TRUE(prompt->declinedThisVersion());
    // The decline is stored with the version it happened in.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("RatePromptDeclinedVersion"), "1.0");

    // The next launch is of version 2.0.
    relaunch([](Value& info) { info["CFBundleShortVersionString"] = Value("2.0"); });
    // The new process's shared instance, reading back what the 1.0 process stored.
    auto updated = launchWithApplicationSettings();
    EXPECT_EQ(updated->applicationVersion(), "2.0");
    // The per-version flag starts clear for 2.0, while the any-version flag keeps the 1.0 decline.
    EXPECT_FALSE(updated->declinedThisVersion());
    EXPECT_TRUE(updated->declinedAnyVersion());
    for (int i = 0; i < 12; ++i) updated->logEvent(false);
    settle();
    // Twelve events, far past five, still do not meet the rule.
    EXPECT_FALSE(updated->shouldPromptForRating());
    // The one alert is still the 1.0 alert from before the relaunch.
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(RatePromptRuleTest, AnUpdateShiftsTheFirstUseUnlessSomeVersionWasRated)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // A first use thirty days before the start date, far enough back to show how far an update
    // moves it.
    NSDate monthAgo = startDate().dateByAddingTimeInterval(-30 * kDay);
    struct Case {
        const char* name;
        std::optional<std::string> rated;
        float days;
        NSDate expectedFirstUse;
        uint64_t expectedUses;
    };
    const Case cases[] = {
        // days 10: at most 9 days back, counters kept (5 uses + this launch)
        {"not rated", std::nullopt, 10.0f, startDate().dateByAddingTimeInterval(-9 * kDay), 6},
        // days 0: one day into the future
        {"not rated, no days", std::nullopt, 0.0f, startDate().dateByAddingTimeInterval(kDay), 6},
        // an older version rated: a new period
        {"rated", std::string("0.9"), 10.0f, startDate(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // relaunch clears the process state, so each case writes its stored values before the
        // shared instance exists.
        relaunch({});
        // Fetched again after the relaunch so the values go to the new process's defaults.
        defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value(monthAgo), "RatePromptFirstUsed");
        defaults->setObject(Value("0.9"), "RatePromptLastVersionUsed");
        defaults->setInteger(5, "RatePromptUseCount");
        defaults->setInteger(3, "RatePromptEventCount");
        defaults->setObject(Value(monthAgo), "RatePromptLastReminded");
        if (c.rated) defaults->setObject(Value(*c.rated), "RatePromptRatedVersionChecked");
        else defaults->removeObjectForKey("RatePromptRatedVersionChecked");
        // Written out before the prompt is created, so its launch reads them.
        defaults->synchronize();
        // Drops earlier cases' callbacks so only this launch's are compared.
        appDelegate->messages.clear();

        auto prompt = RatePrompt::sharedInstance();
        // Set before settle(), so the update handling uses this case's days.
        prompt->setDaysUntilPrompt(c.days);
        settle();
        EXPECT_EQ(prompt->firstUsed(), c.expectedFirstUse);
        EXPECT_EQ(prompt->usesCount(), c.expectedUses);
        // The reminder survives the update only when no version was rated.
        EXPECT_EQ(prompt->lastReminded().has_value(), !c.rated.has_value());
        EXPECT_EQ(appDelegate->messages, std::vector<std::string>{"didDetectAppUpdate"});
        EXPECT_EQ(defaults->stringForKey("RatePromptLastVersionUsed"), "1.0");
    }
}

TEST_F(RatePromptRuleTest, ReturningFromTheBackgroundCountsAUseButFromInactiveNot)
{
    auto prompt = launchWithApplicationSettings();
    auto center = NSNotificationCenter::defaultCenter();

    applicationState = 1;   // inactive
    center->postNotificationName(UIApplicationWillEnterForegroundNotification);
    settle();
    // An inactive return leaves uses at 1 and starts no lookup.
    EXPECT_EQ(prompt->usesCount(), 1u);
    EXPECT_EQ(server->requests().size(), 1u);

    applicationState = 2;   // background
    // Set to 9 so the one counted return lands exactly on 10.
    prompt->setUsesCount(9);
    center->postNotificationName(UIApplicationWillEnterForegroundNotification);
    settle();
    EXPECT_EQ(prompt->usesCount(), 10u);
    // The tenth use meets the rule: a lookup for the prompt, then the alert.
    EXPECT_EQ(alerts.size(), 1u);
}

// The lookup path's country follows LANG: de_DE gives DE as written, region 150 gives eu and
// region 419 gives us.
TEST_F(RatePromptRuleTest, TheStoreCountryComesFromTheLocale)
{
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "/DE/lookup"}, {"es_150.UTF-8", "/eu/lookup"}, {"es_419.UTF-8", "/us/lookup"}};
    for (const auto& [lang, path] : cases) {
        SCOPED_TRACE(lang);
        relaunch({});
        // Set after relaunch and before the shared instance is made, so that instance's launch
        // lookup reads it.
        setenv("LANG", lang, 1);
        // Counting from here lets each case check that it made exactly one lookup.
        size_t before = server->requests().size();
        RatePrompt::sharedInstance();
        settle();
        ASSERT_EQ(server->requests().size(), before + 1);
        EXPECT_EQ(server->requests().back().path, path);
    }
}

}  // namespace
