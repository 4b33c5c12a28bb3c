/*
 * Builds the colours of the icon-button types and derives new colours from existing ones. The V2
 * set is made by rgb() from red, green and blue fractions, and the V3 set by hsb() from a hue in
 * degrees; both give opaque colours. Lightening, darkening and the lightness test all read a
 * colour through channels(), which works on the raw CGColor components. Desaturation reads the
 * colour through its hue getter instead.
 */
#include "widgets/UIColor+IconButton.h"

#include <algorithm>
#include <array>

namespace IconButtonColor {

namespace {

std::shared_ptr<UIColor> rgb(CGFloat red, CGFloat green, CGFloat blue)
{
    return UIColor::colorWithRed(red, green, blue, 1.0);
}

std::shared_ptr<UIColor> hsb(CGFloat degrees, CGFloat saturation, CGFloat brightness)
{
    // The hue is taken in degrees and scaled to the 0 ... 1 range the platform expects, so 208
    // becomes about 0.578.
    return UIColor::colorWithHue(degrees / 360.0, saturation, brightness, 1.0);
}

// Red, green, blue and alpha straight from the colour's components; a gray colour (two components)
// gives its level for all three.
std::array<CGFloat, 4> channels(const UIColor& color)
{
    const size_t count = CGColorGetNumberOfComponents(color.CGColor());
    const CGFloat* c = CGColorGetComponents(color.CGColor());
    // A colour with no components gives opaque black, and nothing is read from the array.
    if (!c || count == 0) return {0, 0, 0, 1};
    if (count == 2) return {c[0], c[0], c[0], c[1]};
    if (count >= 4) return {c[0], c[1], c[2], c[3]};
    return {c[0], c[0], c[0], 1};
}

}  // namespace

std::shared_ptr<UIColor> defaultColorV2() { return rgb(0.85, 0.85, 0.85); }
std::shared_ptr<UIColor> primaryColorV2() { return rgb(0, 0.33, 0.8); }
std::shared_ptr<UIColor> infoColorV2() { return rgb(0.18, 0.59, 0.71); }
std::shared_ptr<UIColor> successColorV2() { return rgb(0.32, 0.64, 0.32); }
std::shared_ptr<UIColor> warningColorV2() { return rgb(0.97, 0.58, 0.02); }
std::shared_ptr<UIColor> dangerColorV2() { return rgb(0.74, 0.21, 0.18); }
std::shared_ptr<UIColor> inverseColorV2() { return rgb(0.13, 0.13, 0.13); }

std::shared_ptr<UIColor> defaultColorV3() { return hsb(0, 0, 1.0); }
std::shared_ptr<UIColor> primaryColorV3() { return hsb(208, 0.72, 0.69); }
std::shared_ptr<UIColor> infoColorV3() { return hsb(194, 0.59, 0.87); }
std::shared_ptr<UIColor> successColorV3() { return hsb(120, 0.5, 0.72); }
std::shared_ptr<UIColor> warningColorV3() { return hsb(35, 0.68, 0.94); }
std::shared_ptr<UIColor> dangerColorV3() { return hsb(2, 0.64, 0.85); }
std::shared_ptr<UIColor> inverseColorV3() { return hsb(0, 0, 0.75); }

std::shared_ptr<UIColor> twitterColor() { return rgb(0.25, 0.6, 1.0); }
std::shared_ptr<UIColor> facebookColor() { return rgb(0.23, 0.35, 0.6); }
std::shared_ptr<UIColor> purpleIconButtonColor() { return rgb(0.45, 0.3, 0.75); }
std::shared_ptr<UIColor> grayIconButtonColor() { return rgb(0.6, 0.6, 0.6); }

std::shared_ptr<UIColor> lightenColorWithValue(const UIColor& color, CGFloat amount)
{
    // Each channel moves by the same amount, so lightening (0.5, 0.9, 0.3) by 0.2 gives (0.7, 1.0,
    // 0.5); alpha is untouched.
    const auto c = channels(color);
    return UIColor::colorWithRed(std::min(c[0] + amount, 1.0), std::min(c[1] + amount, 1.0),
                                 std::min(c[2] + amount, 1.0), c[3]);
}

std::shared_ptr<UIColor> darkenColorWithValue(const UIColor& color, CGFloat amount)
{
    const auto c = channels(color);
    return UIColor::colorWithRed(std::max(c[0] - amount, 0.0), std::max(c[1] - amount, 0.0),
                                 std::max(c[2] - amount, 0.0), c[3]);
}

std::shared_ptr<UIColor> desaturatedColorToPercentSaturation(const UIColor& color, CGFloat fraction)
{
    CGFloat h = 0, s = 0, b = 0, a = 0;
    // The getter's result is ignored, so a colour it cannot convert yields whatever it left in the
    // zero-initialised outputs.
    color.getHue(&h, &s, &b, &a);
    return UIColor::colorWithHue(h, s * fraction, b, a);
}

bool isLightColor(const UIColor& color)
{
    const auto c = channels(color);
    // The mean is plain and unweighted, so (1, 1, 0.25) averages exactly 0.75 and counts as light.
    return (c[0] + c[1] + c[2]) / 3.0 >= 0.75;
}

}  // namespace IconButtonColor
