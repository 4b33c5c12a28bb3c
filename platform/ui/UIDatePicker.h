#pragma once
// UIDatePicker: picks a time of day on wheels (hours, minutes in steps of minuteInterval, and AM/PM
// where the locale writes times in 12 hours), in the current calendar and time zone. Turning a wheel
// sets the date to the same day at the picked hour and minute (seconds 0) and, when that changed the
// time, sends value changed; setDate in code sends nothing. Only the time mode is shown; the other
// modes are kept as a value.
// The hour and minute wheels go round (23 is followed by 00, 12 by 1). The hour wheel moves the time by
// as many hours as it turned, so in 12 hours AM/PM turns with it where the hour passes 11 and 12:
// 11 AM one row on is 12 PM, 12 AM one row back is 11 PM, and a whole turn of 12 rows flips it.

#include <memory>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIPickerView.h"

enum UIDatePickerMode : int64_t {
    UIDatePickerModeTime = 0,
    UIDatePickerModeDate = 1,
    UIDatePickerModeDateAndTime = 2,
    UIDatePickerModeCountDownTimer = 3,
};

class UIDatePicker : public UIControl {
public:
    UIDatePicker() : UIDatePicker(CGRectZero) {}
    // A zero size becomes 320 x 216. The date starts as now.
    explicit UIDatePicker(CGRect frame);
    ~UIDatePicker() override;

    UIDatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(UIDatePickerMode mode) { mode_ = mode; }
    NSDate date() const { return date_; }
    void setDate(NSDate date);
    void setDate(NSDate date, bool animated) { setDate(date); }
    // 1 to 30 and a divisor of 60; other values are ignored.
    int64_t minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int64_t interval);
    // The calendar whose time zone the wheels show (the current calendar at creation).
    const std::shared_ptr<NSCalendar>& calendar() const { return calendar_; }
    void setCalendar(std::shared_ptr<NSCalendar> calendar);

    void layoutSubviews() override;

private:
    class Wheels;
    friend class Wheels;
    void showDate();
    // After a wheel turned; `hoursTurned` is how far the hour wheel did (0 for the others).
    void picked(int64_t hoursTurned);

    std::shared_ptr<Wheels> wheels_;
    std::shared_ptr<UIPickerView> picker_;
    std::shared_ptr<NSCalendar> calendar_;
    NSDate date_;
    UIDatePickerMode mode_ = UIDatePickerModeDateAndTime;
    int64_t minuteInterval_ = 1;
    bool twelveHours_ = true;
};
