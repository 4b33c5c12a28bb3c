#pragma once
// UIColor: the interface colour object, an immutable wrapper of a CGColor in the device RGB or gray
// space. Shared by reference (std::shared_ptr<UIColor>); the class operations make new colours.

#include <memory>
#include <string>

#include "platform/graphics/CGColor.h"

class UIColor {
public:
    explicit UIColor(CGColorRef color) : color_(std::move(color)) {}

    static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static std::shared_ptr<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
    // hue, saturation and brightness are fractions 0...1 (hue 1 = 360 degrees).
    static std::shared_ptr<UIColor> colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    static std::shared_ptr<UIColor> colorWithCGColor(const CGColorRef& color);

    // The platform's named colours: the grays are made in the gray space, the others in RGB.
    static std::shared_ptr<UIColor> blackColor();       // white 0
    static std::shared_ptr<UIColor> darkGrayColor();    // white 1/3
    static std::shared_ptr<UIColor> lightGrayColor();   // white 2/3
    static std::shared_ptr<UIColor> whiteColor();       // white 1
    static std::shared_ptr<UIColor> grayColor();        // white 0.5
    static std::shared_ptr<UIColor> redColor();
    static std::shared_ptr<UIColor> greenColor();
    static std::shared_ptr<UIColor> blueColor();
    static std::shared_ptr<UIColor> cyanColor();
    static std::shared_ptr<UIColor> yellowColor();
    static std::shared_ptr<UIColor> magentaColor();
    static std::shared_ptr<UIColor> orangeColor();      // (1, 0.5, 0)
    static std::shared_ptr<UIColor> purpleColor();      // (0.5, 0, 0.5)
    static std::shared_ptr<UIColor> brownColor();       // (0.6, 0.4, 0.2)
    static std::shared_ptr<UIColor> clearColor();       // white 0, alpha 0

    const CGColorRef& CGColor() const { return color_; }

    // Component readers; each returns false (and leaves the outputs alone) when the colour cannot
    // answer: getWhite only answers for gray colours. Null outputs are skipped.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    bool getWhite(CGFloat* white, CGFloat* alpha) const;
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;

    std::shared_ptr<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

    // Set as the fill and stroke, the fill, or the stroke colour of the current graphics context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool isEqual(const UIColor& other) const { return CGColorEqualToColor(color_, other.color_); }
    std::string description() const;

private:
    CGColorRef color_;
};
