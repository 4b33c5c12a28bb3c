#pragma once
// The palette category on colours: 146 named colours, constructors from hexadecimal text and from
// component lists, readers that give a colour's components back, four colour schemes derived from a
// colour's hue, and two image helpers. Colours are device RGB (the three white levels device gray);
// components are fractions 0 ... 1 unless said otherwise. Every named colour is opaque and made fresh
// on each call.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/UIColor.h"

class UIImage;

namespace Palette {

// --- Constructors ---------------------------------------------------------------------------------

// Drops every "#", reads a hexadecimal number from the start of the rest (no digits: 0, so black) and
// makes colorWithHexNumber(number, 1.0).
std::shared_ptr<UIColor> colorFromHexString(std::string_view text);
// Red from bits 16-23, green from bits 8-15, blue from bits 0-7, each ÷ 255; higher bits are ignored.
std::shared_ptr<UIColor> colorWithHexNumber(uint32_t hex, CGFloat alpha);
// Red, green and blue 0 ... 255, alpha a fraction.
std::shared_ptr<UIColor> colorWithRGBAArray(const std::array<CGFloat, 4>& rgba);
// Cyan, magenta, yellow and black fractions; opaque.
std::shared_ptr<UIColor> colorWithCMYK(const std::array<CGFloat, 4>& cmyk);

// --- Readers ----------------------------------------------------------------------------------------

// Red, green, blue, alpha in single precision.
std::array<float, 4> rgbaArray(const UIColor& color);
// The same under "r", "g", "b", "a".
std::map<std::string, float> rgbaDict(const UIColor& color);
// Red, green and blue × 255, alpha unchanged.
std::array<CGFloat, 4> rgbaValues(const UIColor& color);
// "#rrggbb" in lower-case digits, each the integer part of component × 255; no alpha.
std::string hexString(const UIColor& color);
// Hue (0 ... 1), saturation, brightness, alpha in single precision; all 0 when the colour has none.
std::array<float, 4> hsbaArray(const UIColor& color);
// The same under "h", "s", "b", "a".
std::map<std::string, float> hsbaDict(const UIColor& color);

// --- Schemes ----------------------------------------------------------------------------------------

enum ColorSchemeType : int32_t {
    ColorSchemeAnalagous = 0,
    ColorSchemeMonochromatic = 1,
    ColorSchemeTriad = 2,
    ColorSchemeComplementary = 3,
};

// The four colours of the scheme of that type around the colour's hue; empty (no scheme) for any other
// type.
std::vector<std::shared_ptr<UIColor>> colorSchemeOfType(const UIColor& color, int32_t type);
// Four colours each, from hue in degrees, saturation and brightness in percent and alpha a fraction;
// computed in single precision.
std::vector<std::shared_ptr<UIColor>> analagousColorsFromHue(float hue, float saturation, float brightness, float alpha);
std::vector<std::shared_ptr<UIColor>> monochromaticColorsFromHue(float hue, float saturation, float brightness, float alpha);
std::vector<std::shared_ptr<UIColor>> triadColorsFromHue(float hue, float saturation, float brightness, float alpha);
std::vector<std::shared_ptr<UIColor>> complementaryColorsFromHue(float hue, float saturation, float brightness, float alpha);
// addend + degrees; above 360 less 360, below 0 negated.
float addDegrees(float addend, float degrees);

// --- Images -----------------------------------------------------------------------------------------

// A 1 × 1 point image at the main screen's scale, not opaque, filled with the colour.
std::shared_ptr<UIImage> imageWithColor(const std::shared_ptr<UIColor>& color);
// An image of the source's size and scale: the colour painted through the source used as a mask
// (its alpha), transparent elsewhere.
std::shared_ptr<UIImage> image(const std::shared_ptr<UIImage>& source, const std::shared_ptr<UIColor>& color);

// --- Named colours ----------------------------------------------------------------------------------

// From six-digit hexadecimal texts (colorFromHexString).
std::shared_ptr<UIColor> turquoiseColor();
std::shared_ptr<UIColor> greenSeaColor();
std::shared_ptr<UIColor> emerlandColor();
std::shared_ptr<UIColor> nephritisColor();
std::shared_ptr<UIColor> peterRiverColor();
std::shared_ptr<UIColor> belizeHoleColor();
std::shared_ptr<UIColor> amethystColor();
std::shared_ptr<UIColor> wisteriaColor();
std::shared_ptr<UIColor> wetAsphaltColor();
std::shared_ptr<UIColor> midnightBlueColor();
std::shared_ptr<UIColor> sunflowerColor();
std::shared_ptr<UIColor> tangerineColor();
std::shared_ptr<UIColor> carrotColor();
std::shared_ptr<UIColor> pumpkinColor();
std::shared_ptr<UIColor> alizarinColor();
std::shared_ptr<UIColor> pomegranateColor();
std::shared_ptr<UIColor> cloudsColor();
std::shared_ptr<UIColor> silverColor();
std::shared_ptr<UIColor> concreteColor();
std::shared_ptr<UIColor> asbestosColor();

// From red, green and blue fractions.
std::shared_ptr<UIColor> iOS7redColor();
std::shared_ptr<UIColor> iOS7orangeColor();
std::shared_ptr<UIColor> iOS7yellowColor();
std::shared_ptr<UIColor> iOS7greenColor();
std::shared_ptr<UIColor> iOS7lightBlueColor();
std::shared_ptr<UIColor> iOS7darkBlueColor();
std::shared_ptr<UIColor> iOS7purpleColor();
std::shared_ptr<UIColor> iOS7pinkColor();
std::shared_ptr<UIColor> iOS7darkGrayColor();
std::shared_ptr<UIColor> iOS7lightGrayColor();
std::shared_ptr<UIColor> iOS7redGradientStartColor();
std::shared_ptr<UIColor> iOS7redGradientEndColor();
std::shared_ptr<UIColor> iOS7orangeGradientStartColor();
std::shared_ptr<UIColor> iOS7orangeGradientEndColor();
std::shared_ptr<UIColor> iOS7yellowGradientStartColor();
std::shared_ptr<UIColor> iOS7yellowGradientEndColor();
std::shared_ptr<UIColor> iOS7greenGradientStartColor();
std::shared_ptr<UIColor> iOS7greenGradientEndColor();
std::shared_ptr<UIColor> iOS7tealGradientStartColor();
std::shared_ptr<UIColor> iOS7tealGradientEndColor();
std::shared_ptr<UIColor> iOS7blueGradientStartColor();
std::shared_ptr<UIColor> iOS7blueGradientEndColor();
std::shared_ptr<UIColor> iOS7violetGradientStartColor();
std::shared_ptr<UIColor> iOS7violetGradientEndColor();
std::shared_ptr<UIColor> iOS7magentaGradientStartColor();
std::shared_ptr<UIColor> iOS7magentaGradientEndColor();
std::shared_ptr<UIColor> iOS7blackGradientStartColor();
std::shared_ptr<UIColor> iOS7blackGradientEndColor();
std::shared_ptr<UIColor> iOS7silverGradientStartColor();
std::shared_ptr<UIColor> iOS7silverGradientEndColor();

// From white levels 0.25, 0.5, 0.75.
std::shared_ptr<UIColor> black25PercentColor();
std::shared_ptr<UIColor> black50PercentColor();
std::shared_ptr<UIColor> black75PercentColor();

// From red, green and blue 0 ... 255: status colours.
std::shared_ptr<UIColor> infoBlueColor();
std::shared_ptr<UIColor> successColor();
std::shared_ptr<UIColor> warningColor();
std::shared_ptr<UIColor> dangerColor();

// From red, green and blue 0 ... 255: whites.
std::shared_ptr<UIColor> antiqueWhiteColor();
std::shared_ptr<UIColor> oldLaceColor();
std::shared_ptr<UIColor> ivoryColor();
std::shared_ptr<UIColor> seashellColor();
std::shared_ptr<UIColor> ghostWhiteColor();
std::shared_ptr<UIColor> snowColor();
std::shared_ptr<UIColor> linenColor();

// From red, green and blue 0 ... 255: grays.
std::shared_ptr<UIColor> warmGrayColor();
std::shared_ptr<UIColor> coolGrayColor();
std::shared_ptr<UIColor> charcoalColor();

// From red, green and blue 0 ... 255: blues.
std::shared_ptr<UIColor> tealColor();
std::shared_ptr<UIColor> steelBlueColor();
std::shared_ptr<UIColor> robinEggColor();
std::shared_ptr<UIColor> pastelBlueColor();
std::shared_ptr<UIColor> skyeBlueColor();
std::shared_ptr<UIColor> indigoColor();
std::shared_ptr<UIColor> denimColor();
std::shared_ptr<UIColor> blueberryColor();
std::shared_ptr<UIColor> cornflowerColor();
std::shared_ptr<UIColor> babyBlueColor();
std::shared_ptr<UIColor> fadedBlueColor();
std::shared_ptr<UIColor> icebergColor();
std::shared_ptr<UIColor> waveColor();

// From red, green and blue 0 ... 255: greens.
std::shared_ptr<UIColor> emeraldColor();
std::shared_ptr<UIColor> grassColor();
std::shared_ptr<UIColor> pastelGreenColor();
std::shared_ptr<UIColor> seafoamColor();
std::shared_ptr<UIColor> paleGreenColor();
std::shared_ptr<UIColor> cactusGreenColor();
std::shared_ptr<UIColor> chartreuseColor();
std::shared_ptr<UIColor> hollyGreenColor();
std::shared_ptr<UIColor> oliveColor();
std::shared_ptr<UIColor> oliveDrabColor();
std::shared_ptr<UIColor> moneyGreenColor();
std::shared_ptr<UIColor> honeydewColor();
std::shared_ptr<UIColor> limeColor();
std::shared_ptr<UIColor> cardTableColor();

// From red, green and blue 0 ... 255: reds.
std::shared_ptr<UIColor> salmonColor();
std::shared_ptr<UIColor> brickRedColor();
std::shared_ptr<UIColor> easterPinkColor();
std::shared_ptr<UIColor> grapefruitColor();
std::shared_ptr<UIColor> pinkColor();
std::shared_ptr<UIColor> indianRedColor();
std::shared_ptr<UIColor> strawberryColor();
std::shared_ptr<UIColor> coralColor();
std::shared_ptr<UIColor> maroonColor();
std::shared_ptr<UIColor> watermelonColor();
std::shared_ptr<UIColor> tomatoColor();
std::shared_ptr<UIColor> pinkLipstickColor();
std::shared_ptr<UIColor> paleRoseColor();
std::shared_ptr<UIColor> crimsonColor();

// From red, green and blue 0 ... 255: purples.
std::shared_ptr<UIColor> eggplantColor();
std::shared_ptr<UIColor> pastelPurpleColor();
std::shared_ptr<UIColor> palePurpleColor();
std::shared_ptr<UIColor> coolPurpleColor();
std::shared_ptr<UIColor> violetColor();
std::shared_ptr<UIColor> plumColor();
std::shared_ptr<UIColor> lavenderColor();
std::shared_ptr<UIColor> raspberryColor();
std::shared_ptr<UIColor> fuschiaColor();
std::shared_ptr<UIColor> grapeColor();
std::shared_ptr<UIColor> periwinkleColor();
std::shared_ptr<UIColor> orchidColor();

// From red, green and blue 0 ... 255: yellows.
std::shared_ptr<UIColor> goldenrodColor();
std::shared_ptr<UIColor> yellowGreenColor();
std::shared_ptr<UIColor> bananaColor();
std::shared_ptr<UIColor> mustardColor();
std::shared_ptr<UIColor> buttermilkColor();
std::shared_ptr<UIColor> goldColor();
std::shared_ptr<UIColor> creamColor();
std::shared_ptr<UIColor> lightCreamColor();
std::shared_ptr<UIColor> wheatColor();
std::shared_ptr<UIColor> beigeColor();

// From red, green and blue 0 ... 255: oranges.
std::shared_ptr<UIColor> peachColor();
std::shared_ptr<UIColor> burntOrangeColor();
std::shared_ptr<UIColor> pastelOrangeColor();
std::shared_ptr<UIColor> cantaloupeColor();
std::shared_ptr<UIColor> mandarinColor();
std::shared_ptr<UIColor> chiliPowderColor();
std::shared_ptr<UIColor> burntSiennaColor();
std::shared_ptr<UIColor> chocolateColor();
std::shared_ptr<UIColor> coffeeColor();
std::shared_ptr<UIColor> cinnamonColor();

// From red, green and blue 0 ... 255: browns.
std::shared_ptr<UIColor> almonColor();
std::shared_ptr<UIColor> eggshellColor();
std::shared_ptr<UIColor> sandColor();
std::shared_ptr<UIColor> mudColor();
std::shared_ptr<UIColor> siennaColor();
std::shared_ptr<UIColor> dustColor();

}  // namespace Palette
