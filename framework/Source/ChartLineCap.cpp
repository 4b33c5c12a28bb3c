/*
 * Makes caps by type, builds each type's shape as a path and caches it, and draws it turned along
 * a line's direction. Every setter that changes the shape's inputs (size, type, custom path) drops
 * the cached path. cachedLineCapPath then rebuilds it through newLineCapPath on the next request,
 * so any drawing after a change sees the new shape. renderAsVectorInContext decides from the type
 * whether the shape is stroked, filled or both, then moves and rotates the context around the
 * cached path.
 */
#include "framework/Source/ChartLineCap.h"

#include <cmath>
#include <numbers>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartSymbolShapes.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartLineCap> registrarOfChartLineCap("ChartLineCap");

// Starts from a default cap, so every factory's cap has the default size and line style and no
// fill.
std::shared_ptr<ChartLineCap> capOfType(int32_t type)
{
    auto cap = std::make_shared<ChartLineCap>();
    cap->setLineCapType(type);
    return cap;
}

}  // namespace

ChartLineCap::ChartLineCap() : lineStyle_(ChartLineStyle::lineStyle()) {}

// The type is decoded without a range check; an unknown type builds an empty path and draws
// nothing.
ChartLineCap::ChartLineCap(NSCoder& coder)
    : size_(ChartExtensions::decodeChartSizeForKey(coder, "ChartLineCap.size")),
      lineCapType_(coder.decodeInt32ForKey("ChartLineCap.lineCapType")),
      lineStyle_(coder.decodeObjectOfClass<ChartLineStyle>("ChartLineCap.lineStyle")),
      fill_(coder.decodeObjectOfClass<ChartFill>("ChartLineCap.fill")),
      customLineCapPath_(ChartExtensions::newCGPathDecodeForKey(coder, "ChartLineCap.customLineCapPath")),
      usesEvenOddClipRule_(coder.decodeBoolForKey("ChartLineCap.usesEvenOddClipRule"))
{
}

std::shared_ptr<ChartLineCap> ChartLineCap::lineCap() { return std::make_shared<ChartLineCap>(); }
std::shared_ptr<ChartLineCap> ChartLineCap::openArrowPlotLineCap() { return capOfType(1); }
std::shared_ptr<ChartLineCap> ChartLineCap::solidArrowPlotLineCap() { return capOfType(2); }
std::shared_ptr<ChartLineCap> ChartLineCap::sweptArrowPlotLineCap() { return capOfType(3); }
std::shared_ptr<ChartLineCap> ChartLineCap::rectanglePlotLineCap() { return capOfType(4); }
std::shared_ptr<ChartLineCap> ChartLineCap::ellipsePlotLineCap() { return capOfType(5); }
std::shared_ptr<ChartLineCap> ChartLineCap::diamondPlotLineCap() { return capOfType(6); }
std::shared_ptr<ChartLineCap> ChartLineCap::pentagonPlotLineCap() { return capOfType(7); }
std::shared_ptr<ChartLineCap> ChartLineCap::hexagonPlotLineCap() { return capOfType(8); }
std::shared_ptr<ChartLineCap> ChartLineCap::barPlotLineCap() { return capOfType(9); }
std::shared_ptr<ChartLineCap> ChartLineCap::crossPlotLineCap() { return capOfType(10); }
std::shared_ptr<ChartLineCap> ChartLineCap::snowPlotLineCap() { return capOfType(11); }

std::shared_ptr<ChartLineCap> ChartLineCap::customLineCapWithPath(CGPathRef path)
{
    auto cap = capOfType(12);
    cap->setCustomLineCapPath(std::move(path));
    return cap;
}

void ChartLineCap::setSize(CGSize size)
{
    // An equal size keeps the cached path.
    if (CGSizeEqualToSize(size, size_)) return;
    size_ = size;
    setCachedLineCapPath(nullptr);
}

void ChartLineCap::setLineCapType(int32_t type)
{
    if (type == lineCapType_) return;
    lineCapType_ = type;
    setCachedLineCapPath(nullptr);
}

void ChartLineCap::setCustomLineCapPath(CGPathRef path)
{
    // Compares path references, not geometry: a different path with the same shape still drops the
    // cache.
    if (path == customLineCapPath_) return;
    customLineCapPath_ = std::move(path);
    setCachedLineCapPath(nullptr);
}

CGPathRef ChartLineCap::cachedLineCapPath() const
{
    // The cache is empty after construction or after any shape change, so the first request after
    // either builds the path.
    if (!cachedLineCapPath_) setCachedLineCapPath(newLineCapPath());
    return cachedLineCapPath_;
}

void ChartLineCap::setCachedLineCapPath(CGPathRef path) const
{
    if (path != cachedLineCapPath_) cachedLineCapPath_ = std::move(path);
}

CGMutablePathRef ChartLineCap::newLineCapPath() const
{
    CGMutablePathRef path = CGPathCreateMutable();
    const CGFloat w = size_.width, h = size_.height;
    const CGFloat hw = w / 2.0, hh = h / 2.0;
    switch (lineCapType_) {
    case 1: {
        // Not closed: two segments meet at the tip, with the arms trailing back towards -y,
        // against the direction the cap is turned to.
        const CGPoint points[] = {{-hw, -hh}, {0, 0}, {hw, -hh}};
        CGPathAddLines(path, nullptr, points, 3);
        break;
    }
    case 2: ChartAddClosedPolygon(path, {{-hw, -hh}, {0, 0}, {hw, -hh}}); break;
    // The fourth point notches the back between the arms: with h of 8, the arms end at y -4 and
    // the notch sits at -3.
    case 3: ChartAddClosedPolygon(path, {{-hw, -hh}, {0, 0}, {hw, -hh}, {0, -0.375 * h}}); break;
    // Centred on the origin, so the line's end sits in the middle of the shape.
    case 4: CGPathAddRect(path, nullptr, CGRectMake(-hw, -hh, w, h)); break;
    case 5: CGPathAddEllipseInRect(path, nullptr, CGRectMake(-hw, -hh, w, h)); break;
    case 6: ChartAddDiamondPath(path, hw, hh); break;
    case 7: ChartAddPentagonPath(path, hw, hh); break;
    case 8: ChartAddHexagonPath(path, hw, hh); break;
    // A stroke across the line, w long; the height is not used.
    case 9: ChartAddLineSegment(path, {hw, 0}, {-hw, 0}); break;
    case 10: ChartAddCrossPath(path, hw, hh); break;
    case 11: ChartAddSnowPath(path, hw, hh); break;
    case 12:
        if (customLineCapPath_ && !CGPathIsEmpty(customLineCapPath_)) {
            const CGRect bounds = CGPathGetBoundingBox(customLineCapPath_);
            // A path that is a straight line across or along has no extent that way: scale it by 1
            // there rather than divide by zero.
            const CGFloat boundsWidth = bounds.size.width != 0.0 ? bounds.size.width : 1.0;
            const CGFloat boundsHeight = bounds.size.height != 0.0 ? bounds.size.height : 1.0;
            // x becomes x * w / boundsWidth - hw, and y likewise. In a 5 by 5 cap, a path whose
            // box is (0, 0, 20, 10) maps (0, 0) to (-2.5, -2.5) and (20, 10) to (2.5, 2.5). A box
            // that does not start at the origin ends up off centre.
            const CGAffineTransform scale = CGAffineTransformMake(w / boundsWidth, 0, 0, h / boundsHeight, -hw, -hh);
            CGPathAddPath(path, &scale, customLineCapPath_);
        }
        break;
    default: break;
    }
    return path;
}

void ChartLineCap::renderAsVectorInContext(const CGContextRef& context, CGPoint point, CGPoint direction) const
{
    // The path is built even for types that then draw nothing.
    const CGPathRef capPath = cachedLineCapPath();
    bool stroked = false, filled = false;
    switch (lineCapType_) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 12: stroked = filled = true; break;
    case 1: case 9: case 10: case 11: stroked = true; break;
    default: break;
    }
    const std::shared_ptr<ChartLineStyle> theLineStyle = stroked ? lineStyle_ : nullptr;
    const std::shared_ptr<ChartFill> theFill = filled ? fill_ : nullptr;
    // Type 0, unknown types, and a cap whose chosen style and fill are both null return here
    // before touching the context.
    if (!theLineStyle && !theFill) return;

    CGContextSaveGState(context);
    CGContextTranslateCTM(context, point.x, point.y);
    // Subtracting a quarter turn puts +y onto the direction: for (1, 0) the angle is -pi/2, which
    // sends (0, 1) to (1, 0). A zero direction gives atan2 of 0 and points the cap along +x.
    CGContextRotateCTM(context, std::atan2(direction.y, direction.x) - std::numbers::pi / 2.0);

    // Clipped to the shape; a shape with no path leaves the whole cap rectangle filled.
    ChartFillAndStrokeShape(context, capPath, size_, theFill.get(), theLineStyle.get(), usesEvenOddClipRule_);

    CGContextRestoreGState(context);
}

std::shared_ptr<ChartLineCap> ChartLineCap::copy() const
{
    auto cap = std::make_shared<ChartLineCap>();
    cap->setSize(size_);
    cap->setLineCapType(lineCapType_);
    cap->setUsesEvenOddClipRule(usesEvenOddClipRule_);
    cap->lineStyle_ = lineStyle_ ? lineStyle_->copy() : nullptr;
    cap->fill_ = fill_ ? fill_->copy() : nullptr;
    // The path is set directly rather than through the setter because the new cap's cache is still
    // empty; its shape is built on first use.
    if (customLineCapPath_) cap->customLineCapPath_ = CGPathCreateCopy(customLineCapPath_);
    return cap;
}

// The cached path is not archived; the coder constructor leaves it empty, to be rebuilt on first
// use.
void ChartLineCap::encodeWithCoder(NSCoder& coder) const
{
    ChartExtensions::encodeChartSize(coder, size_, "ChartLineCap.size");
    coder.encodeInt32(lineCapType_, "ChartLineCap.lineCapType");
    coder.encodeObject(lineStyle_, "ChartLineCap.lineStyle");
    coder.encodeObject(fill_, "ChartLineCap.fill");
    ChartExtensions::encodeCGPath(coder, customLineCapPath_, "ChartLineCap.customLineCapPath");
    coder.encodeBool(usesEvenOddClipRule_, "ChartLineCap.usesEvenOddClipRule");
}
