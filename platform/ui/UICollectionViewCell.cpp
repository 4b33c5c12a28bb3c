/*
 * A cell view that adds a content view filling its bounds, resized by autoresizing and again on
 * every layout.
 */
#include "platform/ui/UICollectionViewCell.h"

UICollectionViewCell::UICollectionViewCell(CGRect frame) : UIView(frame), contentView_(std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height)))
{
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void UICollectionViewCell::layoutSubviews()
{
    UIView::layoutSubviews();
    contentView_->setFrame(bounds());
}
