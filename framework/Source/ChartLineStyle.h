#pragma once
// ChartLineStyle: how a chart line is stroked -- axis lines, ticks, grid lines, borders, data lines and
// symbol outlines. An immutable value; ChartMutableLineStyle (ChartMutableLineStyle.h) is the twin that
// callers build and hand to a layer, which keeps a copy.
//
// A line is stroked with `lineColor`; or, when `lineFill` is set, its stroked outline is filled with
// that fill; or, when `lineGradient` is set (it wins over the fill), it is painted across its width
// with the gradient: position 0 at the outer edges, towards position 1 at the centre line.
//
// A layer calls setLineStyleInContext once, builds its path, then strokePathInContext (or strokeRect
// without a path).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

class ChartColor;
class ChartFill;
class ChartGradient;
class ChartMutableLineStyle;

class ChartLineStyle : public NSCoding {
public:
    // Lengths of alternating dashes and gaps; nil (empty optional) or an empty array is a solid line.
    using DashPattern = std::optional<std::vector<std::shared_ptr<NSNumber>>>;

    // init: width 1, miter limit 10, black, butt caps, miter joins, solid, no fill, no gradient.
    ChartLineStyle();
    // initWithCoder: -- a key missing from the archive gives 0 or nil, not the init default.
    explicit ChartLineStyle(NSCoder& coder);
    virtual ~ChartLineStyle() = default;

    static std::shared_ptr<ChartLineStyle> lineStyle();

    CGLineCap lineCap() const { return lineCap_; }
    CGLineJoin lineJoin() const { return lineJoin_; }
    CGFloat miterLimit() const { return miterLimit_; }
    // User-space units.
    CGFloat lineWidth() const { return lineWidth_; }
    const DashPattern& dashPattern() const { return dashPattern_; }
    CGFloat patternPhase() const { return patternPhase_; }
    const std::shared_ptr<ChartColor>& lineColor() const { return lineColor_; }
    const std::shared_ptr<ChartFill>& lineFill() const { return lineFill_; }
    const std::shared_ptr<ChartGradient>& lineGradient() const { return lineGradient_; }

    // Not opaque with a dash pattern of more than one entry; otherwise the first of gradient, fill and
    // colour that is set decides; not opaque with none of them.
    bool isOpaque() const;

    // An immutable style with copies of the pattern, colour, fill and gradient.
    std::shared_ptr<ChartLineStyle> copy() const;
    // The same into a mutable style.
    std::shared_ptr<ChartMutableLineStyle> mutableCopy() const;

    // Sets the context's line cap, join, miter limit, width, dash and stroke colour for a later stroke.
    // The fill colour is left alone. A width wider than any surface can show (2^17 device pixels, at the
    // context's current transform) is set as that widest one: it shows nothing more, and cairo's pen
    // takes ever longer the wider the line.
    void setLineStyleInContext(const CGContextRef& context) const;
    // Strokes the context's current path (consumed) with the colour, the fill or the gradient. Dashes
    // are drawn one by one along the whole path, so a stroke whose dash pattern would cut the path into
    // more than 2^20 dashes (over all its gradient passes; 2^16 for a line fill, whose outline is built
    // dash by dash) is stroked solid; the context's dash is left as it was.
    void strokePathInContext(const CGContextRef& context) const;
    // Strokes a rectangle the same way; the context's current path is replaced.
    void strokeRect(CGRect rect, const CGContextRef& context) const;
    // Paints the current path (consumed) with the gradient across the line's width: passes from the
    // full width down in steps of two device pixels, each in the gradient's colour at 1 - pass width /
    // line width. Does nothing without a gradient or with a width not above 0 (or NaN). A line wider
    // than 512 device pixels narrows in 256 equal steps instead, and one wider than any surface can show
    // is painted as the widest (as setLineStyleInContext sets it), so that any width ends in bounded time.
    void strokePathWithGradient(const std::shared_ptr<ChartGradient>& gradient, const CGContextRef& context) const;

    std::string classForCoder() const override { return "ChartLineStyle"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    // Plain stores; the mutable twin makes them public.
    void setLineCap(CGLineCap lineCap) { lineCap_ = lineCap; }
    void setLineJoin(CGLineJoin lineJoin) { lineJoin_ = lineJoin; }
    void setMiterLimit(CGFloat miterLimit) { miterLimit_ = miterLimit; }
    void setLineWidth(CGFloat lineWidth) { lineWidth_ = lineWidth; }
    void setDashPattern(DashPattern dashPattern) { dashPattern_ = std::move(dashPattern); }
    void setPatternPhase(CGFloat patternPhase) { patternPhase_ = patternPhase; }
    void setLineColor(std::shared_ptr<ChartColor> lineColor) { lineColor_ = std::move(lineColor); }
    void setLineFill(std::shared_ptr<ChartFill> lineFill) { lineFill_ = std::move(lineFill); }
    void setLineGradient(std::shared_ptr<ChartGradient> lineGradient) { lineGradient_ = std::move(lineGradient); }

    void copyInto(ChartLineStyle& style) const;

private:
    CGLineCap lineCap_ = kCGLineCapButt;
    CGLineJoin lineJoin_ = kCGLineJoinMiter;
    CGFloat miterLimit_ = 10.0;
    CGFloat lineWidth_ = 1.0;
    DashPattern dashPattern_;
    CGFloat patternPhase_ = 0.0;
    std::shared_ptr<ChartColor> lineColor_;
    std::shared_ptr<ChartFill> lineFill_;
    std::shared_ptr<ChartGradient> lineGradient_;
};
