#pragma once
// Tips1ViewController: the first tips page, the weekly schedule. The seven weekdays are listed from the
// user's first weekday on, and the training days (Monday, Wednesday, Friday) are checked in the
// exercise colour.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/screens/TipsViewController.h"

class UIImageView;
class UILabel;
class UITextView;

class Tips1ViewController : public TipsViewController {
public:
    // --- Outlets ---
    std::shared_ptr<UITextView> infoLabel() const { return infoLabel_.lock(); }
    void setInfoLabel(const std::shared_ptr<UITextView>& v) { infoLabel_ = v; }
    std::shared_ptr<UIView> borderView() const { return borderView_.lock(); }
    void setBorderView(const std::shared_ptr<UIView>& v) { borderView_ = v; }
    // checkBox1 ... checkBox7 and dayLabel1 ... dayLabel7 by position 0 to 6.
    std::shared_ptr<UIImageView> checkBox(size_t position) const { return checkBoxOutlets_.at(position).lock(); }
    void setCheckBox(size_t position, const std::shared_ptr<UIImageView>& v) { checkBoxOutlets_.at(position) = v; }
    std::shared_ptr<UILabel> dayLabel(size_t position) const { return dayLabelOutlets_.at(position).lock(); }
    void setDayLabel(size_t position, const std::shared_ptr<UILabel>& v) { dayLabelOutlets_.at(position) = v; }

    // The weekday (0 = Sunday ... 6 = Saturday) shown at each position, from the calendar's first
    // weekday on; filled at load.
    const std::vector<int32_t>& sortedIndexes() const { return sortedIndexes_; }

    void viewDidLoad() override;

private:
    std::weak_ptr<UITextView> infoLabel_;
    std::weak_ptr<UIView> borderView_;
    std::array<std::weak_ptr<UIImageView>, 7> checkBoxOutlets_;
    std::array<std::weak_ptr<UILabel>, 7> dayLabelOutlets_;
    std::vector<std::shared_ptr<UIImageView>> checkBoxes_;
    std::vector<std::shared_ptr<UILabel>> dayLabels_;
    std::vector<int32_t> sortedIndexes_;
};
