#pragma once
// ReminderCell: a row of the reminders list (reuse identifier "Cell"): the weekday, the time and the
// switch that turns the weekday's reminder on and off. The storyboard scene makes its views, sets the
// outlets and wires the switch's value-changed event to the screen's switchValueChanged.

#include <memory>

#include "platform/ui/UITableViewCell.h"

class UILabel;
class UISwitch;

class ReminderCell : public UITableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "Cell";

    ReminderCell() : UITableViewCell(UITableViewCellStyleDefault, ReuseIdentifier) {}

    // --- Outlets ---
    std::shared_ptr<UILabel> labelDay() const { return labelDay_.lock(); }
    void setLabelDay(const std::shared_ptr<UILabel>& v) { labelDay_ = v; }
    std::shared_ptr<UILabel> labelTime() const { return labelTime_.lock(); }
    void setLabelTime(const std::shared_ptr<UILabel>& v) { labelTime_ = v; }
    std::shared_ptr<UISwitch> switcher() const { return switcher_.lock(); }
    void setSwitcher(const std::shared_ptr<UISwitch>& v) { switcher_ = v; }

    // Whether the row's separator line was added; a cell handed out again keeps the one it has.
    bool hasSeparator() const { return hasSeparator_; }
    void setHasSeparator(bool has) { hasSeparator_ = has; }

private:
    std::weak_ptr<UILabel> labelDay_;
    std::weak_ptr<UILabel> labelTime_;
    std::weak_ptr<UISwitch> switcher_;
    bool hasSeparator_ { false };
};
