#pragma once
// StatisticsCell: a row of the statistics list (reuse identifier "Cell"): when the day was trained,
// its week and day, the total of repetitions and the sets. The storyboard scene makes its labels and
// sets the outlets; the cell has no behaviour of its own.

#include <memory>
#include <string>

#include "platform/ui/UITableViewCell.h"

class UILabel;

class StatisticsCell : public UITableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "Cell";

    StatisticsCell() : UITableViewCell(UITableViewCellStyleDefault, ReuseIdentifier) {}
    StatisticsCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : UITableViewCell(style, std::move(reuseIdentifier))
    {
    }

    // --- Outlets ---
    std::shared_ptr<UILabel> labelDate() const { return labelDate_.lock(); }
    void setLabelDate(const std::shared_ptr<UILabel>& v) { labelDate_ = v; }
    std::shared_ptr<UILabel> labelDay() const { return labelDay_.lock(); }
    void setLabelDay(const std::shared_ptr<UILabel>& v) { labelDay_ = v; }
    std::shared_ptr<UILabel> labelTotalReps() const { return labelTotalReps_.lock(); }
    void setLabelTotalReps(const std::shared_ptr<UILabel>& v) { labelTotalReps_ = v; }
    std::shared_ptr<UILabel> labelSets() const { return labelSets_.lock(); }
    void setLabelSets(const std::shared_ptr<UILabel>& v) { labelSets_ = v; }

    // Whether the row's separator line was added; a cell handed out again keeps the one it has.
    bool hasSeparator() const { return hasSeparator_; }
    void setHasSeparator(bool has) { hasSeparator_ = has; }

private:
    std::weak_ptr<UILabel> labelDate_;
    std::weak_ptr<UILabel> labelDay_;
    std::weak_ptr<UILabel> labelTotalReps_;
    std::weak_ptr<UILabel> labelSets_;
    bool hasSeparator_ { false };
};
