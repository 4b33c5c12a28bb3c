/*
 * Builds the alert box and keeps its layout in step with its content. The constructors create the
 * title and message labels, and every later change to the title, the message or the buttons goes
 * through rebuild, which recreates one system button and one separator per title. sizeThatFits and
 * layoutSubviews follow the same vertical recipe (padding, title, message, padding, button rows),
 * so the measured height matches the frames laid out. show hands the box to UIModalView's
 * presentation with a block that centres it in the dimming overlay. The private hooks pass each
 * presentation and dismissal step to the delegate while it is still alive.
 */
#include "platform/ui/UIAlertView.h"

#include <utility>

#include "platform/graphics/UIFont.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDimmingView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace {

// Fixed width of the box. Text is inset by kPadding on each side, so the labels are 270 - 2 × 16 =
// 238 points wide.
constexpr CGFloat kWidth = 270;
constexpr CGFloat kPadding = 16;
constexpr CGFloat kAlertButtonHeight = 44;

// Serves both as the line along the top of each button and as the divider between two side-by-side
// buttons; layoutSubviews gives it its frame.
std::shared_ptr<UIView> hairline()
{
    auto line = std::make_shared<UIView>();
    line->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));
    return line;
}

}  // namespace

// The height of 100 lasts only until show sets the frame from sizeThatFits.
UIAlertView::UIAlertView() : UIModalView(CGRectMake(0, 0, kWidth, 100))
{
    setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    layer()->setCornerRadius(7);
    // Clipping keeps the full-width buttons and hairlines inside the rounded corners.
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    // Zero lines lets the title wrap, so its measured height grows with the text.
    titleLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
    messageLabel_ = std::make_shared<UILabel>();
    messageLabel_->setFont(UIFont::systemFontOfSize(14));
    messageLabel_->setTextAlignment(NSTextAlignmentCenter);
    messageLabel_->setNumberOfLines(0);
    addSubview(messageLabel_);
}

// Delegating to the default constructor makes the labels exist before rebuild sets their text.
UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : UIAlertView()
{
    title_ = std::move(title);
    message_ = std::move(message);
    delegate_ = std::move(delegate);
    // With an empty cancel title the other buttons start at index 0 and cancelButtonIndex_ stays
    // -1.
    if (!cancelButtonTitle.empty()) {
        buttonTitles_.push_back(std::move(cancelButtonTitle));
        cancelButtonIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttonTitles_.push_back(std::move(t));
    rebuild();
}

void UIAlertView::setTitle(std::string title)
{
    title_ = std::move(title);
    rebuild();
}

void UIAlertView::setMessage(std::string message)
{
    message_ = std::move(message);
    rebuild();
}

// The index is the last position: after a cancel button and one other button, the new button
// answers 2.
int64_t UIAlertView::addButtonWithTitle(std::string title)
{
    buttonTitles_.push_back(std::move(title));
    rebuild();
    return int64_t(buttonTitles_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int64_t index) const
{
    // Negative or too-large indices, including -1, give an empty string.
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[size_t(index)] : std::string();
}

void UIAlertView::setCancelButtonIndex(int64_t index)
{
    // An index outside the buttons clears the cancel button. rebuild then moves the bold font to
    // the new cancel button.
    cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    rebuild();
}

// With the cancel button at 0 and two buttons this answers 1; with only a cancel button it answers
// -1.
int64_t UIAlertView::firstOtherButtonIndex() const
{
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex_) return i;
    }
    return -1;
}

// Maps each on-screen position to a button index. For ["Cancel", "OK", "Later"] with cancel 0 the
// order is [1, 2, 0]. For ["Cancel", "OK"] it is [0, 1], with cancel on the left. With cancel set
// to 1 on two buttons it is [1, 0].
std::vector<int64_t> UIAlertView::displayOrder() const
{
    std::vector<int64_t> order;
    const bool sideBySide = numberOfButtons() == 2;
    if (sideBySide && cancelButtonIndex_ >= 0) order.push_back(cancelButtonIndex_);
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex_) order.push_back(i);
    }
    if (!sideBySide && cancelButtonIndex_ >= 0) order.push_back(cancelButtonIndex_);
    return order;
}

void UIAlertView::rebuild()
{
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    // The old views must leave the box. Clearing the vectors alone would leave them drawn.
    for (const auto& b : buttons_) b->removeFromSuperview();
    for (const auto& s : separators_) s->removeFromSuperview();
    buttons_.clear();
    separators_.clear();
    for (int64_t i = 0; i < numberOfButtons(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->setTitle(buttonTitles_[size_t(i)], UIControlStateNormal);
        button->titleLabel()->setFont(i == cancelButtonIndex_ ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
        // The lambda captures the button's index, not its on-screen position, so a tap reports the
        // index the delegate knows.
        button->addTarget([this, i](UIControl*) { buttonTapped(i); }, UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(button);
        // One separator per button, stored in index order. layoutSubviews assigns separator k to
        // on-screen position k.
        auto line = hairline();
        addSubview(line);
        separators_.push_back(line);
    }
    // The extra separator, at position 2, becomes the vertical divider between the two
    // side-by-side buttons.
    if (numberOfButtons() == 2) {
        auto line = hairline();
        addSubview(line);
        separators_.push_back(line);
    }
    setNeedsLayout();
    // The box's size changes with its content, so the dimming overlay is marked for layout as
    // well.
    setOverlayNeedsLayout();
}

// The argument is ignored and the width is always 270. Example: a 20-point title, a 34-point
// message and three buttons give 20 + 24 + 34 + 16 = 94, plus 3 × 44, so 226. Two buttons share
// one row, giving 138. With no buttons the height is 94.
CGSize UIAlertView::sizeThatFits(CGSize) const
{
    const CGFloat textWidth = kWidth - 2 * kPadding;
    CGFloat height = kPadding + 4;
    if (!title_.empty()) height += titleLabel_->sizeThatFits(CGSizeMake(textWidth, 0)).height + 4;
    if (!message_.empty()) height += messageLabel_->sizeThatFits(CGSizeMake(textWidth, 0)).height;
    height += kPadding;
    const int64_t rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
    return CGSizeMake(kWidth, height + CGFloat(rows) * kAlertButtonHeight);
}

// Must match sizeThatFits step for step; changing a spacing in one alone would misplace the
// buttons against the measured height.
void UIAlertView::layoutSubviews()
{
    const CGFloat textWidth = kWidth - 2 * kPadding;
    CGFloat y = kPadding + 4;
    // An empty title or message is hidden and takes no vertical space.
    titleLabel_->setHidden(title_.empty());
    if (!title_.empty()) {
        const CGFloat h = titleLabel_->sizeThatFits(CGSizeMake(textWidth, 0)).height;
        titleLabel_->setFrame(CGRectMake(kPadding, y, textWidth, h));
        y += h + 4;
    }
    messageLabel_->setHidden(message_.empty());
    if (!message_.empty()) {
        const CGFloat h = messageLabel_->sizeThatFits(CGSizeMake(textWidth, 0)).height;
        messageLabel_->setFrame(CGRectMake(kPadding, y, textWidth, h));
        y += h;
    }
    y += kPadding;
    const auto order = displayOrder();
    size_t line = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& button = buttons_[size_t(order[k])];
        // Exactly two buttons get half widths on one row. Any other count, including one, is
        // stacked in full-width rows, with position k at y + k × 44.
        CGRect frame = order.size() == 2 ? CGRectMake(CGFloat(k) * kWidth / 2, y, kWidth / 2, kAlertButtonHeight)
                                         : CGRectMake(0, y + CGFloat(k) * kAlertButtonHeight, kWidth, kAlertButtonHeight);
        button->setFrame(frame);
        // Each separator is a 0.5-point line along the top edge of its button.
        separators_[line++]->setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, 0.5));
    }
    // The divider sits at x = 135, the middle of the 270-point box.
    if (order.size() == 2) separators_[line]->setFrame(CGRectMake(kWidth / 2, y, 0.5, kAlertButtonHeight));
}

void UIAlertView::show()
{
    present(UIWindow::keyWindow(), [](UIDimmingView& overlay) {
        // The alert is taken to be the overlay's first subview. Example: in a 320 × 480 overlay, a
        // 270 × 138 box lands at (25, 171).
        auto& alert = static_cast<UIAlertView&>(*overlay.subviews().front());
        const CGSize size = alert.sizeThatFits(CGSizeZero);
        const CGRect b = overlay.bounds();
        alert.setFrame(CGRectMake((b.size.width - size.width) / 2, (b.size.height - size.height) / 2, size.width, size.height));
    });
}

void UIAlertView::willPresent()
{
    if (auto d = delegate()) d->willPresentAlertView(this);
    // Opacity is restored on each presentation, so an alert that faded out on an earlier dismissal
    // shows again.
    setAlpha(1);
}

void UIAlertView::didPresent()
{
    if (auto d = delegate()) d->didPresentAlertView(this);
}

void UIAlertView::clickedButton(int64_t buttonIndex)
{
    // Each hook locks the weak delegate; once the delegate is gone, the step passes silently.
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(this, buttonIndex);
}

void UIAlertView::willDismiss(int64_t buttonIndex)
{
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(this, buttonIndex);
}

void UIAlertView::didDismiss(int64_t buttonIndex)
{
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(this, buttonIndex);
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlertViews()
{
    std::vector<std::shared_ptr<UIAlertView>> visible;
    // Keeps only the entries of shownViews that are alert views and still visible, in the order
    // shownViews gives them.
    for (const auto& view : shownViews()) {
        auto alert = std::dynamic_pointer_cast<UIAlertView>(view);
        if (alert && alert->isVisible()) visible.push_back(std::move(alert));
    }
    return visible;
}
