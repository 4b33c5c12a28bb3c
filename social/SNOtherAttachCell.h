#pragma once
// SNOtherAttachCell: a link in the share dialog's strip of attachments: the link picture with the
// link's text below it, and the delete button.
//
// Main thread only.

#include <memory>

#include "platform/ui/UILabel.h"
#include "social/SNPhotoAttachmentCell.h"

class SNOtherAttachCell : public SNPhotoAttachmentCell {
public:
    explicit SNOtherAttachCell(CGRect frame);

    const std::shared_ptr<UILabel>& attachLabel() const { return attachLabel_; }

private:
    std::shared_ptr<UILabel> attachLabel_;
};
