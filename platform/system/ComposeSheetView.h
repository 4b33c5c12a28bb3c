#pragma once
// The look shared by the mail composer and the compose sheets: a white sheet with a navigation bar
// holding a cancel button on the left, a title and a send button on the right, and below it the lines
// of what would be sent. Front ends and tests find the two buttons by their titles. The cancel button's
// title is the system text "Cancel" in the user's language; the caller passes the others translated
// (UISystemText), the lines' headings too. The bar is a UINavigationBar, so that its texts give way to
// a long language as every bar's do: the title first, then the two buttons, which share one size.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIView.h"

class ComposeSheetView : public UIView {
public:
    ComposeSheetView(CGRect frame, const std::string& title, const std::string& sendTitle);

    // Actions of the two buttons.
    void setCancelAction(std::function<void()> action) { onCancel_ = std::move(action); }
    void setSendAction(std::function<void()> action) { onSend_ = std::move(action); }

    // The lines under the bar: each an optional heading ("To:", "Subject:") and its text.
    struct Line {
        std::string heading;
        std::string text;
    };
    void setLines(const std::vector<Line>& lines);

    // The bar's two buttons; null until the bar has been laid out (the sheet is shown).
    std::shared_ptr<UIButton> cancelButton() const { return bar_->buttonForItem(cancelItem_.get()); }
    std::shared_ptr<UIButton> sendButton() const { return bar_->buttonForItem(sendItem_.get()); }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIView> statusBar_;   // the strip above the bar, in the bar's colour
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIBarButtonItem> cancelItem_;
    std::shared_ptr<UIBarButtonItem> sendItem_;
    std::vector<std::shared_ptr<UILabel>> lineLabels_;
    std::function<void()> onCancel_;
    std::function<void()> onSend_;
};
