/*
 * Builds a symbol's shape as a path centred on (0, 0) from its type and size, and draws it either
 * as vectors or by stamping an off-screen layer rendered once per scale. Setters compare with the
 * stored value and, on a change, drop either the path cache, which drops the layer cache with it,
 * or only the layer cache. The next draw then rebuilds just what the change affects. Both drawing
 * routes go through drawCenteredAt. Both also turn the anchor point into an offset from the box's
 * centre at the moment of drawing, which is why neither cache holds the anchor.
 */
#include "framework/Source/ChartPlotSymbol.h"

#include <cmath>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartSymbolShapes.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"

namespace {

// The name given here matches what classForCoder returns.
const NSCodingRegistrar<ChartPlotSymbol> registrarOfChartPlotSymbol("ChartPlotSymbol");

// The star's inner points, cut to these digits.
constexpr CGFloat kStarInnerX1 = 0.22451398829;
constexpr CGFloat kStarInnerX2 = 0.363271264;
constexpr CGFloat kStarInnerY2 = 0.11803398875;
constexpr CGFloat kStarInnerRadius = 0.38196601125;

// Starts from a default symbol, so every factory's symbol has the default size, anchor and line
// style and differs only in type. The type change drops the path cache, which is still empty.
std::shared_ptr<ChartPlotSymbol> symbolOfType(int32_t type)
{
    auto symbol = std::make_shared<ChartPlotSymbol>();
    symbol->setSymbolType(type);
    return symbol;
}

// Rounds halves away from zero, to whole device pixels of the scale.
CGFloat alignedToPixels(CGFloat value, CGFloat scale)
{
    // Example at scale 2: 10.3 becomes round(20.6) / 2 = 10.5, a whole device pixel. At scale 1,
    // pixels and points coincide, so a plain round is enough.
    if (scale == 1.0) return std::round(value);
    return std::round(value * scale) / scale;
}

}  // namespace

// Every other member takes its in-class default. Only the outline starts as an object, so a new
// symbol of a drawing type is outlined but not filled.
ChartPlotSymbol::ChartPlotSymbol() : lineStyle_(ChartLineStyle::lineStyle()) {}

// Reads back exactly the keys encodeWithCoder writes. The line style and fill are kept as decoded,
// while the shadow is copied, as setShadow does.
ChartPlotSymbol::ChartPlotSymbol(NSCoder& coder)
    : anchorPoint_(ChartExtensions::decodeChartPointForKey(coder, "ChartPlotSymbol.anchorPoint")),
      size_(ChartExtensions::decodeChartSizeForKey(coder, "ChartPlotSymbol.size")),
      symbolType_(coder.decodeInt32ForKey("ChartPlotSymbol.symbolType")),
      lineStyle_(coder.decodeObjectOfClass<ChartLineStyle>("ChartPlotSymbol.lineStyle")),
      fill_(coder.decodeObjectOfClass<ChartFill>("ChartPlotSymbol.fill")),
      usesEvenOddClipRule_(coder.decodeBoolForKey("ChartPlotSymbol.usesEvenOddClipRule"))
{
    CGMutablePathRef path = ChartExtensions::newCGPathDecodeForKey(coder, "ChartPlotSymbol.customSymbolPath");
    // An empty decoded path leaves customSymbolPath_ unset, so a type 12 symbol decodes as one
    // without a custom path.
    if (!CGPathIsEmpty(path)) customSymbolPath_ = std::move(path);
    if (auto shadow = coder.decodeObjectOfClass<ChartShadow>("ChartPlotSymbol.shadow")) shadow_ = shadow->copy();
}

// Type 0, which draws nothing.
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::plotSymbol() { return std::make_shared<ChartPlotSymbol>(); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::rectanglePlotSymbol() { return symbolOfType(1); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::ellipsePlotSymbol() { return symbolOfType(2); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::diamondPlotSymbol() { return symbolOfType(3); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::trianglePlotSymbol() { return symbolOfType(4); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::starPlotSymbol() { return symbolOfType(5); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::pentagonPlotSymbol() { return symbolOfType(6); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::hexagonPlotSymbol() { return symbolOfType(7); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::crossPlotSymbol() { return symbolOfType(8); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::plusPlotSymbol() { return symbolOfType(9); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::dashPlotSymbol() { return symbolOfType(10); }
std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::snowPlotSymbol() { return symbolOfType(11); }

std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::customPlotSymbolWithPath(CGPathRef path)
{
    // The type is set first and the path after, each through its setter, so both caches stay empty
    // until the first draw.
    auto symbol = symbolOfType(12);
    symbol->setCustomSymbolPath(std::move(path));
    return symbol;
}

// --- Properties and caches ---

void ChartPlotSymbol::setSize(ChartSize size)
{
    // A new size changes the shape's coordinates, so the path cache, and through it the layer, is
    // dropped.
    if (CGSizeEqualToSize(size, size_)) return;
    size_ = size;
    setCachedSymbolPath(nullptr);
}

void ChartPlotSymbol::setSymbolType(int32_t type)
{
    if (type == symbolType_) return;
    symbolType_ = type;
    setCachedSymbolPath(nullptr);
}

void ChartPlotSymbol::setShadow(const std::shared_ptr<ChartShadow>& shadow)
{
    // The comparison is by pointer against the stored copy, so passing again the object given
    // earlier still differs from it and makes a fresh copy.
    if (shadow == shadow_) return;
    shadow_ = shadow ? shadow->copy() : nullptr;
    setCachedSymbolPath(nullptr);
}

void ChartPlotSymbol::setCustomSymbolPath(CGPathRef path)
{
    if (path == customSymbolPath_) return;
    customSymbolPath_ = std::move(path);
    setCachedSymbolPath(nullptr);
}

void ChartPlotSymbol::setLineStyle(std::shared_ptr<ChartLineStyle> lineStyle)
{
    // The outline, fill and clip rule do not change the path, only how it is painted, so only the
    // stamped layer is dropped.
    if (lineStyle == lineStyle_) return;
    lineStyle_ = std::move(lineStyle);
    setCachedLayer(nullptr);
}

void ChartPlotSymbol::setFill(std::shared_ptr<ChartFill> fill)
{
    if (fill == fill_) return;
    fill_ = std::move(fill);
    setCachedLayer(nullptr);
}

void ChartPlotSymbol::setUsesEvenOddClipRule(bool evenOdd)
{
    if (evenOdd == usesEvenOddClipRule_) return;
    usesEvenOddClipRule_ = evenOdd;
    setCachedLayer(nullptr);
}

void ChartPlotSymbol::setCachedSymbolPath(CGPathRef path) const
{
    // Every new path, null included, also drops the layer, since the layer was rendered from the
    // old shape. This is how size, type, shadow and custom-path changes reach both caches.
    if (path == cachedSymbolPath_) return;
    cachedSymbolPath_ = std::move(path);
    setCachedLayer(nullptr);
}

CGPathRef ChartPlotSymbol::cachedSymbolPath() const
{
    // Built lazily from newSymbolPath. The method is const because the cache members are mutable,
    // so any drawing call may change this object's state.
    if (!cachedSymbolPath_) setCachedSymbolPath(newSymbolPath());
    return cachedSymbolPath_;
}

// --- The shapes ---

CGMutablePathRef ChartPlotSymbol::newSymbolPath() const
{
    CGMutablePathRef path = CGPathCreateMutable();
    const CGFloat w = size_.width, h = size_.height;
    // The shapes are built from half sizes around the origin. With the default 5 x 5, hw = hh =
    // 2.5, and the rectangle runs from (-2.5, -2.5) to (2.5, 2.5).
    const CGFloat hw = w / 2.0, hh = h / 2.0;
    switch (symbolType_) {
    case 1: CGPathAddRect(path, nullptr, CGRectMake(-hw, -hh, w, h)); break;
    case 2: CGPathAddEllipseInRect(path, nullptr, CGRectMake(-hw, -hh, w, h)); break;
    case 3: ChartAddDiamondPath(path, hw, hh); break;
    case 4:
        // The apex is at the top of the box; the other two corners lie below the centre, at half
        // the half height.
        ChartAddClosedPolygon(path, {{0, hh}, {ChartShapeHalfSqrt3 * hw, -0.5 * hh}, {-ChartShapeHalfSqrt3 * hw, -0.5 * hh}});
        break;
    case 5:
        // Ten vertices, alternating outer and inner points, starting from the top. Each is a
        // unit-box coordinate scaled by hw and hh, so a non-square size stretches the star.
        ChartAddClosedPolygon(path, {{0, hh},
                                     {kStarInnerX1 * hw, ChartShapeSin18 * hh},
                                     {ChartShapeCos18 * hw, ChartShapeSin18 * hh},
                                     {kStarInnerX2 * hw, -kStarInnerY2 * hh},
                                     {ChartShapeSin36 * hw, -ChartShapeCos36 * hh},
                                     {0, -kStarInnerRadius * hh},
                                     {-ChartShapeSin36 * hw, -ChartShapeCos36 * hh},
                                     {-kStarInnerX2 * hw, -kStarInnerY2 * hh},
                                     {-ChartShapeCos18 * hw, ChartShapeSin18 * hh},
                                     {-kStarInnerX1 * hw, ChartShapeSin18 * hh}});
        break;
    case 6: ChartAddPentagonPath(path, hw, hh); break;
    case 7: ChartAddHexagonPath(path, hw, hh); break;
    case 8: ChartAddCrossPath(path, hw, hh); break;
    case 9:
        // Two open strokes, the vertical one then the horizontal one. Having no interior, this
        // type is never filled by drawCenteredAt.
        ChartAddLineSegment(path, {0, hh}, {0, -hh});
        ChartAddLineSegment(path, {-hw, 0}, {hw, 0});
        break;
    case 10: ChartAddLineSegment(path, {hw, 0}, {-hw, 0}); break;
    case 11: ChartAddSnowPath(path, hw, hh); break;
    case 12:
        if (customSymbolPath_ && !CGPathIsEmpty(customSymbolPath_)) {
            // The box is moved to the origin, then scaled to the symbol's size and centred. A path that is
            // a straight line across or along has no extent that way: it keeps a scale of 1 there rather
            // than divide by zero.
            const CGRect bounds = CGPathGetBoundingBox(customSymbolPath_);
            const CGFloat scaleX = bounds.size.width != 0.0 ? w / bounds.size.width : 1.0;
            const CGFloat scaleY = bounds.size.height != 0.0 ? h / bounds.size.height : 1.0;
            // Example: bounds at (10, 20) sized 4 x 2, with a 5 x 5 symbol, give scaleX = 1.25,
            // scaleY = 2.5 and a translation of (-10 x 1.25 - 2.5, -20 x 2.5 - 2.5) = (-15,
            // -52.5). The corner (10, 20) then lands on (-2.5, -2.5), and (14, 22) lands on (2.5,
            // 2.5).
            const CGAffineTransform transform = CGAffineTransformMake(scaleX, 0, 0, scaleY, -bounds.origin.x * scaleX - hw,
                                                                      -bounds.origin.y * scaleY - hh);
            CGPathAddPath(path, &transform, customSymbolPath_);
        }
        break;
    // Type 0 and unknown types leave the path empty; drawCenteredAt also draws nothing for them.
    default: break;
    }
    return path;
}

// --- Drawing ---

ChartPoint ChartPlotSymbol::anchorOffset() const
{
    // Example: anchor (0, 0) with size 5 x 5 gives (-2.5, -2.5). Subtracting that from the drawing
    // point puts the centre 2.5 points up and right of it, so the lower-left corner sits on the
    // point.
    return {(anchorPoint_.x - 0.5) * size_.width, (anchorPoint_.y - 0.5) * size_.height};
}

ChartSize ChartPlotSymbol::sizeWithOutlineAndShadow() const
{
    const CGSize shadowOffset = shadow_ ? shadow_->shadowOffset() : CGSize{0, 0};
    const CGFloat shadowRadius = shadow_ ? shadow_->shadowBlurRadius() : 0.0;
    const CGFloat lineWidth = lineStyle_ ? lineStyle_->lineWidth() : 0.0;
    // The full line width is added because half of it lies outside the shape on each side. The
    // shadow's blur and offset are added on both sides because the box stays centred. Example: 5 x
    // 5, line width 1, blur 2 and offset (1, -3) give 5 + 1 + 2 x (2 + 1) = 12 by 5 + 1 + 2 x (2 +
    // 3) = 16.
    return {size_.width + lineWidth + 2.0 * (shadowRadius + std::fabs(shadowOffset.width)),
            size_.height + lineWidth + 2.0 * (shadowRadius + std::fabs(shadowOffset.height))};
}

CGRect ChartPlotSymbol::paintedRectAtPoint(ChartPoint point) const
{
    const ChartSize room = sizeWithOutlineAndShadow();
    const ChartPoint offset = anchorOffset();
    // fabs keeps the box valid for negative sizes, and the 2 adds a point on each side. Continuing
    // the 12 x 16 example at (100, 100) with the centre anchor gives a 14 x 18 rect at (93, 91).
    const CGFloat width = std::fabs(room.width) + 2.0, height = std::fabs(room.height) + 2.0;
    return CGRectMake(point.x - offset.x - width / 2.0, point.y - offset.y - height / 2.0, width, height);
}

void ChartPlotSymbol::renderAsVectorInContext(const CGContextRef& context, ChartPoint point, CGFloat scale) const
{
    // The anchor point of the box lies on the point, so the centre lies the other way from it.
    const ChartPoint offset = anchorOffset();
    drawCenteredAt(context, {point.x - offset.x, point.y - offset.y}, scale);
}

void ChartPlotSymbol::drawCenteredAt(const CGContextRef& context, ChartPoint center, CGFloat scale) const
{
    const CGPathRef symbolPath = cachedSymbolPath();
    if (!symbolPath) return;
    bool stroked = false, filled = false;
    switch (symbolType_) {
    // Closed shapes and the custom shape are filled and outlined. The open line shapes are only
    // outlined, whatever fill is set. Any other type, 0 included, gets neither and returns below.
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 12: stroked = filled = true; break;
    case 8: case 9: case 10: case 11: stroked = true; break;
    default: break;
    }
    const std::shared_ptr<ChartLineStyle> theLineStyle = stroked ? lineStyle_ : nullptr;
    const std::shared_ptr<ChartFill> theFill = filled ? fill_ : nullptr;
    if (!theLineStyle && !theFill) return;

    // The translate and scale, and the shadow set below, are all undone by the restore, so the
    // caller's context leaves as it came.
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, center.x, center.y);
    CGContextScaleCTM(context, scale, scale);
    // A shadow falls from the fill and the outline as one, so both are composited together first. Without
    // a shadow they go straight to the context: a group would cost a surface the size of the target per
    // symbol, and over the plots' normal blend mode at full alpha it composites to the same result.
    const bool grouped = shadow_ != nullptr;
    if (grouped) {
        shadow_->setShadowInContext(context);
        CGContextBeginTransparencyLayer(context, nullptr);
    }
    ChartFillAndStrokeShape(context, symbolPath, size_, theFill.get(), theLineStyle.get(), usesEvenOddClipRule_);
    if (grouped) CGContextEndTransparencyLayer(context);
    CGContextRestoreGState(context);
}

void ChartPlotSymbol::renderInContext(const CGContextRef& context, ChartPoint point, CGFloat scale,
                                      bool alignToPixels) const
{
    // A scale that is not a positive number of pixels per point has no layer to stamp.
    if (!(scale > 0.0)) return;

    // The layer is rebuilt when there is none or when the requested scale differs from the one it
    // was rendered at. A failed layer creation leaves it null with cachedScale_ set, so the next
    // call tries again.
    if (!cachedLayer_ || cachedScale_ != scale) {
        const ChartSize room = sizeWithOutlineAndShadow();
        // Adds a pixel on each side. Example: the 12 x 16 room at scale 2 gives a 26 x 34 pixel
        // layer, which the stamp below draws as 13 x 17 points.
        const CGSize layerSize{room.width * scale + 2.0, room.height * scale + 2.0};
        // A stamp is made for symbols of the sizes charts use. A larger one (a size, outline or shadow
        // from an archive) would be a layer of up to 32767 pixels a side, all of it drawn before a part
        // of it is stamped: such a symbol is drawn as a vector, where only what the clip shows is drawn.
        constexpr CGFloat kLargestStampPixels = 4096;
        // Written as a negated <= so that a NaN size also takes the vector route.
        if (!(layerSize.width <= kLargestStampPixels && layerSize.height <= kLargestStampPixels)) {
            setCachedLayer(nullptr);
            // Zero matches no scale that passes the scale > 0 check above, so the next call tries
            // again to build a layer.
            cachedScale_ = 0.0;
            renderAsVectorInContext(context, point, 1.0);
            return;
        }
        CGLayerRef layer = CGLayerCreateWithContext(context, layerSize, nullptr);
        // The layer's context has its origin at a corner, so the symbol is drawn at the layer's
        // centre, with the outline and shadow fitting in the margin.
        if (layer) drawCenteredAt(CGLayerGetContext(layer), {layerSize.width / 2.0, layerSize.height / 2.0}, scale);
        setCachedLayer(std::move(layer));
        cachedScale_ = scale;
    }
    if (!cachedLayer_) return;

    CGSize stampSize = CGLayerGetSize(cachedLayer_);
    // The layer size is in pixels, so dividing by the scale gives the stamp's size in the target's
    // points.
    if (scale != 1.0) {
        stampSize.width /= scale;
        stampSize.height /= scale;
    }
    const ChartPoint offset = anchorOffset();
    // The stamp is centred on the box centre, point minus anchorOffset, as in
    // renderAsVectorInContext, so both routes place the symbol alike.
    ChartPoint origin{point.x - stampSize.width / 2.0 - offset.x, point.y - stampSize.height / 2.0 - offset.y};
    if (alignToPixels) origin = {alignedToPixels(origin.x, scale), alignedToPixels(origin.y, scale)};
    CGContextDrawLayerInRect(context, CGRect{origin, stampSize}, cachedLayer_);
}

// --- Copying and archiving ---

std::shared_ptr<ChartPlotSymbol> ChartPlotSymbol::copy() const
{
    // Values go through the setters of a new symbol, so its caches start empty. setShadow copies
    // the shadow itself; the line style and fill are copied here because their setters keep what
    // they are given.
    auto symbol = std::make_shared<ChartPlotSymbol>();
    symbol->setAnchorPoint(anchorPoint_);
    symbol->setSize(size_);
    symbol->setSymbolType(symbolType_);
    symbol->setUsesEvenOddClipRule(usesEvenOddClipRule_);
    symbol->setLineStyle(lineStyle_ ? lineStyle_->copy() : nullptr);
    symbol->setFill(fill_ ? fill_->copy() : nullptr);
    symbol->setShadow(shadow_);
    // The copy gets its own custom path object.
    if (customSymbolPath_) symbol->setCustomSymbolPath(CGPathCreateCopy(customSymbolPath_));
    return symbol;
}

// Writes the keys the NSCoder constructor reads. The caches and scale are not archived; they are
// rebuilt on the first draw.
void ChartPlotSymbol::encodeWithCoder(NSCoder& coder) const
{
    ChartExtensions::encodeChartPoint(coder, anchorPoint_, "ChartPlotSymbol.anchorPoint");
    ChartExtensions::encodeChartSize(coder, size_, "ChartPlotSymbol.size");
    coder.encodeInt32(symbolType_, "ChartPlotSymbol.symbolType");
    coder.encodeObject(lineStyle_, "ChartPlotSymbol.lineStyle");
    coder.encodeObject(fill_, "ChartPlotSymbol.fill");
    coder.encodeObject(shadow_, "ChartPlotSymbol.shadow");
    ChartExtensions::encodeCGPath(coder, customSymbolPath_, "ChartPlotSymbol.customSymbolPath");
    coder.encodeBool(usesEvenOddClipRule_, "ChartPlotSymbol.usesEvenOddClipRule");
}
