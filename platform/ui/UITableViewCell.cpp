/*
 * Holds one table row: the constructor makes the content view and a hidden separator, the style's
 * labels and image view are made on first request, and each added view asks for layout. Selection
 * and highlight both go through updateSelectionLook, which shows or hides the selected background
 * and highlights the content's labels and image views. The table drives the delete button, the
 * editing control and the separator through private calls. layoutSubviews then places the delete
 * button, the editing control, the accessory, the content view and the style's labels, in that
 * order.
 */
#include "platform/ui/UITableViewCell.h"

#include <algorithm>

#include "platform/graphics/UIFont.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace {

// Left margin of the labels, the gap after an image, the right margin of the labels, and where the
// separator starts.
constexpr CGFloat kCellMargin = 15;
// A mark accessory is framed 25 points wide (33 minus its 8-point right gap).
constexpr CGFloat kAccessoryWidth = 33;
// The content's inset while the editing control shows; the control itself is 22 wide at x = 8.
constexpr CGFloat kEditingControlWidth = 38;
// Width of the value 2 text column; the detail starts 6 points after it.
constexpr CGFloat kValue2Column = 67;

// Shared by the delete button and the editing control.
std::shared_ptr<UIColor> deleteRed()
{
    return UIColor::colorWithRed(1, 0.231, 0.188, 1);
}

// The cell's highlight reaches the labels and image views of its content.
void highlightContent(UIView& view, bool highlighted)
{
    // Walks every descendant depth first, not just direct children, so labels nested in a
    // prototype's own views are reached too.
    for (const auto& sub : view.subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) label->setHighlighted(highlighted);
        else if (auto image = std::dynamic_pointer_cast<UIImageView>(sub)) image->setHighlighted(highlighted);
        highlightContent(*sub, highlighted);
    }
}

}  // namespace

// Clipping keeps content that the delete button pushes past the left edge out of sight; the
// separator stays hidden until the table calls setSeparatorShown.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier))
{
    setBackgroundColor(UIColor::whiteColor());
    setClipsToBounds(true);
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
    separator_ = std::make_shared<UIView>();
    separator_->setBackgroundColor(UIColor::colorWithWhite(0.78, 1));
    separator_->setHidden(true);
    addSubview(separator_);
}

// The frame is set after delegation; the content view's frame follows only at the next layout.
UITableViewCell::UITableViewCell(CGRect frame) : UITableViewCell(UITableViewCellStyleDefault, "")
{
    setFrame(frame);
}

UITableViewCell::~UITableViewCell() = default;

// Resets the look without animation; the editing control is left as it is.
void UITableViewCell::prepareForReuse()
{
    setSelected(false, false);
    setHighlighted(false, false);
    hideDeleteButton();
}

std::shared_ptr<UILabel> UITableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        // Font, colour and alignment are fixed when the label is made, from the style at that
        // moment.
        textLabel_->setFont(style_ == UITableViewCellStyleValue2 ? UIFont::boldSystemFontOfSize(12) : UIFont::systemFontOfSize(18));
        if (style_ == UITableViewCellStyleValue2) {
            textLabel_->setTextColor(UIView::systemTintColor());
            textLabel_->setTextAlignment(NSTextAlignmentRight);
        }
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel()
{
    // Callers must cope with null here for the default style.
    if (style_ == UITableViewCellStyleDefault) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<UILabel>();
        switch (style_) {
        case UITableViewCellStyleValue1:
            detailTextLabel_->setFont(UIFont::systemFontOfSize(17));
            detailTextLabel_->setTextColor(UIColor::colorWithWhite(0.56, 1));
            detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
            break;
        case UITableViewCellStyleValue2: detailTextLabel_->setFont(UIFont::boldSystemFontOfSize(14)); break;
        // Subtitle and any other style get the 12-point detail.
        default: detailTextLabel_->setFont(UIFont::systemFontOfSize(12)); break;
        }
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        imageView_->setContentMode(UIViewContentModeCenter);
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    // An unchanged type returns early so the mark is not rebuilt.
    if (type == accessoryType_) return;
    accessoryType_ = type;
    // The old mark leaves the view tree before a new one is made, so at most one mark is a
    // subview.
    if (accessoryMark_) accessoryMark_->removeFromSuperview();
    accessoryMark_.reset();
    switch (type) {
    case UITableViewCellAccessoryNone: break;
    case UITableViewCellAccessoryDisclosureIndicator:
    case UITableViewCellAccessoryCheckmark: {
        auto mark = std::make_shared<UILabel>();
        const bool chevron = type == UITableViewCellAccessoryDisclosureIndicator;
        mark->setText(chevron ? "\u203A" : "\u2713");
        mark->setFont(chevron ? UIFont::systemFontOfSize(24) : UIFont::boldSystemFontOfSize(17));
        mark->setTextColor(chevron ? UIColor::colorWithWhite(0.78, 1) : UIView::systemTintColor());
        mark->setTextAlignment(NSTextAlignmentCenter);
        accessoryMark_ = mark;
        break;
    }
    case UITableViewCellAccessoryDetailDisclosureButton:
    // The two detail types share the same button; it has no target added here.
    case UITableViewCellAccessoryDetailButton: accessoryMark_ = UIButton::buttonWithType(UIButtonTypeDetailDisclosure); break;
    }
    // The mark sits on the cell, not the content view, so highlightContent never reaches it.
    if (accessoryMark_) addSubview(accessoryMark_);
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view)
{
    // Both an accessory view and a mark can exist; layout shows the view and never the mark then.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view)
{
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 keeps it behind the content, separator and buttons.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    updateSelectionLook();
    setNeedsLayout();
}

std::shared_ptr<UIView> UITableViewCell::selectedBackgroundView()
{
    // Going through the setter puts the default grey view in its stacking place and refreshes the
    // look.
    if (!selectedBackgroundView_) {
        auto view = std::make_shared<UIView>();
        view->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
        setSelectedBackgroundView(view);
    }
    return selectedBackgroundView_;
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view)
{
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        insertSubviewAbove(selectedBackgroundView_, backgroundView_.get());
        // With no background view there is nothing to sit above, so the selected background goes
        // to the very back.
        if (!backgroundView_) sendSubviewToBack(selectedBackgroundView_.get());
    }
    updateSelectionLook();
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool animated)
{
    selected_ = selected;
    updateSelectionLook();
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated)
{
    highlighted_ = highlighted;
    updateSelectionLook();
}

void UITableViewCell::updateSelectionLook()
{
    // Example: highlighted with the gray style gives shown; selected with style none gives not
    // shown.
    const bool shown = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    // Calling the getter makes the default selected background the first time it is needed.
    if (shown) selectedBackgroundView();
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!shown);
    // The background is hidden only while a selected background actually covers it.
    if (backgroundView_) backgroundView_->setHidden(shown && selectedBackgroundView_);
    highlightContent(*contentView_, shown);
}

void UITableViewCell::setEditing(bool editing, bool animated)
{
    if (editing == editing_) return;
    editing_ = editing;
    // Leaving editing mode also removes any delete button.
    if (!editing) hideDeleteButton();
    setNeedsLayout();
}

void UITableViewCell::showDeleteButton(const std::string& title, std::function<void()> action)
{
    // Any earlier button and its action are dropped first, so only the latest action runs.
    hideDeleteButton();
    deleteButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    deleteButton_->setTitle(title, UIControlStateNormal);
    deleteButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    deleteButton_->setBackgroundColor(deleteRed());
    deleteButton_->addTarget([action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    addSubview(deleteButton_);
    // Lays out at once so the button's frame and the content's shift appear without waiting for a
    // layout pass.
    layoutSubviews();
}

void UITableViewCell::hideDeleteButton()
{
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    setNeedsLayout();
}

void UITableViewCell::showEditingControl(bool show, std::function<void()> action)
{
    if (!show) {
        // The table asks on every layout; only a control that goes changes the cell's layout.
        if (!editingControl_) return;
        editingControl_->removeFromSuperview();
        editingControl_.reset();
        setNeedsLayout();
        return;
    }
    // An existing control keeps its first action; the new one is discarded.
    if (editingControl_) return;
    editingControl_ = UIButton::buttonWithType(UIButtonTypeCustom);
    editingControl_->setTitle("\u2212", UIControlStateNormal);   // a minus in a red circle
    editingControl_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    editingControl_->setBackgroundColor(deleteRed());
    // A radius of 11 on a 22-point square makes it a circle.
    editingControl_->layer()->setCornerRadius(11);
    editingControl_->addTarget([action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    addSubview(editingControl_);
    setNeedsLayout();
}

void UITableViewCell::setSeparatorShown(bool shown, const std::shared_ptr<UIColor>& color)
{
    separator_->setHidden(!shown);
    // A null colour keeps the current separator colour.
    if (color) separator_->setBackgroundColor(color);
}

void UITableViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

    // The editing control takes the left edge; while the delete button shows, the content slides left
    // out of its way; the accessory takes the right edge unless one of those is shown.
    CGFloat inset = 0;
    CGFloat shift = 0;
    if (deleteButton_) {
        // Title width plus 30, at least 82: a title fitting 50 gives 82, one fitting 70 gives 100.
        const CGFloat width = std::max<CGFloat>(deleteButton_->sizeThatFits(b.size).width + 30, 82);
        deleteButton_->setFrame(CGRectMake(b.size.width - width, 0, width, b.size.height));
        // The content then starts at minus the button's width, and clipping hides what leaves the
        // left edge.
        shift = -width;
    }
    if (editingControl_) {
        // The control and the content move together: the content stays beside it, narrowed by its width.
        editingControl_->setFrame(CGRectMake(8 + shift, (b.size.height - 22) / 2, 22, 22));
        inset = kEditingControlWidth;
    }
    CGFloat accessoryWidth = 0;
    std::shared_ptr<UIView> accessory = accessoryView_ ? accessoryView_ : accessoryMark_;
    if (accessory) {
        // An accessory view keeps its own size, or its fitting size when that size is zero; a mark
        // takes 25 points by the full height.
        CGSize size = accessoryView_ ? accessory->frame().size : CGSizeMake(kAccessoryWidth - 8, b.size.height);
        if (accessoryView_ && size == CGSizeZero) size = accessory->sizeThatFits(b.size);
        // Right-aligned with an 8-point gap and centred vertically.
        accessory->setFrame(CGRectMake(b.size.width - size.width - 8, (b.size.height - size.height) / 2, size.width, size.height));
        // While hidden, the accessory takes no width from the content.
        const bool shown = !editing_ && !deleteButton_;
        accessory->setHidden(!shown);
        if (shown) accessoryWidth = size.width + 8;
    }
    // Example: 320 wide with the editing control and no delete button gives x = 38, width 282;
    // with an 82-point delete button and no control, x = -82, width 320.
    contentView_->setFrame(CGRectMake(inset + shift, 0, std::max<CGFloat>(b.size.width - inset - accessoryWidth, 0), b.size.height));
    // A half-point line from the left margin to the right edge, at the very bottom.
    separator_->setFrame(CGRectMake(kCellMargin, b.size.height - 0.5, b.size.width - kCellMargin, 0.5));
    // The separator on top, the delete button right under it, over everything else. Each call leaves
    // a view that is already in place alone, so a second layout pass changes nothing.
    bringSubviewToFront(separator_.get());
    if (deleteButton_) insertSubviewBelow(deleteButton_, separator_.get());

    // The style's labels within the content.
    const CGRect c = contentView_->bounds();
    CGFloat x = kCellMargin;
    // An image view without an image keeps its old frame and leaves the text at the margin; a
    // 29-wide image puts the text at 15 + 29 + 15 = 59.
    if (imageView_ && imageView_->image()) {
        const CGSize size = imageView_->image()->size();
        imageView_->setFrame(CGRectMake(kCellMargin, (c.size.height - size.height) / 2, size.width, size.height));
        x = kCellMargin + size.width + kCellMargin;
    }
    // What is left after the right margin, never negative.
    const CGFloat width = std::max<CGFloat>(c.size.width - x - kCellMargin, 0);
    // A detail label with empty text takes no room in value 1 and subtitle layouts.
    const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
    switch (style_) {
    case UITableViewCellStyleDefault:
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, width, c.size.height));
        break;
    case UITableViewCellStyleValue1: {
        // The detail gets its natural width capped at half: with width 290 and a 200-wide detail,
        // each label gets 145.
        const CGFloat detailWidth = hasDetail ? std::min(detailTextLabel_->sizeThatFits(CGSizeZero).width, width / 2) : 0;
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, width - detailWidth, c.size.height));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(x + width - detailWidth, 0, detailWidth, c.size.height));
        break;
    }
    case UITableViewCellStyleValue2:
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, kValue2Column, c.size.height));
        // Starts 73 points after x (column plus gap), and the width is clamped at 0.
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(x + kValue2Column + 6, 0, std::max<CGFloat>(width - kValue2Column - 6, 0), c.size.height));
        break;
    case UITableViewCellStyleSubtitle: {
        const CGFloat textHeight = textLabel_ ? textLabel_->sizeThatFits(CGSizeMake(width, 0)).height : 0;
        const CGFloat detailHeight = hasDetail ? detailTextLabel_->sizeThatFits(CGSizeMake(width, 0)).height : 0;
        // Text and detail are centred together as one block.
        const CGFloat top = (c.size.height - textHeight - detailHeight) / 2;
        if (textLabel_) textLabel_->setFrame(CGRectMake(x, top, width, textHeight));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(x, top + textHeight, width, detailHeight));
        break;
    }
    }
}
