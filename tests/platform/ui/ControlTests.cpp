#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/TestSupport.h"

namespace {

class Controls : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        input = std::make_unique<UITouchInput>(window);
    }
    void TearDown() override
    {
        input.reset();
        window.reset();
        TrxTest::TearDown();
    }
    // Counts the value-changed events of a control.
    static std::shared_ptr<int> countChanges(UIControl& control)
    {
        auto count = std::make_shared<int>(0);
        control.addTarget([count](UIControl*) { ++*count; }, UIControlEventValueChanged);
        return count;
    }

    std::shared_ptr<UIWindow> window;
    std::unique_ptr<UITouchInput> input;
};

TEST_F(Controls, ASwitchFlipsOnATapAndSaysSoOnlyThen)
{
    auto toggle = std::make_shared<UISwitch>(CGRectMake(100, 100, 10, 10));
    EXPECT_EQ(toggle->frame().size, CGSizeMake(51, 31));
    window->addSubview(toggle);
    auto changes = countChanges(*toggle);

    input->tap({120, 115});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(*changes, 1);
    toggle->setOn(false, true);
    EXPECT_EQ(*changes, 1);
    input->drag({120, 115}, {120, 400});   // lifted far away: no flip
    EXPECT_FALSE(toggle->isOn());
    toggle->setEnabled(false);
    input->tap({120, 115});
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(Controls, ASegmentedControlSelectsTheTappedSegment)
{
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"List", "Chart"});
    segments->setFrame(CGRectMake(60, 200, 200, 29));
    window->addSubview(segments);
    auto changes = countChanges(*segments);
    EXPECT_EQ(segments->selectedSegmentIndex(), UISegmentedControlNoSegment);

    input->tap({210, 214});
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    input->tap({210, 214});   // already selected
    EXPECT_EQ(*changes, 1);
    input->tap({80, 214});
    EXPECT_EQ(segments->selectedSegmentIndex(), 0);
    EXPECT_EQ(*changes, 2);

    segments->setEnabled(false, 1);
    input->tap({210, 214});
    EXPECT_EQ(segments->selectedSegmentIndex(), 0);
    segments->insertSegmentWithTitle("Map", 0, false);
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);   // the selection moves with its segment
    EXPECT_EQ(segments->titleForSegmentAtIndex(0), "Map");
    EXPECT_EQ(segments->titleForSegmentAtIndex(5), "");

    // The titles are listed where they are shown.
    auto views = UIWindowSnapshot::visibleViews(*window);
    auto chart = std::find_if(views.begin(), views.end(), [](const auto& v) { return v.text == "Chart"; });
    ASSERT_NE(chart, views.end());
    EXPECT_GT(CGRectGetMinX(chart->frame), 60 + 2 * 200 / 3.0 - 1);
}

class WeekPicker : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    int64_t numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
    int64_t pickerViewNumberOfRowsInComponent(UIPickerView*, int64_t component) override { return component == 0 ? 6 : 3; }
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView*, int64_t row, int64_t component) override
    {
        return (component == 0 ? "Week " : "Day ") + std::to_string(row + 1);
    }
    void pickerViewDidSelectRowInComponent(UIPickerView*, int64_t row, int64_t component) override
    {
        selections.push_back({row, component});
    }
    std::vector<std::pair<int64_t, int64_t>> selections;
};

TEST_F(Controls, APickerSelectsRowsByDragAndByTapAndTellsItsDelegate)
{
    auto source = std::make_shared<WeekPicker>();
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 100, 320, 216));
    picker->setDataSource(source);
    picker->setDelegate(source);
    window->addSubview(picker);
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 6);
    picker->selectRow(2, 0, false);
    picker->selectRow(1, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_TRUE(source->selections.empty());   // selecting in code tells no one

    // The middle of the picker is y 208 in the window; the weeks are on the left half.
    input->drag({80, 208}, {80, 208 - 2 * 32});   // two rows up: two weeks on
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    input->tap({240, 208 + 32});   // the day below the middle
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    input->drag({80, 208}, {80, 208 - 10 * 32});   // stops at the last week
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    EXPECT_EQ(picker->rowsTurnedInComponent(0), 1);   // as far as it could go, not as far as the finger
    input->tap({80, 208 + 2 * 32});   // below the last week, where no row is: no turn, no change
    EXPECT_EQ(picker->rowsTurnedInComponent(0), 0);
    input->tap({80, 208});   // the selected row itself: no change
    EXPECT_EQ(source->selections, (std::vector<std::pair<int64_t, int64_t>>{{4, 0}, {2, 1}, {5, 0}}));

    // A row past the end selects the last; the visible rows are listed by their titles.
    picker->selectRow(6, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    const std::string listing = UIWindowSnapshot::describeVisibleViews(*window);
    EXPECT_NE(listing.find("\"Week 6\""), std::string::npos);
    EXPECT_EQ(listing.find("\"Week 1\""), std::string::npos) << listing;   // scrolled out of sight
}

TEST_F(Controls, ADatePickerPicksATimeOfTheSameDay)
{
    auto calendar = NSCalendar::currentCalendar();
    NSDateComponents parts = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, NSDate::date());
    parts.setHour(7);
    parts.setMinute(30);
    const NSDate morning = *calendar->dateFromComponents(parts);

    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 100, 320, 216));
    picker->setDatePickerMode(UIDatePickerModeTime);
    picker->setDate(morning, false);
    window->addSubview(picker);
    auto changes = countChanges(*picker);
    const std::string listing = UIWindowSnapshot::describeVisibleViews(*window);
    EXPECT_NE(listing.find("\"AM\""), std::string::npos) << listing;   // en_US writes 12 hours

    // Wheels: hours, minutes, AM/PM; the middle row is at y 208.
    input->tap({160, 208 + 32});   // one minute on
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(calendar->component(NSCalendarUnitHour, picker->date()), 7);
    EXPECT_EQ(calendar->component(NSCalendarUnitMinute, picker->date()), 31);
    input->tap({270, 208 + 32});   // PM
    EXPECT_EQ(calendar->component(NSCalendarUnitHour, picker->date()), 19);
    input->drag({55, 208}, {55, 208 - 5 * 32});   // five hours on from 7 PM: midnight, of the same day
    EXPECT_EQ(calendar->component(NSCalendarUnitHour, picker->date()), 0);
    EXPECT_EQ(calendar->component(NSCalendarUnitDay, picker->date()), parts.day());
    EXPECT_EQ(*changes, 3);

    picker->setMinuteInterval(15);
    picker->setMinuteInterval(7);   // not a divisor of 60: ignored
    EXPECT_EQ(picker->minuteInterval(), 15);
    input->tap({160, 208 + 32});   // from 0:30 (row 2 of 0, 15, 30, 45) to 0:45
    EXPECT_EQ(calendar->component(NSCalendarUnitMinute, picker->date()), 45);
    EXPECT_EQ(calendar->component(NSCalendarUnitSecond, picker->date()), 0);
}

// In 24 hours the hour and minute wheels go round: past 23 comes 00, before 00 comes 59.
TEST_F(Controls, ADatePickerOf24HoursWrapsItsWheels)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    auto calendar = NSCalendar::currentCalendar();
    NSDateComponents parts = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, NSDate::date());
    parts.setHour(23);
    parts.setMinute(0);
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 100, 320, 216));
    picker->setDate(*calendar->dateFromComponents(parts), false);
    window->addSubview(picker);
    const auto time = [&] {
        return NSString::format("%02d:%02d", calendar->component(NSCalendarUnitHour, picker->date()),
                                calendar->component(NSCalendarUnitMinute, picker->date()));
    };
    const std::string listing = UIWindowSnapshot::describeVisibleViews(*window);
    EXPECT_NE(listing.find("\"00\""), std::string::npos) << listing;   // below 23, in sight

    // Two wheels: hours on the left half, minutes on the right; the middle row is at y 208.
    input->tap({80, 208 + 32});   // the hour below 23
    EXPECT_EQ(time(), "00:00");
    input->drag({240, 208}, {240, 208 + 32});   // one minute back from 00
    EXPECT_EQ(time(), "00:59");
    input->drag({80, 208}, {80, 208 + 3 * 32});   // three hours back from 00
    EXPECT_EQ(time(), "21:59");
    EXPECT_EQ(calendar->component(NSCalendarUnitDay, picker->date()), parts.day());

    // A whole turn brings the same time back: nothing changed, nothing is sent.
    auto changes = countChanges(*picker);
    input->drag({80, 208}, {80, 208 - 24 * 32}, 24);
    input->drag({240, 208}, {240, 208 + 60 * 32}, 60);
    EXPECT_EQ(time(), "21:59");
    EXPECT_EQ(*changes, 0);
}

// In 12 hours the hour wheel goes round too, and moves the time by as many hours as it turned: AM/PM
// turns where the hour passes 11 and 12, as on a clock, and a whole turn flips it.
TEST_F(Controls, ADatePickerOf12HoursTurnsAMAndPMWithItsHourWheel)
{
    auto calendar = NSCalendar::currentCalendar();
    NSDateComponents parts = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, NSDate::date());
    parts.setHour(11);
    parts.setMinute(0);
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 100, 320, 216));
    picker->setDate(*calendar->dateFromComponents(parts), false);
    window->addSubview(picker);
    auto changes = countChanges(*picker);
    std::shared_ptr<UIPickerView> wheels;
    for (const auto& sub : picker->subviews())
        if (auto w = std::dynamic_pointer_cast<UIPickerView>(sub)) wheels = w;
    ASSERT_TRUE(wheels);

    // The hour wheel is the left one of three; the middle row is at y 208, a row 32 high.
    enum Way { Drag, Tap };
    struct Step {
        const char* name;
        Way way;
        int rows;   // positive: towards later hours
        int hour;   // the time after it, 0 to 23
    };
    const Step steps[] = {
        {"11 AM one row on", Drag, 1, 12},
        {"12 PM one row on", Tap, 1, 13},
        {"1 PM one row back", Drag, -1, 12},
        {"12 PM one row back", Tap, -1, 11},
        {"11 AM a whole turn on", Drag, 12, 23},
        {"11 PM one row on", Tap, 1, 0},
        {"12 AM one row on", Drag, 1, 1},
        {"1 AM one row back", Tap, -1, 0},
        {"12 AM one row back", Drag, -1, 23},
        {"11 PM three rows on", Tap, 3, 2},
        {"2 AM a whole turn back", Drag, -12, 14},
    };
    int sent = 0;
    for (const Step& step : steps) {
        if (step.way == Tap) input->tap({55, CGFloat(208 + 32 * step.rows)});
        else input->drag({55, 208}, {55, CGFloat(208 - 32 * step.rows)}, 12);
        EXPECT_EQ(calendar->component(NSCalendarUnitHour, picker->date()), step.hour) << "case " << step.name;
        EXPECT_EQ(calendar->component(NSCalendarUnitMinute, picker->date()), 0) << "case " << step.name;
        EXPECT_EQ(calendar->component(NSCalendarUnitDay, picker->date()), parts.day()) << "case " << step.name;
        // The wheels show that time.
        EXPECT_EQ(wheels->selectedRowInComponent(0), (step.hour + 11) % 12) << "case " << step.name;
        EXPECT_EQ(wheels->selectedRowInComponent(2), step.hour >= 12 ? 1 : 0) << "case " << step.name;
        EXPECT_EQ(*changes, ++sent) << "case " << step.name;
    }
}

class DigitsOnly : public UITextFieldDelegate {
public:
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField*, NSRange range, const std::string& string) override
    {
        ranges.push_back(range);
        return string.find_first_not_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(UITextField*) override
    {
        ++returns;
        return true;
    }
    std::vector<NSRange> ranges;
    int returns = 0;
};

TEST_F(Controls, ATextFieldTakesTypedTextWhileItIsTheFirstResponder)
{
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 200, 30));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setPlaceholder("Repetitions");
    field->setKeyboardType(UIKeyboardTypeNumberPad);
    auto delegate = std::make_shared<DigitsOnly>();
    field->setDelegate(delegate);
    window->addSubview(field);
    std::vector<std::string> edits;
    field->addTarget([&](UIControl* c) { edits.push_back(static_cast<UITextField*>(c)->text()); }, UIControlEventEditingChanged);
    int notifications = 0;
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [&](const NSNotification&) { ++notifications; }, UITextFieldTextDidChangeNotification, field.get());
    EXPECT_EQ(field->displayedText(), "Repetitions");

    input->tap({100, 115});
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    auto* keys = dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get());
    ASSERT_NE(keys, nullptr);
    keys->insertText("4");
    keys->insertText("x");   // refused by the delegate
    keys->insertText("5");
    keys->deleteBackward();
    keys->insertText("2");
    EXPECT_EQ(field->text(), "42");
    EXPECT_EQ(edits, (std::vector<std::string>{"4", "45", "4", "42"}));
    EXPECT_EQ(notifications, 4);
    EXPECT_EQ(delegate->ranges[3], NSMakeRange(1, 1));   // the backspace replaced the second unit
    keys->insertText("\n");
    EXPECT_EQ(delegate->returns, 1);

    // Another field taking the focus ends this one's editing.
    auto other = std::make_shared<UITextField>(CGRectMake(20, 200, 200, 30));
    window->addSubview(other);
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    other->removeFromSuperview();
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(Controls, TextViewsCanBeKeptFromBecomingFirstResponderForTheWholeProcess)
{
    auto view = std::make_shared<UITextView>(CGRectMake(0, 100, 320, 100));
    view->setText("Tips for the first week");
    window->addSubview(view);
    input->tap({100, 150});
    EXPECT_TRUE(view->isFirstResponder());
    dynamic_cast<UIKeyInput*>(view.get())->insertText("!");
    EXPECT_EQ(view->text(), "Tips for the first week!");
    view->resignFirstResponder();

    UITextView::setCanBecomeFirstResponderOverride([](const UITextView&) { return false; });
    input->tap({100, 150});
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(view->becomeFirstResponder());
    UITextView::setCanBecomeFirstResponderOverride({});

    view->setEditable(false);
    view->becomeFirstResponder();
    view->insertText("?");
    EXPECT_EQ(view->text(), "Tips for the first week!");
}

// Counts what a text view tells its delegate.
class TextViewChanges : public UITextViewDelegate {
public:
    int changes = 0;
    void textViewDidChange(UITextView*) override { ++changes; }
};

TEST_F(Controls, ATextViewEditsAtItsCaretAndKeepsTheCaretInSightAsTheTextGrows)
{
    auto view = std::make_shared<UITextView>(CGRectMake(0, 100, 200, 60));
    view->setFont(UIFont::systemFontOfSize(15));
    auto delegate = std::make_shared<TextViewChanges>();
    view->setDelegate(delegate);
    window->addSubview(view);
    view->setText("Push");
    EXPECT_EQ(view->selectedRange(), NSMakeRange(4, 0));
    input->tap({100, 130});
    ASSERT_TRUE(view->isFirstResponder());

    // Typing goes in at the caret, the backspace key takes the character before it.
    view->insertText("-ups");
    view->setSelectedRange(NSMakeRange(4, 0));
    view->insertText("!");
    EXPECT_EQ(view->text(), "Push!-ups");
    EXPECT_EQ(view->selectedRange(), NSMakeRange(5, 0));
    view->deleteBackward();
    view->deleteBackward();
    EXPECT_EQ(view->text(), "Pus-ups");
    EXPECT_EQ(view->selectedRange(), NSMakeRange(3, 0));
    const CGRect onFirstLine = view->caretRect();
    view->insertText("\n");
    EXPECT_EQ(view->text(), "Pus\n-ups");
    const CGRect onSecondLine = view->caretRect();
    EXPECT_EQ(onSecondLine.origin.x, 5);   // the start of a line: the line padding
    EXPECT_GT(onSecondLine.origin.y, onFirstLine.origin.y + 10);
    EXPECT_EQ(delegate->changes, 5);

    // The caret shows in the tint colour while the view is being edited.
    auto shownCaret = [&] {
        const CGRect caret = view->convertRectToView(view->caretRect(), window.get());
        auto image = UIWindowSnapshot::imageOfWindow(*window, 1);
        return CGImageGetPixel(image->CGImage(), size_t(caret.origin.x + 1), size_t(CGRectGetMidY(caret)));
    };
    EXPECT_NE(shownCaret(), (CGPixel{255, 255, 255, 255}));

    // Words wrap at the width; the view scrolls within its frame to keep the caret in sight.
    view->setSelectedRange(NSMakeRange(NSString::length(view->text()), 0));
    for (int i = 0; i < 12; ++i) view->insertText(" and more");
    EXPECT_EQ(view->contentSize().width, 200);
    EXPECT_GT(view->contentSize().height, 100);
    EXPECT_GT(view->contentOffset().y, 0);
    EXPECT_LE(CGRectGetMaxY(view->caretRect()), view->contentOffset().y + 60);
    EXPECT_LE(view->caretRect().origin.x, 200);

    view->resignFirstResponder();
    EXPECT_EQ(shownCaret(), (CGPixel{255, 255, 255, 255}));
}

TEST_F(Controls, AScrollViewScrollsByPanWithinItsContentAndTakesTheTouchFromAButton)
{
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400));
    scroll->setContentSize({320, 1000});
    auto button = std::make_shared<UIButton>(CGRectMake(0, 100, 320, 60));
    int presses = 0;
    button->addTarget([&](UIControl*) { ++presses; }, UIControlEventTouchUpInside);
    scroll->addSubview(button);
    window->addSubview(scroll);

    input->drag({160, 130}, {160, 30});
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(button->isHighlighted());
    // The button has moved up with the content.
    input->tap({160, 30});
    EXPECT_EQ(presses, 1);

    input->drag({160, 300}, {160, -900});
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 600));   // the end of the content
    input->drag({160, 100}, {160, 1000});
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    scroll->scrollRectToVisible(CGRectMake(0, 900, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 550));
}

TEST_F(Controls, APageControlStepsOnePageTowardsTheTap)
{
    auto dots = std::make_shared<UIPageControl>(CGRectMake(0, 500, 320, 37));
    dots->setNumberOfPages(5);
    window->addSubview(dots);
    auto changes = countChanges(*dots);
    input->tap({300, 518});
    input->tap({300, 518});
    EXPECT_EQ(dots->currentPage(), 2);
    input->tap({10, 518});
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_EQ(*changes, 3);
    EXPECT_EQ(UIPageControl::sizeForNumberOfPages(5).width, 5 * 7 + 4 * 9);
    dots->setHidesForSinglePage(true);
    dots->setNumberOfPages(1);
    EXPECT_TRUE(dots->isHidden());
    EXPECT_EQ(dots->currentPage(), 0);
}

}  // namespace
