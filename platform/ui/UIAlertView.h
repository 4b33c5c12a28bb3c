#pragma once
// UIAlertView: a box with a title, a message and buttons, shown over the key window (which it dims)
// until a button is chosen. Tapping a button tells the delegate which (alertViewClickedButtonAtIndex),
// then the alert fades out (0.2 s of the main run loop) and the delegate hears
// alertViewWillDismissWithButtonIndex and, when it is gone, alertViewDidDismissWithButtonIndex.
//
// Buttons count from 0: the cancel button first when there is one, then the other buttons in the
// order given. Two buttons stand side by side (cancel on the left); more are stacked with the cancel
// button last. Alerts shown while another is on screen stack on top of it.
//
// The system keeps a shown alert alive until it is dismissed. The delegate is not owned. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIModalView.h"

class UIAlertView;
class UIButton;
class UILabel;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) {}
    virtual void willPresentAlertView(UIAlertView* alertView) {}
    virtual void didPresentAlertView(UIAlertView* alertView) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView* alertView, int64_t buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView* alertView, int64_t buttonIndex) {}
};

enum UIAlertViewStyle : int64_t {
    UIAlertViewStyleDefault = 0,
};

class UIAlertView : public UIModalView {
public:
    UIAlertView();
    // An empty cancel title means no cancel button.
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    UIAlertViewStyle alertViewStyle() const { return UIAlertViewStyleDefault; }

    // Answers the new button's index.
    int64_t addButtonWithTitle(std::string title);
    // Empty for an index without a button.
    std::string buttonTitleAtIndex(int64_t index) const;
    int64_t numberOfButtons() const { return int64_t(buttonTitles_.size()); }
    // -1 when there is none.
    int64_t cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(int64_t index);
    // The first button that is not the cancel button; -1 when there is none.
    int64_t firstOtherButtonIndex() const;

    // Shows it over the key window (nothing is drawn without one). The alert must be owned by a
    // shared_ptr. Showing a visible alert again does nothing. isVisible and dismissWithClickedButtonIndex
    // (as if the button had been chosen, without clickedButtonAtIndex): UIModalView.
    void show();

    // The alerts shown and not yet dismissed, oldest first.
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlertViews();

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;

private:
    void willPresent() override;
    void didPresent() override;
    void clickedButton(int64_t buttonIndex) override;
    void willDismiss(int64_t buttonIndex) override;
    void didDismiss(int64_t buttonIndex) override;

    void rebuild();
    std::vector<int64_t> displayOrder() const;

    std::string title_;
    std::string message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int64_t cancelButtonIndex_ = -1;

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<std::shared_ptr<UIButton>> buttons_;     // by index
    std::vector<std::shared_ptr<UIView>> separators_;
};
