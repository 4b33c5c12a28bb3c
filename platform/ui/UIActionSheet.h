#pragma once
// UIActionSheet: a set of choices that rises from the bottom of the screen over a dimmed background:
// an optional title, the buttons, and the cancel button apart below them. Tapping a button tells the
// delegate which (actionSheetClickedButtonAtIndex); then the sheet goes (0.2 s of the main run loop)
// and the delegate hears actionSheetWillDismissWithButtonIndex and actionSheetDidDismissWithButtonIndex.
//
// Buttons count from 0: the destructive button first when there is one (drawn red), then the other
// buttons, then the cancel button. The sheet's superview while shown is the dimmed background covering
// the window; the sheet's own frame spans the window's width from its top edge to the bottom.
//
// The system keeps a shown sheet alive until it is dismissed. The delegate is not owned. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIModalView.h"

class UIActionSheet;
class UIButton;
class UILabel;

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet* actionSheet, int64_t buttonIndex) {}
    virtual void willPresentActionSheet(UIActionSheet* actionSheet) {}
    virtual void didPresentActionSheet(UIActionSheet* actionSheet) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet* actionSheet, int64_t buttonIndex) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet* actionSheet, int64_t buttonIndex) {}
};

enum UIActionSheetStyle : int64_t {
    UIActionSheetStyleAutomatic = -1,
    UIActionSheetStyleDefault = 0,
    UIActionSheetStyleBlackTranslucent = 1,
    UIActionSheetStyleBlackOpaque = 2,
};

class UIActionSheet : public UIModalView {
public:
    UIActionSheet() : UIActionSheet(CGRectZero) {}
    explicit UIActionSheet(CGRect frame);
    // Empty titles mean no such button.
    UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate, std::string cancelButtonTitle,
                  std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    // Kept; every style looks the same.
    UIActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(UIActionSheetStyle style) { style_ = style; }

    // Answers the new button's index.
    int64_t addButtonWithTitle(std::string title);
    std::string buttonTitleAtIndex(int64_t index) const;
    int64_t numberOfButtons() const { return int64_t(buttonTitles_.size()); }
    int64_t cancelButtonIndex() const { return cancelButtonIndex_; }       // -1: none
    void setCancelButtonIndex(int64_t index);
    int64_t destructiveButtonIndex() const { return destructiveButtonIndex_; }   // -1: none
    void setDestructiveButtonIndex(int64_t index);
    int64_t firstOtherButtonIndex() const;

    // Shows it over the window of `view` (over `view` itself when it is in no window). The sheet must
    // be owned by a shared_ptr. Showing a visible sheet again does nothing. isVisible and
    // dismissWithClickedButtonIndex (as if the button had been chosen, without clickedButtonAtIndex):
    // UIModalView.
    virtual void showInView(UIView* view);

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;

private:
    void willPresent() override;
    void didPresent() override;
    void clickedButton(int64_t buttonIndex) override;
    void willDismiss(int64_t buttonIndex) override;
    void didDismiss(int64_t buttonIndex) override;

    void rebuild();

    std::string title_;
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    UIActionSheetStyle style_ = UIActionSheetStyleAutomatic;
    std::vector<std::string> buttonTitles_;
    int64_t cancelButtonIndex_ = -1;
    int64_t destructiveButtonIndex_ = -1;

    std::shared_ptr<UIView> group_;          // the rounded box of the title and the buttons
    std::shared_ptr<UILabel> titleLabel_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    std::vector<std::shared_ptr<UIView>> separators_;
    std::shared_ptr<UIView> cancelGroup_;    // the cancel button's own box
};
