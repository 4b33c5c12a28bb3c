/*
 * Holds colour stops sorted by position and turns them into Core Graphics shadings.
 * setBlendingMode builds a CGFunction whose info is the address of the stop list, so the
 * evaluation callbacks read the current stops each time they run. The mode picks straight RGBA
 * interpolation, or interpolation of hue going up or going down. Drawing clips, draws an axial
 * (type 0) or radial (type 1) shading, and restores the graphics state. The public editing methods
 * answer modified copies. Archives store each stop as five sequential doubles, plus a keyed count,
 * mode, angle, type and anchors.
 */
#include "framework/Source/ChartGradient.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartColorSpace.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

// One colour stop.
struct ChartGradientElement {
    // Red, green, blue and alpha, read by the shading function as its four outputs.
    ChartRGBAColor color;
    // Position along the ramp; the shading's domain runs from 0 to 1.
    CGFloat position = 0;
};

namespace {

// Registers decoding of archives named ChartGradient.
const NSCodingRegistrar<ChartGradient> registrarOfChartGradient("ChartGradient");

using ElementList = std::vector<ChartGradientElement>;

// Marks a hue that is undefined, and, as a position, a stop that was not found.
constexpr CGFloat kGradientNaN = std::numeric_limits<CGFloat>::quiet_NaN();

// The stops around position p: `lower` is the last stop that has no successor below p, `upper` its
// successor (or `lower` itself at the end of the list).
void findStops(const ElementList& list, CGFloat p, size_t& lower, size_t& upper)
{
    // With positions 0, 0.5 and 1, p = 0.7 gives lower 1 and upper 2, and p = 2 gives 2 for both.
    // p = 0.5 gives lower 0, because only positions smaller than p advance the search.
    lower = 0;
    while (lower + 1 < list.size() && list[lower + 1].position < p) ++lower;
    upper = lower + 1 < list.size() ? lower + 1 : lower;
}

// Four values at p between the two stops' values (lower's at or below its position, upper's at or above).
void selectOrInterpolate(const CGFloat lowerValue[4], CGFloat lowerPosition, const CGFloat upperValue[4],
                         CGFloat upperPosition, CGFloat p, CGFloat* out)
{
    // Outside the pair, the nearer stop is used unchanged. Between them, t is the fraction of the
    // way covered: positions 0.5 and 1 with p = 0.7 give t = 0.4.
    if (p <= lowerPosition) {
        for (int i = 0; i < 4; ++i) out[i] = lowerValue[i];
    } else if (p >= upperPosition) {
        for (int i = 0; i < 4; ++i) out[i] = upperValue[i];
    } else {
        const CGFloat t = (p - lowerPosition) / (upperPosition - lowerPosition);
        for (int i = 0; i < 4; ++i) out[i] = lowerValue[i] + t * (upperValue[i] - lowerValue[i]);
    }
}

void setOpaqueWhite(CGFloat* out)
{
    for (int i = 0; i < 4; ++i) out[i] = 1.0;
}

// In place: red, green, blue become hue (degrees; NaN for a gray), saturation and value.
void ChartGradientRGBToHSV(CGFloat& h, CGFloat& s, CGFloat& v)
{
    // Pure red (1, 0, 0) gives hue 0, saturation 1 and value 1; pure blue gives hue 240.
    const CGFloat red = h, green = s, blue = v;
    const CGFloat max = std::fmax(red, std::fmax(green, blue));
    const CGFloat min = std::fmin(red, std::fmin(green, blue));
    v = max;
    s = max == 0.0 ? 0.0 : 1.0 - min / max;
    if (max == min) {
        h = kGradientNaN;   // a gray has no hue
    } else if (max == red) {
        // Adding 360 when green is below blue keeps hues between 300 and 360 instead of letting
        // them go negative.
        h = 60.0 * (green - blue) / (max - min) + (green < blue ? 360.0 : 0.0);
    } else if (max == green) {
        h = 60.0 * (blue - red) / (max - min) + 120.0;
    } else if (max == blue) {
        h = 60.0 * (red - green) / (max - min) + 240.0;
    } else {
        h = kGradientNaN;
    }
}

// In place: hue (degrees), saturation and value become red, green and blue. A negative hue gives black.
void ChartGradientHSVToRGB(CGFloat& h, CGFloat& s, CGFloat& v)
{
    // fmod keeps the sign, so hues above 360 wrap (420 becomes 60) but negative hues stay negative
    // and take the black branch.
    const CGFloat hue = std::fmod(h, 360.0);
    const CGFloat saturation = s, value = v;
    if (!std::isfinite(hue) || hue < 0.0) {
        h = s = v = 0.0;
        return;
    }
    // The six 60-degree sectors decide which of value, p, q and t go to red, green and blue. Hue
    // 90 with saturation and value 1 falls in sector 1 with f = 0.5, giving (0.5, 1, 0).
    const int sector = int(std::floor(hue / 60.0)) % 6;
    const CGFloat f = hue / 60.0 - sector;
    const CGFloat p = value * (1.0 - saturation);
    const CGFloat q = value * (1.0 - saturation * f);
    const CGFloat t = value * (1.0 - saturation * (1.0 - f));
    const CGFloat rgb[6][3] = {{value, t, p}, {q, value, p}, {p, value, t}, {p, q, value}, {t, p, value}, {value, p, q}};
    h = rgb[sector][0];
    s = rgb[sector][1];
    v = rgb[sector][2];
}

void components(const ChartRGBAColor& color, CGFloat out[4])
{
    out[0] = color.red;
    out[1] = color.green;
    out[2] = color.blue;
    out[3] = color.alpha;
}

// The shading's colour functions. `info` is the address of the gradient's stop list.
void ChartGradientLinearEvaluation(void* info, const CGFloat* in, CGFloat* out)
{
    const ElementList& list = *static_cast<const ElementList*>(info);
    // With no stops, every position evaluates to opaque white.
    if (list.empty()) return setOpaqueWhite(out);
    size_t lower, upper;
    findStops(list, *in, lower, upper);
    CGFloat lowerValue[4], upperValue[4];
    components(list[lower].color, lowerValue);
    components(list[upper].color, upperValue);
    selectOrInterpolate(lowerValue, list[lower].position, upperValue, list[upper].position, *in, out);
}

void hueEvaluation(void* info, const CGFloat* in, CGFloat* out, bool ascending)
{
    const ElementList& list = *static_cast<const ElementList*>(info);
    if (list.empty()) return setOpaqueWhite(out);
    size_t lower, upper;
    findStops(list, *in, lower, upper);
    CGFloat lowerValue[4], upperValue[4];
    components(list[lower].color, lowerValue);
    components(list[upper].color, upperValue);
    // Alpha, in slot 3, passes through both conversions unchanged and is blended linearly.
    ChartGradientRGBToHSV(lowerValue[0], lowerValue[1], lowerValue[2]);
    ChartGradientRGBToHSV(upperValue[0], upperValue[1], upperValue[2]);

    // A gray takes the hue of the colour it blends with; two grays blend in saturation and value only.
    const bool lowerUndefined = std::isnan(lowerValue[0]), upperUndefined = std::isnan(upperValue[0]);
    if (lowerUndefined && !upperUndefined) {
        lowerValue[0] = upperValue[0];
    } else if (lowerUndefined && upperUndefined) {
        lowerValue[0] = upperValue[0] = 0.0;
    } else if (upperUndefined) {
        upperValue[0] = lowerValue[0];
    }

    // Ascending lifts the upper hue above the lower one, so 300 to 60 becomes 300 to 420 and
    // passes through red; descending does the opposite. The conversion back wraps 420 to 60.
    if (ascending && lowerValue[0] > upperValue[0]) upperValue[0] += 360.0;
    if (!ascending && lowerValue[0] < upperValue[0]) lowerValue[0] += 360.0;

    selectOrInterpolate(lowerValue, list[lower].position, upperValue, list[upper].position, *in, out);
    ChartGradientHSVToRGB(out[0], out[1], out[2]);
}

void ChartGradientHueAscendingEvaluation(void* info, const CGFloat* in, CGFloat* out) { hueEvaluation(info, in, out, true); }
void ChartGradientHueDescendingEvaluation(void* info, const CGFloat* in, CGFloat* out) { hueEvaluation(info, in, out, false); }

using Evaluation = void (*)(void*, const CGFloat*, CGFloat*);

// Modes 0, 1 and 2 select linear, hue-ascending and hue-descending blending; any other mode gets
// no evaluation function.
Evaluation evaluationForMode(int32_t mode)
{
    switch (mode) {
    case 0: return ChartGradientLinearEvaluation;
    case 1: return ChartGradientHueAscendingEvaluation;
    case 2: return ChartGradientHueDescendingEvaluation;
    default: return nullptr;
    }
}

std::shared_ptr<ChartGradient> grayGradient(std::initializer_list<std::pair<CGFloat, CGFloat>> stops)
{
    auto gradient = std::make_shared<ChartGradient>();
    // addColorStop answers a copy, so the result is reassigned for every stop.
    for (const auto& [position, gray] : stops) gradient = gradient->addColorStop(*ChartColor::colorWithGenericGray(gray), position);
    return gradient;
}

struct RGBStop {
    CGFloat position, red, green, blue;
};

std::shared_ptr<ChartGradient> rgbGradient(std::initializer_list<RGBStop> stops, int32_t mode = 0)
{
    auto gradient = std::make_shared<ChartGradient>();
    // Every stop is fully opaque; mode 0 blends linearly.
    for (const RGBStop& s : stops)
        gradient = gradient->addColorStop(ChartColor(s.red, s.green, s.blue, 1.0), s.position);
    gradient->setBlendingMode(mode);
    return gradient;
}

[[noreturn]] void failGradientDecoding(NSCoder& coder, const std::string& reason)
{
    // Reports the archive as corrupt through the coder, with the reason as its localized
    // description.
    coder.failWithError(NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                                 {{NSLocalizedDescriptionKey, Value(reason)}}));
}

void requireKeyedCoder(const NSCoder& coder)
{
    // Any coder without keyed coding raises NSInvalidArchiveOperationException.
    if (!coder.allowsKeyedCoding())
        NSException::raise(NSInvalidArchiveOperationException, "Only supports NSKeyedArchiver coders");
}

}  // namespace

ChartGradient::ChartGradient() : colorspace_(ChartColorSpace::genericRGBSpace())
{
    // Builds the shading function, which the gradient needs before it can draw.
    setBlendingMode(0);
}

ChartGradient::ChartGradient(NSCoder& coder) : colorspace_(ChartColorSpace::genericRGBSpace())
{
    requireKeyedCoder(coder);
    gradientType_ = coder.decodeInt32ForKey("ChartGradient.type");
    angle_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartGradient.angle");
    setBlendingMode(coder.decodeInt32ForKey("ChartGradient.blendingMode"));
    // The anchors are stored under this prefix, and stored archives rely on it.
    startAnchor_ = ChartExtensions::decodeChartPointForKey(coder, "ChartPlotSymbol.startAnchor");
    endAnchor_ = ChartExtensions::decodeChartPointForKey(coder, "ChartPlotSymbol.endAnchor");

    // The count must account for exactly the stored stops: it must not be negative, each stop it
    // announces must be there (the coder fails the decoding when a value runs past the stored ones), and
    // no stored stop may be left over, so a bad count ends the decoding instead of inventing or
    // dropping stops.
    const int64_t count = coder.decodeIntegerForKey("ChartGradient.elementCount");
    // A negative count ends the decoding at once. A count of 3 must be followed by exactly 15
    // stored doubles.
    if (count < 0) failGradientDecoding(coder, NSString::format("gradient with %lld colour stops", count));
    for (int64_t i = 0; i < count; ++i) {
        ChartGradientElement element;
        coder.decodeValueOfObjCType("d", &element.color.red, sizeof(double));
        coder.decodeValueOfObjCType("d", &element.color.green, sizeof(double));
        coder.decodeValueOfObjCType("d", &element.color.blue, sizeof(double));
        coder.decodeValueOfObjCType("d", &element.color.alpha, sizeof(double));
        coder.decodeValueOfObjCType("d", &element.position, sizeof(double));
        // addElement sorts by position, so stops stored out of order come out in order.
        addElement(element);
    }
    if (coder.hasMoreSequentialValues())
        failGradientDecoding(coder, NSString::format("gradient with %lld colour stops and more stored", count));
}

ChartGradient::~ChartGradient() = default;

std::shared_ptr<ChartGradient> ChartGradient::gradientWithBeginningColor(const ChartColor& begin, const ChartColor& end)
{
    return gradientWithBeginningColor(begin, end, 0.0, 1.0);
}

std::shared_ptr<ChartGradient> ChartGradient::gradientWithBeginningColor(const ChartColor& begin, const ChartColor& end,
                                                                         CGFloat beginningPosition, CGFloat endingPosition)
{
    auto gradient = std::make_shared<ChartGradient>();
    // Each colour is reduced to RGBA components through its CGColor.
    gradient->addElement({ChartRGBAColorFromCGColor(begin.cgColor()), beginningPosition});
    gradient->addElement({ChartRGBAColorFromCGColor(end.cgColor()), endingPosition});
    return gradient;
}

std::shared_ptr<ChartGradient> ChartGradient::aquaSelectedGradient()
{
    // Two stops at 0.5 make a hard edge. They keep their order, so 0.5 itself takes the first
    // stop's colour and anything just above it blends from the second.
    return rgbGradient({{0.0, 0.58, 0.86, 0.98}, {0.5, 0.42, 0.68, 0.90}, {0.5, 0.64, 0.80, 0.94}, {1.0, 0.56, 0.70, 0.90}});
}

std::shared_ptr<ChartGradient> ChartGradient::aquaNormalGradient()
{
    return grayGradient({{0.0, 0.95}, {0.5, 0.83}, {0.5, 0.95}, {1.0, 0.92}});
}

std::shared_ptr<ChartGradient> ChartGradient::aquaPressedGradient()
{
    return grayGradient({{0.0, 0.80}, {0.5, 0.64}, {0.5, 0.80}, {1.0, 0.77}});
}

std::shared_ptr<ChartGradient> ChartGradient::unifiedSelectedGradient() { return grayGradient({{0.0, 0.85}, {1.0, 0.95}}); }
std::shared_ptr<ChartGradient> ChartGradient::unifiedNormalGradient() { return grayGradient({{0.0, 0.75}, {1.0, 0.90}}); }
std::shared_ptr<ChartGradient> ChartGradient::unifiedPressedGradient() { return grayGradient({{0.0, 0.60}, {1.0, 0.75}}); }
std::shared_ptr<ChartGradient> ChartGradient::unifiedDarkGradient() { return grayGradient({{0.0, 0.68}, {1.0, 0.83}}); }

std::shared_ptr<ChartGradient> ChartGradient::sourceListSelectedGradient()
{
    return rgbGradient({{0.0, 0.06, 0.37, 0.85}, {1.0, 0.30, 0.60, 0.92}});
}

std::shared_ptr<ChartGradient> ChartGradient::sourceListUnselectedGradient() { return grayGradient({{0.0, 0.43}, {1.0, 0.60}}); }

std::shared_ptr<ChartGradient> ChartGradient::rainbowGradient()
{
    // Runs from red (hue 0) to a purple of hue 272.4 in hue-ascending mode, so the ramp passes
    // through yellow, green and blue.
    return rgbGradient({{0.0, 1.0, 0.0, 0.0}, {1.0, 0.54, 0.0, 1.0}}, 1);
}

std::shared_ptr<ChartGradient> ChartGradient::hydrogenSpectrumGradient()
{
    struct Line {
        CGFloat hue, position, width;
    };
    static constexpr Line lines[] = {{22.0, 0.145, 0.01}, {200.0, 0.71, 0.008}, {253.0, 0.885, 0.005}, {275.0, 0.965, 0.003}};
    auto gradient = std::make_shared<ChartGradient>();
    auto addStop = [&](CGFloat hue, CGFloat value, CGFloat position) {
        CGFloat h = hue, s = 1.0, v = value;
        ChartGradientHSVToRGB(h, s, v);
        gradient->addElement({{h, s, v, 1.0}, position});
    };
    for (const Line& line : lines) {
        // Each line is a bright stop at its centre between two almost black stops one width away,
        // whose hues are shifted by 180 times the width. The first line gives hue 20.2 at 0.135,
        // hue 22 at 0.145 and hue 23.8 at 0.155.
        addStop(line.hue - 180.0 * line.width, 0.001, line.position - line.width);
        addStop(line.hue, 1.0, line.position);
        addStop(line.hue + 180.0 * line.width, 0.001, line.position + line.width);
    }
    gradient->setBlendingMode(1);
    return gradient;
}

std::shared_ptr<ChartGradient> ChartGradient::gradientWithAlphaComponent(CGFloat alpha) const
{
    auto gradient = std::make_shared<ChartGradient>();
    for (ChartGradientElement element : elementList_) {
        // Every stop takes the given alpha; colours and positions are otherwise kept.
        element.color.alpha = alpha;
        gradient->addElement(element);
    }
    gradient->setBlendingMode(blendingMode_);
    gradient->angle_ = angle_;
    gradient->gradientType_ = gradientType_;
    return gradient;
}

std::shared_ptr<ChartGradient> ChartGradient::gradientWithBlendingMode(int32_t mode) const
{
    auto gradient = copy();
    gradient->setBlendingMode(mode);
    return gradient;
}

std::shared_ptr<ChartGradient> ChartGradient::addColorStop(const ChartColor& color, CGFloat position) const
{
    auto gradient = copy();
    gradient->addElement({ChartRGBAColorFromCGColor(color.cgColor()), position});
    return gradient;
}

std::shared_ptr<ChartGradient> ChartGradient::removeColorStopAtPosition(CGFloat position) const
{
    auto gradient = copy();
    // A NaN position means no stop matched exactly, and NSRangeException is raised.
    if (std::isnan(gradient->removeElementAtPosition(position).position))
        NSException::raise(NSRangeException,
                           NSString::format("-[%@ removeColorStopAtPosition:]: no such colorStop at position (%g)",
                                            classForCoder(), position));
    return gradient;
}

std::shared_ptr<ChartGradient> ChartGradient::removeColorStopAtIndex(uint64_t index) const
{
    auto gradient = copy();
    // An index at or past the count raises NSRangeException.
    if (std::isnan(gradient->removeElementAtIndex(index).position))
        NSException::raise(NSRangeException, NSString::format("-[%@ removeColorStopAtIndex:]: index (%lu) beyond bounds",
                                                              classForCoder(), index));
    return gradient;
}

CGColorRef ChartGradient::newColorStopAtIndex(uint64_t index) const
{
    const ChartGradientElement* element = elementAtIndex(index);
    if (!element)
        NSException::raise(NSRangeException,
                           NSString::format("-[%@ colorStopAtIndex:]: index (%lu) beyond bounds", classForCoder(), index));
    CGFloat rgba[4];
    components(element->color, rgba);
    return CGColorCreate(colorspace_ ? colorspace_->cgColorSpace() : nullptr, rgba);
}

CGColorRef ChartGradient::newColorAtPosition(CGFloat position) const
{
    CGFloat rgba[4] = {0, 0, 0, 0};
    // An unknown blending mode leaves all components at 0, so the answer is transparent black.
    if (Evaluation evaluate = evaluationForMode(blendingMode_))
        evaluate(const_cast<ElementList*>(&elementList_), &position, rgba);
    return CGColorCreate(colorspace_ ? colorspace_->cgColorSpace() : nullptr, rgba);
}

void ChartGradient::fillRect(CGRect rect, const CGContextRef& context) const
{
    CGContextSaveGState(context);
    // The shading covers the whole clip, so clipping to rect bounds it. Restoring the state
    // removes the clip and any scaling applied for a radial shading.
    CGContextClipToRect(context, rect);
    drawShadingInRect(rect, context);
    CGContextRestoreGState(context);
}

void ChartGradient::fillPathInContext(const CGContextRef& context) const
{
    // An empty path returns without touching the graphics state.
    if (CGContextIsPathEmpty(context)) return;
    CGContextSaveGState(context);
    // Read before clipping, because clipping consumes the path.
    const CGRect bounds = CGContextGetPathBoundingBox(context);
    CGContextClip(context);
    drawShadingInRect(bounds, context);
    CGContextRestoreGState(context);
}

void ChartGradient::drawShadingInRect(CGRect rect, const CGContextRef& context) const
{
    CGShadingRef shading;
    // Only types 0 and 1 draw; any other type draws nothing.
    switch (gradientType_) {
    case 0: shading = newAxialGradientInRect(rect); break;
    case 1: shading = newRadialGradientInRect(rect, context); break;
    default: return;
    }
    CGContextDrawShading(context, shading);
}

CGShadingRef ChartGradient::newAxialGradientInRect(CGRect rect) const
{
    CGPoint start, end;
    // 0 runs along the minimum-Y edge from minimum X to maximum X, and 90 runs along the minimum-X
    // edge from minimum Y to maximum Y, with no trigonometry.
    if (angle_ == 0.0) {
        start = CGPointMake(CGRectGetMinX(rect), CGRectGetMinY(rect));
        end = CGPointMake(CGRectGetMaxX(rect), CGRectGetMinY(rect));
    } else if (angle_ == 90.0) {
        start = CGPointMake(CGRectGetMinX(rect), CGRectGetMinY(rect));
        end = CGPointMake(CGRectGetMinX(rect), CGRectGetMaxY(rect));
    } else {
        // The axis through the centre long enough that the ramp's ends pass through opposite corners.
        const CGFloat a = angle_ * std::numbers::pi / 180.0;
        const CGFloat w = rect.size.width, h = rect.size.height;
        CGFloat dx, dy;
        // A 10 by 10 square at 45 degrees has tan 1 and length 10 / cos 45 + 0 = 14.14, so dx = dy
        // = 5 and the two ends sit on opposite corners.
        if (std::fabs(std::tan(a)) <= 1.0) {
            const CGFloat length = w / std::fabs(std::cos(a)) + (h - std::fabs(std::tan(a)) * w) * std::fabs(std::sin(a));
            dx = std::cos(a) * length / 2.0;
            dy = std::sin(a) * length / 2.0;
        } else {
            // Steeper angles are measured from the vertical, which swaps the roles of width and
            // height.
            const CGFloat b = a - std::numbers::pi / 2.0;
            const CGFloat length = h / std::fabs(std::cos(b)) + std::fabs(std::sin(b)) * (w - h * std::fabs(std::tan(b)));
            dx = -std::sin(b) * length / 2.0;
            dy = std::cos(b) * length / 2.0;
        }
        const CGFloat midX = CGRectGetMidX(rect), midY = CGRectGetMidY(rect);
        start = CGPointMake(midX - dx, midY - dy);
        end = CGPointMake(midX + dx, midY + dy);
    }
    return CGShadingCreateAxial(colorspace_ ? colorspace_->cgColorSpace() : nullptr, start, end, gradientFunction_,
                                false, false);
}

CGShadingRef ChartGradient::newRadialGradientInRect(CGRect rect, const CGContextRef& context) const
{
    const CGFloat w = rect.size.width, h = rect.size.height;
    // Anchors are fractions of the rectangle: (0.5, 0.5) is its centre.
    CGPoint start = CGPointMake(CGRectGetMinX(rect) + w * startAnchor_.x, CGRectGetMinY(rect) + h * startAnchor_.y);
    CGPoint end = CGPointMake(CGRectGetMinX(rect) + w * endAnchor_.x, CGRectGetMinY(rect) + h * endAnchor_.y);
    CGFloat radius;
    // A circle in a space squeezed along the longer side: drawn, it is the ellipse filling the rectangle.
    if (h > w) {
        const CGFloat scale = w / h;
        start.x /= scale;
        end.x /= scale;
        CGContextScaleCTM(context, scale, 1.0);
        radius = h / 2.0;
    } else {
        const CGFloat scale = h / w;
        start.y /= scale;
        end.y /= scale;
        CGContextScaleCTM(context, 1.0, scale);
        radius = w / 2.0;
    }
    return CGShadingCreateRadial(colorspace_ ? colorspace_->cgColorSpace() : nullptr, start, -1.0, end, radius,
                                 gradientFunction_, true, true);
}

bool ChartGradient::isOpaque() const
{
    // Every stop needs alpha of at least 1. A NaN alpha fails the test, and a gradient with no
    // stops counts as opaque.
    for (const ChartGradientElement& element : elementList_)
        if (!(element.color.alpha >= 1.0)) return false;
    return true;
}

bool ChartGradient::isEqual(const NSCoding* object) const
{
    if (object == this) return true;
    const auto* other = dynamic_cast<const ChartGradient*>(object);
    if (!other) return false;
    // Stops are compared in order, colour component by component, with positions compared exactly.
    if (blendingMode_ != other->blendingMode_ || angle_ != other->angle_ || gradientType_ != other->gradientType_ ||
        elementList_.size() != other->elementList_.size())
        return false;
    for (size_t i = 0; i < elementList_.size(); ++i) {
        const ChartGradientElement& a = elementList_[i];
        const ChartGradientElement& b = other->elementList_[i];
        if (!(a.color == b.color) || a.position != b.position) return false;
    }
    return true;
}

size_t ChartGradient::hash() const
{
    if (elementList_.empty()) return size_t(int64_t(blendingMode_) + int64_t(gradientType_));
    const ChartRGBAColor& c = elementList_.front().color;
    // Only the first stop's colour is mixed in: red 1 with the rest 0 gives 256. Values below 1,
    // and NaN, hash to 0, and values of 2^64 or more hash to SIZE_MAX, so the conversion never
    // overflows.
    const CGFloat value = c.red * 256.0 + c.green * 65536.0 + c.blue * 16777216.0 + c.alpha * 4294967296.0;
    if (!(value >= 1.0)) return 0;   // negative, below one or not a number
    if (value >= 18446744073709551616.0) return SIZE_MAX;
    return size_t(value);
}

std::shared_ptr<ChartGradient> ChartGradient::copy() const
{
    // Stops are added one by one to a fresh list, and setBlendingMode gives the copy its own
    // function over that list.
    auto gradient = std::make_shared<ChartGradient>();
    for (const ChartGradientElement& element : elementList_) gradient->addElement(element);
    gradient->setBlendingMode(blendingMode_);
    gradient->angle_ = angle_;
    gradient->gradientType_ = gradientType_;
    gradient->startAnchor_ = startAnchor_;
    gradient->endAnchor_ = endAnchor_;
    return gradient;
}

void ChartGradient::setColorspace(std::shared_ptr<ChartColorSpace> colorspace)
{
    if (colorspace != colorspace_) colorspace_ = std::move(colorspace);
}

void ChartGradient::setBlendingMode(int32_t mode)
{
    blendingMode_ = mode;
    // Domain 0 to 1, and four outputs each limited to 0 to 1, one for each RGBA component.
    static const CGFloat domain[2] = {0, 1};
    static const CGFloat range[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    CGFunctionCallbacks callbacks;
    callbacks.version = 0;
    callbacks.evaluate = evaluationForMode(mode);
    // info is the address of this object's list, so the function sees later edits to the stops
    // without being rebuilt.
    gradientFunction_ = CGFunctionCreate(&elementList_, 1, domain, 4, range, &callbacks);
}

void ChartGradient::encodeWithCoder(NSCoder& coder) const
{
    requireKeyedCoder(coder);
    // Stops are written as unkeyed sequential doubles (red, green, blue, alpha, position), in the
    // order the decoder reads them.
    for (const ChartGradientElement& element : elementList_) {
        coder.encodeValueOfObjCType("d", &element.color.red);
        coder.encodeValueOfObjCType("d", &element.color.green);
        coder.encodeValueOfObjCType("d", &element.color.blue);
        coder.encodeValueOfObjCType("d", &element.color.alpha);
        coder.encodeValueOfObjCType("d", &element.position);
    }
    coder.encodeInteger(int64_t(elementList_.size()), "ChartGradient.elementCount");
    coder.encodeInt32(blendingMode_, "ChartGradient.blendingMode");
    ChartExtensions::encodeCGFloat(coder, angle_, "ChartGradient.angle");
    coder.encodeInt32(gradientType_, "ChartGradient.type");
    // The anchor keys use the ChartPlotSymbol prefix that the decoder reads.
    ChartExtensions::encodeChartPoint(coder, startAnchor_, "ChartPlotSymbol.startAnchor");
    ChartExtensions::encodeChartPoint(coder, endAnchor_, "ChartPlotSymbol.endAnchor");
}

void ChartGradient::addElement(const ChartGradientElement& element)
{
    // After the last stop whose position is at most the new one: equal positions keep their order.
    auto it = elementList_.begin();
    // The new stop goes after every stop at or below its position: adding 0.5 to 0, 0.5, 1 places
    // it at index 2. A position below the first stop goes to the front.
    if (!elementList_.empty() && !(element.position < elementList_.front().position)) {
        it = elementList_.begin() + 1;
        while (it != elementList_.end() && it->position <= element.position) ++it;
    }
    elementList_.insert(it, element);
}

ChartGradientElement ChartGradient::removeElementAtIndex(uint64_t index)
{
    // An index past the end removes nothing and answers a NaN position as the not-found marker.
    if (index >= elementList_.size()) return {{0, 0, 0, 0}, kGradientNaN};
    const ChartGradientElement removed = elementList_[size_t(index)];
    elementList_.erase(elementList_.begin() + ptrdiff_t(index));
    return removed;
}

ChartGradientElement ChartGradient::removeElementAtPosition(CGFloat position)
{
    // Removes only the first stop at exactly that position.
    for (size_t i = 0; i < elementList_.size(); ++i)
        if (elementList_[i].position == position) return removeElementAtIndex(i);
    return {{0, 0, 0, 0}, kGradientNaN};
}

void ChartGradient::removeAllElements() { elementList_.clear(); }

const ChartGradientElement* ChartGradient::elementAtIndex(uint64_t index) const
{
    // Null for an index past the end.
    return index < elementList_.size() ? &elementList_[size_t(index)] : nullptr;
}

uint64_t ChartGradient::elementCount() const { return elementList_.size(); }
