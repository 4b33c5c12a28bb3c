/*
 * A time-of-day picker built on a picker view with hour, minute and, for twelve-hour locales,
 * AM/PM wheels. The nested Wheels object answers the picker's data source and delegate calls from
 * the owner's settings. showDate turns date_ into wheel rows, and picked turns the rows back into
 * a date on the same day, sending ValueChanged when it changes.
 */
#include "platform/ui/UIDatePicker.h"

#include <string>

#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSString.h"

// The wheels' data source and delegate, answering for the date picker.
class UIDatePicker::Wheels : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    explicit Wheels(UIDatePicker* owner) : owner(owner) {}

    int64_t numberOfComponentsInPickerView(UIPickerView*) override { return owner->twelveHours_ ? 3 : 2; }

    int64_t pickerViewNumberOfRowsInComponent(UIPickerView*, int64_t component) override
    {
        switch (component) {
        case 0: return owner->twelveHours_ ? 12 : 24;
        // E.g. an interval of 15 gives 4 rows, 00 to 45.
        case 1: return 60 / owner->minuteInterval_;
        default: return 2;
        }
    }

    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView*, int64_t row, int64_t component) override
    {
        switch (component) {
        // Twelve-hour rows 0 to 11 read 1 to 12.
        case 0: return owner->twelveHours_ ? NSString::format("%d", row + 1) : NSString::format("%02d", row);
        case 1: return NSString::format("%02d", row * owner->minuteInterval_);
        default: return row == 0 ? am : pm;
        }
    }

    void pickerViewDidSelectRowInComponent(UIPickerView* picker, int64_t, int64_t component) override
    {
        // Only the hour wheel passes how far it turned, which picked needs to move the AM/PM
        // wheel.
        owner->picked(component == 0 ? picker->rowsTurnedInComponent(0) : 0);
    }

    UIDatePicker* owner;
    std::string am = "AM", pm = "PM";
};

namespace {

// Whether the locale writes a short time with a day period (AM/PM).
bool localeUsesTwelveHours()
{
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterNoStyle);
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    bool quoted = false;
    // Text inside single quotes is literal, so an 'a' there is not a day period.
    for (char ch : formatter.dateFormat()) {
        if (ch == '\'') quoted = !quoted;
        else if (!quoted && ch == 'a') return true;
    }
    return false;
}

}  // namespace

UIDatePicker::UIDatePicker(CGRect frame)
    : UIControl(frame.size == CGSizeZero ? CGRectMake(frame.origin.x, frame.origin.y, 320, 216) : frame),
      calendar_(NSCalendar::currentCalendar()), date_(NSDate::date())
{
    wheels_ = std::make_shared<Wheels>(this);
    twelveHours_ = localeUsesTwelveHours();
    if (twelveHours_) {
        NSDateFormatter formatter;
        formatter.setDateFormat("a");
        formatter.setTimeZone(calendar_->timeZone());
        NSDate midnight = calendar_->startOfDayForDate(date_);
        // The locale's own day-period texts are taken from 09:00 and 21:00 of today in the
        // calendar's time zone.
        wheels_->am = formatter.stringFromDate(midnight.dateByAddingTimeInterval(9 * 3600));
        wheels_->pm = formatter.stringFromDate(midnight.dateByAddingTimeInterval(21 * 3600));
    }
    picker_ = std::make_shared<UIPickerView>(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    // The hours and minutes of a day go round: 23 is followed by 00, 12 by 1.
    picker_->setWrapsComponent(0, true);
    picker_->setWrapsComponent(1, true);
    addSubview(picker_);
    showDate();
}

// The shared wheels object can outlive the date picker, so its back pointer is cleared.
UIDatePicker::~UIDatePicker() { wheels_->owner = nullptr; }

void UIDatePicker::setDate(NSDate date)
{
    date_ = date;
    showDate();
}

void UIDatePicker::setMinuteInterval(int64_t interval)
{
    // Only divisors of 60 up to 30 are taken; 7 or 45 leave the interval unchanged.
    if (interval < 1 || interval > 30 || 60 % interval != 0) return;
    minuteInterval_ = interval;
    picker_->reloadAllComponents();
    showDate();
}

void UIDatePicker::setCalendar(std::shared_ptr<NSCalendar> calendar)
{
    if (!calendar) return;
    calendar_ = std::move(calendar);
    showDate();
}

void UIDatePicker::layoutSubviews() { picker_->setFrame(bounds()); }

void UIDatePicker::showDate()
{
    const int64_t hour = calendar_->component(NSCalendarUnitHour, date_);
    const int64_t minute = calendar_->component(NSCalendarUnitMinute, date_);
    if (twelveHours_) {
        // Hour 0 becomes row 11 (12), hour 13 row 0 (1) with the PM row.
        picker_->selectRow((hour % 12 == 0 ? 12 : hour % 12) - 1, 0, false);
        picker_->selectRow(hour >= 12 ? 1 : 0, 2, false);
    } else {
        picker_->selectRow(hour, 0, false);
    }
    // Minutes round down to the interval: 37 with an interval of 15 shows 30.
    picker_->selectRow(minute / minuteInterval_, 1, false);
}

void UIDatePicker::picked(int64_t hoursTurned)
{
    // Maps a twelve-hour row to a 24-hour hour: row 11 (12) with AM gives 0, with PM gives 12.
    const auto hourOf = [](int64_t row, bool pm) { return (row + 1) % 12 + (pm ? 12 : 0); };
    const int64_t hourRow = picker_->selectedRowInComponent(0);
    if (twelveHours_ && hoursTurned != 0) {
        // The time moves by the hours turned; the AM/PM wheel follows it round the day.
        const int64_t before = hourOf(((hourRow - hoursTurned) % 12 + 12) % 12, picker_->selectedRowInComponent(2) == 1);
        // E.g. turning one row from 11 AM (row 10) to 12 (row 11): before is 11, after is 12, so
        // the wheel moves to PM and the hour becomes 12.
        const int64_t after = ((before + hoursTurned) % 24 + 24) % 24;
        picker_->selectRow(after >= 12 ? 1 : 0, 2, true);
    }
    const int64_t hour = twelveHours_ ? hourOf(hourRow, picker_->selectedRowInComponent(2) == 1) : hourRow;
    const int64_t minute = picker_->selectedRowInComponent(1) * minuteInterval_;
    NSDateComponents parts =
        calendar_->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, date_);
    parts.setHour(hour);
    parts.setMinute(minute);
    parts.setSecond(0);
    const auto picked = calendar_->dateFromComponents(parts);
    // A whole turn of a wheel that brings the same time back changes nothing.
    if (!picked || *picked == date_) return;
    date_ = *picked;
    sendActionsForControlEvents(UIControlEventValueChanged);
}
