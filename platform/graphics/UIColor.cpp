/*
 * Builds UIColor objects over CGColors and reads their components back. Grays, including the named
 * grays and clear, are made in the generic gray space through colorWithWhite, the other colours in
 * RGB through colorWithRed, and colorWithHue converts HSV to RGB before taking that same path. The
 * readers answer for RGB and gray colours, and getHue derives its values from getRed. set, setFill
 * and setStroke act on whatever context UIGraphicsGetCurrentContext returns.
 */
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return std::make_shared<UIColor>(CGColorCreateGenericRGB(red, green, blue, alpha));
}

std::shared_ptr<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha)
{
    return std::make_shared<UIColor>(CGColorCreateGenericGray(white, alpha));
}

std::shared_ptr<UIColor> UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha)
{
    // Hue wraps into 0...1 (non-finite hues become 0, and -0.25 becomes 0.75) and is then scaled
    // to six sectors; saturation and brightness are used as given.
    CGFloat h = std::isfinite(hue) ? std::fmod(hue, 1.0) : 0;
    if (h < 0) h += 1;
    h *= 6;
    // The modulo keeps the sector within 0...5 should rounding make h reach 6.
    int sector = int(std::floor(h)) % 6;
    CGFloat f = h - std::floor(h);
    CGFloat v = brightness, s = saturation;
    CGFloat p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    CGFloat r = v, g = t, b = p;
    // Example: hue 0.25 with saturation and brightness 1 gives h 1.5, sector 1, f 0.5 and q 0.5,
    // so the RGB result is (0.5, 1, 0).
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return colorWithRed(r, g, b, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithCGColor(const CGColorRef& color)
{
    // A null CGColor gives a null UIColor rather than an empty wrapper.
    if (!color) return nullptr;
    return std::make_shared<UIColor>(color);
}

std::shared_ptr<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
std::shared_ptr<UIColor> UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
std::shared_ptr<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
std::shared_ptr<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
std::shared_ptr<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
std::shared_ptr<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
std::shared_ptr<UIColor> UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
std::shared_ptr<UIColor> UIColor::cyanColor() { return colorWithRed(0, 1, 1, 1); }
std::shared_ptr<UIColor> UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::magentaColor() { return colorWithRed(1, 0, 1, 1); }
std::shared_ptr<UIColor> UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }
std::shared_ptr<UIColor> UIColor::purpleColor() { return colorWithRed(0.5, 0, 0.5, 1); }
std::shared_ptr<UIColor> UIColor::brownColor() { return colorWithRed(0.6, 0.4, 0.2, 1); }
std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const
{
    if (!color_) return false;
    CGColorSpaceModel model = CGColorSpaceGetModel(color_->colorSpace());
    // Gray colours answer too, their components read through rgba like RGB ones; other models
    // return false and leave the outputs untouched.
    if (model != kCGColorSpaceModelRGB && model != kCGColorSpaceModelMonochrome) return false;
    CGFloat c[4];
    color_->rgba(c);
    if (red) *red = c[0];
    if (green) *green = c[1];
    if (blue) *blue = c[2];
    if (alpha) *alpha = c[3];
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const
{
    if (!color_ || CGColorSpaceGetModel(color_->colorSpace()) != kCGColorSpaceModelMonochrome) return false;
    if (white) *white = color_->components()[0];
    if (alpha) *alpha = color_->alpha();
    return true;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const
{
    CGFloat r, g, b, a;
    if (!getRed(&r, &g, &b, &a)) return false;
    // The inverse of colorWithHue: (1, 0.5, 0) has delta 1 and max r, so hue is 0.5 / 6 = 0.083,
    // while (1, 0, 0.5) gives -0.083, wrapped to 0.917. Grays have delta 0 and report hue 0 and
    // saturation 0.
    CGFloat max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    CGFloat h = 0;
    if (delta > 0) {
        if (max == r) h = (g - b) / delta;
        else if (max == g) h = 2 + (b - r) / delta;
        else h = 4 + (r - g) / delta;
        h /= 6;
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = max > 0 ? delta / max : 0;
    if (brightness) *brightness = max;
    if (alpha) *alpha = a;
    return true;
}

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const
{
    return std::make_shared<UIColor>(CGColorCreateCopyWithAlpha(color_, alpha));
}

void UIColor::set() const
{
    setFill();
    setStroke();
}

void UIColor::setFill() const { CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), color_); }
void UIColor::setStroke() const { CGContextSetStrokeColorWithColor(UIGraphicsGetCurrentContext(), color_); }

std::string UIColor::description() const
{
    char buf[128];
    if (!color_) return "UIColor (null)";
    const auto& c = color_->components();
    // Gray colours print white and alpha, other colours four components; a colour with fewer
    // components than that prints just UIColor.
    if (CGColorSpaceGetModel(color_->colorSpace()) == kCGColorSpaceModelMonochrome && c.size() >= 2)
        std::snprintf(buf, sizeof buf, "UIDeviceWhiteColorSpace %g %g", c[0], c[1]);
    else if (c.size() >= 4)
        std::snprintf(buf, sizeof buf, "UIDeviceRGBColorSpace %g %g %g %g", c[0], c[1], c[2], c[3]);
    else
        std::snprintf(buf, sizeof buf, "UIColor");
    return buf;
}
