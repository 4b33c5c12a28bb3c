#pragma once
// The icon-button category on colours: the colours of the button types in the two looks, three colour
// transforms and a lightness test. (A namespace of its own name, as the button class is IconButton.)

#include <memory>

#include "platform/graphics/UIColor.h"

namespace IconButtonColor {

// Type colours of the gradient look (style 0), device RGB.
std::shared_ptr<UIColor> defaultColorV2();
std::shared_ptr<UIColor> primaryColorV2();
std::shared_ptr<UIColor> infoColorV2();
std::shared_ptr<UIColor> successColorV2();
std::shared_ptr<UIColor> warningColorV2();
std::shared_ptr<UIColor> dangerColorV2();
std::shared_ptr<UIColor> inverseColorV2();

// Type colours of the flat look (style 1), from hue, saturation and brightness.
std::shared_ptr<UIColor> defaultColorV3();
std::shared_ptr<UIColor> primaryColorV3();
std::shared_ptr<UIColor> infoColorV3();
std::shared_ptr<UIColor> successColorV3();
std::shared_ptr<UIColor> warningColorV3();
std::shared_ptr<UIColor> dangerColorV3();
std::shared_ptr<UIColor> inverseColorV3();

// Type colours shared by both looks.
std::shared_ptr<UIColor> twitterColor();
std::shared_ptr<UIColor> facebookColor();
std::shared_ptr<UIColor> purpleIconButtonColor();
std::shared_ptr<UIColor> grayIconButtonColor();

// A new device-RGB colour with red, green and blue each raised by `amount` and capped at 1.0, alpha
// kept; a gray colour lends its level to all three.
std::shared_ptr<UIColor> lightenColorWithValue(const UIColor& color, CGFloat amount);
// The same with `amount` taken off and a floor of 0.
std::shared_ptr<UIColor> darkenColorWithValue(const UIColor& color, CGFloat amount);
// The same hue, brightness and alpha with the saturation multiplied by `fraction`.
std::shared_ptr<UIColor> desaturatedColorToPercentSaturation(const UIColor& color, CGFloat fraction);
// YES when the mean of red, green and blue (a gray colour's level) is at least 0.75.
bool isLightColor(const UIColor& color);

}  // namespace IconButtonColor
