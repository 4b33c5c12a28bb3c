/*
 * Gives a UIButton a self-drawn rounded background in its base colour. Every constructor runs
 * setup (clear background, flat style V3, the default type's colour) and then adds colour, style
 * fonts and an optional icon title on top. setColor derives the title colours from the colour's
 * lightness and requests a redraw. drawRect lets UIButton draw, then paints the background of
 * style V2 or V3 from the highlighted and enabled states, which is why those setters also redraw.
 */
#include "widgets/IconButton.h"

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "widgets/NSString+IconFont.h"
#include "widgets/UIColor+IconButton.h"

namespace {

constexpr const char* kIconFontName = "IconFont";

// A null colour counts as dark, so its title gets white with a black shadow.
bool isLight(const std::shared_ptr<UIColor>& color)
{
    return color && IconButtonColor::isLightColor(*color);
}

CGColorRef cgColor(const std::shared_ptr<UIColor>& color)
{
    return color ? color->CGColor() : nullptr;
}

}  // namespace

IconButton::IconButton() { setup(); }

IconButton::IconButton(CGRect frame) : UIButton(frame)
{
    // style_ is V3 after setup, so this always applies the system font of 17 here.
    setup();
    setTextAttributesForStyle(style_);
}

IconButton::IconButton(CGRect frame, std::shared_ptr<UIColor> color, int32_t style) : IconButton(frame)
{
    style_ = style;
    setColor(std::move(color));
    // The delegated constructor has already applied the V3 font; this call changes it for style 0,
    // and any style other than 0 or 1 keeps the V3 font.
    setTextAttributesForStyle(style);
}

IconButton::IconButton(CGRect frame, int32_t type, int32_t style) : IconButton(frame, colorForButtonType(type, style), style)
{
}

IconButton::IconButton(CGRect frame, std::shared_ptr<UIColor> color, int32_t style, int32_t icon, CGFloat fontSize)
    : IconButton(frame, std::move(color), style)
{
    // Runs last so the icon font at fontSize replaces the style's font; an icon number outside the
    // table leaves an empty title.
    showIcon(icon, fontSize);
}

IconButton::IconButton(CGRect frame, int32_t type, int32_t style, int32_t icon, CGFloat fontSize)
    : IconButton(frame, colorForButtonType(type, style), style)
{
    showIcon(icon, fontSize);
}

std::shared_ptr<IconButton> IconButton::awesomeButtonWithOnlyIcon(int32_t icon, std::shared_ptr<UIColor> color,
                                                                  int32_t style)
{
    return std::make_shared<IconButton>(CGRectMake(0, 0, 40, 40), std::move(color), style, icon, 20);
}

std::shared_ptr<IconButton> IconButton::awesomeButtonWithOnlyIcon(int32_t icon, int32_t type, int32_t style)
{
    return std::make_shared<IconButton>(CGRectMake(0, 0, 40, 40), type, style, icon, 20);
}

void IconButton::setup()
{
    setBackgroundColor(UIColor::clearColor());
    // Cleared before setType so the setColor inside it leaves the disabled title colour alone;
    // style_ is set first because setType picks the colour for the current style.
    shouldShowDisabled_ = false;
    style_ = IconButtonStyleV3;
    setType(IconButtonTypeDefault);
}

void IconButton::showIcon(int32_t icon, CGFloat fontSize)
{
    titleLabel()->setFont(UIFont::fontWithName(kIconFontName, fontSize));
    titleLabel()->setTextAlignment(NSTextAlignmentCenter);
    setTitle(IconFont::stringFromAwesomeIcon(icon), UIControlStateNormal);
}

std::shared_ptr<UIColor> IconButton::colorForButtonType(int32_t type, int32_t style)
{
    // Only style 0 picks the V2 table: style 1 and any unknown style get the V3 colours.
    return style == IconButtonStyleV2 ? colorForV2StyleButtonWithType(type) : colorForV3StyleButtonWithType(type);
}

std::shared_ptr<UIColor> IconButton::colorForV2StyleButtonWithType(int32_t type)
{
    switch (type) {
    case IconButtonTypePrimary: return IconButtonColor::primaryColorV2();
    case IconButtonTypeInfo: return IconButtonColor::infoColorV2();
    case IconButtonTypeSuccess: return IconButtonColor::successColorV2();
    case IconButtonTypeWarning: return IconButtonColor::warningColorV2();
    case IconButtonTypeDanger: return IconButtonColor::dangerColorV2();
    case IconButtonTypeInverse: return IconButtonColor::inverseColorV2();
    // These four types have the same colour in both styles.
    case IconButtonTypeTwitter: return IconButtonColor::twitterColor();
    case IconButtonTypeFacebook: return IconButtonColor::facebookColor();
    case IconButtonTypePurple: return IconButtonColor::purpleIconButtonColor();
    case IconButtonTypeGray: return IconButtonColor::grayIconButtonColor();
    default: return IconButtonColor::defaultColorV2();
    }
}

std::shared_ptr<UIColor> IconButton::colorForV3StyleButtonWithType(int32_t type)
{
    switch (type) {
    case IconButtonTypePrimary: return IconButtonColor::primaryColorV3();
    case IconButtonTypeInfo: return IconButtonColor::infoColorV3();
    case IconButtonTypeSuccess: return IconButtonColor::successColorV3();
    case IconButtonTypeWarning: return IconButtonColor::warningColorV3();
    case IconButtonTypeDanger: return IconButtonColor::dangerColorV3();
    case IconButtonTypeInverse: return IconButtonColor::inverseColorV3();
    case IconButtonTypeTwitter: return IconButtonColor::twitterColor();
    case IconButtonTypeFacebook: return IconButtonColor::facebookColor();
    case IconButtonTypePurple: return IconButtonColor::purpleIconButtonColor();
    case IconButtonTypeGray: return IconButtonColor::grayIconButtonColor();
    default: return IconButtonColor::defaultColorV3();
    }
}

void IconButton::setColor(std::shared_ptr<UIColor> color)
{
    // Only the normal state's title colours are set here; the disabled title colour changes only
    // while shouldShowDisabled is on.
    color_ = std::move(color);
    if (isLight(color_)) {
        setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        setTitleShadowColor(UIColor::colorWithWhite(1.0, 0.6), UIControlStateNormal);
    } else {
        setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        setTitleShadowColor(UIColor::colorWithWhite(0.0, 0.6), UIControlStateNormal);
    }
    if (shouldShowDisabled_) setDisabledTitleColor();
    setNeedsDisplay();
}

void IconButton::setDisabledTitleColor()
{
    // A light base gives a dark grey title (white 0.4), a dark base a white one, both at half
    // opacity.
    setTitleColor(UIColor::colorWithWhite(isLight(color_) ? 0.4 : 1.0, 0.5), UIControlStateDisabled);
}

void IconButton::setShouldShowDisabled(bool flag)
{
    shouldShowDisabled_ = flag;
    // Turning it off gives the disabled state the same plain black or white title that the normal
    // state has for the colour's lightness.
    if (flag)
        setDisabledTitleColor();
    else
        setTitleColor(isLight(color_) ? UIColor::blackColor() : UIColor::whiteColor(), UIControlStateDisabled);
}

void IconButton::setType(int32_t type)
{
    // Uses the current style, so call setStyle first; a later setStyle alone does not recolour the
    // button.
    setColor(colorForButtonType(type, style_));
}

void IconButton::setTextAttributesForStyle(int32_t style)
{
    // Any other style keeps the font it already has.
    if (style == IconButtonStyleV2) {
        titleLabel()->setShadowOffset(CGSizeMake(0, -1));
        titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    } else if (style == IconButtonStyleV3) {
        titleLabel()->setFont(UIFont::systemFontOfSize(17));
    }
}

void IconButton::addAwesomeIcon(int32_t icon, bool beforeTitle)
{
    // The current point size is kept, so the glyph matches the size the title had.
    titleLabel()->setFont(UIFont::fontWithName(kIconFontName, titleLabel()->font()->pointSize()));
    const std::string glyph = IconFont::stringFromAwesomeIcon(icon);
    const std::string title = titleForState(UIControlStateNormal);
    std::string shown;
    // Example: title "Save" becomes glyph + " Save" before, or "Save  " + glyph after; a title of
    // only blanks is replaced by the glyph alone.
    if (IconFont::isEmpty(title))
        shown = glyph;
    else if (beforeTitle)
        shown = glyph + " " + title;
    else
        shown = title + "  " + glyph;
    setTitle(shown, UIControlStateNormal);
}

void IconButton::setHighlighted(bool highlighted)
{
    // The background colours depend on the highlighted state, so the view must redraw after each
    // change.
    UIButton::setHighlighted(highlighted);
    setNeedsDisplay();
}

void IconButton::setEnabled(bool enabled)
{
    UIButton::setEnabled(enabled);
    setNeedsDisplay();
}

void IconButton::drawRect(CGRect rect)
{
    // UIButton draws first; styles other than 0 and 1 add no background.
    UIButton::drawRect(rect);
    if (style_ == IconButtonStyleV2)
        drawRectForIconButtonStyleV2(rect);
    else if (style_ == IconButtonStyleV3)
        drawRectForIconButtonStyleV3(rect);
}

void IconButton::drawRectForIconButtonStyleV3(CGRect rect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    // Without a context or a base colour nothing is drawn.
    if (!context || !color_) return;
    // Save and restore keep this fill, stroke and line width from reaching later drawing.
    CGContextSaveGState(context);

    std::shared_ptr<UIColor> fill, border;
    // Pressed: fill and border are one step darker (0.06 and 0.12 instead of base and 0.06). A
    // disabled, unpressed button desaturates its fill to 0.6, and any disabled button its border.
    if (isHighlighted()) {
        fill = IconButtonColor::darkenColorWithValue(*color_, 0.06);
        border = IconButtonColor::darkenColorWithValue(*color_, 0.12);
    } else {
        fill = color_;
        border = IconButtonColor::darkenColorWithValue(*color_, 0.06);
        if (!isEnabled()) fill = IconButtonColor::desaturatedColorToPercentSaturation(*fill, 0.6);
    }
    if (!isEnabled()) border = IconButtonColor::desaturatedColorToPercentSaturation(*border, 0.6);

    CGContextSetFillColorWithColor(context, fill->CGColor());
    CGContextSetStrokeColorWithColor(context, border->CGColor());
    CGContextSetLineWidth(context, 1.0);
    // Inset by half a point so the 1-point stroke, centred on the path, stays within rect: a 100 ×
    // 40 rect gives the box (0.5, 0.5, 99, 39), stroked from 0 to 100.
    const CGRect box = CGRectMake(0.5, 0.5, rect.size.width - 1, rect.size.height - 1);
    CGContextAddPath(context, CGPathCreateWithRoundedRect(box, 4.0, 4.0, nullptr));
    CGContextDrawPath(context, kCGPathFillStroke);
    CGContextRestoreGState(context);
}

void IconButton::drawRectForIconButtonStyleV2(CGRect rect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || !color_) return;
    const CGFloat w = rect.size.width, h = rect.size.height;
    const auto border = IconButtonColor::darkenColorWithValue(*color_, 0.06);
    const auto glow = IconButtonColor::lightenColorWithValue(*color_, 0.5);
    // One path with corner radius 6 serves as the clip for the gradient and the glow and as the
    // stroked border.
    const CGPathRef rounded = CGPathCreateWithRoundedRect(CGRectMake(0.5, 0.5, w - 1, h - 1), 6.0, 6.0, nullptr);

    // The body: a vertical gradient from a lighter top to the base colour, upside down while pressed.
    CGContextSaveGState(context);
    CGContextAddPath(context, rounded);
    CGContextClip(context);
    // Only with shouldShowDisabled on and the button disabled does the top turn darker than the
    // base; otherwise it is lighter by 0.12.
    const auto top = shouldShowDisabled_ && !isEnabled() ? IconButtonColor::darkenColorWithValue(*color_, 0.12)
                                                         : IconButtonColor::lightenColorWithValue(*color_, 0.12);
    // Two RGBA colours in a row: top at 0 to 3, base at 4 to 7, placed at locations 0 and 1.
    CGFloat components[8];
    top->CGColor()->rgba(components);
    color_->CGColor()->rgba(components + 4);
    const CGFloat locations[2] = {0.0, 1.0};
    const CGGradientRef gradient =
        CGGradientCreateWithColorComponents(CGColorSpaceCreateDeviceRGB(), components, locations, 2);
    const CGPoint upper = CGPointMake(0, 0.5), lower = CGPointMake(0, h - 0.5);
    if (isHighlighted())
        CGContextDrawLinearGradient(context, gradient, lower, upper, 0);
    else
        CGContextDrawLinearGradient(context, gradient, upper, lower, 0);
    CGContextRestoreGState(context);

    // An inner glow along the top edge: the shadow of a frame around the button, cast into it from a
    // copy moved out of sight to the left.
    if (!isHighlighted()) {
        const CGRect bounds = CGPathGetBoundingBox(rounded);
        // For w = 100, h = 40 the bounds are (0.5, 0.5, 99, 39); outer becomes (-1.5, -2.5, 103,
        // 43), the union leaves it as it is since it already contains the bounds, and the last
        // inset gives (-2.5, -3.5, 105, 45), so r = 105.
        CGRect outer = CGRectOffset(CGRectInset(bounds, -2, -2), 0, -1);
        outer = CGRectInset(CGRectUnion(outer, bounds), -1, -1);
        const CGMutablePathRef frame = CGPathCreateMutable();
        CGPathAddRect(frame, nullptr, outer);
        CGPathAddPath(frame, nullptr, rounded);
        const CGFloat r = std::round(outer.size.width);

        CGContextSaveGState(context);
        // The offset undoes the shift of r to the left, plus 0.1 in r's sign, and moves the shadow
        // down 1.1, blurred by 2 in the glow colour (the base lightened by 0.5).
        CGContextSetShadowWithColor(context, CGSizeMake(r + std::copysign(0.1, r), 1.1), 2.0, glow->CGColor());
        CGContextAddPath(context, rounded);
        CGContextClip(context);
        const CGAffineTransform left = CGAffineTransformMakeTranslation(-r, 0);
        CGContextAddPath(context, CGPathCreateCopyByTransformingPath(frame, &left));
        // The shifted ring lies wholly left of the clip (x from -107.5 to -2.5 in the example), so
        // the grey itself never shows, only its shadow.
        CGContextSetFillColorWithColor(context, cgColor(UIColor::grayColor()));
        // Even-odd filling paints only the ring between the outer rectangle and the rounded path.
        CGContextEOFillPath(context);
        CGContextRestoreGState(context);
    }

    // Stroked last, over the gradient and the glow, and in every state, pressed or not.
    CGContextAddPath(context, rounded);
    CGContextSetStrokeColorWithColor(context, border->CGColor());
    CGContextSetLineWidth(context, 1.0);
    CGContextStrokePath(context);
}
