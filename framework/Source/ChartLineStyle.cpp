#include "framework/Source/ChartLineStyle.h"

#include <algorithm>
#include <cmath>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/NSCoderExtensions.h"
#include "framework/Source/NSNumberExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartLineStyle> registrarOfChartLineStyle("ChartLineStyle");

// Device pixels per user-space unit, as the gradient's passes measure them: the height of the unit
// rectangle in device space.
CGFloat deviceScale(const CGContextRef& context)
{
    return CGContextConvertRectToDeviceSpace(context, CGRectMake(0, 0, 1, 1)).size.height;
}

// The widest line, in user-space units, that the context can show. No surface is more than 32767
// pixels a side, so a stroke twice as wide as that surface's diagonal covers all of it from any point
// on it; wider strokes cost more and show nothing more (cairo's pen for round joins and caps grows
// with the width: one stroke 10^13 pixels wide took seconds). The widest extent of the unit square
// counts, so that no direction of a skewed or rotated space draws wider.
CGFloat widestLineWidth(const CGContextRef& context)
{
    constexpr CGFloat kWidestDevicePixels = 131072;
    const CGRect unit = CGContextConvertRectToDeviceSpace(context, CGRectMake(0, 0, 1, 1));
    return kWidestDevicePixels / std::max(unit.size.width, unit.size.height);
}

std::vector<CGFloat> lengthsOf(const ChartLineStyle::DashPattern& pattern)
{
    std::vector<CGFloat> lengths;
    if (!pattern) return lengths;
    lengths.reserve(pattern->size());
    for (const auto& length : *pattern) lengths.push_back(length ? ChartExtensions::cgFloatValue(*length) : 0.0);
    return lengths;
}

// At least as long as the path: its lines and the legs of its curves' control polygons, in user space.
CGFloat lengthAtLeast(const CGPathRef& path)
{
    CGFloat length = 0;
    CGPoint current{0, 0}, start{0, 0};
    auto leg = [&](CGPoint to) {
        length += std::hypot(to.x - current.x, to.y - current.y);
        current = to;
    };
    for (const CGPath::Element& e : path->elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint: current = start = e.points[0]; break;
        case kCGPathElementAddLineToPoint: leg(e.points[0]); break;
        case kCGPathElementAddQuadCurveToPoint: leg(e.points[0]); leg(e.points[1]); break;
        case kCGPathElementAddCurveToPoint: leg(e.points[0]); leg(e.points[1]); leg(e.points[2]); break;
        case kCGPathElementCloseSubpath: leg(start); break;
        }
    }
    return length;
}

// A dashed stroke is drawn dash by dash along the whole path, seen or not: dashes of 1e-7 over a short
// path, or a line cap 10^6 points wide dashed every point, never ended. So a stroke that would cut a
// path of `length` into more than `most` dashes over its `passes` strokes it solid: more dashes than
// that are far finer or far longer than anything a chart draws. cairo draws a dash in tens of
// nanoseconds; the outline a line fill is laid in is built dash by dash in our own code, at some
// microseconds each, and gets a sixteenth as many.
constexpr double kMostDashes = 1 << 20;
constexpr double kMostOutlineDashes = kMostDashes / 16;

// `pathLength` is asked only of a dashed style.
template <class PathLength>
bool tooManyDashes(const ChartLineStyle::DashPattern& pattern, PathLength pathLength, double passes, double most)
{
    const std::vector<CGFloat> lengths = lengthsOf(pattern);
    if (lengths.empty()) return false;
    CGFloat period = 0;
    for (CGFloat l : lengths) period += std::max<CGFloat>(l, 0);
    return pathLength() / period * double(lengths.size()) * passes > most;
}

// Runs `stroke` with the context's dash turned off when the style's dashes would be too many; the
// context's state is as it was afterwards.
template <class Stroke>
void strokeWithDashesBounded(bool solid, const CGContextRef& context, Stroke stroke)
{
    if (!solid) {
        stroke();
        return;
    }
    CGContextSaveGState(context);
    CGContextSetLineDash(context, 0.0, nullptr, 0);
    stroke();
    CGContextRestoreGState(context);
}

}  // namespace

ChartLineStyle::ChartLineStyle() : lineColor_(ChartColor::blackColor()) {}

ChartLineStyle::ChartLineStyle(NSCoder& coder)
    : lineCap_(decodeEnumeratorForKey(coder, "ChartLineStyle.lineCap", kCGLineCapButt, kCGLineCapSquare)),
      lineJoin_(decodeEnumeratorForKey(coder, "ChartLineStyle.lineJoin", kCGLineJoinMiter, kCGLineJoinBevel)),
      miterLimit_(ChartExtensions::decodeCGFloatForKey(coder, "ChartLineStyle.miterLimit")),
      lineWidth_(ChartExtensions::decodeCGFloatForKey(coder, "ChartLineStyle.lineWidth")),
      dashPattern_(coder.decodeArrayOfObjectsOfClass<NSNumber>("ChartLineStyle.dashPattern")),
      patternPhase_(ChartExtensions::decodeCGFloatForKey(coder, "ChartLineStyle.patternPhase")),
      lineColor_(coder.decodeObjectOfClass<ChartColor>("ChartLineStyle.lineColor")),
      lineFill_(coder.decodeObjectOfClass<ChartFill>("ChartLineStyle.lineFill")),
      lineGradient_(coder.decodeObjectOfClass<ChartGradient>("ChartLineStyle.lineGradient"))
{
}

std::shared_ptr<ChartLineStyle> ChartLineStyle::lineStyle() { return std::make_shared<ChartLineStyle>(); }

bool ChartLineStyle::isOpaque() const
{
    if (dashPattern_ && dashPattern_->size() > 1) return false;   // the gaps show what is below
    if (lineGradient_) return lineGradient_->isOpaque();
    if (lineFill_) return lineFill_->isOpaque();
    if (lineColor_) return lineColor_->isOpaque();
    return false;
}

void ChartLineStyle::copyInto(ChartLineStyle& style) const
{
    style.lineCap_ = lineCap_;
    style.lineJoin_ = lineJoin_;
    style.miterLimit_ = miterLimit_;
    style.lineWidth_ = lineWidth_;
    style.dashPattern_ = dashPattern_;
    style.patternPhase_ = patternPhase_;
    style.lineColor_ = lineColor_ ? lineColor_->copy() : nullptr;
    style.lineFill_ = lineFill_ ? lineFill_->copy() : nullptr;
    style.lineGradient_ = lineGradient_ ? lineGradient_->copy() : nullptr;
}

std::shared_ptr<ChartLineStyle> ChartLineStyle::copy() const
{
    auto style = std::make_shared<ChartLineStyle>();
    copyInto(*style);
    return style;
}

std::shared_ptr<ChartMutableLineStyle> ChartLineStyle::mutableCopy() const
{
    auto style = std::make_shared<ChartMutableLineStyle>();
    copyInto(*style);
    return style;
}

void ChartLineStyle::setLineStyleInContext(const CGContextRef& context) const
{
    CGContextSetLineCap(context, lineCap_);
    CGContextSetLineJoin(context, lineJoin_);
    CGContextSetMiterLimit(context, miterLimit_);
    // A NaN width stays NaN (and strokes nothing); wider than the context can show draws as the widest.
    CGContextSetLineWidth(context, std::min(lineWidth_, widestLineWidth(context)));
    const std::vector<CGFloat> lengths = lengthsOf(dashPattern_);
    if (!lengths.empty())
        CGContextSetLineDash(context, patternPhase_, lengths.data(), lengths.size());
    else
        CGContextSetLineDash(context, 0.0, nullptr, 0);
    CGContextSetStrokeColorWithColor(context, lineColor_ ? lineColor_->cgColor() : nullptr);
}

void ChartLineStyle::strokePathInContext(const CGContextRef& context) const
{
    if (lineGradient_) {
        strokePathWithGradient(lineGradient_, context);
        return;
    }
    auto length = [&] { return lengthAtLeast(CGContextCopyPath(context)); };
    if (lineFill_) {
        strokeWithDashesBounded(tooManyDashes(dashPattern_, length, 1, kMostOutlineDashes), context, [&] {
            CGContextReplacePathWithStrokedPath(context);
            lineFill_->fillPathInContext(context);
        });
    } else {
        strokeWithDashesBounded(tooManyDashes(dashPattern_, length, 1, kMostDashes), context,
                                [&] { CGContextStrokePath(context); });
    }
}

void ChartLineStyle::strokeRect(CGRect rect, const CGContextRef& context) const
{
    if (lineGradient_) {
        CGContextBeginPath(context);
        CGContextAddRect(context, rect);
        strokePathWithGradient(lineGradient_, context);
        return;
    }
    auto perimeter = [&] { return 2.0 * (std::fabs(rect.size.width) + std::fabs(rect.size.height)); };
    if (lineFill_) {
        CGContextBeginPath(context);
        CGContextAddRect(context, rect);
        strokeWithDashesBounded(tooManyDashes(dashPattern_, perimeter, 1, kMostOutlineDashes), context, [&] {
            CGContextReplacePathWithStrokedPath(context);
            lineFill_->fillPathInContext(context);
        });
    } else {
        strokeWithDashesBounded(tooManyDashes(dashPattern_, perimeter, 1, kMostDashes), context,
                                [&] { CGContextStrokeRect(context, rect); });
    }
}

void ChartLineStyle::strokePathWithGradient(const std::shared_ptr<ChartGradient>& gradient,
                                            const CGContextRef& context) const
{
    if (!gradient) return;
    // Two device pixels per pass, whatever the context's scale, for lines up to kMostPasses * 2 device
    // pixels wide (far wider than a chart draws them); a wider line takes wider steps, so that it ends
    // after kMostPasses passes whatever was decoded. A width beyond what the context can show draws as
    // the widest it can show. (A power of two divides the width exactly.)
    constexpr CGFloat kMostPasses = 256;
    const CGFloat width = std::min(lineWidth_, widestLineWidth(context));
    const CGFloat step = std::max(2.0 / deviceScale(context), width / kMostPasses);

    CGPathRef path = CGContextCopyPath(context);
    CGContextBeginPath(context);
    const double passes = std::ceil(width / step);
    auto length = [&] { return lengthAtLeast(path); };
    strokeWithDashesBounded(tooManyDashes(dashPattern_, length, passes, kMostDashes), context, [&] {
        for (CGFloat w = width; w > 0.0; w -= step) {
            CGContextSetLineWidth(context, w);
            CGColorRef color = gradient->newColorAtPosition(1.0 - w / width);
            CGContextSetStrokeColorWithColor(context, color);
            CGContextAddPath(context, path);
            CGContextStrokePath(context);
            if (!(w - step < w)) break;   // a width or scale so extreme that the passes would not narrow
        }
    });
}

void ChartLineStyle::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeInt32(lineCap_, "ChartLineStyle.lineCap");
    coder.encodeInt32(lineJoin_, "ChartLineStyle.lineJoin");
    ChartExtensions::encodeCGFloat(coder, miterLimit_, "ChartLineStyle.miterLimit");
    ChartExtensions::encodeCGFloat(coder, lineWidth_, "ChartLineStyle.lineWidth");
    if (dashPattern_)
        coder.encodeArrayOfObjects(*dashPattern_, "ChartLineStyle.dashPattern");
    else
        coder.encodeObject(nullptr, "ChartLineStyle.dashPattern");
    ChartExtensions::encodeCGFloat(coder, patternPhase_, "ChartLineStyle.patternPhase");
    coder.encodeObject(lineColor_, "ChartLineStyle.lineColor");
    coder.encodeObject(lineFill_, "ChartLineStyle.lineFill");
    coder.encodeObject(lineGradient_, "ChartLineStyle.lineGradient");
}
