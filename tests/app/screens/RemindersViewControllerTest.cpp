#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "app/screens/ReminderCell.h"
#include "app/screens/RemindersViewController.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UILocalNotification.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITouchInput.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

class RemindersScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        NSCalendar::setUserFirstWeekday(2);   // Monday first, unless a test says otherwise
    }

    // Shows the exercise's reminders; a second call pushes another reminders screen over the first.
    void open()
    {
        screen = std::dynamic_pointer_cast<RemindersViewController>(
            storyboard->instantiateViewControllerWithIdentifier("RemindersViewController"));
        ASSERT_TRUE(screen);
        screen->setTraining(kSquats);
        if (!navigation) {
            show(screen);
        } else {
            navigation->pushViewController(screen, false);
            run(0.5);
        }
    }

    // The weekdays shown, top to bottom.
    std::vector<std::string> shownDays()
    {
        std::vector<std::string> days;
        for (const auto& cell : screen->tableView()->visibleCells())
            if (auto reminder = std::dynamic_pointer_cast<ReminderCell>(cell)) days.push_back(reminder->labelDay()->text());
        return days;
    }

    std::shared_ptr<ReminderCell> rowOf(const std::string& weekday)
    {
        for (const auto& cell : screen->tableView()->visibleCells()) {
            auto reminder = std::dynamic_pointer_cast<ReminderCell>(cell);
            if (reminder && reminder->labelDay()->text() == weekday) return reminder;
        }
        ADD_FAILURE() << "no row of " << weekday;
        return nullptr;
    }

    void tapSwitchOf(const std::string& weekday)
    {
        auto row = rowOf(weekday);
        ASSERT_TRUE(row);
        tapView(row->switcher());
    }

    // The row above the open picker.
    std::string dayAbovePicker()
    {
        if (!screen->pickerIndexPath()) return "(no picker)";
        auto cell = std::dynamic_pointer_cast<ReminderCell>(
            screen->tableView()->cellForRowAtIndexPath({0, screen->pickerIndexPath()->row - 1}));
        return cell ? cell->labelDay()->text() : "(no row)";
    }

    std::shared_ptr<UIDatePicker> shownPicker()
    {
        if (!screen->pickerIndexPath()) return nullptr;
        auto cell = screen->tableView()->cellForRowAtIndexPath(*screen->pickerIndexPath());
        return cell ? std::dynamic_pointer_cast<UIDatePicker>(cell->viewWithTag(RemindersViewController::PickerViewTag))
                    : nullptr;
    }

    // The exercise's weekly notifications: weekday → when they fire next.
    static std::map<std::string, NSDate> weeklyNotifications()
    {
        std::map<std::string, NSDate> found;
        auto app = UIApplication::sharedApplication();
        for (const auto& n : app->scheduledLocalNotifications()) {
            const auto weekday = n->userInfo().find(std::to_string(kSquats));
            if (weekday != n->userInfo().end())
                found[weekday->second.stringValue()] = app->nextFireDateForLocalNotification(n).value_or(NSDate{});
        }
        return found;
    }
    static size_t notificationCount() { return UIApplication::sharedApplication()->scheduledLocalNotifications().size(); }

    static Reminder stored(int32_t weekday)
    {
        const auto all = DataController::instance().selectRemindersByTraining(kSquats);
        return size_t(weekday) < all.size() ? all[size_t(weekday)] : Reminder(-1, -1, -1, 0);
    }

    // Hours after the tests' start (Monday 2014-03-03 10:00 in Berlin).
    static NSDate startPlus(double hours) { return NSDate{startDate().timeIntervalSinceReferenceDate() + hours * 3600}; }

    std::shared_ptr<RemindersViewController> screen;
};

TEST_F(RemindersScreenTest, TheFirstVisitMakesSevenRowsListedFromTheCalendarsFirstWeekday)
{
    struct Case {
        int64_t firstWeekday;
        std::vector<std::string> days;
    };
    const Case cases[] = {
        {2, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
        {1, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstWeekday);
        NSCalendar::setUserFirstWeekday(c.firstWeekday);
        open();
        EXPECT_EQ(screen->title(), "Reminders");
        EXPECT_EQ(shownDays(), c.days);
        for (const auto& cell : screen->tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<ReminderCell>(cell);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->labelTime()->text(), "12:00 AM");
            EXPECT_FALSE(row->switcher()->isOn());
        }
        // The table holds the seven weekdays, all off at 00:00; the second visit makes none.
        const auto rows = DataController::instance().selectRemindersByTraining(kSquats);
        ASSERT_EQ(rows.size(), 7u);
        for (int32_t weekday = 0; weekday < 7; ++weekday) EXPECT_EQ(rows[size_t(weekday)], Reminder(weekday, 0, 0, 0));
    }
    EXPECT_EQ(notificationCount(), 0u);
}

TEST_F(RemindersScreenTest, ACellFilledAgainKeepsItsOneSeparator)
{
    open();
    for (int i = 0; i < 4; ++i) {
        screen->tableView()->reloadData();
        run(0.1);
    }
    const auto cells = screen->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 7u);
    for (size_t row = 0; row < cells.size(); ++row) EXPECT_EQ(ScreenTestSupport::separatorsOf(*cells[row]), 1) << "row " << row;
}

TEST_F(RemindersScreenTest, AMissingWeekdayRowIsMadeOnTheNextVisit)
{
    DataController& data = DataController::instance();
    for (int32_t weekday : {0, 1, 2, 4, 5, 6}) ASSERT_TRUE(data.createReminder(Reminder(weekday, 0, 0, 0), kSquats));
    ASSERT_TRUE(data.updateReminder(Reminder(5, 19, 15, 1), kSquats));
    open();
    EXPECT_EQ(shownDays(), (std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    EXPECT_EQ(rowOf("Fri")->labelTime()->text(), "7:15 PM");
    EXPECT_TRUE(rowOf("Fri")->switcher()->isOn());
    EXPECT_EQ(stored(3), Reminder(3, 0, 0, 0));
}

TEST_F(RemindersScreenTest, SwitchingAReminderOnSchedulesItsWeekdayAndOffCancelsBothKinds)
{
    open();
    tapSwitchOf("Wed");
    EXPECT_TRUE(stored(3).enable());
    // Wednesday 00:00 in Berlin, two days after the Monday morning of the test.
    const auto weekly = weeklyNotifications();
    ASSERT_EQ(weekly.size(), 1u);
    ASSERT_TRUE(weekly.count("3"));
    EXPECT_EQ(weekly.at("3"), startPlus(38));

    // A postponement of the same reminder goes with it.
    Reminder postponed = stored(3);
    postponed.setMinutesNotification(30);
    IncrementBadge::addNotification(postponed, kSquats, true);
    ASSERT_EQ(notificationCount(), 2u);

    tapSwitchOf("Wed");
    EXPECT_FALSE(stored(3).enable());
    EXPECT_EQ(notificationCount(), 0u);
}

TEST_F(RemindersScreenTest, PickingATimeSwitchesTheReminderOnAndItFiresThen)
{
    open();
    tapText("Tue");
    ASSERT_EQ(dayAbovePicker(), "Tue");
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->tag(), RemindersViewController::PickerViewTag);
    EXPECT_EQ(picker->date(), startPlus(-10));   // today at the reminder's 00:00

    // The 11 above 12 AM is 11 PM; then 11 AM, and 11:03.
    tapText("11");
    EXPECT_EQ(stored(2), Reminder(2, 23, 0, 1));
    EXPECT_EQ(rowOf("Tue")->labelTime()->text(), "11:00 PM");
    EXPECT_TRUE(rowOf("Tue")->switcher()->isOn());
    tapText("AM");
    EXPECT_EQ(stored(2), Reminder(2, 11, 0, 1));
    EXPECT_EQ(rowOf("Tue")->labelTime()->text(), "11:00 AM");
    tapText("03");
    EXPECT_EQ(stored(2), Reminder(2, 11, 3, 1));
    EXPECT_EQ(rowOf("Tue")->labelTime()->text(), "11:03 AM");
    const auto weekly = weeklyNotifications();
    ASSERT_EQ(weekly.size(), 1u);
    EXPECT_EQ(weekly.at("2"), startPlus(25 + 3.0 / 60));

    // Tuesday morning comes: the reminder has fired and waits to be handled.
    run(25 * 3600);
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(kSquats));
    run(4 * 60);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(kSquats));
}

// The hour wheel goes round in every language, and in 12 hours AM/PM turns with it; after every turn
// the row shows the time that is stored.
TEST_F(RemindersScreenTest, TheHourWheelGoesRoundAndTheRowShowsTheStoredTime)
{
    enum Way { Drag, Tap };
    struct Step {
        Way way;
        int rows;   // positive: towards later hours
        int hour;   // the time after it, 0 to 23
    };
    // From 11:00, over 11 to 12 and 12 to 1 both ways, twice round the day.
    const Step steps[] = {
        {Drag, 1, 12}, {Tap, 1, 13},  {Drag, -1, 12}, {Tap, -1, 11}, {Drag, 12, 23},  {Tap, 1, 0},
        {Drag, 1, 1},  {Tap, -1, 0},  {Drag, -1, 23}, {Tap, -1, 22}, {Drag, -12, 10},
    };
    struct Language {
        const char* lang;
        bool twelveHours;
    };
    const Language languages[] = {{"en_US.UTF-8", true}, {"de_DE.UTF-8", false}, {"ru_RU.UTF-8", false}};
    const auto written = [](int hour, bool twelveHours) {
        if (!twelveHours) return NSString::format("%02d:00", hour);
        return NSString::format("%d:00 %s", hour % 12 == 0 ? 12 : hour % 12, hour < 12 ? "AM" : "PM");
    };

    open();   // makes the rows
    for (const Language& language : languages) {
        setenv("LANG", language.lang, 1);
        ASSERT_TRUE(DataController::instance().updateReminder(Reminder(1, 11, 0, 0), kSquats));
        open();
        tapView(screen->tableView()->cellForRowAtIndexPath({0, 0}));
        auto picker = shownPicker();
        ASSERT_TRUE(picker) << language.lang;
        // The hour wheel is the wheels' first column.
        std::shared_ptr<UIPickerView> wheels;
        for (const auto& sub : picker->subviews())
            if (auto w = std::dynamic_pointer_cast<UIPickerView>(sub)) wheels = w;
        ASSERT_TRUE(wheels && !wheels->subviews().empty()) << language.lang;
        const CGRect hours = wheels->subviews().front()->convertRectToView(wheels->subviews().front()->bounds(), nullptr);
        const CGPoint middle = CGPointMake(CGRectGetMidX(hours), CGRectGetMidY(hours));
        const CGFloat row = wheels->rowSizeForComponent(0).height;

        auto app = UIApplication::sharedApplication();
        UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            if (step.way == Tap) input.tap(CGPointMake(middle.x, middle.y + row * step.rows));
            else input.drag(middle, CGPointMake(middle.x, middle.y - row * step.rows), 12);
            run(0.5);
            const std::string name = std::string(language.lang) + " step " + std::to_string(i);
            EXPECT_EQ(stored(1), Reminder(1, step.hour, 0, 1)) << "case " << name;
            auto monday = std::dynamic_pointer_cast<ReminderCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
            ASSERT_TRUE(monday) << "case " << name;
            EXPECT_EQ(monday->labelTime()->text(), written(step.hour, language.twelveHours)) << "case " << name;
        }
    }
}

TEST_F(RemindersScreenTest, ThePickerOpensUnderTheTappedRowClosesOnASecondTapAndMoves)
{
    DataController& data = DataController::instance();
    open();
    ASSERT_TRUE(data.updateReminder(Reminder(4, 18, 45, 0), kSquats));
    open();   // again, to read Thursday's time

    tapText("Mon");
    ASSERT_TRUE(screen->pickerIndexPath());
    EXPECT_EQ(screen->pickerIndexPath()->row, 1);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 8);
    tapText("Mon");
    EXPECT_FALSE(screen->pickerIndexPath());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 7);

    tapText("Mon");
    // Thursday lies below the open picker: the picker moves under it.
    tapText("Thu");
    ASSERT_TRUE(screen->pickerIndexPath());
    EXPECT_EQ(screen->pickerIndexPath()->row, 4);
    run(0.5);
    EXPECT_EQ(dayAbovePicker(), "Thu");
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->date(), startPlus(8.75));
    // Back above it: the picker moves up under Tuesday.
    tapText("Tue");
    EXPECT_EQ(screen->pickerIndexPath()->row, 2);
    run(0.5);
    EXPECT_EQ(dayAbovePicker(), "Tue");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 8);
    EXPECT_EQ(notificationCount(), 0u);   // looking changes nothing
}

TEST_F(RemindersScreenTest, SwitchingOffTheReminderAboveTheOpenPickerClosesIt)
{
    open();
    tapText("Tue");
    tapText("10");   // two rows above 12 AM: 10 PM
    ASSERT_TRUE(stored(2).enable());

    // Another row's switch leaves the picker where it is.
    tapSwitchOf("Fri");
    tapSwitchOf("Fri");
    ASSERT_TRUE(screen->pickerIndexPath());

    tapSwitchOf("Tue");
    EXPECT_FALSE(screen->pickerIndexPath());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 7);
    EXPECT_EQ(stored(2), Reminder(2, 22, 0, 0));   // the time is kept
    EXPECT_EQ(notificationCount(), 0u);
}

// A change of a reminder whose row the database refuses shows the reminder as it is stored (its time,
// its switch, the picker open under it) and leaves its notification as it was. The alert says why
// once: a second refused change while the trouble lasts shows none.
TEST_F(RemindersScreenTest, AChangeTheDatabaseRefusesShowsTheReminderAsStored)
{
    open();   // makes the rows
    const Reminder tuesday(2, 7, 30, 1);
    ASSERT_TRUE(DataController::instance().updateReminder(tuesday, kSquats));
    IncrementBadge::addNotification(tuesday, kSquats, false);
    open();
    const auto notifications = weeklyNotifications();
    ASSERT_EQ(notifications.size(), 1u);
    RawDatabase().exec("CREATE TRIGGER refuse BEFORE UPDATE ON REMINDERS BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");

    tapText("Tue");
    ASSERT_EQ(dayAbovePicker(), "Tue");
    tapText("8");   // 8:30 AM
    EXPECT_EQ(stored(2), tuesday);
    EXPECT_EQ(rowOf("Tue")->labelTime()->text(), "7:30 AM");
    EXPECT_TRUE(rowOf("Tue")->switcher()->isOn());
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->date(), startPlus(-2.5));   // today at 7:30
    EXPECT_EQ(weeklyNotifications(), notifications);
    const auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "The reminder could not be saved: the training database " + RawDatabase::path().string() +
                                        " could not be written (disk I/O error). It stays as it was stored.");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    run(0.5);

    // Switches of the row below the open picker and of the row above it.
    tapSwitchOf("Fri");
    EXPECT_FALSE(rowOf("Fri")->switcher()->isOn());
    EXPECT_FALSE(stored(5).enable());
    tapSwitchOf("Tue");
    EXPECT_TRUE(rowOf("Tue")->switcher()->isOn());
    EXPECT_EQ(dayAbovePicker(), "Tue") << "the picker stays open under a reminder still on";
    EXPECT_EQ(weeklyNotifications(), notifications);
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

}  // namespace
