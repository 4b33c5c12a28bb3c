/*
 * Registers the mutable text style for archiving, builds empty ones, and fills one from platform
 * text attributes. Each attribute group that is present (font, foreground colour, paragraph style)
 * sets its matching fields, and each absent group leaves those fields as a new style has them.
 */
#include "framework/Source/ChartMutableTextStyle.h"

#include "framework/Source/ChartColor.h"

namespace {

const NSCodingRegistrar<ChartMutableTextStyle> registrarOfChartMutableTextStyle("ChartMutableTextStyle");

}  // namespace

std::shared_ptr<ChartMutableTextStyle> ChartMutableTextStyle::textStyle() { return std::make_shared<ChartMutableTextStyle>(); }

namespace ChartPlatformSpecificMutableTextStyleExtensions {

std::shared_ptr<ChartMutableTextStyle> textStyleWithAttributes(const NSTextAttributes& attributes)
{
    auto style = ChartMutableTextStyle::textStyle();
    if (attributes.font) {
        style->setFontName(attributes.font->fontName());
        style->setFontSize(attributes.font->pointSize());
    }
    // The platform colour becomes a chart colour through its CGColor; attributes with no
    // foreground colour leave the style's colour unset by this call.
    if (attributes.foregroundColor) style->setColor(ChartColor::colorWithCGColor(attributes.foregroundColor->CGColor()));
    if (attributes.paragraphStyle) {
        style->setTextAlignment(int32_t(attributes.paragraphStyle->alignment));
        style->setLineBreakMode(attributes.paragraphStyle->lineBreakMode);
    }
    return style;
}

}  // namespace ChartPlatformSpecificMutableTextStyleExtensions

std::string ChartMutableTextStyle::classForCoder() const { return "ChartMutableTextStyle"; }
