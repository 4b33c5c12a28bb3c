/*
 * Shrinks rect by the insets before UILabel draws the text: width 100, left 8, right 4 gives x +
 * 8, width 88.
 */
#include "widgets/InsetLabel.h"

void InsetLabel::drawTextInRect(CGRect rect)
{
    UILabel::drawTextInRect(CGRectMake(rect.origin.x + leftInset_, rect.origin.y + topInset_,
                                       rect.size.width - (leftInset_ + rightInset_),
                                       rect.size.height - (topInset_ + bottomInset_)));
}
