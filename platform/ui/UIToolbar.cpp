/*
 * Lays out a row of bar button items and paints the bar behind them. setItems builds one view per
 * item (the item's custom view, a UIBarButton, or no view for a space) and keeps it in itemViews_
 * at the same index as the item in items_; each item gets this toolbar as its host view.
 * layoutSubviews refreshes those views, measures every item that is not a flexible space, splits
 * the width that is left among the flexible spaces and places the views from left to right,
 * centred vertically. drawRect fills the bounds with the bar tint, or a grey picked by the bar
 * style, and draws a hairline along the top edge.
 */
#include "platform/ui/UIToolbar.h"

#include <algorithm>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButton.h"

namespace {

// Kept clear at both ends of the bar; the spacing is put between every two neighbouring items,
// spaces included.
constexpr CGFloat kToolbarMargin = 8;
constexpr CGFloat kToolbarSpacing = 8;

std::shared_ptr<UIColor> defaultBarColor(UIBarStyle style)
{
    // Only used when no bar tint colour is set: a near-black grey for the black style and a light
    // grey for any other style.
    return style == UIBarStyleBlack ? UIColor::colorWithWhite(0.1, 1) : UIColor::colorWithWhite(0.97, 1);
}

}  // namespace

// A zero size becomes 320 by 44 at the given origin, so the default constructor gives a bar of the
// usual size.
UIToolbar::UIToolbar(CGRect frame) : UIView(frame.size == CGSizeZero ? CGRectMake(frame.origin.x, frame.origin.y, 320, 44) : frame)
{
}

UIToolbar::~UIToolbar()
{
    // Only items that still name this toolbar as their host are cleared, so an item already handed
    // to another toolbar keeps its new host.
    for (auto& item : items_)
        if (item->hostView() == this) item->setHostView(nullptr);
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    // The old views leave the toolbar and the old items let go of it before the new list is taken;
    // an item in both lists is cleared here and then set again below.
    for (auto& view : itemViews_)
        if (view) view->removeFromSuperview();
    for (auto& item : items_)
        if (item->hostView() == this) item->setHostView(nullptr);
    items_ = std::move(items);
    itemViews_.clear();
    for (auto& item : items_) {
        item->setHostView(this);
        std::shared_ptr<UIView> view;
        // A custom view takes precedence over a button; spaces get a null entry so itemViews_
        // stays index-aligned with items_.
        if (item->customView()) view = item->customView();
        else if (!item->isSpace()) view = std::make_shared<UIBarButton>(item);
        if (view) addSubview(view);
        itemViews_.push_back(view);
    }
    setNeedsLayout();
}

std::shared_ptr<UIView> UIToolbar::viewForItem(const UIBarButtonItem* item) const
{
    // Items are matched by address, and a space found here returns its null view.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return itemViews_[i];
    return nullptr;
}

void UIToolbar::setBarTintColor(std::shared_ptr<UIColor> color)
{
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UIToolbar::setBarStyle(UIBarStyle style)
{
    barStyle_ = style;
    setNeedsDisplay();
}

void UIToolbar::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    setNeedsDisplay();
}

// Worked example: bounds width 320 and items [button 60 wide, flexible space, button 60 wide].
// gaps = 2 × 8 = 16, used = 120, left = 320 − 16 − 16 − 120 = 168. The first button sits at x 8,
// the space takes 168, and the second button sits at 8 + 60 + 8 + 168 + 8 = 252, ending at 312,
// which is 8 short of the right edge.
void UIToolbar::layoutSubviews()
{
    const CGRect b = bounds();
    // A custom view that an item took since the last layout replaces its button.
    for (size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->customView() && itemViews_[i] != item->customView()) {
            if (itemViews_[i]) itemViews_[i]->removeFromSuperview();
            itemViews_[i] = item->customView();
            addSubview(itemViews_[i]);
        }
        // Each button refreshes from its item before preferredWidth is read in the next loop.
        if (auto button = std::dynamic_pointer_cast<UIBarButton>(itemViews_[i])) button->update();
    }
    std::vector<CGFloat> widths(items_.size(), 0);
    CGFloat used = 0;
    size_t flexible = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        // Flexible spaces are only counted here; their width is set in the placement loop once the
        // leftover is known.
        if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
            ++flexible;
            continue;
        }
        // A fixed space uses the item's width, a button its preferred width, and a custom view
        // keeps its current frame width.
        if (item->systemItem() == UIBarButtonSystemItemFixedSpace) widths[i] = item->width();
        else if (auto button = std::dynamic_pointer_cast<UIBarButton>(itemViews_[i])) widths[i] = button->preferredWidth();
        else if (itemViews_[i]) widths[i] = itemViews_[i]->frame().size.width;
        used += widths[i];
    }
    const CGFloat gaps = items_.empty() ? 0 : kToolbarSpacing * CGFloat(items_.size() - 1);
    // Clamped at zero, so when the items are too wide for the bar the flexible spaces shrink to
    // nothing instead of going negative.
    const CGFloat left = std::max<CGFloat>(b.size.width - 2 * kToolbarMargin - gaps - used, 0);
    CGFloat x = b.origin.x + kToolbarMargin;
    for (size_t i = 0; i < items_.size(); ++i) {
        // This division is only reached for a flexible space, so flexible is at least one whenever
        // it runs.
        if (items_[i]->systemItem() == UIBarButtonSystemItemFlexibleSpace) widths[i] = left / CGFloat(flexible);
        if (auto& view = itemViews_[i]) {
            // Buttons take the full bar height; custom views keep their own height and are centred
            // on the bar.
            const CGFloat h = std::dynamic_pointer_cast<UIBarButton>(view) ? b.size.height : view->frame().size.height;
            view->setFrame(CGRectMake(x, b.origin.y + (b.size.height - h) / 2, widths[i], h));
        }
        // x also advances past spaces that have no view, so fixed and flexible spaces still push
        // later items to the right.
        x += widths[i] + kToolbarSpacing;
    }
}

void UIToolbar::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    auto color = barTintColor_ ? barTintColor_ : defaultBarColor(barStyle_);
    CGContextSetFillColorWithColor(ctx, color->CGColor());
    CGContextFillRect(ctx, bounds());
    CGContextSetRGBFillColor(ctx, 0, 0, 0, 0.3);
    // A half-point band of 30% black along the top edge, drawn over the fill.
    CGContextFillRect(ctx, CGRectMake(0, 0, bounds().size.width, 0.5));
}
