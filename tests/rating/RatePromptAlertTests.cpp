/*
 * Tests the rating prompt's alert through the RatePromptTest fixture, which records shown alerts,
 * opened URLs and the delegate's messages and errors. Tests launch the prompt with the
 * application's settings, call promptForRating and answer the recorded alert through dismiss, then
 * check the flags the answer leaves (declined, rated, last reminded), the delegate messages in
 * order and the page opened. Further tests cover looking up the store identifier before rating
 * when none is known, choosing the ratings URL by system version, the error when a URL cannot be
 * opened, and localized texts overridden by the application's own strings table. The last test
 * resets the platform hooks to their defaults, so the framework's alert view and URL handler
 * registry are exercised.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "tests/rating/RatePromptTestSupport.h"

namespace {

using RatePromptAlertTest = RatePromptTest;

// The two messages differ only in "using" and "playing"; the second is chosen once the genre is
// set to the games genre.
const std::string kAppMessage =
    "If you enjoy using Trevanolix, would you mind taking a moment to rate it? It won\u2019t take more than a minute. Thanks for "
    "your support!";
const std::string kGameMessage =
    "If you enjoy playing Trevanolix, would you mind taking a moment to rate it? It won\u2019t take more than a minute. Thanks "
    "for your support!";
// The page expected on every system version the tests use except 7.0 up to 7.05.
const std::string kReviewsPage =
    "itms-apps://apps.store.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=310633997";

TEST_F(RatePromptAlertTest, TheAlertHasTheLocalizedTextsAndThreeButtons)
{
    auto prompt = launchWithApplicationSettings();
    prompt->promptForRating();
    ASSERT_EQ(alerts.size(), 1u);
    // Title, message, cancel button title, then the other buttons in order.
    EXPECT_EQ(alerts[0], (RatePromptAlert{"Rate Trevanolix", kAppMessage, "No, Thanks", {"Rate It Now", "Remind Me Later"}}));
    EXPECT_EQ(appDelegate->messages.back(), "didPrompt");

    // One alert at a time.
    prompt->promptForRating();
    EXPECT_EQ(alerts.size(), 1u);
    // Index 2 is the remind button here; closing the alert lets the next prompt show.
    dismiss(2);

    // Games have their own wording; after a rating of some version the update message is used, and custom
    // texts get the name too.
    prompt->setAppStoreGenreID(RatePromptGamesGenreID);
    prompt->promptForRating();
    EXPECT_EQ(alerts.back().message, kGameMessage);
    dismiss(2);
    // A stored rated version that differs from the running one makes the prompt use the update
    // message.
    NSUserDefaults::standardUserDefaults()->setObject(Value("0.9"), "RatePromptRatedVersionChecked");
    // The placeholder in both custom texts is replaced by the application's name.
    prompt->setUpdateMessage("What is new in %@?");
    prompt->setMessageTitle("%@!");
    prompt->promptForRating();
    EXPECT_EQ(alerts.back().message, "What is new in Trevanolix?");
    EXPECT_EQ(alerts.back().title, "Trevanolix!");
}

TEST_F(RatePromptAlertTest, EachButtonRecordsItsAnswer)
{
    struct Case {
        const char* name;
        // Left empty the default label is kept; an empty string removes that button.
        std::optional<std::string> cancel;
        std::optional<std::string> remind;
        std::vector<std::string> buttons;
        int64_t index;
        const char* answer;
    };
    // Removing the cancel button shifts the rest down, so rate is index 0 and remind 1; removing
    // the remind button leaves rate at index 1 after cancel at 0.
    const Case cases[] = {
        {"cancel", std::nullopt, std::nullopt, {"Rate It Now", "Remind Me Later"}, 0, "didDecline"},
        {"rate", std::nullopt, std::nullopt, {"Rate It Now", "Remind Me Later"}, 1, "didAttemptToRate"},
        {"remind", std::nullopt, std::nullopt, {"Rate It Now", "Remind Me Later"}, 2, "didRequestReminder"},
        {"no cancel button: rate", std::string(), std::nullopt, {"Rate It Now", "Remind Me Later"}, 0, "didAttemptToRate"},
        {"no cancel button: remind", std::string(), std::nullopt, {"Rate It Now", "Remind Me Later"}, 1, "didRequestReminder"},
        {"no remind button", std::nullopt, std::string(), {"Rate It Now"}, 1, "didAttemptToRate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch({});
        alerts.clear();
        opened.clear();
        auto prompt = launchWithApplicationSettings();
        // Each case answers afresh: the answers of the case before are forgotten.
        prompt->setDeclinedThisVersion(false);
        prompt->setRatedThisVersion(false);
        prompt->setLastReminded(std::nullopt);
        prompt->setCancelButtonLabel(c.cancel);
        prompt->setRemindButtonLabel(c.remind);
        // A non-zero count makes the reset to 0 by a remind answer visible below.
        prompt->setEventCount(3);
        appDelegate->messages.clear();
        prompt->promptForRating();
        ASSERT_EQ(alerts.size(), 1u);
        // A cancel title is present only when no label was set for it.
        EXPECT_EQ(alerts[0].cancelButtonTitle.has_value(), !c.cancel);
        EXPECT_EQ(alerts[0].otherButtonTitles, c.buttons);

        dismiss(c.index);
        EXPECT_FALSE(prompt->visibleAlert());
        // The first message is didPrompt, so the answer is always the second.
        ASSERT_GE(appDelegate->messages.size(), 2u);
        EXPECT_EQ(appDelegate->messages[1], c.answer);
        std::string answer = c.answer;
        EXPECT_EQ(prompt->declinedThisVersion(), answer == "didDecline");
        EXPECT_EQ(prompt->ratedThisVersion(), answer == "didAttemptToRate");
        EXPECT_EQ(prompt->lastReminded().has_value(), answer == "didRequestReminder");
        // The application delegate sets the event count back to 0 when asked to remind later.
        EXPECT_EQ(prompt->eventCount(), answer == "didRequestReminder" ? 0u : 3u);
        if (answer == "didAttemptToRate") {
            // Rating opens the reviews page, and the delegate is asked shouldOpen before it hears
            // didOpen.
            EXPECT_EQ(opened, std::vector<std::string>{kReviewsPage});
            EXPECT_EQ(appDelegate->messages, (std::vector<std::string>{"didPrompt", "didAttemptToRate", "shouldOpen", "didOpen"}));
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST_F(RatePromptAlertTest, RatingWithoutAKnownIdentifierLooksItUpFirst)
{
    // A 500 reply makes the identifier lookup fail; an identifier of 0 shows that none is known
    // yet.
    setReply({500, "", "text/plain", {}});
    auto prompt = launchWithApplicationSettings();
    ASSERT_EQ(prompt->appStoreID(), 0u);

    // The lookup fails: the delegate hears of it instead of a page.
    prompt->rate();
    settle();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(appDelegate->errors.size(), 1u);
    // The error code carries the HTTP status of the failed lookup.
    EXPECT_EQ(appDelegate->errors[0].code, 500);

    // It succeeds: the page opens with the identifier found.
    setReply(storeReply(kBundleID, 310633997, "1.0", 6007));
    prompt->rate();
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{kReviewsPage});
    EXPECT_EQ(appDelegate->messages.back(), "didOpen");
}

TEST_F(RatePromptAlertTest, TheRatingPageDependsOnTheSystemVersion)
{
    auto prompt = launchWithApplicationSettings();
    // 7.0 and 7.05 get the application's own page, while 6.1, 7.1 and 8.4 all get the reviews
    // page.
    const std::pair<double, std::string> cases[] = {
        {7.0, "itms-apps://apps.store.test/app/id310633997"},
        {7.05, "itms-apps://apps.store.test/app/id310633997"},
        {7.1, kReviewsPage},
        {8.4, kReviewsPage},
        {6.1, kReviewsPage},
    };
    for (const auto& [version, page] : cases) {
        SCOPED_TRACE(version);
        systemVersion = version;
        EXPECT_EQ(prompt->ratingsURL()->absoluteString(), page);
    }
    // A URL set explicitly wins over the version rule.
    prompt->setRatingsURL(NSURL::URLWithString("https://example.test/rate"));
    EXPECT_EQ(prompt->ratingsURL()->absoluteString(), "https://example.test/rate");
}

TEST_F(RatePromptAlertTest, APageThatCannotBeOpenedIsReported)
{
    auto prompt = launchWithApplicationSettings();
    // With URLs refused the delegate gets error code 4, whose description ends with the URL that
    // failed.
    canOpenURLs = false;
    prompt->openRatingsPageInAppStore();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(appDelegate->errors.size(), 1u);
    EXPECT_EQ(appDelegate->errors[0].domain, RatePromptErrorDomain);
    EXPECT_EQ(appDelegate->errors[0].code, 4);
    EXPECT_EQ(appDelegate->errors[0].localizedDescription(), "RatePrompt was unable to open the specified ratings URL: " + kReviewsPage);

    // A delegate that keeps the store closed: the rating is recorded, nothing opens.
    canOpenURLs = true;
    appDelegate->shouldOpen = false;
    prompt->rate();
    EXPECT_TRUE(prompt->ratedThisVersion());
    EXPECT_TRUE(opened.empty());
}

TEST_F(RatePromptAlertTest, TextsFollowTheUsersLanguageAndTheApplicationsOwnStringsWin)
{
    // The built-in German texts are used when LANGUAGE asks for German.
    setenv("LANGUAGE", "de", 1);
    auto prompt = launchWithApplicationSettings();
    EXPECT_EQ(prompt->messageTitle(), "Trevanolix bewerten");
    EXPECT_EQ(prompt->cancelButtonLabel(), "Nein, danke");

    relaunch({});
    setenv("LANGUAGE", "de", 1);
    std::filesystem::create_directories(dataFolder() / "bundle/de.lproj");
    // The application's table defines only the rate button; the other labels fall back to the
    // built-in German texts.
    std::ofstream(dataFolder() / "bundle/de.lproj/Localizable.strings") << "\"RatePromptRateButton\" = \"Sofort bewerten\";\n";
    prompt = launchWithApplicationSettings();
    EXPECT_EQ(prompt->rateButtonLabel(), "Sofort bewerten");
    EXPECT_EQ(prompt->remindButtonLabel(), "Später erinnern");

    relaunch({});
    // No French texts exist here, so the English defaults are used.
    setenv("LANGUAGE", "fr", 1);
    prompt = launchWithApplicationSettings();
    EXPECT_EQ(prompt->remindButtonLabel(), "Remind Me Later");
}

}  // namespace

namespace {

// The application's delegate as the framework holds it, answering the prompt too.
class ApplicationDelegate : public UIApplicationDelegate, public RecordingRatePromptDelegate {};

TEST_F(RatePromptAlertTest, TheAlertIsTheFrameworksAndThePageOpensThroughItsRegistry)
{
    // Alerts now go through UIAlertView and URLs through UIApplication's handler registry rather
    // than the fixture's recorders.
    RatePromptPlatform::current() = RatePromptPlatform::defaults();
    auto delegate = std::make_shared<ApplicationDelegate>();
    UIApplication::sharedApplication()->setDelegate(delegate);
    std::vector<std::string> storePages;
    // Catches every itms-apps URL the application opens and reports it as handled.
    UIApplication::registerURLHandler("itms-apps", [&](const std::string& url) {
        storePages.push_back(url);
        return true;
    });

    auto prompt = launchWithApplicationSettings();
    // The launch alone already reports an update to the delegate, before any prompt.
    EXPECT_EQ(delegate->messages, std::vector<std::string>{"didDetectAppUpdate"});
    prompt->promptForRating();
    auto shown = UIAlertView::visibleAlertViews();
    ASSERT_EQ(shown.size(), 1u);
    auto alert = shown[0];
    EXPECT_EQ(alert->title(), "Rate Trevanolix");
    EXPECT_EQ(alert->message(), kAppMessage);
    ASSERT_EQ(alert->numberOfButtons(), 3);
    // The cancel button comes first, then rate and remind in that order.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "No, Thanks");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Rate It Now");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Remind Me Later");

    // Index 1 is "Rate It Now", so the rating page should open once the loop settles.
    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    EXPECT_FALSE(prompt->visibleAlert());
    EXPECT_TRUE(prompt->ratedThisVersion());
    // The device's system is 7.1: the reviews page.
    EXPECT_EQ(storePages, std::vector<std::string>{kReviewsPage});
    EXPECT_EQ(delegate->messages,
              (std::vector<std::string>{"didDetectAppUpdate", "didPrompt", "didAttemptToRate", "shouldOpen", "didOpen"}));
}

}  // namespace
