#pragma once
// ChartColor: the chart library's one colour type, an immutable object owning a drawing colour. Styles,
// fills, shadows and themes hold their colours as ChartColor; copies and derived colours are new
// objects. Colours made from components live in the shared RGB space (ChartColorSpace).

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/UIColor.h"

class ChartColor : public NSCoding {
public:
    // initWithCGColor: (a null colour is kept as null).
    explicit ChartColor(CGColorRef color) : cgColor_(std::move(color)) {}
    // initWithComponentRed:green:blue:alpha: -- components are stored as given, also beyond 0...1.
    ChartColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // initWithCoder: -- the components in the device RGB space. An archive whose component count does
    // not fit that space fails the decoding; a gray colour (gray and alpha) is read as that gray in RGB.
    explicit ChartColor(NSCoder& coder);

    static std::shared_ptr<ChartColor> colorWithCGColor(CGColorRef color);
    static std::shared_ptr<ChartColor> colorWithComponentRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // Red, green and blue all `gray`, alpha 1, in the shared RGB space.
    static std::shared_ptr<ChartColor> colorWithGenericGray(CGFloat gray);

    // Named colours: each one object for the life of the process.
    static const std::shared_ptr<ChartColor>& clearColor();       // 0, 0, 0, 0
    static const std::shared_ptr<ChartColor>& whiteColor();       // gray 1
    static const std::shared_ptr<ChartColor>& lightGrayColor();   // gray 2/3
    static const std::shared_ptr<ChartColor>& grayColor();        // gray 0.5
    static const std::shared_ptr<ChartColor>& darkGrayColor();    // gray 1/3
    static const std::shared_ptr<ChartColor>& blackColor();       // gray 0
    static const std::shared_ptr<ChartColor>& redColor();
    static const std::shared_ptr<ChartColor>& greenColor();
    static const std::shared_ptr<ChartColor>& blueColor();
    static const std::shared_ptr<ChartColor>& cyanColor();
    static const std::shared_ptr<ChartColor>& yellowColor();
    static const std::shared_ptr<ChartColor>& magentaColor();
    static const std::shared_ptr<ChartColor>& orangeColor();      // 1, 0.5, 0
    static const std::shared_ptr<ChartColor>& purpleColor();      // 0.5, 0, 0.5
    static const std::shared_ptr<ChartColor>& brownColor();       // 0.6, 0.4, 0.2

    virtual ~ChartColor() = default;

    const CGColorRef& cgColor() const { return cgColor_; }
    // The alpha is at least 1.
    bool isOpaque() const;
    // A new colour with the alpha replaced; this one is unchanged.
    std::shared_ptr<ChartColor> colorWithAlphaComponent(CGFloat alpha) const;

    // True for this very object; false for an object that is no ChartColor; otherwise whether both
    // colours have the same space and components.
    bool isEqual(const NSCoding* object) const;
    // The sum of component i times 256^(i + 1), truncated to an unsigned integer (0 when negative or
    // not a number).
    size_t hash() const;
    // A new colour of this object's class on a copy of the drawing colour.
    virtual std::shared_ptr<ChartColor> copy() const;

    std::string classForCoder() const override { return "ChartColor"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    CGColorRef cgColor_;
};

namespace ChartPlatformSpecificColorExtensions {

// The interface colour of the same drawing colour, for text attributes.
std::shared_ptr<UIColor> uiColor(const ChartColor& color);

}  // namespace ChartPlatformSpecificColorExtensions
