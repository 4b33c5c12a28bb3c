/*
 * Lays out and draws a bar for the top item of a stack of navigation items. setItems, push and pop
 * change the stack, hook items to the bar with adopt or unhook them with release, and ask for a
 * new layout; push and pop ask the delegate first. layoutSubviews rebuilds the top item's button
 * views and gives them and the back button slots at the sides. Where the title would not fit, it
 * shrinks their titles in one proportion and hands the room left between them to placeTitle. The
 * back button's tap pops through popNavigationItemAnimated, so the delegate is asked as for any
 * pop.
 */
#include "platform/ui/UINavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButton.h"
#include "platform/ui/UIImageRendering.h"
#include "platform/ui/UISystemText.h"

namespace {

// Gap at each outer edge, counted twice in layoutSubviews; kNavigationBarSpacing follows every
// button, the last on each side included, and so also separates it from the title.
constexpr CGFloat kNavigationBarMargin = 8;
constexpr CGFloat kNavigationBarSpacing = 8;
// Buttons squeezed for the title draw their titles down to this much of their size.
constexpr CGFloat kSmallestButtonScale = 0.7;

// The back button's chevron, as a template.
std::shared_ptr<UIImage> chevronImage()
{
    // A 13 x 21 point canvas; the black stroke only gives the shape, since the template mode set
    // below lets the button colour it.
    UIGraphicsBeginImageContextWithOptions({13, 21}, false, 0);
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    CGContextSetRGBStrokeColor(ctx, 0, 0, 0, 1);
    CGContextSetLineWidth(ctx, 3);
    CGContextSetLineCap(ctx, kCGLineCapRound);
    CGContextSetLineJoin(ctx, kCGLineJoinRound);
    CGContextMoveToPoint(ctx, 11, 2);
    CGContextAddLineToPoint(ctx, 2.5, 10.5);
    CGContextAddLineToPoint(ctx, 11, 19);
    CGContextStrokePath(ctx);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImageRendering::imageWithRenderingMode(image, UIImageRenderingModeAlwaysTemplate);
}

}  // namespace

// A zero size keeps the given origin: (0, 20, 0, 0) becomes (0, 20, 320, 44).
UINavigationBar::UINavigationBar(CGRect frame)
    : UIView(frame.size == CGSizeZero ? CGRectMake(frame.origin.x, frame.origin.y, 320, 44) : frame)
{
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    // A title longer than the room between the buttons is drawn smaller before it is cut.
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.7);
    addSubview(titleLabel_);
    backButton_ = std::make_shared<UIButton>(CGRectZero, UIButtonTypeSystem);
    backButton_->setImage(chevronImage(), UIControlStateNormal);
    backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    backButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    backButton_->titleLabel()->setMinimumScaleFactor(kSmallestButtonScale);
    // Six points between chevron and title; backSlot adds the same 6 to the measured width so the
    // inset text still fits.
    backButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, 6, 0, 0));
    backButton_->setHidden(true);
    backButton_->addTarget([this](UIControl*) { backTapped(); }, UIControlEventTouchUpInside);
    addSubview(backButton_);
}

// Unhooks each item, and each of its bar button items still hosted here, so none keeps pointing at
// a destroyed bar; those hosted elsewhere are left alone.
UINavigationBar::~UINavigationBar()
{
    for (auto& item : items_) {
        release(item);
        for (const auto* list : {&item->leftBarButtonItems(), &item->rightBarButtonItems()})
            for (const auto& button : *list)
                if (button->hostView() == this) button->setHostView(nullptr);
    }
}

void UINavigationBar::adopt(const std::shared_ptr<UINavigationItem>& item) { item->setNavigationBar(this); }

// Clears the link only while it is still this bar, so an item since adopted by another bar keeps
// that one.
void UINavigationBar::release(const std::shared_ptr<UINavigationItem>& item)
{
    if (item->navigationBar() == this) item->setNavigationBar(nullptr);
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items)
{
    // Releasing before adopting matters: an item in both lists ends up pointing at this bar, which
    // the reverse order would undo. The delegate is not asked.
    for (auto& item : items_) release(item);
    items_ = std::move(items);
    for (auto& item : items_) adopt(item);
    setNeedsLayout();
}

void UINavigationBar::pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool)
{
    if (!item) return;
    auto d = delegate();
    if (d && !d->navigationBarShouldPushItem(this, item.get())) return;
    adopt(item);
    items_.push_back(item);
    setNeedsLayout();
    if (d) d->navigationBarDidPushItem(this, item.get());
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool)
{
    if (items_.empty()) return nullptr;
    // Held here so the item outlives its removal from items_ through the did-pop call and the
    // return.
    auto item = items_.back();
    auto d = delegate();
    if (d && !d->navigationBarShouldPopItem(this, item.get())) return nullptr;
    items_.pop_back();
    release(item);
    setNeedsLayout();
    if (d) d->navigationBarDidPopItem(this, item.get());
    return item;
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const
{
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::setBarTintColor(std::shared_ptr<UIColor> color)
{
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void UINavigationBar::setTitleTextAttributes(NSTextAttributes attributes)
{
    titleTextAttributes_ = std::move(attributes);
    setNeedsLayout();
}

void UINavigationBar::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    setNeedsDisplay();
}

void UINavigationBar::setBarStyle(UIBarStyle style)
{
    barStyle_ = style;
    setNeedsDisplay();
}

void UINavigationBar::backTapped()
{
    // Keeps the bar alive through the pop, whose delegate calls may let go of its last other
    // owner.
    auto keep = sharedView();
    popNavigationItemAnimated(true);
}

std::shared_ptr<UIButton> UINavigationBar::buttonForItem(const UIBarButtonItem* item) const
{
    auto it = buttons_.find(item);
    // Custom views fail the cast, so an item shown as its custom view gives null.
    return it == buttons_.end() ? nullptr : std::dynamic_pointer_cast<UIBarButton>(it->second);
}

std::shared_ptr<UIView> UINavigationBar::viewFor(const std::shared_ptr<UIBarButtonItem>& item)
{
    item->setHostView(this);
    if (item->customView()) return item->customView();
    auto it = buttons_.find(item.get());
    auto button = it != buttons_.end() ? std::dynamic_pointer_cast<UIBarButton>(it->second) : nullptr;
    // Reuses the button made for this item in an earlier layout; a first-time item gets a new one,
    // and either is refreshed from its item below.
    if (!button || button->item() != item) {
        button = std::make_shared<UIBarButton>(item);
        // Squeezed for a long title, its title is drawn smaller rather than cut.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(kSmallestButtonScale);
    }
    button->update();
    return button;
}

void UINavigationBar::layoutSubviews()
{
    const CGRect b = bounds();
    auto top = topItem();

    // The views of the top item's buttons; those of other items go.
    std::map<const UIBarButtonItem*, std::shared_ptr<UIView>> shown;
    std::vector<std::shared_ptr<UIView>> left, right;
    if (top) {
        for (const auto& item : top->leftBarButtonItems()) left.push_back(shown[item.get()] = viewFor(item));
        for (const auto& item : top->rightBarButtonItems()) right.push_back(shown[item.get()] = viewFor(item));
    }
    // Only views still inside this bar are removed, so a custom view moved into another view stays
    // there.
    for (auto& [item, view] : buttons_)
        if (!shown.count(item) && view->superview() == this) view->removeFromSuperview();
    buttons_ = shown;
    for (auto& [item, view] : buttons_)
        if (view->superview() != this) addSubview(view);

    std::vector<Slot> leftSlots, rightSlots;
    // The back button, when shown, is always first on the left; it never shares that side with
    // left items.
    if (auto slot = backSlot()) leftSlots.push_back(*slot);
    auto slotOf = [](const std::shared_ptr<UIView>& view) {
        auto button = std::dynamic_pointer_cast<UIBarButton>(view);
        if (!button) return Slot{view, view->frame().size.width, 0};
        // An item with a set width keeps it whole; others may give up what their title can shrink
        // by.
        return Slot{view, button->preferredWidth(), button->item()->width() > 0 ? 0 : spareOf(*button)};
    };
    for (const auto& view : left) leftSlots.push_back(slotOf(view));
    for (const auto& view : right) rightSlots.push_back(slotOf(view));

    // The title's least width: its text at its smallest size, or a title view that cannot shrink whole.
    const CGFloat titleLeast = prepareTitle();

    // Where the buttons and that title do not fit side by side, the buttons' titles give up room in
    // one proportion, at most down to their smallest size; beyond that the title is cut.
    // Squeezed widths are rounded up to whole points, a point each that the title's room allows for.
    CGFloat taken = 2 * kNavigationBarMargin;
    CGFloat spare = 0;
    for (const auto* slots : {&leftSlots, &rightSlots})
        for (const Slot& slot : *slots) {
            // The extra point per shrinkable slot pays for the ceil below. Example: a 320-point
            // bar, a back slot 100 wide (spare 30), a right button 80 wide (spare 20) and a title
            // needing 120: taken = 16 + 109 + 89 = 214, excess = 214 + 120 - 320 = 14.
            taken += slot.width + kNavigationBarSpacing + (slot.spare > 0 ? 1 : 0);
            spare += slot.spare;
        }
    const CGFloat excess = taken + titleLeast - b.size.width;
    if (excess > 0 && spare > 0) {
        // Each shrinkable slot gives up the same share of its spare, at most all of it. In the
        // example given = 0.28, widths become ceil(91.6) = 92 and ceil(74.4) = 75, leftEdge ends
        // at 108 and rightEdge at 229: 121 points for the 120-point title. With given at 1 the
        // room can fall short, and placeTitle narrows the title.
        const CGFloat given = std::min<CGFloat>(excess / spare, 1);
        for (auto* slots : {&leftSlots, &rightSlots})
            for (Slot& slot : *slots)
                if (slot.spare > 0) slot.width = std::ceil(slot.width - slot.spare * given);
    }

    auto place = [&](const std::shared_ptr<UIView>& view, CGFloat x, CGFloat w) {
        const CGFloat h = std::dynamic_pointer_cast<UIButton>(view) ? b.size.height : view->frame().size.height;
        view->setFrame(CGRectMake(x, b.origin.y + (b.size.height - h) / 2, w, h));
    };
    CGFloat leftEdge = b.origin.x + kNavigationBarMargin;
    for (const Slot& slot : leftSlots) {
        place(slot.view, leftEdge, slot.width);
        leftEdge += slot.width + kNavigationBarSpacing;
    }
    CGFloat rightEdge = CGRectGetMaxX(b) - kNavigationBarMargin;
    // Right slots run inwards from the right margin, so the first right item sits outermost.
    for (const Slot& slot : rightSlots) {
        rightEdge -= slot.width;
        place(slot.view, rightEdge, slot.width);
        rightEdge -= kNavigationBarSpacing;
    }

    // The buttons keep their whole titles, all in one size.
    std::vector<UIButton*> textButtons;
    for (const auto* slots : {&leftSlots, &rightSlots})
        for (const Slot& slot : *slots)
            if (auto* button = dynamic_cast<UIButton*>(slot.view.get())) textButtons.push_back(button);
    UIButton::fitTitlesTogether(textButtons);

    placeTitle(leftEdge, rightEdge);
}

std::optional<UINavigationBar::Slot> UINavigationBar::backSlot()
{
    auto top = topItem();
    auto back = backItem();
    const bool showsBack = top && back && !top->hidesBackButton() && top->leftBarButtonItems().empty();
    backButton_->setHidden(!showsBack);
    if (!showsBack) return std::nullopt;
    // The item below's back bar button item wins even with an empty title, which then falls back
    // to the system text as an empty item title does.
    std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
    if (title.empty()) title = UISystemText("Back");
    backButton_->setTitle(title, UIControlStateNormal);
    backButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    const CGFloat own = std::ceil(backButton_->ownSizeThatFits().width) + 6;
    // Capped at a third of the bar: on 320 points an own width of 150 gives about 106.7, and the
    // 43.3 points already cut come off the spare, so a spare of 40 becomes 0.
    const CGFloat w = std::min<CGFloat>(own, bounds().size.width / 3);
    return Slot{backButton_, w, std::max<CGFloat>(spareOf(*backButton_) - (own - w), 0)};
}

CGFloat UINavigationBar::spareOf(const UIButton& button)
{
    const UILabel& title = *button.titleLabel();
    if (title.isHidden() || title.text().empty()) return 0;
    return std::max<CGFloat>(title.ownSizeThatFits(CGSizeZero).width - title.leastWidthShowingWhole(), 0);
}

CGFloat UINavigationBar::prepareTitle()
{
    auto top = topItem();
    if (titleView_ && (!top || titleView_ != top->titleView())) {
        titleView_->removeFromSuperview();
        titleView_.reset();
    }
    if (top && top->titleView()) {
        if (titleView_ != top->titleView()) {
            titleView_ = top->titleView();
            // The width the view came with: a narrowing for a short room does not stay with it.
            titleViewWidth_ = titleView_->frame().size.width;
        }
        if (titleView_->superview() != this) addSubview(titleView_);
        titleLabel_->setHidden(true);
        auto* label = dynamic_cast<UILabel*>(titleView_.get());
        // A label as title view may shrink to its leastWidthShowingWhole, but never past the width
        // it came with.
        return label ? std::min(titleViewWidth_, label->leastWidthShowingWhole()) : titleViewWidth_;
    }
    titleLabel_->setHidden(!top);
    if (!top) return 0;
    titleLabel_->setText(top->title());
    titleLabel_->setFont(titleTextAttributes_.font ? titleTextAttributes_.font : UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextColor(titleTextAttributes_.foregroundColor ? titleTextAttributes_.foregroundColor : UIColor::blackColor());
    return titleLabel_->leastWidthShowingWhole();
}

// The title takes the room the buttons leave: centred on the bar where it fits there, else moved towards
// the side with more room, never under a button. A title wider than the room is narrowed to it, to
// shrink its text or cut it with "…".
void UINavigationBar::placeTitle(CGFloat leftEdge, CGFloat rightEdge)
{
    const CGRect b = bounds();
    UIView* title = titleView_ ? titleView_.get() : titleLabel_.get();
    if (title->isHidden()) return;
    // A title view's natural width is the one recorded when it became the title; the label's is
    // its fitting width, rounded up.
    const CGFloat natural = titleView_ ? titleViewWidth_ : std::ceil(titleLabel_->sizeThatFits(CGSizeZero).width);
    const CGFloat height = titleView_ ? titleView_->frame().size.height : b.size.height;
    const CGFloat w = std::min(natural, std::max<CGFloat>(rightEdge - leftEdge, 0));
    // Centred on the whole bar, then pushed inside [leftEdge, rightEdge - w]; the max keeps the
    // bounds ordered, as std::clamp needs. Example: bar 320, edges 124 and 250, w 100: centring
    // gives 110, clamped to 124.
    const CGFloat x = std::clamp(b.origin.x + (b.size.width - w) / 2, leftEdge, std::max(leftEdge, rightEdge - w));
    title->setFrame(CGRectMake(x, b.origin.y + (b.size.height - height) / 2, w, height));
}

void UINavigationBar::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    // The same greys NavigationControllerBar::shownColor gives the status-bar strip, so the strip
    // matches this fill.
    auto color = barTintColor_ ? barTintColor_
                               : (barStyle_ == UIBarStyleBlack ? UIColor::colorWithWhite(0.1, 1) : UIColor::colorWithWhite(0.97, 1));
    CGContextSetFillColorWithColor(ctx, color->CGColor());
    CGContextFillRect(ctx, bounds());
    // A half-point line at 30% black along the bottom edge, over the fill.
    CGContextSetRGBFillColor(ctx, 0, 0, 0, 0.3);
    CGContextFillRect(ctx, CGRectMake(0, bounds().size.height - 0.5, bounds().size.width, 0.5));
}
