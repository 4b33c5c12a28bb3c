// The congratulations, statistics, settings and reminders screens drawn at a few states and compared
// with reference pictures (tests/data/app/screens/), to catch layout that breaks. Drawn at one pixel
// per point to keep the pictures small.

#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/screens/CongratulationsViewController.h"
#include "app/screens/RemindersViewController.h"
#include "app/screens/SettingsViewController.h"
#include "app/screens/StatisticsTableViewController.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "tests/app/screens/ScreenTestSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

// Uses ScreenTest's window and storyboard; looksLike adds a pixel comparison of the whole window
// against a stored picture.
class LaterScreenImagesTest : public ScreenTest {
protected:
    ::testing::AssertionResult looksLike(const std::string& name)
    {
        auto image = UIWindowSnapshot::imageOfWindow(*window, 1);
        // A missing snapshot ends the check as a failure with a message, instead of comparing
        // against nothing.
        if (!image) return ::testing::AssertionFailure() << "no image of the window";
        // The result carries the matcher's own message into EXPECT_TRUE; names are taken relative
        // to app/screens/.
        return matchesReferenceImage(image->CGImage(), "app/screens/" + name + ".png");
    }
};

TEST_F(LaterScreenImagesTest, CongratulationsAfterADay)
{
    Global& global = Global::instance();
    // Exercise 3 with its test done, on day 10, with five sets entered, so the screen has a
    // finished day to show.
    global.setNeedTest(false, 3);
    global.setDay(10, 3);
    global.setUserSets("20, 24, 18, 18, 26", 3);
    ASSERT_TRUE(open<CongratulationsViewController>("CongratulationsViewController", 3));
    EXPECT_TRUE(looksLike("congratulations"));
}

TEST_F(LaterScreenImagesTest, StatisticsList)
{
    DataController& data = DataController::instance();
    const double start = startDate().timeIntervalSinceReferenceDate();
    // Records are dated whole days of 86400 seconds before the fixed start date, so the listed
    // dates are the same on every run.
    ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - 5 * 86400.0}, 3, "10, 12, 8, 8, 11"), 1));
    ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - 3 * 86400.0}, 4, "12, 14, 10, 10, 15"), 1));
    ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - 1 * 86400.0}, 5, "13, 15, 11, 11, 17"), 1));
    ASSERT_TRUE(open<StatisticsTableViewController>("StatisticsTableViewController", 1));
    EXPECT_TRUE(looksLike("statistics_list"));
}

// The chart segment: the totals of five days, oldest at the left, in the exercise's colour on white axes.
TEST_F(LaterScreenImagesTest, StatisticsChart)
{
    DataController& data = DataController::instance();
    const double start = startDate().timeIntervalSinceReferenceDate();
    const char* days[] = {"10, 12, 8, 8, 11", "12, 14, 10, 10, 15", "13, 15, 11, 11, 17", "8, 9, 7", "15, 17, 13, 13, 19"};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - (9 - i) * 86400.0}, i, days[i]), 1));
    ASSERT_TRUE(open<StatisticsTableViewController>("StatisticsTableViewController", 1));
    // Switching to the chart needs the following run before the window is drawn.
    tapText("Chart");
    run(0.5);
    EXPECT_TRUE(looksLike("statistics_chart"));
}

// Edit insets each row by the minus circle and narrows it, so the totals keep their place at the right;
// the minus then slides left with the row as the delete button comes in.
TEST_F(LaterScreenImagesTest, StatisticsListInEditModeBeforeAndAfterTheMinus)
{
    DataController& data = DataController::instance();
    const double start = startDate().timeIntervalSinceReferenceDate();
    ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - 3 * 86400.0}, 4, "12, 14, 10, 10, 15"), 1));
    ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - 1 * 86400.0}, 5, "13, 15, 11, 11, 17"), 1));
    auto screen = open<StatisticsTableViewController>("StatisticsTableViewController", 1);
    ASSERT_TRUE(screen);
    tapText("Edit");
    run(0.5);
    EXPECT_TRUE(looksLike("statistics_edit"));

    // Row 0 of section 0 holds the minus button that edit mode adds.
    const auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(cell);
    std::shared_ptr<UIView> minus;
    for (const auto& view : cell->subviews()) {
        // The minus is found among the cell's own subviews by its title, the minus sign.
        if (auto button = std::dynamic_pointer_cast<UIButton>(view); button && button->currentTitle() == "\u2212") minus = button;
    }
    tapView(minus);
    run(0.5);
    EXPECT_TRUE(looksLike("statistics_edit_delete"));
    // After the tap, the minus has slid past the cell's left edge.
    EXPECT_LT(minus->frame().origin.x, 0);
    // The content view keeps a fixed 30 points (22 + 8) to the right of the minus's left edge, so
    // the two move together.
    EXPECT_EQ(minus->frame().origin.x + 22 + 8, cell->contentView()->frame().origin.x);
}

TEST_F(LaterScreenImagesTest, SettingsWithThePickerOpen)
{
    // Exercise 4 is put on day 7, so the picker opens on a position other than the first.
    Global::instance().setDay(7, 4);
    ASSERT_TRUE(open<SettingsViewController>("SettingsViewController", 4));
    tapText("Go to week and day");
    run(0.5);
    EXPECT_TRUE(looksLike("settings_picker"));
}

TEST_F(LaterScreenImagesTest, RemindersWithThePickerOpen)
{
    // With first weekday 2 the week starts on Monday, as the schedule test in the exercise list
    // also expects.
    NSCalendar::setUserFirstWeekday(2);
    DataController& data = DataController::instance();
    // One reminder is created per weekday 0 to 6 for exercise 2, all at 0:00; then two of them are
    // updated with times.
    for (int32_t weekday = 0; weekday < 7; ++weekday) ASSERT_TRUE(data.createReminder(Reminder(weekday, 0, 0, 0), 2));
    ASSERT_TRUE(data.updateReminder(Reminder(1, 7, 30, 1), 2));
    ASSERT_TRUE(data.updateReminder(Reminder(3, 18, 15, 1), 2));
    ASSERT_TRUE(open<RemindersViewController>("RemindersViewController", 2));
    // Tapping a day opens the time picker for it.
    tapText("Wed");
    run(0.5);
    EXPECT_TRUE(looksLike("reminders_picker"));
}

}  // namespace
