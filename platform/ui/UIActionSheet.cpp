/*
 * Builds an action sheet from a title and button titles, with the cancel and destructive buttons
 * marked by index. Each change to the title, buttons or roles calls rebuild, which recreates every
 * button and separator. layoutSubviews then places the ordinary buttons in one rounded box and the
 * cancel button in its own box below. showInView hands presentation to UIModalView, and the hooks
 * forward to the delegate.
 */
#include "platform/ui/UIActionSheet.h"

#include "platform/graphics/UIFont.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDimmingView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kMargin = 8;
constexpr CGFloat kButtonHeight = 44;

std::shared_ptr<UIView> box()
{
    auto view = std::make_shared<UIView>();
    view->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    view->layer()->setCornerRadius(4);
    view->setClipsToBounds(true);
    return view;
}

}  // namespace

UIActionSheet::UIActionSheet(CGRect frame) : UIModalView(frame)
{
    group_ = box();
    addSubview(group_);
    cancelGroup_ = box();
    addSubview(cancelGroup_);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(13));
    titleLabel_->setTextColor(UIColor::grayColor());
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setNumberOfLines(0);
    group_->addSubview(titleLabel_);
}

// Indices follow insertion. Destructive "Delete", others {"A", "B"} and cancel "Cancel" give
// Delete 0, A 1, B 2, Cancel 3, so firstOtherButtonIndex answers 1.
UIActionSheet::UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate, std::string cancelButtonTitle,
                             std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : UIActionSheet(CGRectZero)
{
    title_ = std::move(title);
    delegate_ = std::move(delegate);
    if (!destructiveButtonTitle.empty()) {
        destructiveButtonIndex_ = 0;
        buttonTitles_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttonTitles_.push_back(std::move(t));
    if (!cancelButtonTitle.empty()) {
        cancelButtonIndex_ = int64_t(buttonTitles_.size());
        buttonTitles_.push_back(std::move(cancelButtonTitle));
    }
    rebuild();
}

void UIActionSheet::setTitle(std::string title)
{
    title_ = std::move(title);
    rebuild();
}

int64_t UIActionSheet::addButtonWithTitle(std::string title)
{
    buttonTitles_.push_back(std::move(title));
    rebuild();
    // A button added after a cancel button goes after it; the cancel index does not move.
    return numberOfButtons() - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(int64_t index) const
{
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[size_t(index)] : std::string();
}

void UIActionSheet::setCancelButtonIndex(int64_t index)
{
    // An out-of-range index clears the role to -1.
    cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    rebuild();
}

void UIActionSheet::setDestructiveButtonIndex(int64_t index)
{
    destructiveButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    rebuild();
}

int64_t UIActionSheet::firstOtherButtonIndex() const
{
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex_ && i != destructiveButtonIndex_) return i;
    }
    return -1;
}

void UIActionSheet::rebuild()
{
    titleLabel_->setText(title_);
    // Everything is rebuilt, so buttons_ and separators_ stay as long as buttonTitles_ and line up
    // with it by index.
    for (const auto& b : buttons_) b->removeFromSuperview();
    for (const auto& s : separators_) s->removeFromSuperview();
    buttons_.clear();
    separators_.clear();
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->setTitle(buttonTitles_[size_t(i)], UIControlStateNormal);
        button->titleLabel()->setFont(i == cancelButtonIndex_ ? UIFont::boldSystemFontOfSize(20) : UIFont::systemFontOfSize(20));
        if (i == destructiveButtonIndex_) button->setTitleColor(UIColor::colorWithRed(1, 0.231, 0.188, 1), UIControlStateNormal);
        // Each new button reports its own index when tapped.
        button->addTarget([this, i](UIControl*) { buttonTapped(i); }, UIControlEventTouchUpInside);
        (i == cancelButtonIndex_ ? cancelGroup_ : group_)->addSubview(button);
        buttons_.push_back(button);
        auto line = std::make_shared<UIView>();
        line->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));
        // A separator is made for every button, the cancel one included, so the indices match;
        // layoutSubviews hides the cancel button's.
        group_->addSubview(line);
        separators_.push_back(line);
    }
    setNeedsLayout();
    setOverlayNeedsLayout();
}

// Margins sit outside the boxes. With no title, three ordinary buttons and a cancel button at
// width 320, the height is 8 + 3×44 + 8 + 44 + 8 = 200 and the width 304 + 16 = 320.
CGSize UIActionSheet::sizeThatFits(CGSize size) const
{
    const CGFloat width = (size.width > 0 ? size.width : 320) - 2 * kMargin;
    CGFloat height = kMargin;
    if (!title_.empty()) height += titleLabel_->sizeThatFits(CGSizeMake(width - 2 * kMargin, 0)).height + 2 * kMargin;
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex_) height += kButtonHeight;
    }
    if (cancelButtonIndex_ >= 0) height += kMargin + kButtonHeight;
    return CGSizeMake(width + 2 * kMargin, height + kMargin);
}

void UIActionSheet::layoutSubviews()
{
    const CGRect b = bounds();
    const CGFloat width = b.size.width - 2 * kMargin;
    // y is measured inside group_, so it starts at 0, where sizeThatFits starts at the top margin.
    CGFloat y = 0;
    titleLabel_->setHidden(title_.empty());
    if (!title_.empty()) {
        const CGFloat h = titleLabel_->sizeThatFits(CGSizeMake(width - 2 * kMargin, 0)).height;
        titleLabel_->setFrame(CGRectMake(kMargin, kMargin, width - 2 * kMargin, h));
        y = h + 2 * kMargin;
    }
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelButtonIndex_) {
            separators_[size_t(i)]->setHidden(true);
            continue;
        }
        buttons_[size_t(i)]->setFrame(CGRectMake(0, y, width, kButtonHeight));
        // No line above the first row when there is no title.
        separators_[size_t(i)]->setHidden(y == 0);
        separators_[size_t(i)]->setFrame(CGRectMake(0, y, width, 0.5));
        y += kButtonHeight;
    }
    group_->setFrame(CGRectMake(kMargin, kMargin, width, y));
    // A sheet with only a cancel button hides the empty main box.
    group_->setHidden(y == 0);
    cancelGroup_->setHidden(cancelButtonIndex_ < 0);
    if (cancelButtonIndex_ >= 0) {
        // In the example of sizeThatFits, the main box spans 8 to 140 and the cancel box 148 to
        // 192, leaving the bottom margin of 8.
        cancelGroup_->setFrame(CGRectMake(kMargin, kMargin + y + (y > 0 ? kMargin : 0), width, kButtonHeight));
        buttons_[size_t(cancelButtonIndex_)]->setFrame(CGRectMake(0, 0, width, kButtonHeight));
    }
}

void UIActionSheet::showInView(UIView* view)
{
    if (!view) return;
    // Prefers the view's window, so the dimmed overlay covers all of it.
    UIView* host = view->window() ? static_cast<UIView*>(view->window()) : view;
    present(host, [](UIDimmingView& overlay) {
        // The overlay's layout step finds the sheet as its first subview, sizes it to the
        // overlay's width and pins it to the bottom edge.
        auto& sheet = static_cast<UIActionSheet&>(*overlay.subviews().front());
        const CGRect b = overlay.bounds();
        const CGSize size = sheet.sizeThatFits(b.size);
        sheet.setFrame(CGRectMake(0, b.size.height - size.height, b.size.width, size.height));
    });
}

void UIActionSheet::willPresent()
{
    // Each hook reaches the delegate only while it is still alive; otherwise it does nothing.
    if (auto d = delegate()) d->willPresentActionSheet(this);
}

void UIActionSheet::didPresent()
{
    if (auto d = delegate()) d->didPresentActionSheet(this);
}

void UIActionSheet::clickedButton(int64_t buttonIndex)
{
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(this, buttonIndex);
}

void UIActionSheet::willDismiss(int64_t buttonIndex)
{
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(this, buttonIndex);
}

void UIActionSheet::didDismiss(int64_t buttonIndex)
{
    if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(this, buttonIndex);
}
