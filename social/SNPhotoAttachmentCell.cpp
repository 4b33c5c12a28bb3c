/*
 * Builds the attachment cell's three subviews from its frame and sends a tap on the delete button
 * to the block set by the strip. The progress bar stays hidden until the first setProgress.
 */
#include "social/SNPhotoAttachmentCell.h"

#include "social/SNBundle.h"

// For an 80x80 cell the bar sits at (5, 60), 70 wide and 10 high, and the 24x24 button at (56, 0);
// the button keeps to the right edge when the cell is resized.
SNPhotoAttachmentCell::SNPhotoAttachmentCell(CGRect frame) : UICollectionViewCell(frame)
{
    const CGFloat width = frame.size.width;
    const CGFloat height = frame.size.height;
    attachImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, width, height));
    attachImageView_->setContentMode(UIViewContentModeScaleAspectFill);
    attachImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    progressView_ = std::make_shared<UIProgressView>(CGRectMake(5, height - 20, width - 10, 10));
    progressView_->setHidden(true);
    deleteButton_ = std::make_shared<UIButton>(CGRectMake(width - 24, 0, 24, 24));
    deleteButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    deleteButton_->setBackgroundImage(SNBundle::snLibraryImageNamed("ic_deletephoto"), UIControlStateNormal);
    deleteButton_->addTarget([this](UIControl*) { cancelButtonClick(); }, UIControlEventTouchUpInside);
    contentView()->addSubview(attachImageView_);
    contentView()->addSubview(progressView_);
    contentView()->addSubview(deleteButton_);
}

void SNPhotoAttachmentCell::setProgress(double progress)
{
    // The value is kept as given; the bar gets it as a float.
    progress_ = progress;
    progressView_->setHidden(false);
    progressView_->setProgress(float(progress));
}

void SNPhotoAttachmentCell::hideProgress()
{
    progressView_->setHidden(true);
}

void SNPhotoAttachmentCell::cancelButtonClick()
{
    if (onDeleteBlock_) {
        // A copy is called, so that clearing or replacing onDeleteBlock_ while it runs leaves the
        // running block intact.
        auto block = onDeleteBlock_;   // the block may take the cell out of its strip
        block();
    }
}

void SNPhotoAttachmentCell::willMoveToSuperview(UIView* newSuperview)
{
    UICollectionViewCell::willMoveToSuperview(newSuperview);
    // Dropping the block on removal releases whatever it captured, and a reused cell cannot call
    // an old strip's block.
    if (!newSuperview) onDeleteBlock_ = nullptr;
}
