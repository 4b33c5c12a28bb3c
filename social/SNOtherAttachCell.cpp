/*
 * Turns the photo cell into a link cell: the picture fills the cell, the delete button uses the
 * attachment icon, and a grey two-line label is added for the link's text.
 */
#include "social/SNOtherAttachCell.h"

#include "platform/graphics/UIFont.h"
#include "social/SNBundle.h"

SNOtherAttachCell::SNOtherAttachCell(CGRect frame) : SNPhotoAttachmentCell(frame)
{
    attachImageView_->setContentMode(UIViewContentModeScaleToFill);
    deleteButton_->setBackgroundImage(SNBundle::snLibraryImageNamed("ic_deleteattach"), UIControlStateNormal);
    // The label starts 50 pt down and keeps 5 pt on each side: a 100x100 cell gets a label at (5,
    // 50), 90x50.
    attachLabel_ = std::make_shared<UILabel>(CGRectMake(5, 50, frame.size.width - 10, frame.size.height - 50));
    attachLabel_->setTextColor(UIColor::colorWithRed(144 / 255.0f, 147 / 255.0f, 153 / 255.0f, 1));
    attachLabel_->setFont(UIFont::systemFontOfSize(12));
    attachLabel_->setTextAlignment(NSTextAlignmentCenter);
    attachLabel_->setNumberOfLines(2);
    attachLabel_->setLineBreakMode(NSLineBreakByCharWrapping);
    attachLabel_->setBackgroundColor(UIColor::clearColor());
    contentView()->addSubview(attachLabel_);
}
