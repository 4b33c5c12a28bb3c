#pragma once
// MainCell: a row of the exercise list (reuse identifier "Cell"): the exercise's picture, title and
// where the user stands in its programme, a badge for a past-due reminder, and below them, seen when
// the row is expanded, the buttons start, statistics, settings and reminders. The storyboard scene
// makes its views, sets the outlets and wires the buttons to the list's actions.

#include <memory>

#include "platform/ui/UITableViewCell.h"

class UIButton;
class UIImageView;
class UILabel;

class MainCell : public UITableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "Cell";

    MainCell() : UITableViewCell(UITableViewCellStyleDefault, ReuseIdentifier) {}

    // --- Outlets ---
    std::shared_ptr<UILabel> titleLabel() const { return titleLabel_.lock(); }
    void setTitleLabel(const std::shared_ptr<UILabel>& v) { titleLabel_ = v; }
    std::shared_ptr<UILabel> dayLabel() const { return dayLabel_.lock(); }
    void setDayLabel(const std::shared_ptr<UILabel>& v) { dayLabel_ = v; }
    std::shared_ptr<UIImageView> trainingImage() const { return trainingImage_.lock(); }
    void setTrainingImage(const std::shared_ptr<UIImageView>& v) { trainingImage_ = v; }
    std::shared_ptr<UILabel> badge() const { return badge_.lock(); }
    void setBadge(const std::shared_ptr<UILabel>& v) { badge_ = v; }
    std::shared_ptr<UIImageView> lineImage() const { return lineImage_.lock(); }
    void setLineImage(const std::shared_ptr<UIImageView>& v) { lineImage_ = v; }
    std::shared_ptr<UIButton> startButton() const { return startButton_.lock(); }
    void setStartButton(const std::shared_ptr<UIButton>& v) { startButton_ = v; }
    std::shared_ptr<UIButton> statisticsButton() const { return statisticsButton_.lock(); }
    void setStatisticsButton(const std::shared_ptr<UIButton>& v) { statisticsButton_ = v; }
    std::shared_ptr<UIButton> settingsButton() const { return settingsButton_.lock(); }
    void setSettingsButton(const std::shared_ptr<UIButton>& v) { settingsButton_ = v; }
    std::shared_ptr<UIButton> btnReminders() const { return btnReminders_.lock(); }
    void setBtnReminders(const std::shared_ptr<UIButton>& v) { btnReminders_ = v; }

    // Whether the row's separator line was added; a cell handed out again keeps the one it has.
    bool hasSeparator() const { return hasSeparator_; }
    void setHasSeparator(bool has) { hasSeparator_ = has; }

private:
    std::weak_ptr<UILabel> titleLabel_;
    std::weak_ptr<UILabel> dayLabel_;
    std::weak_ptr<UIImageView> trainingImage_;
    std::weak_ptr<UILabel> badge_;
    std::weak_ptr<UIImageView> lineImage_;
    std::weak_ptr<UIButton> startButton_;
    std::weak_ptr<UIButton> statisticsButton_;
    std::weak_ptr<UIButton> settingsButton_;
    std::weak_ptr<UIButton> btnReminders_;
    bool hasSeparator_ { false };
};
