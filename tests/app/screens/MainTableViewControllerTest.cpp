/*
 * Starts the app from the storyboard's initial scene and checks the exercise list. This covers the
 * row labels and heights, expanding one row, where Start leads (tips, the endurance test or the
 * workout), the finished-programme and day-reset alerts, reminder badges and the row buttons.
 * start shows the initial controller and finds the list on top, and cell reads one row's MainCell.
 * startExercise taps a row and then its Start button, and swipeToNextPage drags across the window
 * to turn a tips page. Progress is set through Global before start or between taps. Results are
 * read from Global, the app group defaults and the navigation stack's top controller.
 */
#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Reminder.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "app/screens/InitTestViewController.h"
#include "app/screens/MainCell.h"
#include "app/screens/MainTableViewController.h"
#include "app/screens/Tips1ViewController.h"
#include "app/screens/Tips234ViewController.h"
#include "app/screens/TipsPageViewController.h"
#include "app/screens/TrainingViewController.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "tests/app/screens/ScreenTestSupport.h"
#include "widgets/CircularProgressLabel.h"

namespace {

// The application as it starts: the storyboard's initial scene with the exercise list.
class ExerciseListTest : public ScreenTest {
protected:
    void start()
    {
        show(storyboard->instantiateInitialViewController());
        // A null result fails the assertion here, and that return leaves only start.
        list = topController<MainTableViewController>();
        ASSERT_TRUE(list);
    }

    std::shared_ptr<MainCell> cell(int64_t row)
    {
        // Null when the table gives no MainCell for that row; the separator test asserts on it
        // before use.
        return std::dynamic_pointer_cast<MainCell>(list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }

    // Taps the exercise's row, then its start button.
    void startExercise(const std::string& title)
    {
        // The row is tapped first because collapsed rows hide Start, so expanding the row is what
        // makes the button findable.
        tapText(title);
        tapText("Start");
    }

    // A swipe to the left across the page: the next page.
    void swipeToNextPage()
    {
        auto app = UIApplication::sharedApplication();
        // Touches go through the application's sendEvent, so the page view sees them as it would
        // see real events.
        UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
        // From x 280 to x 60 at the same height, which is a leftward drag of 220 points.
        input.drag(CGPointMake(280, 300), CGPointMake(60, 300));
        run(0.5);
    }

    std::shared_ptr<MainTableViewController> list;
};

TEST_F(ExerciseListTest, TheApplicationStartsOnTheListOfTheBundlesMainStoryboard)
{
    // Clearing the window makes launch build one, so the checks below show that launch sets the
    // root controller from the storyboard.
    delegate->setWindow(nullptr);
    UIApplication::sharedApplication()->launch(delegate);
    ASSERT_TRUE(delegate->window());
    auto root = std::dynamic_pointer_cast<UINavigationController>(delegate->window()->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<MainTableViewController>(root->topViewController()));
    // The text is looked for on the delegate's window, not the fixture's.
    EXPECT_TRUE(UIDriver::showsText(*delegate->window(), "20 Pull-ups"));
}

TEST_F(ExerciseListTest, EachExerciseShowsWhereItStandsAndTheLastRowIsAPointTaller)
{
    // The day labels fit three days a week: 17 gives 17 / 3 + 1 = week 6 and 17 % 3 + 1 = day 3,
    // while 18 reads as Completed.
    Global::instance().setDay(17, kSitups);
    Global::instance().setDay(18, kSquats);
    start();
    for (const char* title : {"100 Push-ups", "200 Sit-ups", "150 Dips", "200 Squats", "20 Pull-ups"}) EXPECT_TRUE(showsText(title)) << title;
    EXPECT_EQ(cell(kPushups)->dayLabel()->text(), "Week 1 · Day 1");
    EXPECT_EQ(cell(kSitups)->dayLabel()->text(), "Week 6 · Day 3");
    EXPECT_EQ(cell(kSquats)->dayLabel()->text(), "Completed");
    EXPECT_FALSE(showsText("Start"));   // collapsed rows hide their buttons

    auto table = list->tableView();
    auto height = [&](int64_t row) { return table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)).size.height; };
    // Collapsed rows are 67 points high and the last row is 68; an expanded row is 135.
    EXPECT_EQ(height(0), 67);
    EXPECT_EQ(height(3), 67);
    EXPECT_EQ(height(4), 68);

    tapText("150 Dips");
    EXPECT_EQ(list->expandedRowIndex(), 2);
    EXPECT_EQ(height(2), 135);
    EXPECT_EQ(height(4), 68);
    EXPECT_TRUE(showsText("Start"));
    EXPECT_TRUE(showsText("Reminders"));
    // Only one row stays expanded: tapping Pull-ups collapses Dips back to 67.
    tapText("20 Pull-ups");
    EXPECT_EQ(height(2), 67);
    EXPECT_EQ(height(4), 135);
}

TEST_F(ExerciseListTest, ACellFilledAgainKeepsItsOneSeparator)
{
    start();
    auto table = list->tableView();
    // Reloading refills the same cells four times, so a separator added on every fill would show
    // up as more than one.
    for (int i = 0; i < 4; ++i) {
        table->reloadData();
        run(0.1);
    }
    for (int64_t row = 0; row < 5; ++row) {
        auto c = cell(row);
        ASSERT_TRUE(c);
        int separators = 0;
        for (const auto& v : c->subviews())
            if (v->frame().origin.x == 15 && v->frame().size.height == 1) ++separators;
        EXPECT_EQ(separators, 1) << "row " << row;
    }
}

TEST_F(ExerciseListTest, TheFirstStartLeadsThroughTheTipsAndTheTestBackToTheList)
{
    start();
    startExercise("100 Push-ups");
    auto tips = topController<TipsPageViewController>();
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->training(), kPushups);
    EXPECT_EQ(tips->title(), "Tips");
    EXPECT_EQ(tips->pagesCount(), 5);
    EXPECT_FALSE(showsText("Done"));
    EXPECT_EQ(tips->pageViewController()->pageControl()->numberOfPages(), 5);
    EXPECT_TRUE(showsText("Train three days a week, with a day of rest in between: for example Monday, Wednesday and Friday."));

    // Four swipes move from page 0 to page 4, the last of five.
    for (int page = 1; page < 5; ++page) swipeToNextPage();
    EXPECT_TRUE(showsText("Before you start, take the endurance test: it sets the programme to your level."));
    swipeToNextPage();   // nothing after the last page
    tapText("Begin");

    auto test = topController<InitTestViewController>();
    ASSERT_TRUE(test);
    EXPECT_EQ(test->training(), kPushups);
    // Both digits go in with one insertText call here, not one call per key.
    test->repsTextField()->insertText("45");
    run(0.5);
    tapText("Done");
    // 45 is a strong result that offers week 3; Yes stores day 6, which reads as week 3, day 1.
    tapText("Yes");
    run(0.5);

    ASSERT_EQ(navigation->topViewController(), list);
    Global& global = Global::instance();
    EXPECT_EQ(global.dayForTraining(kPushups), 6);
    EXPECT_EQ(global.difficultyForTraining(kPushups), 3);
    EXPECT_FALSE(global.needTestForTraining(kPushups));
    EXPECT_FALSE(global.showTipsFirstTime());
    EXPECT_EQ(cell(kPushups)->dayLabel()->text(), "Week 3 · Day 1");

    // From now on the start button opens the workout.
    tapText("Start");
    auto training = topController<TrainingViewController>();
    ASSERT_TRUE(training);
    EXPECT_EQ(training->training(), kPushups);
    EXPECT_EQ(training->title(), "Week 3 · Day 1");
}

TEST_F(ExerciseListTest, TheTipsOfferWhatTheProgressAsksFor)
{
    struct Case {
        bool needTest;
        bool firstTime;
        int32_t pages;
        const char* title;
        bool done;
    };
    // With a test needed on first use: five pages and no Done. With a test needed later: only the
    // test page, titled Endurance test. With no test on first use: four pages and a Done that
    // opens the workout.
    for (const Case& c : {Case{true, true, 5, "Tips", false}, Case{true, false, 1, "Endurance test", false},
                          Case{false, true, 4, "Tips", true}}) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.pages));
        Global& global = Global::instance();
        global.setNeedTest(c.needTest, kSitups);
        global.setShowTipsFirstTime(c.firstTime);
        start();
        startExercise("200 Sit-ups");
        auto tips = topController<TipsPageViewController>();
        ASSERT_TRUE(tips);
        EXPECT_EQ(tips->pagesCount(), c.pages);
        EXPECT_EQ(tips->title(), c.title);
        EXPECT_EQ(showsText("Done"), c.done);
        if (c.pages == 1) {
            // Only the last page, without dots.
            EXPECT_TRUE(showsText("Begin"));
            EXPECT_FALSE(showsText("Train three days a week, with a day of rest in between: for example Monday, Wednesday and Friday."));
            auto dots = tips->pageViewController()->pageControl();
            // An absent control, a hidden one, or one with at most one page all count as no dots.
            EXPECT_TRUE(!dots || dots->isHidden() || dots->numberOfPages() <= 1);
        }
        if (c.done) {
            tapText("Done");
            EXPECT_FALSE(global.showTipsFirstTime());
            auto training = topController<TrainingViewController>();
            ASSERT_TRUE(training);
            EXPECT_EQ(training->training(), kSitups);
        }
        // Popped, so the next case starts from the list.
        navigation->popToRootViewControllerAnimated(false);
    }
}

TEST_F(ExerciseListTest, TheScheduleStartsOnTheUsersFirstWeekdayAndChecksMondayWednesdayFriday)
{
    NSCalendar::setUserFirstWeekday(2);
    start();
    startExercise("150 Dips");
    auto tips = topController<TipsPageViewController>();
    ASSERT_TRUE(tips);
    auto schedule = std::dynamic_pointer_cast<Tips1ViewController>(tips->pageViewController()->viewControllers().at(0));
    ASSERT_TRUE(schedule);
    const std::vector<std::string> days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(schedule->dayLabel(k)->text(), days[k]);
        // Positions 0, 2 and 4 are checked, which are Monday, Wednesday and Friday when the week
        // starts on Monday.
        EXPECT_EQ(schedule->checkBox(k)->isHighlighted(), k == 0 || k == 2 || k == 4) << days[k];
    }
}

TEST_F(ExerciseListTest, TheMiddleTipsPagesShowTheControlsTheyTalkAbout)
{
    start();
    startExercise("150 Dips");
    auto tips = topController<TipsPageViewController>();
    ASSERT_TRUE(tips);
    // Re-read on each call because the page view holds a different controller after each swipe.
    auto page = [&] { return std::dynamic_pointer_cast<Tips234ViewController>(tips->pageViewController()->viewControllers().at(0)); };
    swipeToNextPage();
    ASSERT_TRUE(page());
    // Index 1 is the second tips page, the first one that is a Tips234ViewController.
    EXPECT_EQ(page()->pageIndex(), 1u);
    EXPECT_FALSE(page()->minusButton()->isHidden());
    EXPECT_FALSE(page()->plusButton()->isHidden());
    ASSERT_TRUE(page()->okButton());
    EXPECT_FALSE(page()->okButton()->isHidden());
    // The second page shows minus, plus and the check mark, but not the 30-second buttons.
    EXPECT_FALSE(showsText("+30 sec"));
    swipeToNextPage();
    // The third page hides minus and the check mark and shows 60.
    EXPECT_TRUE(page()->minusButton()->isHidden());
    EXPECT_TRUE(page()->okButton()->isHidden());
    EXPECT_TRUE(showsText("60"));
    EXPECT_FALSE(showsText("+30 sec"));
    swipeToNextPage();
    // The fourth page hides plus and the check mark and shows both 30-second buttons.
    EXPECT_TRUE(page()->plusButton()->isHidden());
    EXPECT_TRUE(page()->okButton()->isHidden());
    EXPECT_TRUE(showsText("+30 sec"));
    EXPECT_TRUE(showsText("-30 sec"));
}

// The second tip's text sends the user to the check mark under the ring and to minus and plus: its
// picture places them round the ring as the workout screen does.
TEST_F(ExerciseListTest, TheSecondTipPlacesTheSetsControlsAsTheWorkoutScreenDoes)
{
    start();
    startExercise("150 Dips");
    auto tips = topController<TipsPageViewController>();
    ASSERT_TRUE(tips);
    swipeToNextPage();
    auto page = std::dynamic_pointer_cast<Tips234ViewController>(tips->pageViewController()->viewControllers().at(0));
    ASSERT_TRUE(page);
    auto workout = std::dynamic_pointer_cast<TrainingViewController>(storyboard->instantiateViewControllerWithIdentifier("TrainingViewController"));
    ASSERT_TRUE(workout);
    // Reading view loads the workout screen's views, so their frames exist without the screen
    // being shown.
    workout->view();

    struct Screen {
        const char* name;
        std::shared_ptr<UIView> ring;
        std::shared_ptr<UIButton> minus, plus, ok;
    };
    const Screen screens[] = {
        {"workout screen", workout->pLabel(), workout->minusButton(), workout->plusButton(), workout->okButton()},
        {"second tip", page->counterLabel(), page->minusButton(), page->plusButton(), page->okButton()},
    };
    // The size of the check image, to compare with each ok button's image.
    const CGSize check = UIImage::imageNamed("check")->size();
    for (const Screen& s : screens) {
        ASSERT_TRUE(s.ring && s.minus && s.plus && s.ok) << s.name;
        const CGRect ring = s.ring->frame(), minus = s.minus->frame(), plus = s.plus->frame(), ok = s.ok->frame();
        EXPECT_LE(CGRectGetMaxX(minus), CGRectGetMinX(ring)) << s.name << ": minus left of the ring";
        EXPECT_GE(CGRectGetMinX(plus), CGRectGetMaxX(ring)) << s.name << ": plus right of the ring";
        // A tolerance of 1 point allows the centres to round differently.
        EXPECT_NEAR(CGRectGetMidY(minus), CGRectGetMidY(ring), 1) << s.name << ": minus beside the ring's middle";
        EXPECT_NEAR(CGRectGetMidY(plus), CGRectGetMidY(ring), 1) << s.name << ": plus beside the ring's middle";
        EXPECT_GE(CGRectGetMinY(ok), CGRectGetMaxY(ring)) << s.name << ": the check mark under the ring";
        EXPECT_NEAR(CGRectGetMidX(ok), CGRectGetMidX(ring), 1) << s.name << ": the check mark centred under it";
        ASSERT_TRUE(s.ok->imageForState(UIControlStateNormal)) << s.name;
        EXPECT_EQ(s.ok->imageForState(UIControlStateNormal)->size(), check) << s.name << ": the check mark";
    }
    // And the second tip shows them: the ring, minus, plus and the check mark.
    const Screen& tip = screens[1];
    // The buttons are cast to UIView* so the initializer list has a single element type.
    for (const UIView* view : {tip.ring.get(), static_cast<UIView*>(tip.minus.get()), static_cast<UIView*>(tip.plus.get()),
                               static_cast<UIView*>(tip.ok.get())})
        EXPECT_TRUE(!view->isHidden() && view->alpha() > 0.01 && view->window()) << view->className();
}

TEST_F(ExerciseListTest, AFinishedProgrammeAsksWhereToGoOn)
{
    Global& global = Global::instance();
    global.setNeedTest(false, kSquats);
    global.setShowTipsFirstTime(false);
    // Day 18 is past the programme's end, so Start raises the completed alert instead of opening a
    // screen.
    global.setDay(18, kSquats);
    start();
    startExercise("200 Squats");
    EXPECT_TRUE(ScreenTestSupport::alertShows("Programme completed"));
    // Week 4 stores day 9, both in Global and in the days array of the group defaults.
    tapText("Week 4");
    EXPECT_EQ(global.dayForTraining(kSquats), 9);
    NSUserDefaults group(Global::GroupSuiteName);
    ASSERT_TRUE(group.arrayForKey("days").has_value());
    EXPECT_EQ((*group.arrayForKey("days"))[kSquats].intValue(), 9);
    // The start rules again: no test, tips seen, so the workout of week 4, day 1.
    auto training = topController<TrainingViewController>();
    ASSERT_TRUE(training);
    EXPECT_EQ(training->title(), "Week 4 · Day 1");

    navigation->popToRootViewControllerAnimated(false);
    global.setDay(18, kSquats);
    tapText("Start");
    // Week 1 stores day 0.
    tapText("Week 1");
    EXPECT_EQ(global.dayForTraining(kSquats), 0);
}

TEST_F(ExerciseListTest, ADayResetInTheSettingsAsksForANewTestUnlessOneIsNeededAnyway)
{
    Global& global = Global::instance();
    global.setShowTipsFirstTime(false);
    global.setNeedTest(false, kPushups);
    global.setDayReseted(true, kPushups);
    start();

    startExercise("100 Push-ups");
    // A reset day with no test needed asks whether to take the test.
    EXPECT_TRUE(ScreenTestSupport::alertShows("Endurance test"));
    // No clears the reset flag, keeps the test not needed, and opens the workout.
    tapText("No");
    EXPECT_FALSE(global.dayResetedForTraining(kPushups));
    EXPECT_FALSE(global.needTestForTraining(kPushups));
    ASSERT_TRUE(topController<TrainingViewController>());
    navigation->popToRootViewControllerAnimated(false);
    run(0.5);

    global.setDayReseted(true, kPushups);
    tapText("Start");
    // Yes marks the test as needed, and since the tips were already seen, the tips show only the
    // test page.
    tapText("Yes");
    EXPECT_TRUE(global.needTestForTraining(kPushups));
    auto tips = topController<TipsPageViewController>();
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->pagesCount(), 1);
    navigation->popToRootViewControllerAnimated(false);
    run(0.5);

    // A test already required: straight to the tips, no question.
    global.setDayReseted(true, kPushups);
    tapText("Start");
    EXPECT_FALSE(ScreenTestSupport::alertShows("Endurance test"));
    EXPECT_TRUE(topController<TipsPageViewController>());
}

TEST_F(ExerciseListTest, APastDueReminderShowsABadgeUntilItsRowIsExpanded)
{
    // Monday 10:00 in Berlin: a sit-ups reminder on Mondays at 10:30 fires half an hour later.
    const Reminder reminder(1, 10, 30, 1);
    ASSERT_TRUE(DataController::instance().createReminder(reminder, kSitups));
    ASSERT_TRUE(DataController::instance().updateReminder(reminder, kSitups));
    // The notification is registered for sit-ups, and the badge stays hidden until it has fired.
    IncrementBadge::addNotification(reminder, kSitups, false);
    start();
    EXPECT_TRUE(cell(kSitups)->badge()->isHidden());

    // 45 minutes of run time passes the 10:30 fire time.
    run(45 * 60);
    ASSERT_TRUE(IncrementBadge::existsNotificationForTraining(kSitups));
    // Back from the background, the list looks at the reminders again.
    auto app = UIApplication::sharedApplication();
    // The badge appears only after the app returns to the foreground.
    app->enterBackground();
    app->enterForeground();
    EXPECT_FALSE(cell(kSitups)->badge()->isHidden());
    EXPECT_TRUE(cell(kPushups)->badge()->isHidden());

    // Expanding the row hides the badge and removes the fired notification.
    tapText("200 Sit-ups");
    EXPECT_TRUE(cell(kSitups)->badge()->isHidden());
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(kSitups));
}

TEST_F(ExerciseListTest, TheRowButtonsOpenTheirScreensForTheExpandedExercise)
{
    start();
    tapText("150 Dips");
    // Each button on the expanded Dips row is tapped in turn; the pushed screen's scene identifier
    // shows which screen opened, then the stack is popped back to the list.
    for (const auto& [title, scene] : {std::pair{"Statistics", "StatisticsTableViewController"},
                                       std::pair{"Settings", "SettingsViewController"},
                                       std::pair{"Reminders", "RemindersViewController"}}) {
        tapText(title);
        EXPECT_EQ(navigation->topViewController()->sceneIdentifier(), scene);
        navigation->popToRootViewControllerAnimated(false);
        run(0.5);
    }
}

}  // namespace
