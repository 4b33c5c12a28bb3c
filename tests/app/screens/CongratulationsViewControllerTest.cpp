/*
 * Tests the congratulations screen shown after a day's workout of push-ups. They check that the
 * day is stored as a training record, that the exercise moves on, and what the app-group file the
 * watch reads holds afterwards. They also cover the alerts and rating event that follow, the rows
 * and power button that choose the next day, and each share path: compose sheets, mail, and the
 * social network's login and dialog. Every test reaches the screen through finishDay, which sets
 * the exercise's state in Global, shows the exercise list once and pushes a fresh congratulations
 * screen over it. Tests that loop over cases pop back to the list after each one and undo the
 * environment variables and URL handlers they set, so the next case starts from the same stack.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/screens/CongratulationsViewController.h"
#include "app/screens/MainTableViewController.h"
#include "platform/foundation/NSString.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/system/SLComposeViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationItem.h"
#include "rating/RatePrompt.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNSdk.h"
#include "social/SNShareDialogController.h"
#include "tests/app/screens/AppGroup.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

// The store page every share path must attach or link; the other store's page appears only in the
// mail body.
constexpr const char* kStorePage = "https://apps.appstore.example/us/app/trevanolix/id912345678?mt=8";
constexpr const char* kOtherStorePage = "https://apps.otherstore.example/details?id=com.trevanolix.Trevanolix";
// The share text for a day of five sets of ten, 50 reps, which is what most tests finish.
constexpr const char* kShareText = "I just did 50 push-ups with Trevanolix, the training coach for iOS and Android!";
constexpr const char* kRepeatMessage = "Some sets fell short of the plan. Repeat the day or the week to build up to it.";

class CongratulationsScreenTest : public ScreenTest {
protected:
    // The exercise state every test starts from; finishDay then sets only the day, the set and the
    // sets done.
    void SetUp() override
    {
        ScreenTest::SetUp();
        Global& global = Global::instance();
        global.setNeedTest(false, kPushups);
        global.setDifficulty(2, kPushups);
        global.setIValue(12, kPushups);
    }

    // The exercise list, and over it the congratulations for the day the workout leaves behind: its
    // day, its sets done and whether one fell short.
    void finishDay(int32_t day, const std::string& sets, bool fellShort)
    {
        Global& global = Global::instance();
        global.setDay(day, kPushups);
        // Set 4 with the sets filled in stands for a finished workout; the first test shows the
        // screen then clears the sets and sets the set back to 0.
        global.setSet(4, kPushups);
        global.setUserSets(sets, kPushups);
        global.setNeedRepeatWorkout(fellShort, kPushups);
        // The list is shown only on the first call of a test; later calls push onto the same
        // navigation, which is why looping tests pop to the root between cases.
        if (!navigation) show(storyboard->instantiateViewControllerWithIdentifier("MainTableViewController"));
        screen = std::dynamic_pointer_cast<CongratulationsViewController>(
            storyboard->instantiateViewControllerWithIdentifier("CongratulationsViewController"));
        ASSERT_TRUE(screen);
        screen->setTraining(kPushups);
        navigation->pushViewController(screen, false);
        // Half a second of run loop lets the pushed screen appear and do its storing before any
        // check reads the results.
        run(0.5);
    }

    // Each visible alert as "title|message", in the order the alert views list them; an alert
    // without a title gives an entry that starts with the bar.
    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> messages;
        for (const auto& alert : UIAlertView::visibleAlertViews()) messages.push_back(alert->title() + "|" + alert->message());
        return messages;
    }
    // A running count that earlier tests also add to, so tests compare the difference across one
    // finished day.
    static uint64_t ratingEvents() { return RatePrompt::sharedInstance()->eventCount(); }
    // What the screen presents (over the whole navigation stack).
    std::shared_ptr<UIViewController> presented() const { return navigation->presentedViewController(); }

    std::shared_ptr<CongratulationsViewController> screen;
};

TEST_F(CongratulationsScreenTest, AFinishedDayIsStoredTheExerciseMovesOnAndTheWatchIsTold)
{
    finishDay(7, "12, 14, 10, 10, 15", false);
    Global& global = Global::instance();
    // The total is the sum of the sets: 12 + 14 + 10 + 10 + 15 = 61.
    EXPECT_EQ(screen->title(), "Week 3 · Day 2");
    EXPECT_TRUE(showsText("Well done!"));
    EXPECT_TRUE(showsText("Total: 61 reps"));
    EXPECT_TRUE(showsText("Repeat this day"));
    EXPECT_TRUE(showsText("Repeat this week"));
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());

    const auto records = DataController::instance().selectTrainingRecordsByTraining(kPushups);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].day(), 7);
    EXPECT_EQ(records[0].sets(), "12, 14, 10, 10, 15");
    // The record's date may fall up to a second before the moment measured, so 0.5 ± 0.5 accepts
    // anything from 0 to 1 second.
    EXPECT_NEAR(records[0].date().timeIntervalSinceDate(startDate()), 0.5, 0.5);   // whole seconds are kept
    // Once stored, the day moves from 7 to 8, the sets are emptied and the set returns to 0.
    EXPECT_EQ(global.userSetsForTraining(kPushups), "");
    EXPECT_EQ(global.dayForTraining(kPushups), 8);
    EXPECT_EQ(global.setForTraining(kPushups), 0);

    // The watch's view: the per-exercise arrays at the push-ups index, and dbNewTraining naming
    // the exercise whose records changed.
    EXPECT_EQ(AppGroup::entry("days", kPushups), Value(8));
    EXPECT_EQ(AppGroup::entry("userSets", kPushups), Value(""));
    EXPECT_EQ(AppGroup::entry("exportDBs", kPushups), Value(DataController::instance().exportRecords(kPushups)));
    EXPECT_EQ(AppGroup::stored("dbNewTraining"), Value(kPushups));
}

TEST_F(CongratulationsScreenTest, ACellFilledAgainKeepsItsSeparators)
{
    finishDay(7, "12, 14, 10, 10, 15", false);
    // Reloading fills the same cells again; the counts below hold only if each fill replaces the
    // separators instead of adding more.
    for (int i = 0; i < 4; ++i) {
        screen->tableView()->reloadData();
        run(0.1);
    }
    const auto cells = screen->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(ScreenTestSupport::separatorsOf(*cells[0]), 2);   // a line above the first row and one below
    EXPECT_EQ(ScreenTestSupport::separatorsOf(*cells[1]), 1);
}

TEST_F(CongratulationsScreenTest, TheAlertsAndTheRatingEventFollowTheDay)
{
    struct Case {
        int32_t day;
        bool fellShort;
        std::vector<std::vector<std::string>> alerts;   // the alerts shown, closed one after the other with OK
        uint64_t ratingEvents;
    };
    const std::string finalTest = "Final test|Do as many push-ups as you can in one set.";
    const std::string repeat = std::string("|") + kRepeatMessage;
    // A day that fell short shows the repeat alert and gives no rating event; day 17 shows the
    // final test alert; both together show the repeat alert first.
    const Case cases[] = {
        {7, false, {}, 1},
        {17, false, {{finalTest}}, 1},
        {7, true, {{repeat}}, 0},
        {17, true, {{repeat}, {finalTest}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "day " << c.day << (c.fellShort ? ", fell short" : ""));
        const uint64_t eventsBefore = ratingEvents();
        finishDay(c.day, "10, 10, 10, 10, 10", c.fellShort);
        // The alerts are closed with OK in the order listed, and each must be the only one showing
        // when its turn comes.
        for (const auto& shown : c.alerts) {
            EXPECT_EQ(alertMessages(), shown);
            tapText("OK");
        }
        EXPECT_TRUE(alertMessages().empty());
        EXPECT_EQ(ratingEvents() - eventsBefore, c.ratingEvents);
        // The day moves on in every case; a day to repeat is chosen below.
        EXPECT_EQ(Global::instance().dayForTraining(kPushups), c.day + 1);
        EXPECT_FALSE(Global::instance().needRepeatWorkoutForTraining(kPushups));
        // Back to the list so the next case's finishDay pushes onto the root.
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(CongratulationsScreenTest, TheRowsTrainTheDayOrTheWeekAgainFromTheList)
{
    struct Case {
        const char* row;
        int32_t day;
    };
    // The power button case keeps the day the screen moved on to, 8, while the rows set day 7
    // again or go back to 6.
    for (const Case c : {Case{"Repeat this day", 7}, Case{"Repeat this week", 6}, Case{nullptr, 8}}) {
        SCOPED_TRACE(c.row ? c.row : "power");
        finishDay(7, "10, 10, 10, 10, 10", false);
        if (c.row) tapText(c.row);
        else tapView(screen->powerButton());
        run(0.5);
        EXPECT_TRUE(topController<MainTableViewController>());
        EXPECT_EQ(Global::instance().dayForTraining(kPushups), c.day);
        // The choice reaches the watch's file too, not only Global.
        EXPECT_EQ(AppGroup::entry("days", kPushups), Value(c.day));
    }
}

TEST_F(CongratulationsScreenTest, ComposeSheetsPostTheShareTextWithTheStorePage)
{
    finishDay(7, "10, 10, 10, 10, 10", false);
    EXPECT_EQ(screen->shareTextMessage(), kShareText);
    tapView(screen->facebookButton());
    // The sheet is presented over the whole navigation stack, which is what presented() reads.
    auto sheet = std::dynamic_pointer_cast<SLComposeViewController>(presented());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->post().text, kShareText);
    EXPECT_EQ(sheet->post().urls, std::vector<std::string>{kStorePage});
    // Posting records one post for that service and dismisses the sheet.
    tapText("Post");
    const auto posts = SLComposeViewController::sentPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].serviceType, SLServiceTypeFacebook);
    EXPECT_EQ(posts[0].text, kShareText);
    EXPECT_FALSE(presented());

    // A service the device does not offer: the button does nothing.
    SLComposeViewController::setAvailableForServiceType(SLServiceTypeTwitter, false);
    tapView(screen->twitterButton());
    EXPECT_FALSE(presented());
}

TEST_F(CongratulationsScreenTest, MailSendsTheShareTextAsAPageWithTheStoresLinked)
{
    finishDay(7, "10, 10, 10, 10, 10", false);
    tapView(screen->mailButton());
    ASSERT_TRUE(std::dynamic_pointer_cast<MFMailComposeViewController>(presented()));
    tapText("Send");
    const auto sent = MFMailComposeViewController::sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "My training with Trevanolix");
    EXPECT_TRUE(sent[0].isHTML);
    // The two %@ take the store pages in order, so the first link is the store page and the second
    // the other store's.
    EXPECT_EQ(sent[0].body, NSString::format("<html><body>I just did 50 push-ups with Trevanolix, the training coach for "
                                             "<a href='%@'>iOS</a> and <a href='%@'>Android</a>!</body></html>",
                                             kStorePage, kOtherStorePage));
    // The mail sheet's dismissal finishes only after the run loop turns.
    run(0.5);
    EXPECT_FALSE(presented());

    // Without a mail account the user is told, and nothing is composed.
    MFMailComposeViewController::setCanSendMail(false);
    tapView(screen->mailButton());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Mail is not set up|Set up a mail account on this device to share by mail."});
    EXPECT_FALSE(presented());
    tapText("OK");
    // The count stays at 1 from the earlier send, proving nothing new was composed.
    EXPECT_EQ(MFMailComposeViewController::sentMessages().size(), 1u);
}

TEST_F(CongratulationsScreenTest, WithoutTheSocialNetworkInReachItsButtonGoesAndTheOthersAreCentred)
{
    struct Case {
        const char* language;   // LANGUAGE; empty: English from LANG
        bool appInstalled;
        bool snShown;
    };
    // English without the network's application hides its button; having the application
    // installed, or running in Russian, shows it.
    for (const Case c : {Case{"", false, false}, Case{"", true, true}, Case{"ru", false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.language << (c.appInstalled ? " with the network's application" : ""));
        if (*c.language) setenv("LANGUAGE", c.language, 1);
        if (c.appInstalled) UIApplication::registerURLHandler("snauthorize", [](const std::string&) { return true; });
        finishDay(7, "10, 10, 10, 10, 10", false);
        EXPECT_EQ(screen->snButton()->isHidden(), !c.snShown);
        std::vector<CGFloat> xs;
        for (const auto& button : {screen->facebookButton(), screen->twitterButton(), screen->mailButton()}) {
            xs.push_back(button->frame().origin.x);
            EXPECT_EQ(button->frame().size, CGSizeMake(50, 50));
        }
        // Four buttons 20 apart; or three, the twitter button centred and the others 32 from it.
        EXPECT_EQ(xs, c.snShown ? (std::vector<CGFloat>{35, 105, 245}) : (std::vector<CGFloat>{53, 135, 217}));
        // Undone in every case so later cases and tests run in English without the application
        // installed.
        unsetenv("LANGUAGE");
        UIApplication::unregisterURLHandler("snauthorize");
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(CongratulationsScreenTest, TheSocialNetworkShareLogsInFirstWhenThereIsNoSession)
{
    std::vector<std::string> opened;
    // Records each login URL the screen opens instead of leaving the process.
    UIApplication::registerURLHandler("snauthorize", [&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    finishDay(7, "10, 10, 10, 10, 10", false);
    ASSERT_FALSE(screen->snButton()->isHidden());

    // No session: the login goes to the network's application, asking for the wall.
    tapView(screen->snButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(NSString::contains(opened[0], "scope=wall,offline")) << opened[0];
    EXPECT_FALSE(presented());

    // The application answers with a token: the share dialog opens over the screen.
    ASSERT_TRUE(SNSdk::processOpenURL(*NSURL::URLWithString("sn4871203://authorize#access_token=abc&expires_in=86400&user_id=5"),
                                      std::string("com.snetwork.client")));
    run(0.5);
    auto container = std::dynamic_pointer_cast<UINavigationController>(presented());
    ASSERT_TRUE(container);
    auto dialog = std::dynamic_pointer_cast<SNShareDialogController>(container->topViewController());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), kShareText);
    EXPECT_EQ(dialog->otherAttachmentsStrings(), std::vector<std::string>{kStorePage});
    screen->dismissViewControllerAnimated(false);

    // With the session stored, the dialog opens without a login (its session is read on the client's own
    // thread first: a few run-loop turns).
    tapView(screen->snButton());
    run(0.5);
    // Up to 20 further half-second turns while the stored session is read; the loop stops as soon
    // as the container is presented.
    for (int turn = 0; turn < 20 && !std::dynamic_pointer_cast<UINavigationController>(presented()); ++turn) run(0.5);
    // Still one URL: no second login was opened.
    EXPECT_EQ(opened.size(), 1u);
    container = std::dynamic_pointer_cast<UINavigationController>(presented());
    ASSERT_TRUE(container);
    EXPECT_TRUE(std::dynamic_pointer_cast<SNShareDialogController>(container->topViewController()));
    // A page the client shows while the dialog is up (the validation of the post) comes over the dialog.
    auto page = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    // Asked while the dialog is up, the client's page must be presented by the dialog's container
    // rather than by the screen.
    screen->snSdkShouldPresentViewController(page);
    run(0.5);
    EXPECT_EQ(page->presentingViewController(), container);
    container->dismissViewControllerAnimated(false);
    screen->dismissViewControllerAnimated(false);

    // The client's other requests: a captcha is shown over the screen, an expired token logs in again.
    screen->snSdkNeedCaptchaEnter(SNError::errorWithCode(14));
    run(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<SNCaptchaViewController>(presented()));
    // An expired token opens the login again, making the second URL seen.
    screen->snSdkTokenHasExpired(SNSdk::getAccessToken());
    EXPECT_EQ(opened.size(), 2u);
    UIApplication::unregisterURLHandler("snauthorize");
}

// The share text takes the day's total in place of the exercise's goal, which the title names.
TEST_F(CongratulationsScreenTest, TheShareTextTakesTheTotalInPlaceOfTheGoalInTheLowerCasedTitle)
{
    finishDay(7, "12, 14, 10, 10, 11", false);
    // Worked: 12 + 14 + 10 + 10 + 11 = 57, which replaces the goal in the share text.
    EXPECT_EQ(screen->totalReps(), 57);
    EXPECT_EQ(screen->shareTextMessage(), "I just did 57 push-ups with Trevanolix, the training coach for iOS and Android!");
}

// The day's total takes the word form of its number in each language, and German keeps its nouns'
// capitals, in the share text and in the total's label.
TEST_F(CongratulationsScreenTest, TheShareTextAndTheTotalTakeTheWordFormOfTheNumber)
{
    struct Case {
        const char* language;
        const char* sets;
        const char* shared;   // the exercise and its count in the share text
        const char* total;
    };
    // The Russian cases cover the three plural forms: 21 takes the one-form, 22 the few-form, and
    // 25 and 11 the many-form, although 11 ends in 1.
    const Case cases[] = {
        {"en", "1", "I just did 1 push-up with", "Total: 1 rep"},
        {"en", "10, 11", "I just did 21 push-ups with", "Total: 21 reps"},
        {"de", "40, 40", "Ich habe gerade 80 Liegestütze mit", "Gesamt: 80 Wdh."},
        {"de", "1", "Ich habe gerade 1 Liegestütz mit", "Gesamt: 1 Wdh."},
        {"ru", "10, 11", "Я только что сделал 21 отжимание с", "Всего: 21 повт."},
        {"ru", "10, 12", "Я только что сделал 22 отжимания с", "Всего: 22 повт."},
        {"ru", "10, 15", "Я только что сделал 25 отжиманий с", "Всего: 25 повт."},
        {"ru", "5, 6", "Я только что сделал 11 отжиманий с", "Всего: 11 повт."},
    };
    for (const Case& c : cases) {
        // Set for each case and unset only after the loop, so every finishDay in it runs in that
        // case's language.
        setenv("LANGUAGE", c.language, 1);
        finishDay(7, c.sets, false);
        EXPECT_TRUE(NSString::contains(screen->shareTextMessage(), c.shared)) << "case " << c.language << " " << c.sets << ": " << screen->shareTextMessage();
        EXPECT_EQ(screen->totalRepsLabel()->text(), c.total) << "case " << c.language << " " << c.sets;
        navigation->popToRootViewControllerAnimated(false);
        run(0.5);
    }
    unsetenv("LANGUAGE");
}

}  // namespace
