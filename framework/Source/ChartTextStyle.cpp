/*
 * Builds, copies, archives and converts text styles. The default constructor relies on the member
 * initializers for the font, size, alignment and line-break mode, and sets only the colour itself.
 * setColor, copyInto and the coder constructor each store a copy of a colour they are given rather
 * than the caller's pointer. copy and mutableCopy both start from a default-made style and
 * overwrite every field through copyInto, so the two forms end up field-for-field equal. Archiving
 * writes the five fields under "ChartTextStyle.*" keys, and the coder constructor reads the same
 * keys back.
 */
#include "framework/Source/ChartTextStyle.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"

namespace {

// Ties the archive name "ChartTextStyle", the same string classForCoder returns, to this class for
// decoding.
const NSCodingRegistrar<ChartTextStyle> registrarOfChartTextStyle("ChartTextStyle");

}  // namespace

ChartTextStyle::ChartTextStyle() : color_(ChartColor::blackColor()) {}

ChartTextStyle::ChartTextStyle(NSCoder& coder)
    : fontName_(coder.decodeStringForKey("ChartTextStyle.fontName").value_or(std::string())),
      fontSize_(ChartExtensions::decodeCGFloatForKey(coder, "ChartTextStyle.fontSize"))
{
    auto color = coder.decodeObjectOfClass<ChartColor>("ChartTextStyle.color");
    // A decoded colour is copied, as setColor does; a colour missing from the archive stays null.
    color_ = color ? color->copy() : nullptr;
    textAlignment_ = coder.decodeInt32ForKey("ChartTextStyle.textAlignment");
    // The line-break mode is archived as a plain integer and is cast back to the enumeration here.
    lineBreakMode_ = NSLineBreakMode(coder.decodeIntegerForKey("ChartTextStyle.lineBreakMode"));
}

std::shared_ptr<ChartTextStyle> ChartTextStyle::textStyle() { return std::make_shared<ChartTextStyle>(); }

void ChartTextStyle::setColor(const std::shared_ptr<ChartColor>& color)
{
    // The same pointer returns early. A different pointer is always copied, even when it holds an
    // equal colour.
    if (color == color_) return;
    color_ = color ? color->copy() : nullptr;
}

void ChartTextStyle::copyInto(ChartTextStyle& style) const
{
    style.fontName_ = fontName_;
    style.fontSize_ = fontSize_;
    // copyInto writes all five fields, so a default-made target ends up equal to this style, with
    // its own copy of the colour.
    style.color_ = color_ ? color_->copy() : nullptr;
    style.textAlignment_ = textAlignment_;
    style.lineBreakMode_ = lineBreakMode_;
}

std::shared_ptr<ChartTextStyle> ChartTextStyle::copy() const
{
    auto style = std::make_shared<ChartTextStyle>();
    copyInto(*style);
    return style;
}

std::shared_ptr<ChartMutableTextStyle> ChartTextStyle::mutableCopy() const
{
    auto style = std::make_shared<ChartMutableTextStyle>();
    copyInto(*style);
    return style;
}

void ChartTextStyle::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeString(fontName_, "ChartTextStyle.fontName");
    ChartExtensions::encodeCGFloat(coder, fontSize_, "ChartTextStyle.fontSize");
    coder.encodeObject(color_, "ChartTextStyle.color");
    coder.encodeInt32(textAlignment_, "ChartTextStyle.textAlignment");
    coder.encodeInteger(lineBreakMode_, "ChartTextStyle.lineBreakMode");
}

namespace ChartPlatformSpecificTextStyleExtensions {

std::shared_ptr<ChartTextStyle> textStyleWithAttributes(const NSTextAttributes& attributes)
{
    // Builds the style through the mutable twin's converter, then freezes the result into an
    // immutable copy.
    return ChartPlatformSpecificMutableTextStyleExtensions::textStyleWithAttributes(attributes)->copy();
}

NSTextAttributes attributes(const ChartTextStyle& style)
{
    NSTextAttributes result;
    result.font = UIFont::fontWithName(style.fontName(), style.fontSize());   // null for a name no font has
    if (style.color()) result.foregroundColor = ChartPlatformSpecificColorExtensions::uiColor(*style.color());
    auto paragraph = std::make_shared<NSMutableParagraphStyle>();
    // The stored int32 is cast to the platform's alignment enumeration without translation.
    paragraph->alignment = NSTextAlignment(style.textAlignment());
    paragraph->lineBreakMode = style.lineBreakMode();
    result.paragraphStyle = std::move(paragraph);
    return result;
}

}  // namespace ChartPlatformSpecificTextStyleExtensions
