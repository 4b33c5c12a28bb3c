#pragma once
// StatisticsCell: a row of the statistics list (reuse identifier "Cell"): when the day was trained,
// its week and day, the total of repetitions and the sets. The storyboard scene makes its labels and
// sets the outlets. The cell's one behaviour of its own is the line of the week and day with the
// total: the total stands at the line's right end as wide as its text, the week and day take the rest
// less a gap, so that the two keep apart however narrow the row becomes (the list's edit mode narrows
// it) and in every language; where both do not fit whole, the total keeps at least half of the line
// and both are drawn smaller.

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

    // A cell handed out again lays its line out anew for the texts it is given.
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::weak_ptr<UILabel> labelDate_;
    std::weak_ptr<UILabel> labelDay_;
    std::weak_ptr<UILabel> labelTotalReps_;
    std::weak_ptr<UILabel> labelSets_;
    bool hasSeparator_ { false };
};
