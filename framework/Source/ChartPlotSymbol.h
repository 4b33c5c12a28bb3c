#pragma once
// ChartPlotSymbol: the marker a scatter plot draws at each point and in its legend swatch. A value object,
// not a layer: a shape of `size` points (built into a path in the symbol's own coordinates, its centre at
// (0, 0), y up), filled and outlined, with an optional shadow, drawn into a given context at a given point.
//
// Types (symbolType) and the factories that make them:
//    0 plotSymbol          nothing              7 hexagonPlotSymbol         filled and outlined
//    1 rectanglePlotSymbol filled and outlined  8 crossPlotSymbol           outlined only
//    2 ellipsePlotSymbol   filled and outlined  9 plusPlotSymbol            outlined only
//    3 diamondPlotSymbol   filled and outlined 10 dashPlotSymbol            outlined only
//    4 trianglePlotSymbol  filled and outlined 11 snowPlotSymbol            outlined only
//    5 starPlotSymbol      filled and outlined 12 customPlotSymbolWithPath  the given path, filled and
//    6 pentagonPlotSymbol  filled and outlined                              outlined
// Any other type draws nothing. A custom path is moved so that its bounding box starts at (0, 0), scaled
// so that the box takes the symbol's size (a box without width or height keeps a scale of 1 that way)
// and centred; a custom symbol without a path fills its whole rectangle and outlines nothing.
//
// `anchorPoint` says which point of the symbol's box lies on the drawing point: (0.5, 0.5) the centre,
// (0, 0) the lower-left corner. Both ways of drawing place the box alike.
//
// Two caches: the shape's path, kept until the size, type, shadow or custom path change; and, for
// renderInContext, the finished symbol rendered once into an off-screen layer (CGLayer) at one scale and
// stamped at every point, kept until anything that shows changes or another scale is asked for. The
// caches are built on first use, so drawing counts as a change of state: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

class ChartFill;
class ChartLineStyle;
class ChartShadow;

class ChartPlotSymbol : public NSCoding {
public:
    // init: type 0, size (5, 5), anchor (0.5, 0.5), a default line style, no fill, no shadow, no custom
    // path, non-zero winding.
    ChartPlotSymbol();
    // initWithCoder: -- the caches start empty.
    explicit ChartPlotSymbol(NSCoder& coder);
    ~ChartPlotSymbol() override = default;

    static std::shared_ptr<ChartPlotSymbol> plotSymbol();
    static std::shared_ptr<ChartPlotSymbol> rectanglePlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> ellipsePlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> diamondPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> trianglePlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> starPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> pentagonPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> hexagonPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> crossPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> plusPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> dashPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> snowPlotSymbol();
    static std::shared_ptr<ChartPlotSymbol> customPlotSymbolWithPath(CGPathRef path);

    // Setters do nothing when the value is the same; otherwise they drop the caches the value shows in.
    ChartPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(ChartPoint anchorPoint) { anchorPoint_ = anchorPoint; }
    ChartSize size() const { return size_; }
    void setSize(ChartSize size);
    int32_t symbolType() const { return symbolType_; }
    void setSymbolType(int32_t type);
    // The outline (nil: none); kept, not copied.
    const std::shared_ptr<ChartLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(std::shared_ptr<ChartLineStyle> lineStyle);
    // The interior (nil: none); kept, not copied.
    const std::shared_ptr<ChartFill>& fill() const { return fill_; }
    void setFill(std::shared_ptr<ChartFill> fill);
    // Drawn under the fill and the outline as one group; a copy is kept.
    const std::shared_ptr<ChartShadow>& shadow() const { return shadow_; }
    void setShadow(const std::shared_ptr<ChartShadow>& shadow);
    // The shape of type 12, in any coordinates; kept, not copied.
    const CGPathRef& customSymbolPath() const { return customSymbolPath_; }
    void setCustomSymbolPath(CGPathRef path);
    // Even-odd rather than non-zero winding when clipping the fill to the shape.
    bool usesEvenOddClipRule() const { return usesEvenOddClipRule_; }
    void setUsesEvenOddClipRule(bool evenOdd);

    // The shape, built on first request after a change and kept. Never null (empty for type 0).
    CGPathRef cachedSymbolPath() const;
    // A new path of the shape for the current type and size.
    CGMutablePathRef newSymbolPath() const;
    // The stamped symbol and the scale it was rendered at; null and 0 until renderInContext draws.
    const CGLayerRef& cachedLayer() const { return cachedLayer_; }
    CGFloat cachedScale() const { return cachedScale_; }

    // Draws the shape at `point` (where the anchor point of its box lands), `scale` device pixels per point
    // of the symbol: the shadow, then the fill clipped to the shape, then the outline, composited as one.
    void renderAsVectorInContext(const CGContextRef& context, ChartPoint point, CGFloat scale) const;
    // The same by stamping the cached layer: the layer is (re)rendered when missing or of another scale,
    // with room for the outline, the shadow and a pixel on each side. With alignToPixels the stamp's
    // origin is rounded to whole device pixels of `scale`. A symbol whose layer would be more than 4096
    // pixels a side is drawn as a vector instead (at scale 1, not aligned), and no layer is kept.
    void renderInContext(const CGContextRef& context, ChartPoint point, CGFloat scale, bool alignToPixels) const;
    // The box that either way of drawing at `point` may paint into: the shape's box grown by the outline,
    // the shadow and a point on each side.
    CGRect paintedRectAtPoint(ChartPoint point) const;

    // A symbol of the same class and values, with copies of the line style, fill, shadow and custom path;
    // its caches start empty.
    std::shared_ptr<ChartPlotSymbol> copy() const;

    std::string classForCoder() const override { return "ChartPlotSymbol"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    void setCachedSymbolPath(CGPathRef path) const;
    void setCachedLayer(CGLayerRef layer) const { cachedLayer_ = std::move(layer); }
    // The vector drawing with the box's centre given: both ways of drawing come here.
    void drawCenteredAt(const CGContextRef& context, ChartPoint center, CGFloat scale) const;
    // (anchor - 0.5) x size: how far the anchor point lies from the box's centre.
    ChartPoint anchorOffset() const;
    // The size of the box with room for the outline and the shadow.
    ChartSize sizeWithOutlineAndShadow() const;

    ChartPoint anchorPoint_{0.5, 0.5};
    ChartSize size_{5.0, 5.0};
    int32_t symbolType_ = 0;
    std::shared_ptr<ChartLineStyle> lineStyle_;
    std::shared_ptr<ChartFill> fill_;
    mutable CGPathRef cachedSymbolPath_;
    CGPathRef customSymbolPath_;
    bool usesEvenOddClipRule_ = false;
    mutable CGLayerRef cachedLayer_;
    mutable CGFloat cachedScale_ = 0.0;
    std::shared_ptr<ChartShadow> shadow_;
};
