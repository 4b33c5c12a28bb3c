#include "app/screens/StatisticsCell.h"

#include <algorithm>

#include "platform/ui/UILabel.h"

namespace {

// Points between the week and day and the total.
constexpr CGFloat kGap = 8;

}  // namespace

void StatisticsCell::prepareForReuse()
{
    UITableViewCell::prepareForReuse();
    setNeedsLayout();
}

void StatisticsCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    auto day = labelDay();
    auto total = labelTotalReps();
    if (!day || !total) return;
    // The line runs from the week and day's left edge to the total's right edge, which follows the
    // content's right edge as the row narrows.
    const CGRect dayFrame = day->frame();
    const CGRect totalFrame = total->frame();
    const CGFloat left = CGRectGetMinX(dayFrame);
    const CGFloat right = CGRectGetMaxX(totalFrame);
    const CGFloat line = std::max<CGFloat>(right - left - kGap, 0);
    const CGFloat dayNeeds = day->sizeThatFits(CGSizeZero).width;
    const CGFloat totalNeeds = total->sizeThatFits(CGSizeZero).width;
    const CGFloat totalWidth = std::min(totalNeeds, std::max(line - dayNeeds, line / 2));
    total->setFrame(CGRectMake(right - totalWidth, totalFrame.origin.y, totalWidth, totalFrame.size.height));
    day->setFrame(CGRectMake(left, dayFrame.origin.y, line - totalWidth, dayFrame.size.height));
}
