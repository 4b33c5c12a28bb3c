/*
 * Converts colours to and from hexadecimal text, numbers, arrays and CMYK, derives colour schemes
 * and one-colour images, and provides a large set of named opaque colours. Readers of an existing
 * colour go through components(), which prefers the RGB getter, or hsbaArray(), which uses the hue
 * getter. Writers go through the platform's RGB, hue or white constructors. colorSchemeOfType
 * passes hue in degrees and saturation and brightness in percent to the four scheme builders, and
 * hsb() turns these back into 0 ... 1 fractions. Each image routine opens an image context, draws
 * into it and ends it before returning.
 */
#include "widgets/UIColor+Palette.h"

#include <cctype>
#include <cstdio>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace Palette {

namespace {

std::shared_ptr<UIColor> fractions(CGFloat red, CGFloat green, CGFloat blue)
{
    return UIColor::colorWithRed(red, green, blue, 1.0);
}

std::shared_ptr<UIColor> bytes(int red, int green, int blue)
{
    // Each byte is divided by 255, so 128 gives about 0.502 and 255 gives exactly 1.0; nothing is
    // clamped here.
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

// Red, green, blue and alpha of the colour: the RGB getter's answer, else the raw components (missing
// ones read as 0).
std::array<CGFloat, 4> components(const UIColor& color)
{
    std::array<CGFloat, 4> c{0, 0, 0, 0};
    // When the getter succeeds, its four values are used as they are and the raw components are
    // never read.
    if (color.getRed(&c[0], &c[1], &c[2], &c[3])) return c;
    const size_t count = CGColorGetNumberOfComponents(color.CGColor());
    const CGFloat* raw = CGColorGetComponents(color.CGColor());
    // The loop stops at the smaller of the component count and four, so only the first four
    // components of a larger colour are used.
    for (size_t i = 0; raw && i < count && i < c.size(); ++i) c[i] = raw[i];
    return c;
}

std::shared_ptr<UIColor> hsb(float hue, float saturation, float brightness, float alpha)
{
    // Hue arrives in degrees and saturation and brightness in percent, so hsb(200, 50, 80, 1)
    // becomes hue about 0.556, saturation 0.5 and brightness 0.8.
    return UIColor::colorWithHue(hue / 360.0f, saturation / 100.0f, brightness / 100.0f, alpha);
}

}  // namespace

std::shared_ptr<UIColor> colorFromHexString(std::string_view text)
{
    std::string digits;
    // Every '#' is dropped wherever it appears, not only at the front, so "#FF#8000" reads like
    // "FF8000".
    for (char ch : text)
        if (ch != '#') digits += ch;
    // Leading blanks are skipped and an optional "0x" accepted, as the platform's hexadecimal scanner
    // does; the number ends at the first non-digit and saturates rather than wraps.
    size_t i = 0;
    while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i]))) ++i;
    // The prefix is skipped only when a hexadecimal digit follows it; a bare "0x" leaves i on the
    // '0', which then parses as the number 0.
    if (i + 1 < digits.size() && digits[i] == '0' && (digits[i + 1] == 'x' || digits[i + 1] == 'X') &&
        i + 2 < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[i + 2])))
        i += 2;
    uint64_t number = 0;
    for (; i < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[i])); ++i) {
        const char ch = digits[i];
        // Letters are folded to lower case, so both 'A' ... 'F' and 'a' ... 'f' map to 10 ... 15.
        const int value = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10;
        number = number * 16 + uint64_t(value);
        // Clamping after every digit keeps the value within 32 bits before the next multiply, so a
        // long text cannot overflow the accumulator; once past 0xFFFFFFFF it stays there, and the
        // low three bytes then read as white.
        if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull;
    }
    // A text with no digits, the empty text included, gives 0 and so opaque black; alpha is always
    // 1.0 on this path.
    return colorWithHexNumber(uint32_t(number), 1.0);
}

std::shared_ptr<UIColor> colorWithHexNumber(uint32_t hex, CGFloat alpha)
{
    // Only the low 24 bits are used, with red in bits 16 ... 23: 0xFF8000 gives red 1.0, green
    // 128/255 (about 0.502) and blue 0. A top byte, such as the 0x80 in 0x80FF8000, is ignored,
    // and alpha comes from the argument.
    return UIColor::colorWithRed(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0,
                                 alpha);
}

std::shared_ptr<UIColor> colorWithRGBAArray(const std::array<CGFloat, 4>& rgba)
{
    // Red, green and blue are on the 0 ... 255 scale while alpha is already a fraction, the same
    // layout rgbaValues returns.
    return UIColor::colorWithRed(rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3]);
}

std::shared_ptr<UIColor> colorWithCMYK(const std::array<CGFloat, 4>& cmyk)
{
    const CGFloat c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    // The four inks are fractions, and each channel is (1 - ink) * (1 - black) on the 0 ... 255
    // scale. So (0, 1, 1, 0) gives red 255, green 0 and blue 0, and a black of 0.5 halves every
    // channel. The result is always opaque.
    return colorWithRGBAArray({(1 - c) * (1 - k) * 255, (1 - m) * (1 - k) * 255, (1 - y) * (1 - k) * 255, 1.0});
}

std::array<float, 4> rgbaArray(const UIColor& color)
{
    const auto c = components(color);
    // Unlike rgbaValues, all four entries stay fractions in 0 ... 1, narrowed to float.
    return {float(c[0]), float(c[1]), float(c[2]), float(c[3])};
}

std::map<std::string, float> rgbaDict(const UIColor& color)
{
    const auto c = rgbaArray(color);
    // The values come from rgbaArray, so they are float fractions under the keys r, g, b and a.
    return {{"r", c[0]}, {"g", c[1]}, {"b", c[2]}, {"a", c[3]}};
}

std::array<CGFloat, 4> rgbaValues(const UIColor& color)
{
    const auto c = components(color);
    // Only red, green and blue are scaled to 0 ... 255; alpha stays a fraction.
    return {c[0] * 255, c[1] * 255, c[2] * 255, c[3]};
}

std::string hexString(const UIColor& color)
{
    const auto c = components(color);
    auto part = [](CGFloat component) {
        char buf[16];
        // The scaled value is truncated, not rounded: 0.5 gives 127.5, then 127, written in lower
        // case as "7f".
        std::snprintf(buf, sizeof buf, "%02x", unsigned(int(component * 255)));
        return std::string(buf);
    };
    // Appended piece by piece: GCC 12 sees a false overlap in literal + string at -O2 and above.
    std::string hex(1, '#');
    hex += part(c[0]);
    hex += part(c[1]);
    hex += part(c[2]);
    // Alpha is not written, so for components in 0 ... 1 the text is a '#' followed by six digits.
    return hex;
}

std::array<float, 4> hsbaArray(const UIColor& color)
{
    CGFloat h = 0, s = 0, b = 0, a = 0;
    // A colour the hue getter cannot convert gives four zeros, alpha included.
    if (!color.getHue(&h, &s, &b, &a)) return {0, 0, 0, 0};
    return {float(h), float(s), float(b), float(a)};
}

std::map<std::string, float> hsbaDict(const UIColor& color)
{
    const auto c = hsbaArray(color);
    // The keys are h, s, b and a, and the hue stays a 0 ... 1 fraction rather than degrees.
    return {{"h", c[0]}, {"s", c[1]}, {"b", c[2]}, {"a", c[3]}};
}

std::vector<std::shared_ptr<UIColor>> colorSchemeOfType(const UIColor& color, int32_t type)
{
    const auto hsba = hsbaArray(color);
    // Degrees and percent are the units that the scheme builders and hsb() expect, so a hue of 0.5
    // becomes 180 degrees.
    const float hue = hsba[0] * 360.0f, saturation = hsba[1] * 100.0f, brightness = hsba[2] * 100.0f, alpha = hsba[3];
    switch (type) {
    case ColorSchemeAnalagous: return analagousColorsFromHue(hue, saturation, brightness, alpha);
    case ColorSchemeMonochromatic: return monochromaticColorsFromHue(hue, saturation, brightness, alpha);
    case ColorSchemeTriad: return triadColorsFromHue(hue, saturation, brightness, alpha);
    case ColorSchemeComplementary: return complementaryColorsFromHue(hue, saturation, brightness, alpha);
    // A type outside the four named schemes yields an empty list.
    default: return {};
    }
}

std::vector<std::shared_ptr<UIColor>> analagousColorsFromHue(float h, float s, float b, float a)
{
    // Four neighbours sit at 30 and 15 degrees on either side of the hue. The outer pair is 10
    // points darker and the inner pair 5, and all four are 5 points less saturated. A hue of 100
    // gives 130, 115, 85 and 70.
    return {hsb(addDegrees(30, h), s - 5, b - 10, a), hsb(addDegrees(15, h), s - 5, b - 5, a),
            hsb(addDegrees(-15, h), s - 5, b - 5, a), hsb(addDegrees(-30, h), s - 5, b - 10, a)};
}

std::vector<std::shared_ptr<UIColor>> monochromaticColorsFromHue(float h, float s, float b, float a)
{
    // The hue is kept and only saturation and brightness scale: with saturation 60 and brightness
    // 60, the four colours have brightness 20, 30, 40 and 48 and saturation 30, 60, 20 and 60.
    return {hsb(h, s * 0.5f, b / 3.0f, a), hsb(h, s, b * 0.5f, a), hsb(h, s / 3.0f, b * 2.0f / 3.0f, a),
            hsb(h, s, b * 4.0f / 5.0f, a)};
}

std::vector<std::shared_ptr<UIColor>> triadColorsFromHue(float h, float s, float b, float a)
{
    // Two colours sit at each of the other thirds of the circle, one as given and one with
    // saturation raised by a sixth and brightness 5 points lower. A hue of 100 gives 220 twice and
    // 340 twice.
    return {hsb(addDegrees(120, h), s * 7.0f / 6.0f, b - 5, a), hsb(addDegrees(120, h), s, b, a),
            hsb(addDegrees(240, h), s, b, a), hsb(addDegrees(240, h), s * 7.0f / 6.0f, b - 5, a)};
}

std::vector<std::shared_ptr<UIColor>> complementaryColorsFromHue(float h, float s, float b, float a)
{
    // The first two keep the hue, one at four fifths of the brightness and one at five sevenths of
    // the saturation. The last two take the opposite hue, one as given and one at five sevenths of
    // the saturation. A hue of 100 pairs with 280.
    return {hsb(h, s, b * 4.0f / 5.0f, a), hsb(h, s * 5.0f / 7.0f, b, a), hsb(addDegrees(180, h), s, b, a),
            hsb(addDegrees(180, h), s * 5.0f / 7.0f, b, a)};
}

float addDegrees(float addend, float degrees)
{
    // A sum above 360 wraps once, so 350 plus 30 gives 20; a sum of exactly 360 comes back as 360.
    const float sum = addend + degrees;
    if (sum > 360) return sum - 360;
    if (sum < 0) return -sum;
    return sum;
}

std::shared_ptr<UIImage> imageWithColor(const std::shared_ptr<UIColor>& color)
{
    const CGRect rect = CGRectMake(0, 0, 1, 1);
    // The image is a one-point square and not opaque; a scale of 0 makes the platform use the main
    // screen's scale, so the bitmap can be more than one pixel.
    UIGraphicsBeginImageContextWithOptions(rect.size, false, 0);
    CGContextRef context = UIGraphicsGetCurrentContext();
    // A null colour sets a null fill colour, and the pointer is never dereferenced.
    CGContextSetFillColorWithColor(context, color ? color->CGColor() : nullptr);
    CGContextFillRect(context, rect);
    std::shared_ptr<UIImage> result = UIGraphicsGetImageFromCurrentImageContext();
    // The image is taken before the context ends, because after the end there is no current
    // context to take it from.
    UIGraphicsEndImageContext();
    return result;
}

std::shared_ptr<UIImage> image(const std::shared_ptr<UIImage>& source, const std::shared_ptr<UIColor>& color)
{
    // Without a source there is no size or mask, so no context is opened.
    if (!source) return nullptr;
    const CGSize size = source->size();
    // The output keeps the source's size and scale, so the tinted image lines up with its
    // original.
    UIGraphicsBeginImageContextWithOptions(size, false, source->scale());
    CGContextRef context = UIGraphicsGetCurrentContext();
    // The image context is flipped; flipping it back lets the mask land upright.
    CGContextTranslateCTM(context, 0, size.height);
    CGContextScaleCTM(context, 1.0, -1.0);
    CGContextSetBlendMode(context, kCGBlendModeNormal);
    const CGRect rect = CGRectMake(0, 0, size.width, size.height);
    // Clipping to the source as a mask limits the fill to where the source is drawn, so the result
    // is the source's shape painted in one colour.
    CGContextClipToMask(context, rect, source->CGImage());
    CGContextSetFillColorWithColor(context, color ? color->CGColor() : nullptr);
    CGContextFillRect(context, rect);
    std::shared_ptr<UIImage> result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

// --- Named colours ----------------------------------------------------------------------------------

// From six-digit hexadecimal texts.
std::shared_ptr<UIColor> turquoiseColor() { return colorFromHexString("1DBEA0"); }
// Each call parses the text again and returns an opaque colour.
std::shared_ptr<UIColor> greenSeaColor() { return colorFromHexString("189E86"); }
std::shared_ptr<UIColor> emerlandColor() { return colorFromHexString("2FCB6F"); }
std::shared_ptr<UIColor> nephritisColor() { return colorFromHexString("28AB5F"); }
std::shared_ptr<UIColor> peterRiverColor() { return colorFromHexString("3498D9"); }
std::shared_ptr<UIColor> belizeHoleColor() { return colorFromHexString("2A7DB6"); }
std::shared_ptr<UIColor> amethystColor() { return colorFromHexString("9B5BB5"); }
std::shared_ptr<UIColor> wisteriaColor() { return colorFromHexString("8D45AA"); }
std::shared_ptr<UIColor> wetAsphaltColor() { return colorFromHexString("344A5F"); }
std::shared_ptr<UIColor> midnightBlueColor() { return colorFromHexString("2B3D4F"); }
std::shared_ptr<UIColor> sunflowerColor() { return colorFromHexString("F2C511"); }
std::shared_ptr<UIColor> tangerineColor() { return colorFromHexString("F39B11"); }
std::shared_ptr<UIColor> carrotColor() { return colorFromHexString("E57D24"); }
std::shared_ptr<UIColor> pumpkinColor() { return colorFromHexString("D25502"); }
std::shared_ptr<UIColor> alizarinColor() { return colorFromHexString("E64B3B"); }
std::shared_ptr<UIColor> pomegranateColor() { return colorFromHexString("C13A2A"); }
std::shared_ptr<UIColor> cloudsColor() { return colorFromHexString("ECF0F1"); }
std::shared_ptr<UIColor> silverColor() { return colorFromHexString("BEC3C7"); }
std::shared_ptr<UIColor> concreteColor() { return colorFromHexString("96A5A6"); }
std::shared_ptr<UIColor> asbestosColor() { return colorFromHexString("7F8C8E"); }

// From red, green and blue fractions.
std::shared_ptr<UIColor> iOS7redColor() { return fractions(1.0, 0.22, 0.22); }
// The fractions go straight to the RGB constructor, with alpha 1.0.
std::shared_ptr<UIColor> iOS7orangeColor() { return fractions(1.0, 0.58, 0.21); }
std::shared_ptr<UIColor> iOS7yellowColor() { return fractions(1.0, 0.79, 0.28); }
std::shared_ptr<UIColor> iOS7greenColor() { return fractions(0.27, 0.85, 0.46); }
std::shared_ptr<UIColor> iOS7lightBlueColor() { return fractions(0.18, 0.67, 0.84); }
std::shared_ptr<UIColor> iOS7darkBlueColor() { return fractions(0.0, 0.49, 0.96); }
std::shared_ptr<UIColor> iOS7purpleColor() { return fractions(0.35, 0.35, 0.81); }
std::shared_ptr<UIColor> iOS7pinkColor() { return fractions(1.0, 0.17, 0.34); }
std::shared_ptr<UIColor> iOS7darkGrayColor() { return fractions(0.56, 0.56, 0.58); }
std::shared_ptr<UIColor> iOS7lightGrayColor() { return fractions(0.78, 0.78, 0.80); }
// Gradient colours come in start and end pairs, each pair built the same way as the plain colours.
std::shared_ptr<UIColor> iOS7redGradientStartColor() { return fractions(1.0, 0.37, 0.23); }
std::shared_ptr<UIColor> iOS7redGradientEndColor() { return fractions(1.0, 0.16, 0.41); }
std::shared_ptr<UIColor> iOS7orangeGradientStartColor() { return fractions(1.0, 0.58, 0.0); }
std::shared_ptr<UIColor> iOS7orangeGradientEndColor() { return fractions(1.0, 0.37, 0.23); }
std::shared_ptr<UIColor> iOS7yellowGradientStartColor() { return fractions(1.0, 0.86, 0.30); }
std::shared_ptr<UIColor> iOS7yellowGradientEndColor() { return fractions(1.0, 0.8, 0.01); }
std::shared_ptr<UIColor> iOS7greenGradientStartColor() { return fractions(0.53, 0.98, 0.31); }
std::shared_ptr<UIColor> iOS7greenGradientEndColor() { return fractions(0.04, 0.83, 0.09); }
std::shared_ptr<UIColor> iOS7tealGradientStartColor() { return fractions(0.32, 0.93, 0.78); }
std::shared_ptr<UIColor> iOS7tealGradientEndColor() { return fractions(0.35, 0.78, 0.98); }
std::shared_ptr<UIColor> iOS7blueGradientStartColor() { return fractions(0.10, 0.84, 0.99); }
std::shared_ptr<UIColor> iOS7blueGradientEndColor() { return fractions(0.11, 0.38, 0.94); }
std::shared_ptr<UIColor> iOS7violetGradientStartColor() { return fractions(0.78, 0.27, 0.99); }
std::shared_ptr<UIColor> iOS7violetGradientEndColor() { return fractions(0.35, 0.34, 0.84); }
std::shared_ptr<UIColor> iOS7magentaGradientStartColor() { return fractions(0.94, 0.30, 0.71); }
std::shared_ptr<UIColor> iOS7magentaGradientEndColor() { return fractions(0.78, 0.43, 0.84); }
std::shared_ptr<UIColor> iOS7blackGradientStartColor() { return fractions(0.29, 0.29, 0.29); }
std::shared_ptr<UIColor> iOS7blackGradientEndColor() { return fractions(0.17, 0.17, 0.17); }
std::shared_ptr<UIColor> iOS7silverGradientStartColor() { return fractions(0.86, 0.87, 0.87); }
std::shared_ptr<UIColor> iOS7silverGradientEndColor() { return fractions(0.54, 0.55, 0.56); }

// From white levels.
std::shared_ptr<UIColor> black25PercentColor() { return UIColor::colorWithWhite(0.25, 1.0); }
// These are gray levels with alpha 1.0 made by the white constructor, not by red, green and blue.
std::shared_ptr<UIColor> black50PercentColor() { return UIColor::colorWithWhite(0.5, 1.0); }
std::shared_ptr<UIColor> black75PercentColor() { return UIColor::colorWithWhite(0.75, 1.0); }

// From red, green and blue 0 ... 255: status colours.
std::shared_ptr<UIColor> infoBlueColor() { return bytes(47, 112, 225); }
// Bytes become fractions by division by 255, so 188 is about 0.737.
std::shared_ptr<UIColor> successColor() { return bytes(25, 188, 63); }
std::shared_ptr<UIColor> warningColor() { return bytes(221, 170, 59); }
std::shared_ptr<UIColor> dangerColor() { return bytes(229, 0, 15); }

// From red, green and blue 0 ... 255: whites.
std::shared_ptr<UIColor> antiqueWhiteColor() { return bytes(250, 235, 215); }
std::shared_ptr<UIColor> oldLaceColor() { return bytes(253, 245, 230); }
std::shared_ptr<UIColor> ivoryColor() { return bytes(255, 255, 240); }
std::shared_ptr<UIColor> seashellColor() { return bytes(255, 245, 238); }
std::shared_ptr<UIColor> ghostWhiteColor() { return bytes(248, 248, 255); }
std::shared_ptr<UIColor> snowColor() { return bytes(255, 250, 250); }
std::shared_ptr<UIColor> linenColor() { return bytes(250, 240, 230); }

// From red, green and blue 0 ... 255: grays.
std::shared_ptr<UIColor> warmGrayColor() { return bytes(133, 117, 112); }
std::shared_ptr<UIColor> coolGrayColor() { return bytes(118, 122, 133); }
std::shared_ptr<UIColor> charcoalColor() { return bytes(34, 34, 34); }

// From red, green and blue 0 ... 255: blues.
std::shared_ptr<UIColor> tealColor() { return bytes(28, 160, 170); }
std::shared_ptr<UIColor> steelBlueColor() { return bytes(103, 153, 170); }
std::shared_ptr<UIColor> robinEggColor() { return bytes(141, 218, 247); }
std::shared_ptr<UIColor> pastelBlueColor() { return bytes(172, 202, 244); }
std::shared_ptr<UIColor> skyeBlueColor() { return bytes(0, 178, 238); }
std::shared_ptr<UIColor> indigoColor() { return bytes(74, 57, 140); }
std::shared_ptr<UIColor> denimColor() { return bytes(67, 114, 170); }
std::shared_ptr<UIColor> blueberryColor() { return bytes(89, 108, 196); }
std::shared_ptr<UIColor> cornflowerColor() { return bytes(103, 148, 223); }
std::shared_ptr<UIColor> babyBlueColor() { return bytes(190, 220, 245); }
std::shared_ptr<UIColor> fadedBlueColor() { return bytes(110, 150, 190); }
std::shared_ptr<UIColor> icebergColor() { return bytes(200, 225, 230); }
// As with every byte colour here, 255 maps to exactly 1.0 and 0 maps to exactly 0.
std::shared_ptr<UIColor> waveColor() { return bytes(102, 169, 251); }

// From red, green and blue 0 ... 255: greens.
std::shared_ptr<UIColor> emeraldColor() { return bytes(1, 152, 117); }
std::shared_ptr<UIColor> grassColor() { return bytes(99, 214, 74); }
std::shared_ptr<UIColor> pastelGreenColor() { return bytes(126, 218, 140); }
std::shared_ptr<UIColor> seafoamColor() { return bytes(77, 226, 170); }
std::shared_ptr<UIColor> paleGreenColor() { return bytes(176, 222, 165); }
std::shared_ptr<UIColor> cactusGreenColor() { return bytes(99, 111, 87); }
std::shared_ptr<UIColor> chartreuseColor() { return bytes(130, 230, 30); }
std::shared_ptr<UIColor> hollyGreenColor() { return bytes(68, 124, 70); }
std::shared_ptr<UIColor> oliveColor() { return bytes(91, 114, 34); }
std::shared_ptr<UIColor> oliveDrabColor() { return bytes(107, 142, 35); }
std::shared_ptr<UIColor> moneyGreenColor() { return bytes(134, 198, 124); }
std::shared_ptr<UIColor> honeydewColor() { return bytes(216, 255, 231); }
std::shared_ptr<UIColor> limeColor() { return bytes(56, 237, 56); }
std::shared_ptr<UIColor> cardTableColor() { return bytes(87, 121, 107); }

// From red, green and blue 0 ... 255: reds.
std::shared_ptr<UIColor> salmonColor() { return bytes(233, 133, 120); }
std::shared_ptr<UIColor> brickRedColor() { return bytes(151, 39, 33); }
std::shared_ptr<UIColor> easterPinkColor() { return bytes(241, 167, 179); }
std::shared_ptr<UIColor> grapefruitColor() { return bytes(228, 94, 87); }
std::shared_ptr<UIColor> pinkColor() { return bytes(255, 92, 160); }
std::shared_ptr<UIColor> indianRedColor() { return bytes(205, 92, 92); }
std::shared_ptr<UIColor> strawberryColor() { return bytes(238, 60, 75); }
std::shared_ptr<UIColor> coralColor() { return bytes(240, 128, 100); }
std::shared_ptr<UIColor> maroonColor() { return bytes(128, 26, 26); }
std::shared_ptr<UIColor> watermelonColor() { return bytes(242, 92, 102); }
std::shared_ptr<UIColor> tomatoColor() { return bytes(255, 99, 71); }
std::shared_ptr<UIColor> pinkLipstickColor() { return bytes(255, 105, 180); }
std::shared_ptr<UIColor> paleRoseColor() { return bytes(255, 228, 225); }
// Each call builds its colour again from the three bytes, with alpha fixed at 1.0.
std::shared_ptr<UIColor> crimsonColor() { return bytes(187, 18, 36); }

// From red, green and blue 0 ... 255: purples.
std::shared_ptr<UIColor> eggplantColor() { return bytes(105, 5, 98); }
std::shared_ptr<UIColor> pastelPurpleColor() { return bytes(207, 165, 235); }
std::shared_ptr<UIColor> palePurpleColor() { return bytes(229, 212, 240); }
std::shared_ptr<UIColor> coolPurpleColor() { return bytes(140, 93, 228); }
std::shared_ptr<UIColor> violetColor() { return bytes(191, 95, 255); }
std::shared_ptr<UIColor> plumColor() { return bytes(139, 70, 130); }
std::shared_ptr<UIColor> lavenderColor() { return bytes(204, 180, 250); }
std::shared_ptr<UIColor> raspberryColor() { return bytes(180, 30, 85); }
std::shared_ptr<UIColor> fuschiaColor() { return bytes(255, 20, 200); }
std::shared_ptr<UIColor> grapeColor() { return bytes(54, 11, 88); }
std::shared_ptr<UIColor> periwinkleColor() { return bytes(135, 160, 230); }
std::shared_ptr<UIColor> orchidColor() { return bytes(218, 112, 214); }

// From red, green and blue 0 ... 255: yellows.
std::shared_ptr<UIColor> goldenrodColor() { return bytes(218, 165, 32); }
std::shared_ptr<UIColor> yellowGreenColor() { return bytes(192, 242, 39); }
std::shared_ptr<UIColor> bananaColor() { return bytes(255, 228, 100); }
std::shared_ptr<UIColor> mustardColor() { return bytes(205, 171, 45); }
std::shared_ptr<UIColor> buttermilkColor() { return bytes(254, 241, 181); }
std::shared_ptr<UIColor> goldColor() { return bytes(250, 200, 20); }
std::shared_ptr<UIColor> creamColor() { return bytes(240, 226, 187); }
std::shared_ptr<UIColor> lightCreamColor() { return bytes(240, 238, 215); }
std::shared_ptr<UIColor> wheatColor() { return bytes(240, 220, 175); }
// Three equal-ish bytes still go through the RGB constructor, so this is an RGB colour and not a
// gray level.
std::shared_ptr<UIColor> beigeColor() { return bytes(245, 245, 220); }

// From red, green and blue 0 ... 255: oranges.
std::shared_ptr<UIColor> peachColor() { return bytes(242, 187, 97); }
std::shared_ptr<UIColor> burntOrangeColor() { return bytes(184, 102, 37); }
std::shared_ptr<UIColor> pastelOrangeColor() { return bytes(248, 197, 143); }
std::shared_ptr<UIColor> cantaloupeColor() { return bytes(250, 154, 79); }
std::shared_ptr<UIColor> mandarinColor() { return bytes(247, 145, 55); }
std::shared_ptr<UIColor> chiliPowderColor() { return bytes(199, 63, 23); }
std::shared_ptr<UIColor> burntSiennaColor() { return bytes(138, 54, 15); }
std::shared_ptr<UIColor> chocolateColor() { return bytes(94, 38, 5); }
std::shared_ptr<UIColor> coffeeColor() { return bytes(141, 60, 15); }
std::shared_ptr<UIColor> cinnamonColor() { return bytes(123, 63, 9); }

// From red, green and blue 0 ... 255: browns.
std::shared_ptr<UIColor> almonColor() { return bytes(196, 160, 120); }
std::shared_ptr<UIColor> eggshellColor() { return bytes(252, 230, 201); }
std::shared_ptr<UIColor> sandColor() { return bytes(222, 182, 151); }
std::shared_ptr<UIColor> mudColor() { return bytes(70, 45, 29); }
std::shared_ptr<UIColor> siennaColor() { return bytes(160, 82, 45); }
// Like every named colour in this file, it is fully opaque.
std::shared_ptr<UIColor> dustColor() { return bytes(236, 214, 197); }

}  // namespace Palette
