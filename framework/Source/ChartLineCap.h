#pragma once
// ChartLineCap: a small shape drawn at the end of a line and pointing along it -- an arrow head, a bar,
// a dot. The shape is built once as a path in the cap's own coordinates (the line's end at (0, 0), the
// line running towards +y, `size` wide across the line and high along it), cached, and drawn turned
// to the line's direction, filled and stroked.
//
// Types (lineCapType) and the factories that make them:
//    0 lineCap                   nothing           7 pentagonPlotLineCap   closed, filled
//    1 openArrowPlotLineCap      outline only      8 hexagonPlotLineCap    closed, filled
//    2 solidArrowPlotLineCap     closed, filled    9 barPlotLineCap        outline only
//    3 sweptArrowPlotLineCap     closed, filled   10 crossPlotLineCap      outline only
//    4 rectanglePlotLineCap      closed, filled   11 snowPlotLineCap       outline only
//    5 ellipsePlotLineCap        closed, filled   12 customLineCapWithPath the given path, filled
//    6 diamondPlotLineCap        closed, filled
// Any other type draws nothing. A custom path is scaled so that its bounding box's width and height
// become the cap's, measured from the path's own origin; a zero extent counts as 1.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

class ChartFill;
class ChartLineStyle;

class ChartLineCap : public NSCoding {
public:
    // init: type 0, size (5, 5), a default line style, no fill, no custom path, non-zero winding.
    ChartLineCap();
    // initWithCoder: -- the cache starts empty.
    explicit ChartLineCap(NSCoder& coder);
    virtual ~ChartLineCap() = default;

    static std::shared_ptr<ChartLineCap> lineCap();
    static std::shared_ptr<ChartLineCap> openArrowPlotLineCap();
    static std::shared_ptr<ChartLineCap> solidArrowPlotLineCap();
    static std::shared_ptr<ChartLineCap> sweptArrowPlotLineCap();
    static std::shared_ptr<ChartLineCap> rectanglePlotLineCap();
    static std::shared_ptr<ChartLineCap> ellipsePlotLineCap();
    static std::shared_ptr<ChartLineCap> diamondPlotLineCap();
    static std::shared_ptr<ChartLineCap> pentagonPlotLineCap();
    static std::shared_ptr<ChartLineCap> hexagonPlotLineCap();
    static std::shared_ptr<ChartLineCap> barPlotLineCap();
    static std::shared_ptr<ChartLineCap> crossPlotLineCap();
    static std::shared_ptr<ChartLineCap> snowPlotLineCap();
    static std::shared_ptr<ChartLineCap> customLineCapWithPath(CGPathRef path);

    CGSize size() const { return size_; }
    // Changing the size, the type or the custom path rebuilds the shape on the next draw.
    void setSize(CGSize size);
    int32_t lineCapType() const { return lineCapType_; }
    void setLineCapType(int32_t type);
    const CGPathRef& customLineCapPath() const { return customLineCapPath_; }
    void setCustomLineCapPath(CGPathRef path);
    // The outline of the shape (every type draws it); kept, not copied.
    const std::shared_ptr<ChartLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(std::shared_ptr<ChartLineStyle> lineStyle) { lineStyle_ = std::move(lineStyle); }
    // The fill of the closed shapes (types 2 to 8 and 12); kept, not copied.
    const std::shared_ptr<ChartFill>& fill() const { return fill_; }
    void setFill(std::shared_ptr<ChartFill> fill) { fill_ = std::move(fill); }
    // Even-odd rather than non-zero winding when clipping the fill to the shape.
    bool usesEvenOddClipRule() const { return usesEvenOddClipRule_; }
    void setUsesEvenOddClipRule(bool evenOdd) { usesEvenOddClipRule_ = evenOdd; }

    // The shape, built on first request after a change and kept.
    CGPathRef cachedLineCapPath() const;
    // A new path of the shape for the current type and size.
    CGMutablePathRef newLineCapPath() const;

    // Draws the cap with its line end at `point`, its +y axis turned along `direction`.
    void renderAsVectorInContext(const CGContextRef& context, CGPoint point, CGPoint direction) const;

    // A cap of the same type, size and clip rule, with copies of the line style, the fill and the
    // custom path.
    std::shared_ptr<ChartLineCap> copy() const;

    std::string classForCoder() const override { return "ChartLineCap"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    void setCachedLineCapPath(CGPathRef path) const;

    CGSize size_{5.0, 5.0};
    int32_t lineCapType_ = 0;
    std::shared_ptr<ChartLineStyle> lineStyle_;
    std::shared_ptr<ChartFill> fill_;
    CGPathRef customLineCapPath_;
    bool usesEvenOddClipRule_ = false;
    mutable CGPathRef cachedLineCapPath_;
};
