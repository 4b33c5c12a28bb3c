#pragma once
// ChartTextStyle: how chart text is set -- font name and size, colour, alignment and line-break mode.
// An immutable value; ChartMutableTextStyle (ChartMutableTextStyle.h) is the twin that callers build
// and hand over. Text is measured and drawn with a style through NSStringExtensions.h, and a style
// converts to and from text attributes (ChartPlatformSpecificTextStyleExtensions below).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/NSAttributedString.h"

class ChartColor;
class ChartMutableTextStyle;

class ChartTextStyle : public NSCoding {
public:
    // init: "Helvetica" at 12 points, black, alignment 0 (left), word wrapping.
    ChartTextStyle();
    // initWithCoder: -- a key missing from the archive gives nil (empty name) or 0, not the init default.
    explicit ChartTextStyle(NSCoder& coder);
    virtual ~ChartTextStyle() = default;

    static std::shared_ptr<ChartTextStyle> textStyle();

    // Empty stands for no name (nil).
    const std::string& fontName() const { return fontName_; }
    CGFloat fontSize() const { return fontSize_; }
    const std::shared_ptr<ChartColor>& color() const { return color_; }
    // The platform's alignment number (NSTextAlignment: 0 left, 1 centre, 2 right, ...).
    int32_t textAlignment() const { return textAlignment_; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }

    // An immutable style with a copy of the colour.
    std::shared_ptr<ChartTextStyle> copy() const;
    // The same into a mutable style.
    std::shared_ptr<ChartMutableTextStyle> mutableCopy() const;

    std::string classForCoder() const override { return "ChartTextStyle"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    void setFontName(const std::string& fontName) { fontName_ = fontName; }
    void setFontSize(CGFloat fontSize) { fontSize_ = fontSize; }
    // Stores a copy.
    void setColor(const std::shared_ptr<ChartColor>& color);
    void setTextAlignment(int32_t textAlignment) { textAlignment_ = textAlignment; }
    void setLineBreakMode(NSLineBreakMode lineBreakMode) { lineBreakMode_ = lineBreakMode; }

    void copyInto(ChartTextStyle& style) const;

private:
    std::string fontName_ = "Helvetica";
    CGFloat fontSize_ = 12.0;
    std::shared_ptr<ChartColor> color_;
    int32_t textAlignment_ = 0;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
};

namespace ChartPlatformSpecificTextStyleExtensions {

// A style from text attributes: the font's name and size, the foreground colour, the paragraph style's
// alignment and line-break mode; attributes that are missing leave the defaults. Immutable.
std::shared_ptr<ChartTextStyle> textStyleWithAttributes(const NSTextAttributes& attributes);
// The style as text attributes: the font (left out when no shipped font has the name), the colour
// (left out when nil) and a paragraph style with the alignment and line-break mode.
NSTextAttributes attributes(const ChartTextStyle& style);

}  // namespace ChartPlatformSpecificTextStyleExtensions
