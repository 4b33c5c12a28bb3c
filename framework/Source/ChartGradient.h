#pragma once
// ChartGradient: a colour ramp. Colour stops between positions 0 and 1, kept in position order; a
// blending rule between neighbouring stops; and a geometry, axial at an angle or radial between two
// anchors. It paints rectangles and paths through a shading whose colour function is this class's
// own evaluation of the stops, and answers the colour at any position (gradient-stroked lines).
//
// Immutable by contract: the operations that change stops answer changed copies and leave this
// gradient as it was. The geometry and blending setters exist for whoever builds a gradient before
// handing it over (themes set the angle and the type).
//
// Blending modes: 0 straight in RGB, 1 around the hue circle with rising hue, 2 with falling hue;
// any other mode paints nothing and gives the colour (0, 0, 0, 0). Types: 0 axial, 1 radial; any
// other type paints nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGShading.h"

class ChartColor;
class ChartColorSpace;
struct ChartGradientElement;

class ChartGradient : public NSCoding {
public:
    // init: no stops, linear blending, angle 0, axial, both anchors (0.5, 0.5), the shared RGB space.
    ChartGradient();
    // initWithCoder: -- keyed archives only. The archived stop count must be a count of stops the
    // archive holds: a negative count, or one running past the stored values, fails the decoding.
    explicit ChartGradient(NSCoder& coder);
    ~ChartGradient() override;
    ChartGradient(const ChartGradient&) = delete;
    ChartGradient& operator=(const ChartGradient&) = delete;

    // Stops at 0 and 1.
    static std::shared_ptr<ChartGradient> gradientWithBeginningColor(const ChartColor& begin, const ChartColor& end);
    // A stop for each colour at its position, the beginning one added first.
    static std::shared_ptr<ChartGradient> gradientWithBeginningColor(const ChartColor& begin, const ChartColor& end,
                                                                     CGFloat beginningPosition, CGFloat endingPosition);

    // Ready-made ramps (opaque stops; two stops at 0.5 make a hard edge).
    static std::shared_ptr<ChartGradient> aquaSelectedGradient();
    static std::shared_ptr<ChartGradient> aquaNormalGradient();
    static std::shared_ptr<ChartGradient> aquaPressedGradient();
    static std::shared_ptr<ChartGradient> unifiedSelectedGradient();
    static std::shared_ptr<ChartGradient> unifiedNormalGradient();
    static std::shared_ptr<ChartGradient> unifiedPressedGradient();
    static std::shared_ptr<ChartGradient> unifiedDarkGradient();
    static std::shared_ptr<ChartGradient> sourceListSelectedGradient();
    static std::shared_ptr<ChartGradient> sourceListUnselectedGradient();
    // Red to violet around the hue circle (blending mode 1).
    static std::shared_ptr<ChartGradient> rainbowGradient();
    // Four narrow bright spectral lines on black (blending mode 1).
    static std::shared_ptr<ChartGradient> hydrogenSpectrumGradient();

    // --- Changed copies (this gradient is left as it is) ---
    // Every stop's alpha replaced; blending mode, angle and type kept, anchors back at (0.5, 0.5).
    std::shared_ptr<ChartGradient> gradientWithAlphaComponent(CGFloat alpha) const;
    std::shared_ptr<ChartGradient> gradientWithBlendingMode(int32_t mode) const;
    // One more stop; a stop at a position already present goes after the existing ones.
    std::shared_ptr<ChartGradient> addColorStop(const ChartColor& color, CGFloat position) const;
    // Without the first stop at exactly that position; NSRangeException when there is none.
    std::shared_ptr<ChartGradient> removeColorStopAtPosition(CGFloat position) const;
    // Without the stop at the index (0 is the first); NSRangeException past the last stop.
    std::shared_ptr<ChartGradient> removeColorStopAtIndex(uint64_t index) const;

    // --- Colours (new colours in `colorspace`) ---
    // The stop's colour; NSRangeException past the last stop.
    CGColorRef newColorStopAtIndex(uint64_t index) const;
    // The ramp's colour at the position under the current blending mode. Below the first stop it is the
    // first stop's colour, above the last the last one's; without stops opaque white.
    CGColorRef newColorAtPosition(CGFloat position) const;

    // --- Painting ---
    // The rectangle, clipped to it. Axial: the axis runs through the rectangle's centre at `angle` and
    // is long enough for the ramp to reach the corners; not extended. Radial: from a point at
    // `startAnchor` to an ellipse filling the rectangle around `endAnchor`; extended at both ends.
    void fillRect(CGRect rect, const CGContextRef& context) const;
    // The context's current path (consumed), the ramp laid over the path's bounding box. Nothing
    // happens to an empty path.
    void fillPathInContext(const CGContextRef& context) const;
    void drawSwatchInRect(CGRect rect, const CGContextRef& context) const { fillRect(rect, context); }

    // Without stops, or every stop's alpha at least 1.
    bool isOpaque() const;
    // This very object; otherwise a gradient with the same blending mode, angle, type and stops
    // (colour and position). Anchors and colour space are not compared.
    bool isEqual(const NSCoding* object) const;
    // From the first stop's colour (red × 2^8 + green × 2^16 + blue × 2^24 + alpha × 2^32); without
    // stops blending mode + type.
    size_t hash() const;
    // The same stops, blending mode, angle, type and anchors, in the shared RGB space.
    virtual std::shared_ptr<ChartGradient> copy() const;

    const std::shared_ptr<ChartColorSpace>& colorspace() const { return colorspace_; }
    void setColorspace(std::shared_ptr<ChartColorSpace> colorspace);
    int32_t blendingMode() const { return blendingMode_; }
    // Also makes the shading's colour function for the mode.
    void setBlendingMode(int32_t mode);
    // Degrees, counterclockwise from +x.
    CGFloat angle() const { return angle_; }
    void setAngle(CGFloat angle) { angle_ = angle; }
    int32_t gradientType() const { return gradientType_; }
    void setGradientType(int32_t type) { gradientType_ = type; }
    // Centres of the radial start and end circles, as fractions of the drawn rectangle.
    CGPoint startAnchor() const { return startAnchor_; }
    void setStartAnchor(CGPoint anchor) { startAnchor_ = anchor; }
    CGPoint endAnchor() const { return endAnchor_; }
    void setEndAnchor(CGPoint anchor) { endAnchor_ = anchor; }

    std::string classForCoder() const override { return "ChartGradient"; }
    // Raises NSInvalidArchiveOperationException for a coder that does not code by key.
    void encodeWithCoder(NSCoder& coder) const override;

private:
    // The stop list. Changes this gradient in place: only for building a gradient before it is handed
    // out. A missing element is reported by the NaN position of the returned value.
    void addElement(const ChartGradientElement& element);
    ChartGradientElement removeElementAtIndex(uint64_t index);
    ChartGradientElement removeElementAtPosition(CGFloat position);
    void removeAllElements();
    const ChartGradientElement* elementAtIndex(uint64_t index) const;
    uint64_t elementCount() const;

    CGShadingRef newAxialGradientInRect(CGRect rect) const;
    // Scales the context so that the circle becomes an ellipse filling the rectangle; the caller's
    // saved graphics state undoes it.
    CGShadingRef newRadialGradientInRect(CGRect rect, const CGContextRef& context) const;
    void drawShadingInRect(CGRect rect, const CGContextRef& context) const;

    std::shared_ptr<ChartColorSpace> colorspace_;
    // Sorted by position; stops at equal positions in the order they were added. The colour function
    // reads it through its address, so it always sees the current stops.
    std::vector<ChartGradientElement> elementList_;
    int32_t blendingMode_ = 0;
    CGFunctionRef gradientFunction_;
    CGFloat angle_ = 0;
    int32_t gradientType_ = 0;
    CGPoint startAnchor_{0.5, 0.5};
    CGPoint endAnchor_{0.5, 0.5};
};
