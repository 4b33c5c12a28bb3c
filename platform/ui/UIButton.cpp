/*
 * Implements a button whose title, colours and images are stored per control state and resolved
 * with fallbacks. Every setter and every state change runs updateContent, which puts the current
 * state's values into the title label and the two image views; layoutSubviews then places those
 * views in the bounds less the content insets. The size methods and fitTitlesTogether use the same
 * content rectangle and image clamping as layout, so measuring agrees with placing.
 */
#include "platform/ui/UIButton.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIImageRendering.h"

namespace {

// The small round symbols of the info, detail-disclosure and contact-add buttons, as templates.
std::shared_ptr<UIImage> symbolImage(UIButtonType type)
{
    // 22 points is also the size the constructor gives these buttons when it is passed no frame
    // size.
    const CGFloat side = 22;
    UIGraphicsBeginImageContextWithOptions({side, side}, false, 0);
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    CGContextSetRGBStrokeColor(ctx, 0, 0, 0, 1);
    CGContextSetLineWidth(ctx, 1.5);
    CGContextStrokeEllipseInRect(ctx, CGRectMake(1, 1, side - 2, side - 2));
    if (type == UIButtonTypeContactAdd) {
        CGContextSetLineWidth(ctx, 2);
        // Two 2-point strokes, one vertical and one horizontal, each running from 6 to 16 and
        // crossing at the centre, 11.
        const CGPoint lines[] = {{side / 2, 6}, {side / 2, side - 6}, {6, side / 2}, {side - 6, side / 2}};
        CGContextStrokeLineSegments(ctx, lines, 4);
    } else {
        NSTextAttributes a;
        a.font = UIFont::boldSystemFontOfSize(14);
        a.foregroundColor = UIColor::blackColor();
        // The info light, info dark and detail-disclosure types all draw the same bold i, centred
        // by its measured size.
        CGSize size = NSStringDrawing::sizeWithAttributes("i", a);
        NSStringDrawing::drawAtPoint("i", {(side - size.width) / 2, (side - size.height) / 2}, a);
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImageRendering::imageWithRenderingMode(image, UIImageRenderingModeAlwaysTemplate);
}

// E.g. insets of left 10 and right 0 move the view 5 to the right; equal opposite insets cancel.
CGPoint insetShift(UIEdgeInsets insets) { return {(insets.left - insets.right) / 2, (insets.top - insets.bottom) / 2}; }

}  // namespace

UIButton::UIButton(CGRect frame) : UIButton(frame, UIButtonTypeCustom) {}

UIButton::UIButton(CGRect frame, UIButtonType type) : UIControl(frame), type_(type)
{
    // Added first so that it lies under the image and the title.
    backgroundImageView_ = std::make_shared<UIImageView>();
    backgroundImageView_->setHidden(true);
    addSubview(backgroundImageView_);
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setHidden(true);
    addSubview(imageView_);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
    titleLabel_->setHidden(true);
    addSubview(titleLabel_);
    if (type == UIButtonTypeInfoLight || type == UIButtonTypeInfoDark || type == UIButtonTypeDetailDisclosure ||
        type == UIButtonTypeContactAdd) {
        setImage(symbolImage(type), UIControlStateNormal);
        // Only a zero size is replaced; a caller's non-zero frame is kept.
        if (frame.size == CGSizeZero) setFrame(CGRectMake(frame.origin.x, frame.origin.y, 22, 22));
    }
    // All three views start hidden; this shows those that the normal state has content for.
    updateContent();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) { return std::make_shared<UIButton>(CGRectZero, type); }

template <class F>
auto UIButton::lookup(UIControlState state, F&& field) const -> decltype(field(StateContent{}))
{
    // A state counts only if it has an entry whose field is set, so an empty optional or a null
    // value falls through to the next candidate.
    auto has = [&](UIControlState s) {
        auto it = content_.find(s);
        return it != content_.end() && bool(field(it->second));
    };
    UIControlState order[5] = {state, UIControlStateHighlighted, UIControlStateSelected, UIControlStateDisabled,
                               UIControlStateNormal};
    for (UIControlState s : order) {
        // Besides the exact state and normal, only flags contained in the state are tried; e.g.
        // highlighted plus selected tries that pair, then highlighted, then selected, then normal,
        // and skips disabled.
        if (s != state && s != UIControlStateNormal && !(state & s)) continue;
        if (has(s)) return field(content_.at(s));
    }
    return {};
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state)
{
    content_[state].title = std::move(title);
    updateContent();
}

void UIButton::setTitleColor(std::shared_ptr<UIColor> color, UIControlState state)
{
    content_[state].titleColor = std::move(color);
    updateContent();
}

void UIButton::setTitleShadowColor(std::shared_ptr<UIColor> color, UIControlState state)
{
    content_[state].titleShadowColor = std::move(color);
    updateContent();
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state)
{
    content_[state].image = std::move(image);
    updateContent();
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state)
{
    content_[state].backgroundImage = std::move(image);
    updateContent();
}

std::string UIButton::titleForState(UIControlState state) const
{
    return lookup(state, [](const StateContent& c) { return c.title; }).value_or("");
}

std::shared_ptr<UIColor> UIButton::titleColorForState(UIControlState state) const
{
    if (auto color = lookup(state, [](const StateContent& c) { return c.titleColor; })) return color;
    // Custom buttons never use the tint. For system buttons, disabled is checked before
    // highlighted, so a state with both flags gets the grey.
    if (type_ == UIButtonTypeCustom) return UIColor::whiteColor();
    if (state & UIControlStateDisabled) return UIColor::colorWithWhite(0.56, 1);
    if (state & UIControlStateHighlighted) return tintColor()->colorWithAlphaComponent(0.2);
    return tintColor();
}

std::shared_ptr<UIColor> UIButton::titleShadowColorForState(UIControlState state) const
{
    return lookup(state, [](const StateContent& c) { return c.titleShadowColor; });
}

std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const
{
    return lookup(state, [](const StateContent& c) { return c.image; });
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const
{
    return lookup(state, [](const StateContent& c) { return c.backgroundImage; });
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets)
{
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(UIEdgeInsets insets)
{
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets)
{
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setEnabled(bool enabled)
{
    // The base class records the new state first, so updateContent resolves that state;
    // setSelected and setHighlighted follow the same order.
    UIControl::setEnabled(enabled);
    updateContent();
}

void UIButton::setSelected(bool selected)
{
    UIControl::setSelected(selected);
    updateContent();
}

void UIButton::setHighlighted(bool highlighted)
{
    UIControl::setHighlighted(highlighted);
    updateContent();
}

void UIButton::tintColorDidChange()
{
    // Custom buttons ignore the tint, so only the system types need their colours resolved again.
    if (type_ != UIButtonTypeCustom) updateContent();
}

std::shared_ptr<UIImage> UIButton::shownImage() const
{
    auto image = currentImage();
    // Custom buttons, and images already set to original or template mode, show the image as
    // given.
    if (!image || type_ == UIButtonTypeCustom) return image;
    if (UIImageRendering::renderingMode(image) != UIImageRenderingModeAutomatic) return image;
    // A system button shows its automatic images as templates.
    auto* self = const_cast<UIButton*>(this);
    // The cache holds one source, compared by pointer, so switching between two images rebuilds
    // the template on each switch.
    if (self->templateSource_ != image) {
        self->templateSource_ = image;
        self->templateImage_ = UIImageRendering::imageWithRenderingMode(image, UIImageRenderingModeAlwaysTemplate);
    }
    return templateImage_;
}

void UIButton::updateContent()
{
    const UIControlState s = state();
    const std::string title = titleForState(s);
    titleLabel_->setText(title);
    titleLabel_->setHidden(title.empty());
    titleLabel_->setTextColor(titleColorForState(s));
    titleLabel_->setShadowColor(titleShadowColorForState(s));

    auto image = shownImage();
    const bool imageChanged = image != imageView_->image();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    // System buttons fade the image to 0.2 alpha while highlighted, matching the faded title
    // colour.
    imageView_->setAlpha(type_ != UIButtonTypeCustom && (s & UIControlStateHighlighted) ? 0.2 : 1);

    auto background = currentBackgroundImage();
    backgroundImageView_->setImage(background);
    backgroundImageView_->setHidden(!background);
    // A new title lays the button out through its label; a new image needs it here.
    if (imageChanged) setNeedsLayout();
}

void UIButton::layoutSubviews()
{
    const CGRect b = bounds();
    // The background fills the whole bounds and ignores the content insets.
    backgroundImageView_->setFrame(b);
    const CGRect content = UIEdgeInsetsInsetRect(b, contentEdgeInsets_);

    const CGSize imageSize = imageSizeIn(content);
    CGSize titleSize = CGSizeZero;
    // A hidden label, which means an empty title, takes no width.
    if (!titleLabel_->isHidden()) {
        const CGFloat room = titleRoomIn(content);
        titleSize = titleLabel_->sizeThatFits({room, 0});
        // Clamped to the room and to the content height so the title stays inside the content
        // rectangle; longer text is truncated in the middle by the label's break mode.
        titleSize.width = std::min(titleSize.width, room);
        titleSize.height = std::min(titleSize.height, std::max<CGFloat>(content.size.height, 0));
    }
    // E.g. a 100-point content, a 20-point image and a 40-point title give a total of 60, so
    // centring starts at x 20: the image sits at 20 and the title at 40.
    const CGFloat total = imageSize.width + titleSize.width;

    CGFloat x = content.origin.x;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignmentCenter: x += (content.size.width - total) / 2; break;
    case UIControlContentHorizontalAlignmentRight: x += content.size.width - total; break;
    case UIControlContentHorizontalAlignmentLeft:
    case UIControlContentHorizontalAlignmentFill: break;
    }
    // Each view is aligned on its own height, so an image and a title of different heights are
    // each centred on their own.
    auto top = [&](CGFloat height) {
        switch (contentVerticalAlignment()) {
        case UIControlContentVerticalAlignmentTop:
        case UIControlContentVerticalAlignmentFill: return content.origin.y;
        case UIControlContentVerticalAlignmentBottom: return CGRectGetMaxY(content) - height;
        case UIControlContentVerticalAlignmentCenter: break;
        }
        return content.origin.y + (content.size.height - height) / 2;
    };

    const CGPoint imageShift = insetShift(imageEdgeInsets_);
    // The edge insets move only the frame origins; the sizes stay as measured.
    imageView_->setFrame(CGRectMake(x + imageShift.x, top(imageSize.height) + imageShift.y, imageSize.width, imageSize.height));
    const CGPoint titleShift = insetShift(titleEdgeInsets_);
    // The title starts after the image's clamped width, not after its natural width.
    titleLabel_->setFrame(CGRectMake(x + imageSize.width + titleShift.x, top(titleSize.height) + titleShift.y, titleSize.width,
                                     titleSize.height));
}

CGSize UIButton::imageSizeIn(CGRect content) const
{
    auto image = imageView_->image();
    // A hidden image view counts as zero, just as updateContent hides it when there is no image.
    CGSize imageSize = image && !imageView_->isHidden() ? image->size() : CGSizeZero;
    imageSize.width = std::min(imageSize.width, std::max<CGFloat>(content.size.width, 0));
    imageSize.height = std::min(imageSize.height, std::max<CGFloat>(content.size.height, 0));
    return imageSize;
}

CGFloat UIButton::titleRoomIn(CGRect content) const
{
    // E.g. an 80-point content with a 20-point image leaves 60 for the title; the result is never
    // negative.
    return std::max<CGFloat>(content.size.width - imageSizeIn(content).width, 0);
}

void UIButton::fitTitlesTogether(const std::vector<UIButton*>& buttons)
{
    std::vector<std::pair<const UILabel*, CGFloat>> titles;
    for (const UIButton* button : buttons)
        if (button) titles.emplace_back(button->titleLabel_.get(), button->titleRoomIn(UIEdgeInsetsInsetRect(button->bounds(), button->contentEdgeInsets_)));
    const CGFloat size = UILabel::pointSizeFittingAll(titles);
    for (UIButton* button : buttons)
        if (button) button->titleLabel_->setGroupPointSize(size);
}

CGSize UIButton::sizeThatFits(CGSize) const
{
    // The size argument is ignored; an empty title adds nothing, so an image-only button measures
    // as its image plus the insets.
    return sizeWithTitle(currentTitle().empty() ? CGSizeZero : titleLabel_->sizeThatFits({0, 0}));
}

CGSize UIButton::ownSizeThatFits() const
{
    // The same sum with the label's own size instead of the group's shared size; UIBarButton's
    // preferredWidth uses it.
    return sizeWithTitle(currentTitle().empty() ? CGSizeZero : titleLabel_->ownSizeThatFits({0, 0}));
}

CGSize UIButton::sizeWithTitle(CGSize titleSize) const
{
    auto image = imageView_->image();
    // Unlike in layout, the image is not clamped here; e.g. a 20 by 20 image, a 40 by 18 title and
    // insets of 4 all round give 68 by 28.
    CGSize imageSize = image ? image->size() : CGSizeZero;
    return CGSizeMake(imageSize.width + titleSize.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
                      std::max(imageSize.height, titleSize.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom);
}
