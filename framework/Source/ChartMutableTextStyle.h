#pragma once
// ChartMutableTextStyle: the text style a caller builds (ChartTextStyle.h). The font name is stored as
// given, the colour as a copy. Holders take a copy().

#include <memory>
#include <string>

#include "framework/Source/ChartTextStyle.h"

class ChartMutableTextStyle : public ChartTextStyle {
public:
    ChartMutableTextStyle() = default;
    explicit ChartMutableTextStyle(NSCoder& coder) : ChartTextStyle(coder) {}

    static std::shared_ptr<ChartMutableTextStyle> textStyle();

    using ChartTextStyle::setColor;
    using ChartTextStyle::setFontName;
    using ChartTextStyle::setFontSize;
    using ChartTextStyle::setLineBreakMode;
    using ChartTextStyle::setTextAlignment;

    // Defined beside the class's archive registration, so that a program making mutable styles links
    // the registration too.
    std::string classForCoder() const override;
};

namespace ChartPlatformSpecificMutableTextStyleExtensions {

// As ChartPlatformSpecificTextStyleExtensions::textStyleWithAttributes, answering the mutable style.
std::shared_ptr<ChartMutableTextStyle> textStyleWithAttributes(const NSTextAttributes& attributes);

}  // namespace ChartPlatformSpecificMutableTextStyleExtensions
