#include "platform/ui/UINavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButton.h"
#include "platform/ui/UIImageRendering.h"
#include "platform/ui/UISystemText.h"

namespace {

constexpr CGFloat kMargin = 8;
constexpr CGFloat kSpacing = 8;

// The back button's chevron, as a template.
std::shared_ptr<UIImage> chevronImage()
{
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
    backButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, 6, 0, 0));
    backButton_->setHidden(true);
    backButton_->addTarget([this](UIControl*) { backTapped(); }, UIControlEventTouchUpInside);
    addSubview(backButton_);
}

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

void UINavigationBar::release(const std::shared_ptr<UINavigationItem>& item)
{
    if (item->navigationBar() == this) item->setNavigationBar(nullptr);
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items)
{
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
    auto keep = sharedView();
    popNavigationItemAnimated(true);
}

std::shared_ptr<UIView> UINavigationBar::viewFor(const std::shared_ptr<UIBarButtonItem>& item)
{
    item->setHostView(this);
    if (item->customView()) return item->customView();
    auto it = buttons_.find(item.get());
    auto button = it != buttons_.end() ? std::dynamic_pointer_cast<UIBarButton>(it->second) : nullptr;
    if (!button || button->item() != item) button = std::make_shared<UIBarButton>(item);
    button->update();
    return button;
}

void UINavigationBar::layoutSubviews()
{
    const CGRect b = bounds();
    auto top = topItem();
    auto back = backItem();

    // The views of the top item's buttons; those of other items go.
    std::map<const UIBarButtonItem*, std::shared_ptr<UIView>> shown;
    std::vector<std::shared_ptr<UIView>> left, right;
    if (top) {
        for (const auto& item : top->leftBarButtonItems()) left.push_back(shown[item.get()] = viewFor(item));
        for (const auto& item : top->rightBarButtonItems()) right.push_back(shown[item.get()] = viewFor(item));
    }
    for (auto& [item, view] : buttons_)
        if (!shown.count(item) && view->superview() == this) view->removeFromSuperview();
    buttons_ = shown;
    for (auto& [item, view] : buttons_)
        if (view->superview() != this) addSubview(view);

    auto widthOf = [](const std::shared_ptr<UIView>& view) {
        if (auto button = std::dynamic_pointer_cast<UIBarButton>(view)) return button->preferredWidth();
        return view->frame().size.width;
    };
    auto place = [&](const std::shared_ptr<UIView>& view, CGFloat x, CGFloat w) {
        const CGFloat h = std::dynamic_pointer_cast<UIButton>(view) ? b.size.height : view->frame().size.height;
        view->setFrame(CGRectMake(x, b.origin.y + (b.size.height - h) / 2, w, h));
    };

    CGFloat leftEdge = b.origin.x + kMargin;
    const bool showsBack = top && back && !top->hidesBackButton() && top->leftBarButtonItems().empty();
    backButton_->setHidden(!showsBack);
    if (showsBack) {
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        if (title.empty()) title = UISystemText("Back");
        backButton_->setTitle(title, UIControlStateNormal);
        const CGFloat w = std::min<CGFloat>(std::ceil(backButton_->sizeThatFits(CGSizeZero).width) + 6, b.size.width / 3);
        backButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        place(backButton_, leftEdge, w);
        leftEdge += w + kSpacing;
    }
    for (const auto& view : left) {
        const CGFloat w = widthOf(view);
        place(view, leftEdge, w);
        leftEdge += w + kSpacing;
    }
    CGFloat rightEdge = CGRectGetMaxX(b) - kMargin;
    for (const auto& view : right) {
        const CGFloat w = widthOf(view);
        rightEdge -= w;
        place(view, rightEdge, w);
        rightEdge -= kSpacing;
    }

    // The title: centred on the bar when there is room, else between the buttons.
    if (titleView_ && (!top || titleView_ != top->titleView())) {
        titleView_->removeFromSuperview();
        titleView_.reset();
    }
    if (top && top->titleView()) {
        titleView_ = top->titleView();
        if (titleView_->superview() != this) addSubview(titleView_);
        titleLabel_->setHidden(true);
        CGRect f = titleView_->frame();
        titleView_->setFrame(CGRectMake(b.origin.x + (b.size.width - f.size.width) / 2, b.origin.y + (b.size.height - f.size.height) / 2,
                                        f.size.width, f.size.height));
        return;
    }
    titleLabel_->setHidden(!top);
    if (!top) return;
    titleLabel_->setText(top->title());
    titleLabel_->setFont(titleTextAttributes_.font ? titleTextAttributes_.font : UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextColor(titleTextAttributes_.foregroundColor ? titleTextAttributes_.foregroundColor : UIColor::blackColor());
    const CGFloat room = std::max<CGFloat>(rightEdge - leftEdge, 0);
    const CGFloat w = std::min(std::ceil(titleLabel_->sizeThatFits(CGSizeZero).width), room);
    CGFloat x = b.origin.x + (b.size.width - w) / 2;
    x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - w));
    titleLabel_->setFrame(CGRectMake(x, b.origin.y, w, b.size.height));
}

void UINavigationBar::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    auto color = barTintColor_ ? barTintColor_
                               : (barStyle_ == UIBarStyleBlack ? UIColor::colorWithWhite(0.1, 1) : UIColor::colorWithWhite(0.97, 1));
    CGContextSetFillColorWithColor(ctx, color->CGColor());
    CGContextFillRect(ctx, bounds());
    CGContextSetRGBFillColor(ctx, 0, 0, 0, 0.3);
    CGContextFillRect(ctx, CGRectMake(0, bounds().size.height - 0.5, bounds().size.width, 0.5));
}
