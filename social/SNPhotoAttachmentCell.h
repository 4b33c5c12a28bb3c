#pragma once
// SNPhotoAttachmentCell: a photo in the share dialog's strip of attachments: the rounded preview
// filling the cell, a progress bar near its bottom while it uploads, and a delete button in its top
// right corner.
//
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/UIButton.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIProgressView.h"

class SNPhotoAttachmentCell : public UICollectionViewCell {
public:
    explicit SNPhotoAttachmentCell(CGRect frame);

    double progress() const { return progress_; }
    // Shows the progress bar at that fraction.
    void setProgress(double progress);
    void hideProgress();

    const std::shared_ptr<UIProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<UIImageView>& attachImageView() const { return attachImageView_; }
    // Called when the delete button is tapped; cleared when the cell leaves its strip.
    const std::function<void()>& onDeleteBlock() const { return onDeleteBlock_; }
    void setOnDeleteBlock(std::function<void()> block) { onDeleteBlock_ = std::move(block); }

    void cancelButtonClick();
    void willMoveToSuperview(UIView* newSuperview) override;

protected:
    double progress_ = 0;
    std::shared_ptr<UIProgressView> progressView_;
    std::shared_ptr<UIButton> deleteButton_;
    std::shared_ptr<UIImageView> attachImageView_;
    std::function<void()> onDeleteBlock_;
};
