/*
 * Maps plot coordinates to plot-area view points and back for two coordinates, and moves the
 * ranges under drag, release and pinch. Each coordinate has a visible range, an optional global
 * range and a linear or log scale type. Every range change goes through setRange, which
 * constrains, consults the delegate, stores the range and posts notifications. Point conversions
 * dispatch by scale type to the static transforms. Down, dragged and up events share the last-drag
 * fields. A release queues momentum, overshoot and bounce animations of the "xRange" and "yRange"
 * properties, which are held weakly in animations_ until they finish or a new press stops them.
 */
#include "framework/Source/ChartXYPlotSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/Source/ChartAnimation.h"
#include "framework/Source/ChartAnimationOperation.h"
#include "framework/Source/ChartAnimationPeriodAdditions.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIEvent.h"

namespace {

// Registers the class under its coder name for decoding.
const NSCodingRegistrar<ChartXYPlotSpace> registrarOfChartXYPlotSpace("ChartXYPlotSpace");

std::shared_ptr<ChartPlotRange> unitRange()
{
    // Location 0, length 1: the visible range of a new plot space and the fallback for an archive
    // without ranges.
    return ChartPlotRange::plotRangeWithLocation(ChartDecimalFromInteger(0), ChartDecimalFromInteger(1));
}

bool sameRange(const std::shared_ptr<ChartPlotRange>& a, const std::shared_ptr<ChartPlotRange>& b)
{
    // A null first range never counts as equal, even when the second is null as well.
    return a && a->isEqualToRange(b.get());
}

[[noreturn]] void raiseUnsupportedScaleType()
{
    NSException::raise(ChartException, "Scale type not supported in ChartXYPlotSpace");
}

// The platform's decimal operations in plain rounding (halves away from zero).
NSDecimal plainDivide(NSDecimal a, NSDecimal b)
{
    NSDecimal result;
    (void)NSDecimalDivide(&result, &a, &b, NSRoundPlain);
    return result;
}

NSDecimal plainMultiply(NSDecimal a, NSDecimal b)
{
    NSDecimal result;
    (void)NSDecimalMultiply(&result, &a, &b, NSRoundPlain);
    return result;
}

NSDecimal plainAdd(NSDecimal a, NSDecimal b)
{
    NSDecimal result;
    (void)NSDecimalAdd(&result, &a, &b, NSRoundPlain);
    return result;
}

// One coordinate's value on a plot-area side of `viewLength`, by the scale type.
CGFloat viewCoordinate(ChartScaleType scaleType, CGFloat viewLength, const ChartPlotRange* range, NSDecimal value)
{
    switch (scaleType) {
    // Linear values keep decimal precision; the log transform works in double, so the value is
    // converted first.
    case ChartScaleTypeLinear: return ChartXYPlotSpace::viewCoordinateForViewLength(viewLength, range, value);
    case ChartScaleTypeLog:
        return ChartXYPlotSpace::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(
            viewLength, range, ChartDecimalDoubleValue(value));
    }
    // Reached only for a scale type outside both cases; the raise does not return.
    raiseUnsupportedScaleType();
}

CGFloat viewCoordinate(ChartScaleType scaleType, CGFloat viewLength, const ChartPlotRange* range, double value)
{
    switch (scaleType) {
    case ChartScaleTypeLinear:
        // The double overload uses double arithmetic on both scales.
        return ChartXYPlotSpace::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(
            viewLength, range, value);
    case ChartScaleTypeLog:
        return ChartXYPlotSpace::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(
            viewLength, range, value);
    }
    raiseUnsupportedScaleType();
}

NSDecimal plotCoordinate(ChartScaleType scaleType, CGFloat viewValue, const ChartPlotRange* range, CGFloat boundsLength)
{
    switch (scaleType) {
    case ChartScaleTypeLinear: return ChartXYPlotSpace::plotCoordinateForViewLength(viewValue, range, boundsLength);
    case ChartScaleTypeLog:
        // Log inversion is done in double and converted back, so decimal precision is not kept on
        // a log scale.
        return ChartDecimalFromDouble(
            ChartXYPlotSpace::doublePrecisionPlotCoordinateForViewLengthLogPlotRangeBoundsLength(viewValue, range, boundsLength));
    }
    raiseUnsupportedScaleType();
}

double doublePlotCoordinate(ChartScaleType scaleType, CGFloat viewValue, const ChartPlotRange* range, CGFloat boundsLength)
{
    switch (scaleType) {
    case ChartScaleTypeLinear:
        return ChartXYPlotSpace::doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(viewValue, range,
                                                                                                       boundsLength);
    case ChartScaleTypeLog:
        return ChartXYPlotSpace::doublePrecisionPlotCoordinateForViewLengthLogPlotRangeBoundsLength(viewValue, range,
                                                                                                    boundsLength);
    }
    raiseUnsupportedScaleType();
}

}  // namespace

// The fields of one coordinate, so that x and y share one implementation of the setters.
struct ChartXYPlotSpace::Axis {
    // The reference members point at the plot space's own fields, so writes through an Axis change
    // the plot space; allowsMomentum alone is a copied value.
    std::shared_ptr<ChartPlotRange>& range;
    std::shared_ptr<ChartPlotRange>& globalRange;
    ChartScaleType& scaleType;
    bool allowsMomentum;
};

ChartXYPlotSpace::ChartXYPlotSpace() : xRange_(unitRange()), yRange_(unitRange())
{
    // Range animations drive these setters, so animated values are constrained, passed to the
    // delegate and notified like any other change.
    addAnimatableProperty("xRange", &ChartXYPlotSpace::xRange, &ChartXYPlotSpace::setXRange);
    addAnimatableProperty("yRange", &ChartXYPlotSpace::yRange, &ChartXYPlotSpace::setYRange);
}

ChartXYPlotSpace::~ChartXYPlotSpace() = default;

ChartXYPlotSpace::Axis ChartXYPlotSpace::axisFor(ChartCoordinate coordinate)
{
    // Any coordinate other than x yields the y fields; the public entry points filter out other
    // coordinates before they get here.
    if (coordinate == ChartCoordinateX) return {xRange_, globalXRange_, xScaleType_, allowsMomentumX_};
    return {yRange_, globalYRange_, yScaleType_, allowsMomentumY_};
}

// --- Ranges ---------------------------------------------------------------------------------------

void ChartXYPlotSpace::setXRange(const std::shared_ptr<ChartPlotRange>& range)
{
    setRange(ChartCoordinateX, range);
}

void ChartXYPlotSpace::setYRange(const std::shared_ptr<ChartPlotRange>& range)
{
    setRange(ChartCoordinateY, range);
}

void ChartXYPlotSpace::setRange(ChartCoordinate coordinate, const std::shared_ptr<ChartPlotRange>& range)
{
    // A null range fails the parameter assertion.
    if (!range) NSAssertionFailedParameter("range", "framework/Source/ChartXYPlotSpace", __LINE__);
    Axis axis = axisFor(coordinate);
    // A range equal to the current one changes nothing and posts nothing.
    if (sameRange(range, axis.range)) return;

    // With momentum on that coordinate, the range is not held inside the global range here. A drag
    // can then go past the edge, and the release animation bounces it back.
    std::shared_ptr<ChartPlotRange> proposed = axis.allowsMomentum ? range : constrainRange(range, axis.globalRange);
    auto theDelegate = delegate();
    if (theDelegate) {
        // An empty answer accepts the proposed range; an answer holding a range replaces it.
        if (auto answer = theDelegate->plotSpaceWillChangePlotRangeToForCoordinate(this, proposed, coordinate)) {
            // A delegate that answers no range leaves the visible range as it is: a plot space always has one.
            if (!*answer) return;
            proposed = *answer;
        }
    }
    // Compared again because the constraint or the delegate may have given back the current range.
    if (sameRange(proposed, axis.range)) return;

    // Order matters: the range is stored, then the mapping-change notification goes out, then the
    // delegate's did-change call, then the redraw request.
    axis.range = proposed->copy();
    postMappingChange();
    // The delegate is read again because observers of the notification may have replaced it.
    if ((theDelegate = delegate())) theDelegate->plotSpaceDidChangePlotRangeForCoordinate(this, coordinate);
    postGraphNeedsRedraw();
}

void ChartXYPlotSpace::setGlobalXRange(const std::shared_ptr<ChartPlotRange>& newGlobalRange)
{
    setGlobalRange(ChartCoordinateX, newGlobalRange);
}

void ChartXYPlotSpace::setGlobalYRange(const std::shared_ptr<ChartPlotRange>& newGlobalRange)
{
    setGlobalRange(ChartCoordinateY, newGlobalRange);
}

void ChartXYPlotSpace::setGlobalRange(ChartCoordinate coordinate, const std::shared_ptr<ChartPlotRange>& newGlobalRange)
{
    Axis axis = axisFor(coordinate);
    if (sameRange(newGlobalRange, axis.globalRange)) return;
    // A null global range removes the limit. The current range is then passed through setRange
    // constrained explicitly, even with momentum on.
    axis.globalRange = newGlobalRange ? newGlobalRange->copy() : nullptr;
    setRange(coordinate, constrainRange(axis.range, axis.globalRange));
}

void ChartXYPlotSpace::setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate)
{
    // Coordinates other than x and y are ignored without error.
    if (coordinate == ChartCoordinateX || coordinate == ChartCoordinateY) setRange(coordinate, newRange);
}

std::shared_ptr<ChartPlotRange> ChartXYPlotSpace::plotRangeForCoordinate(ChartCoordinate coordinate) const
{
    switch (coordinate) {
    case ChartCoordinateX: return xRange_;
    case ChartCoordinateY: return yRange_;
    }
    // Any coordinate other than x and y has no range.
    return nullptr;
}

// Example: global 0 to 10 (location 0, length 10). Existing location 8, length 5 ends at 13 and is
// shifted back to location 5. Existing location -3, length 4 is shifted to location 0. A length of
// 10 or more becomes a copy of the global range.
std::shared_ptr<ChartPlotRange> ChartXYPlotSpace::constrainRange(const std::shared_ptr<ChartPlotRange>& existingRange,
                                                                 const std::shared_ptr<ChartPlotRange>& globalRange)
{
    // Without a global range the existing range is returned as the same object.
    if (!globalRange) return existingRange;
    if (!existingRange) return nullptr;
    if (ChartDecimalGreaterThanOrEqualTo(existingRange->length(), globalRange->length())) return globalRange->copy();
    auto newRange = existingRange->mutableCopy();
    newRange->shiftEndToFitInRange(globalRange.get());
    newRange->shiftLocationToFitInRange(globalRange.get());
    return newRange;
}

// --- Scale types ----------------------------------------------------------------------------------

void ChartXYPlotSpace::setXScaleType(ChartScaleType newScaleType)
{
    setScaleTypeOf(ChartCoordinateX, newScaleType);
}

void ChartXYPlotSpace::setYScaleType(ChartScaleType newScaleType)
{
    setScaleTypeOf(ChartCoordinateY, newScaleType);
}

void ChartXYPlotSpace::setScaleTypeOf(ChartCoordinate coordinate, ChartScaleType newScaleType)
{
    Axis axis = axisFor(coordinate);
    // An unchanged scale type posts nothing.
    if (axis.scaleType == newScaleType) return;
    axis.scaleType = newScaleType;
    postMappingChange();
    postGraphNeedsRedraw();
}

void ChartXYPlotSpace::setScaleType(ChartScaleType newType, ChartCoordinate coordinate)
{
    if (coordinate == ChartCoordinateX || coordinate == ChartCoordinateY) setScaleTypeOf(coordinate, newType);
}

ChartScaleType ChartXYPlotSpace::scaleTypeForCoordinate(ChartCoordinate coordinate) const
{
    switch (coordinate) {
    case ChartCoordinateX: return xScaleType_;
    case ChartCoordinateY: return yScaleType_;
    }
    // Other coordinates report linear.
    return ChartScaleTypeLinear;
}

void ChartXYPlotSpace::postMappingChange()
{
    // The notification's object is the plot space as its ChartPlotSpace base pointer.
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartPlotSpaceCoordinateMappingDidChangeNotification,
                                                                static_cast<const ChartPlotSpace*>(this));
}

void ChartXYPlotSpace::postGraphNeedsRedraw()
{
    // Without a graph no redraw is requested; the mapping notification has already gone out.
    if (auto theGraph = graph())
        NSNotificationCenter::defaultCenter()->postNotificationName(ChartGraphNeedsRedrawNotification,
                                                                    static_cast<const ChartLayer*>(theGraph.get()));
}

// --- Transforms -----------------------------------------------------------------------------------

CGFloat ChartXYPlotSpace::viewCoordinateForViewLength(CGFloat viewLength, const ChartPlotRange* range, NSDecimal plotCoord)
{
    if (!range) return 0.0;
    // factor = (value - location) / length. Example: location 10, length 20, value 15 gives 0.25,
    // and a view length of 200 gives 50. A negative length maps the range reversed.
    NSDecimal factor = ChartDecimalDivide(ChartDecimalSubtract(plotCoord, range->location()), range->length());
    // A zero length divides into not-a-number: everything then sits at the start.
    if (NSDecimalIsNotANumber(&factor)) factor = ChartDecimalFromInteger(0);
    return ChartDecimalCGFloatValue(ChartDecimalMultiply(ChartDecimalFromCGFloat(viewLength), factor));
}

CGFloat ChartXYPlotSpace::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(
    CGFloat viewLength, const ChartPlotRange* range, double plotCoord)
{
    // A null range or zero length gives 0, as in the decimal version.
    if (!range || range->lengthDouble() == 0.0) return 0.0;
    return (plotCoord - range->locationDouble()) / range->lengthDouble() * viewLength;
}

CGFloat ChartXYPlotSpace::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(
    CGFloat viewLength, const ChartPlotRange* range, double plotCoord)
{
    // Any non-positive limit or value gives 0. Example: range 1 to 100 maps log 0 to 2 onto the
    // length; value 10 on a 300-point side gives 150.
    if (!range || range->minLimitDouble() <= 0.0 || range->maxLimitDouble() <= 0.0 || plotCoord <= 0.0) return 0.0;
    const double logLocation = std::log10(range->locationDouble());
    const double logEnd = std::log10(range->endDouble());
    return (std::log10(plotCoord) - logLocation) / (logEnd - logLocation) * viewLength;
}

NSDecimal ChartXYPlotSpace::plotCoordinateForViewLength(CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength)
{
    // A zero side gives 0. A null range uses location 0 and length 0, so every view value then
    // maps to 0.
    if (boundsLength == 0.0) return ChartDecimalFromInteger(0);
    const NSDecimal location = range ? range->location() : ChartDecimalFromInteger(0);
    const NSDecimal length = range ? range->length() : ChartDecimalFromInteger(0);
    // Inverse of the linear map: view 50 on a 200-point side is 0.25, times length 20 plus
    // location 10 gives 15.
    const NSDecimal fraction = plainDivide(ChartDecimalFromDouble(viewLength), ChartDecimalFromDouble(boundsLength));
    return plainAdd(plainMultiply(fraction, length), location);
}

double ChartXYPlotSpace::doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(
    CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength)
{
    if (boundsLength == 0.0) return 0.0;
    const double location = range ? range->locationDouble() : 0.0;
    const double length = range ? range->lengthDouble() : 0.0;
    return viewLength / boundsLength * length + location;
}

double ChartXYPlotSpace::doublePrecisionPlotCoordinateForViewLengthLogPlotRangeBoundsLength(
    CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength)
{
    if (boundsLength == 0.0) return 0.0;
    const double logLocation = std::log10(range ? range->locationDouble() : 0.0);
    const double logEnd = std::log10(range ? range->endDouble() : 0.0);
    // Inverse of the log map: range 1 to 100, view 150 of 300 gives 10 to the power 1, that is 10.
    return std::pow(10.0, logLocation + (logEnd - logLocation) * viewLength / boundsLength);
}

// Gives the view coordinate of a range's maximum (direction true) or minimum along one coordinate.
// The orthogonal entry is filled with 1 only to complete the point; its view value is never read.
// A null range measures plot value 0.
CGFloat ChartXYPlotSpace::viewCoordinateForRange(const ChartPlotRange* range, ChartCoordinate coordinate, bool direction)
{
    const ChartCoordinate orthogonal = ChartOrthogonalCoordinate(coordinate);
    NSDecimal point[2];
    point[coordinate == ChartCoordinateY ? 1 : 0] =
        range ? (direction ? range->maxLimit() : range->minLimit()) : ChartDecimalFromInteger(0);
    point[orthogonal] = ChartDecimalFromInteger(1);
    const CGPoint viewPoint = plotAreaViewPointForPlotPoint(point, 2);
    switch (coordinate) {
    case ChartCoordinateX: return viewPoint.x;
    case ChartCoordinateY: return viewPoint.y;
    }
    // Any coordinate other than x or y gives NaN.
    return std::numeric_limits<CGFloat>::quiet_NaN();
}

// --- Point conversions ----------------------------------------------------------------------------

template <class Number>
CGPoint ChartXYPlotSpace::viewPointOf(const Number* plotPoint) const
{
    // One body serves decimal and double points; plotPoint must hold at least the x and y entries.
    // Without a plot area the result is the zero point.
    const auto area = plotArea();
    if (!area) return CGPointZero;
    const CGSize size = area->bounds().size;
    const CGFloat x = viewCoordinate(xScaleType_, size.width, xRange_.get(), plotPoint[ChartCoordinateX]);
    // x is mapped across the plot area's width and y across its height, each with its own scale
    // type and range.
    const CGFloat y = viewCoordinate(yScaleType_, size.height, yRange_.get(), plotPoint[ChartCoordinateY]);
    return {x, y};
}

CGPoint ChartXYPlotSpace::plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count)
{
    (void)ChartPlotSpace::plotAreaViewPointForPlotPoint(plotPoint, count);
    return viewPointOf(plotPoint);
}

CGPoint ChartXYPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(const double* plotPoint, uint64_t count)
{
    (void)ChartPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(plotPoint, count);
    return viewPointOf(plotPoint);
}

void ChartXYPlotSpace::plotPoint(NSDecimal* plotPoint, uint64_t count, CGPoint point)
{
    // The base implementation runs first; both entries are then overwritten.
    ChartPlotSpace::plotPoint(plotPoint, count, point);
    const auto area = plotArea();
    // Without a plot area both plot coordinates are 0.
    if (!area) {
        plotPoint[ChartCoordinateX] = ChartDecimalFromInteger(0);
        plotPoint[ChartCoordinateY] = ChartDecimalFromInteger(0);
        return;
    }
    const CGSize size = area->bounds().size;
    // Each view coordinate is inverted over its own side, width for x and height for y.
    plotPoint[ChartCoordinateX] = plotCoordinate(xScaleType_, point.x, xRange_.get(), size.width);
    plotPoint[ChartCoordinateY] = plotCoordinate(yScaleType_, point.y, yRange_.get(), size.height);
}

void ChartXYPlotSpace::doublePrecisionPlotPoint(double* plotPoint, uint64_t count, CGPoint point)
{
    ChartPlotSpace::doublePrecisionPlotPoint(plotPoint, count, point);
    const auto area = plotArea();
    if (!area) {
        plotPoint[ChartCoordinateX] = 0.0;
        plotPoint[ChartCoordinateY] = 0.0;
        return;
    }
    const CGSize size = area->bounds().size;
    plotPoint[ChartCoordinateX] = doublePlotCoordinate(xScaleType_, point.x, xRange_.get(), size.width);
    plotPoint[ChartCoordinateY] = doublePlotCoordinate(yScaleType_, point.y, yRange_.get(), size.height);
}

CGPoint ChartXYPlotSpace::plotAreaViewPointForEvent(UIEvent* event)
{
    // Needs a graph, its hosting view and a plot area; otherwise the zero point. The event
    // location goes from view to graph coordinates, then into the plot area layer.
    const auto theGraph = graph();
    const auto view = theGraph ? theGraph->hostingView() : nullptr;
    const auto area = plotArea();
    if (!view || !area) return CGPointZero;
    const CGPoint graphPoint = view->graphPointForViewPoint(view->locationOfEvent(event));
    return theGraph->convertPointToLayer(graphPoint, area.get());
}

void ChartXYPlotSpace::plotPoint(NSDecimal* plotPoint, uint64_t count, UIEvent* event)
{
    // Same conversion as for a point, after turning the event into a plot-area point.
    this->plotPoint(plotPoint, count, plotAreaViewPointForEvent(event));
}

void ChartXYPlotSpace::doublePrecisionPlotPoint(double* plotPoint, uint64_t count, UIEvent* event)
{
    doublePrecisionPlotPoint(plotPoint, count, plotAreaViewPointForEvent(event));
}

// --- Fitting --------------------------------------------------------------------------------------

void ChartXYPlotSpace::scaleToFitPlots(const std::vector<std::shared_ptr<ChartPlot>>& plots)
{
    // An empty list leaves both ranges as they are.
    if (plots.empty()) return;
    std::shared_ptr<ChartMutablePlotRange> unionX;
    std::shared_ptr<ChartMutablePlotRange> unionY;
    for (const auto& plot : plots) {
        const auto plotX = plot->plotRangeForCoordinate(ChartCoordinateX);
        const auto plotY = plot->plotRangeForCoordinate(ChartCoordinateY);
        // The first plot with a range on a coordinate seeds that union, and every later plot's
        // range is merged into it.
        if (!unionX && plotX) unionX = plotX->mutableCopy();
        if (!unionY && plotY) unionY = plotY->mutableCopy();
        if (unionX) unionX->unionPlotRange(plotX.get());
        if (unionY) unionY->unionPlotRange(plotY.get());
    }
    const NSDecimal zero = ChartDecimalFromInteger(0);
    if (unionX) {
        // A zero-length union is merged with the current visible range so the new range is not
        // empty. Example: data all at x = 5 with a visible range of 0 to 1 gives 0 to 5.
        if (ChartDecimalEquals(unionX->length(), zero)) unionX->unionPlotRange(xRange_.get());
        // Set through setXRange, so the global range and the delegate still apply.
        setXRange(unionX);
    }
    if (unionY) {
        if (ChartDecimalEquals(unionY->length(), zero)) unionY->unionPlotRange(yRange_.get());
        setYRange(unionY);
    }
}

// --- Archiving ------------------------------------------------------------------------------------

void ChartXYPlotSpace::encodeWithCoder(NSCoder& coder) const
{
    ChartPlotSpace::encodeWithCoder(coder);
    // Each key written here is read back by initWithCoder; the interaction state and animations
    // are not archived.
    coder.encodeObject(xRange_, "ChartXYPlotSpace.xRange");
    coder.encodeObject(yRange_, "ChartXYPlotSpace.yRange");
    coder.encodeObject(globalXRange_, "ChartXYPlotSpace.globalXRange");
    coder.encodeObject(globalYRange_, "ChartXYPlotSpace.globalYRange");
    coder.encodeInt32(xScaleType_, "ChartXYPlotSpace.xScaleType");
    coder.encodeInt32(yScaleType_, "ChartXYPlotSpace.yScaleType");
    coder.encodeBool(allowsMomentumX_, "ChartXYPlotSpace.allowsMomentumX");
    coder.encodeBool(allowsMomentumY_, "ChartXYPlotSpace.allowsMomentumY");
    coder.encodeInt32(momentumAnimationCurve_, "ChartXYPlotSpace.momentumAnimationCurve");
    coder.encodeInt32(bounceAnimationCurve_, "ChartXYPlotSpace.bounceAnimationCurve");
    ChartExtensions::encodeCGFloat(coder, momentumAcceleration_, "ChartXYPlotSpace.momentumAcceleration");
    ChartExtensions::encodeCGFloat(coder, bounceAcceleration_, "ChartXYPlotSpace.bounceAcceleration");
}

void ChartXYPlotSpace::initWithCoder(NSCoder& coder)
{
    ChartPlotSpace::initWithCoder(coder);
    auto decodeRange = [&coder](const char* key) -> std::shared_ptr<ChartPlotRange> {
        // Missing keys decode as null; decoded ranges are stored as their copy() results.
        auto range = coder.decodeObjectOfClass<ChartPlotRange>(key);
        return range ? range->copy() : nullptr;
    };
    xRange_ = decodeRange("ChartXYPlotSpace.xRange");
    yRange_ = decodeRange("ChartXYPlotSpace.yRange");
    // An archive without visible ranges still gives ranges to map through.
    if (!xRange_) xRange_ = unitRange();
    if (!yRange_) yRange_ = unitRange();
    globalXRange_ = decodeRange("ChartXYPlotSpace.globalXRange");
    globalYRange_ = decodeRange("ChartXYPlotSpace.globalYRange");
    xScaleType_ = decodeEnumeratorForKey(coder, "ChartXYPlotSpace.xScaleType", ChartScaleTypeLinear, ChartScaleTypeLog);
    yScaleType_ = decodeEnumeratorForKey(coder, "ChartXYPlotSpace.yScaleType", ChartScaleTypeLinear, ChartScaleTypeLog);
    // A single "ChartXYPlotSpace.allowsMomentum" key, when present, is applied through
    // setAllowsMomentum instead of the per-coordinate keys.
    if (coder.containsValueForKey("ChartXYPlotSpace.allowsMomentum")) {
        setAllowsMomentum(coder.decodeBoolForKey("ChartXYPlotSpace.allowsMomentum"));
    } else {
        allowsMomentumX_ = coder.decodeBoolForKey("ChartXYPlotSpace.allowsMomentumX");
        allowsMomentumY_ = coder.decodeBoolForKey("ChartXYPlotSpace.allowsMomentumY");
    }
    // Both curves are decoded within the range from the default curve to quintic in-out.
    momentumAnimationCurve_ = decodeEnumeratorForKey(coder, "ChartXYPlotSpace.momentumAnimationCurve", ChartAnimationCurveDefault, ChartAnimationCurveQuinticInOut);
    bounceAnimationCurve_ = decodeEnumeratorForKey(coder, "ChartXYPlotSpace.bounceAnimationCurve", ChartAnimationCurveDefault, ChartAnimationCurveQuinticInOut);
    momentumAcceleration_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartXYPlotSpace.momentumAcceleration");
    bounceAcceleration_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartXYPlotSpace.bounceAcceleration");
    // A decoded plot space starts with no drag in progress and no tracked animations.
    resetInteractionState();
}

void ChartXYPlotSpace::resetInteractionState()
{
    lastDragPoint_ = CGPointZero;
    lastDisplacement_ = CGPointZero;
    lastDragTime_ = 0.0;
    lastDeltaTime_ = 0.0;
    isDragging_ = false;
    // Clearing drops only the weak references; the animation operations are not removed from the
    // engine here.
    animations_.clear();
}

std::vector<std::shared_ptr<ChartAnimationOperation>> ChartXYPlotSpace::animations() const
{
    // Operations that no longer exist are skipped; the live ones keep their order.
    std::vector<std::shared_ptr<ChartAnimationOperation>> live;
    for (const auto& weak : animations_)
        if (auto operation = weak.lock()) live.push_back(std::move(operation));
    return live;
}

void ChartXYPlotSpace::setAnimations(const std::vector<std::shared_ptr<ChartAnimationOperation>>& newAnimations)
{
    // Stored as weak references, so operations that nothing else holds drop out of animations().
    animations_.assign(newAnimations.begin(), newAnimations.end());
}


// --- Touch interaction ----------------------------------------------------------------------------

namespace {

// A release this soon after the last drag step keeps the ranges moving.
constexpr double kReleaseWindow = 0.05;
// How strongly a drag beyond an elastic global range is damped.
constexpr double kElasticFactor = 2.5;
// The longest overshoot past the edge of a global range.
constexpr double kLongestOvershoot = 0.1;
// Pinch scales at or below this are ignored.
constexpr CGFloat kSmallestPinchScale = 1e-6;

double timestampOf(const UIEvent* event)
{
    // A null event counts as time 0.
    return event ? event->timestamp() : 0.0;
}

}  // namespace

// Smallest non-negative root of a·t² + b·t + c = 0, or NaN when there is none. Example: a = 1, b =
// -3, c = 2 has roots 2 and 1 and gives 1. A negative discriminant makes both roots NaN.
double ChartFirstNonNegativeRoot(double a, double b, double c)
{
    const double root = std::sqrt(b * b - 4.0 * a * c);
    double first = (-b + root) / (2.0 * a);
    const double second = (-b - root) / (2.0 * a);
    if (std::isnan(first) || std::isnan(second)) return std::numeric_limits<double>::quiet_NaN();
    if (first < 0.0) first = std::numeric_limits<double>::quiet_NaN();
    // With the second root negative, the first is returned even if it was set to NaN.
    if (second < 0.0) return first;
    if (std::isnan(first)) return second;
    return std::min(first, second);
}

CGPoint ChartXYPlotSpace::interactionPointInPlotArea(CGPoint graphPoint) const
{
    const auto theGraph = graph();
    const auto area = plotArea();
    // Without a graph or plot area the point is returned unconverted.
    if (!theGraph || !area) return graphPoint;
    return theGraph->convertPointToLayer(graphPoint, area.get());
}

bool ChartXYPlotSpace::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    // When the base class takes the press, any drag in progress ends.
    if (ChartPlotSpace::pointingDeviceDownEvent(event, interactionPoint)) {
        isDragging_ = false;
        return true;
    }
    const auto area = plotArea();
    if (!allowsUserInteraction() || !area) return false;
    const CGPoint point = interactionPointInPlotArea(interactionPoint);
    // Only a press inside the plot area starts a drag.
    if (!area->containsPoint(point)) return false;

    lastDragPoint_ = point;
    lastDisplacement_ = CGPointZero;
    // The press time is the start of the first drag step; lastDeltaTime_ is 0 until a step is
    // measured.
    lastDragTime_ = timestampOf(event);
    lastDeltaTime_ = 0.0;
    isDragging_ = true;

    // A new press stops the running momentum and bounce animations in the shared engine. The list
    // is copied and cleared before the removals.
    const auto running = animations();
    animations_.clear();
    const auto engine = ChartAnimation::sharedInstance();
    for (const auto& operation : running) engine->removeAnimationOperation(operation);
    return true;
}

bool ChartXYPlotSpace::pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (ChartPlotSpace::pointingDeviceDraggedEvent(event, interactionPoint)) return true;
    // A drag step is handled only after a press inside the plot area set isDragging_.
    if (!allowsUserInteraction() || !plotArea() || !isDragging_) return false;

    const CGPoint point = interactionPointInPlotArea(interactionPoint);
    CGPoint displacement{point.x - lastDragPoint_.x, point.y - lastDragPoint_.y};
    CGPoint target = point;
    if (const auto theDelegate = delegate()) {
        // A delegate answer replaces the displacement, and the target point becomes the last point
        // plus that displacement; without an answer the target is the finger point.
        if (const auto answer = theDelegate->plotSpaceWillDisplaceBy(this, displacement)) {
            displacement = *answer;
            target = {lastDragPoint_.x + displacement.x, lastDragPoint_.y + displacement.y};
        }
    }

    // The ranges move against the finger, so that the content follows it.
    NSDecimal last[2];
    NSDecimal next[2];
    // Example: x range 0 to 100 over a 200-point width, with the finger moving from 50 to 60. Plot
    // x goes from 25 to 30, so the shift is -5 and the range moves to -5 to 95. The content
    // follows the finger.
    plotPoint(last, 2, lastDragPoint_);
    plotPoint(next, 2, target);
    const auto newX = shiftRange(xRange_, ChartDecimalSubtract(last[ChartCoordinateX], next[ChartCoordinateX]),
                                 allowsMomentumX_, globalXRange_, &displacement.x);
    const auto newY = shiftRange(yRange_, ChartDecimalSubtract(last[ChartCoordinateY], next[ChartCoordinateY]),
                                 allowsMomentumY_, globalYRange_, &displacement.y);
    // Set through setRange, so a coordinate without momentum is held inside its global range
    // there.
    setXRange(newX);
    setYRange(newY);

    const double now = timestampOf(event);
    // The finger point is stored, not the delegate's target. The stored displacement is the one
    // after delegate and elastic damping, which the release speed is taken from.
    lastDragPoint_ = point;
    lastDisplacement_ = displacement;
    // The duration of this step, measured from the previous one, gives the release velocity.
    lastDeltaTime_ = now - lastDragTime_;
    lastDragTime_ = now;
    return true;
}

bool ChartXYPlotSpace::pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (ChartPlotSpace::pointingDeviceUpEvent(event, interactionPoint)) return true;
    // Releases without a drag that began inside the plot area are not handled.
    if (!allowsUserInteraction() || !plotArea() || !isDragging_) return false;
    isDragging_ = false;

    NSDecimal shift[2] = {ChartDecimalFromInteger(0), ChartDecimalFromInteger(0)};
    CGFloat speed[2] = {0.0, 0.0};
    CGFloat acceleration[2] = {0.0, 0.0};
    // Without momentum both shifts stay 0, and the time, speeds and accelerations are all 0.
    const CGFloat time = allowsMomentum() ? releaseMomentum(event, interactionPoint, shift, speed, acceleration) : 0.0;
    // Also without momentum: a range left outside its global range springs back.
    animateRangeForCoordinate(ChartCoordinateX, shift[0], time, speed[0], acceleration[0]);
    animateRangeForCoordinate(ChartCoordinateY, shift[1], time, speed[1], acceleration[1]);
    return true;
}

CGFloat ChartXYPlotSpace::releaseMomentum(UIEvent* event, CGPoint graphPoint, NSDecimal shift[2], CGFloat speed[2],
                                          CGFloat acceleration[2])
{
    const double sinceLastStep = timestampOf(event) - lastDragTime_;
    // Momentum applies only when the release comes within 0.05 s after the last drag step, and
    // that step had a positive duration; otherwise both shifts stay 0.
    if (!(sinceLastStep > 0.0 && sinceLastStep < kReleaseWindow && lastDeltaTime_ > 0.0)) return 0.0;

    const CGPoint point = interactionPointInPlotArea(graphPoint);
    const CGPoint displacement = lastDisplacement_;
    const CGFloat deceleration = momentumAcceleration_;
    // Example: a last step of (30, 40) points over 0.01 s gives 5000 points per second. With a
    // momentumAcceleration of 2000, time = 1.25 s and distance = 6250 - 1562.5 = 4687.5 points.
    const CGFloat velocity = std::hypot(displacement.x, displacement.y) / lastDeltaTime_;
    const CGFloat time = velocity / (2.0 * deceleration);
    CGFloat distance = velocity * time - 0.5 * deceleration * time * time;
    // A NaN or non-positive distance becomes 0. A zero acceleration makes the time infinite and
    // the distance NaN.
    if (!(distance > 0.0)) distance = 0.0;
    // The travel follows the direction of the last drag step, split into x and y parts.
    const CGFloat angle = std::atan2(displacement.y, displacement.x);
    const CGFloat cosine = std::cos(angle);
    const CGFloat sine = std::sin(angle);

    NSDecimal start[2];
    NSDecimal end[2];
    // Both ends are converted to plot coordinates, and the shift is start minus end, so the range
    // moves against the travel as in a drag.
    plotPoint(start, 2, point);
    plotPoint(end, 2, CGPointMake(point.x + cosine * distance, point.y + sine * distance));
    // Only a coordinate with momentum gets a shift; speed and acceleration are filled in for both.
    if (allowsMomentumX_) shift[0] = ChartDecimalSubtract(start[0], end[0]);
    if (allowsMomentumY_) shift[1] = ChartDecimalSubtract(start[1], end[1]);
    speed[0] = velocity * cosine;
    acceleration[0] = deceleration * cosine;
    speed[1] = velocity * sine;
    acceleration[1] = deceleration * sine;
    return time;
}

std::shared_ptr<ChartPlotRange> ChartXYPlotSpace::shiftRange(const std::shared_ptr<ChartPlotRange>& range,
                                                             NSDecimal shift, bool usingMomentum,
                                                             const std::shared_ptr<ChartPlotRange>& globalRange,
                                                             CGFloat* displacement)
{
    // The location moves by the shift; the length is kept.
    auto moved = range->mutableCopy();
    moved->setLocation(ChartDecimalAdd(moved->location(), shift));
    if (!globalRange) return moved;
    const auto constrained = constrainRange(moved, globalRange);
    // Without momentum on this coordinate the range is clamped into the global range.
    if (!usingMomentum) return constrained;
    // A range still inside (the constraint changed nothing), or one of zero length, moves freely.
    if (moved->isEqualToRange(constrained.get()) || ChartDecimalEquals(moved->length(), ChartDecimalFromInteger(0)))
        return moved;

    // The part of the length that would lie outside, stretched: at |r| = 1 the range no longer moves.
    NSDecimal ratio = ChartDecimalMultiply(
        ChartDecimalDivide(ChartDecimalSubtract(constrained->location(), moved->location()), moved->length()),
        ChartDecimalFromDouble(kElasticFactor));
    ratio = ChartDecimalMax(ChartDecimalMin(ratio, ChartDecimalFromInteger(1)), ChartDecimalFromInteger(-1));
    const NSDecimal damping = ChartDecimalAbs(ratio);
    // Example: global 0 to 10, with a length-5 range at 0 shifted by -1 to location -1. The
    // constrained location is 0, so the ratio is 1 / 5 × 2.5 = 0.5. Half the shift is taken back,
    // giving location -0.5, and the finger displacement is halved.
    moved->setLocation(ChartDecimalSubtract(moved->location(), ChartDecimalMultiply(damping, shift)));
    if (displacement) *displacement *= 1.0 - ChartDecimalCGFloatValue(damping);
    return moved;
}

void ChartXYPlotSpace::animateRangeForCoordinate(ChartCoordinate coordinate, NSDecimal shift, CGFloat momentumTime,
                                                 CGFloat speed, CGFloat acceleration)
{
    // Coordinates other than x and y get no animation.
    if (coordinate != ChartCoordinateX && coordinate != ChartCoordinateY) return;
    const std::shared_ptr<ChartPlotRange> old = plotRangeForCoordinate(coordinate);
    const std::shared_ptr<ChartPlotRange> global = coordinate == ChartCoordinateX ? globalXRange_ : globalYRange_;
    const NSDecimal zero = ChartDecimalFromInteger(0);
    const bool moves = !ChartDecimalEquals(shift, zero);

    // The target is the old range moved by the momentum shift. It animates from now over the
    // momentum time on the momentum curve.
    std::shared_ptr<ChartMutablePlotRange> target = old->mutableCopy();
    double elapsed = 0.0;
    if (moves) {
        target->setLocation(ChartDecimalAdd(target->location(), shift));
        queueRangeAnimation(coordinate, old, target, momentumTime, 0.0, momentumAnimationCurve_);
        elapsed = momentumTime;
    }
    // Without a global range only the momentum move runs.
    if (!global) return;
    const auto constrained = constrainRange(target, global);
    // A target that ends inside the global range needs no overshoot or bounce.
    if (target->isEqualToRange(constrained.get()) || global->containsRange(target.get())) return;

    // The range ends to measure: the maxima when the range moves towards them, else the minima.
    const bool direction = (ChartDecimalGreaterThan(shift, zero) && ChartDecimalGreaterThan(old->length(), zero)) ||
                           (ChartDecimalLessThan(shift, zero) && ChartDecimalLessThan(old->length(), zero));
    // The old range was inside and the momentum would carry it out. The overshoot starts at the
    // moment the range's end reaches the global edge, with the view coordinates of both ends
    // measured on the chosen side.
    if (moves && global->containsRange(old.get())) {
        // The momentum carries the range out: from the moment it reaches the edge, a short overshoot.
        const CGFloat edge = viewCoordinateForRange(global.get(), coordinate, direction);
        const CGFloat origin = viewCoordinateForRange(old.get(), coordinate, direction);
        const double reachesEdge = ChartFirstNonNegativeRoot(acceleration, speed, edge - origin);
        // When the root is NaN no overshoot is queued; the bounce then starts after the momentum
        // time.
        if (!std::isnan(reachesEdge)) {
            const double edgeSpeed = speed - acceleration * reachesEdge;
            double time = momentumTime;
            double deceleration = acceleration;
            // Each pass doubles the deceleration until the overshoot time is at most 0.1 s; a zero
            // deceleration stops the loop. Example: time 0.8 s, deceleration 1000 and edge speed
            // 800 give 0.2 s at 2000, then 0.1 s at 4000.
            while (time > kLongestOvershoot && deceleration != 0.0) {
                deceleration *= 2.0;
                time = edgeSpeed / (2.0 * deceleration);
            }
            // The overshoot distance is in view points past the edge. Converted to a plot value,
            // it gives the extra shift past the global end, or past the global location when
            // moving towards the minima.
            const double overshoot = edgeSpeed * time - 0.5 * deceleration * time * time;
            const CGFloat beyond = edge - overshoot;
            NSDecimal beyondPoint[2];
            plotPoint(beyondPoint, 2,
                      coordinate == ChartCoordinateX ? CGPointMake(beyond, 0.0) : CGPointMake(0.0, beyond));
            const NSDecimal extraShift = ChartDecimalSubtract(beyondPoint[coordinate == ChartCoordinateX ? 0 : 1],
                                                              direction ? global->end() : global->location());
            // The target is first fitted into the global range and then pushed past it by the
            // extra shift. It animates from the constrained range, starting when the edge is
            // reached.
            target->shiftEndToFitInRange(global.get());
            target->shiftLocationToFitInRange(global.get());
            target->setLocation(ChartDecimalAdd(target->location(), extraShift));
            queueRangeAnimation(coordinate, constrained, target, time, reachesEdge, momentumAnimationCurve_);
            // The bounce back starts when the overshoot ends.
            elapsed = reachesEdge + time;
        }
    } else if (moves) {
        // Already outside: only a short part of the move, then back.
        double time = momentumTime;
        NSDecimal part = shift;
        const NSDecimal two = ChartDecimalFromInteger(2);
        while (time > kLongestOvershoot && std::isfinite(time)) {
            time /= 2.0;
            part = ChartDecimalDivide(part, two);
        }
        target = old->mutableCopy();
        target->setLocation(ChartDecimalAdd(old->location(), part));
        queueRangeAnimation(coordinate, constrained, target, time, 0.0, momentumAnimationCurve_);
        elapsed = time;
    }

    // The bounce back into the global range. A bounce acceleration not above 0 would never arrive (and keep
    // the engine's timer running for good): the range then returns at once.
    const CGFloat gap = std::fabs(viewCoordinateForRange(constrained.get(), coordinate, !direction) -
                                  viewCoordinateForRange(target.get(), coordinate, !direction));
    const double bounceTime = bounceAcceleration_ > 0.0 ? std::sqrt(gap / bounceAcceleration_) : 0.0;
    // The bounce runs from the outside target back to the constrained range, delayed until the
    // earlier steps end, on the bounce curve.
    queueRangeAnimation(coordinate, target, constrained, bounceTime, elapsed, bounceAnimationCurve_);
}

void ChartXYPlotSpace::queueRangeAnimation(ChartCoordinate coordinate, const std::shared_ptr<ChartPlotRange>& from,
                                           const std::shared_ptr<ChartPlotRange>& to, double duration, double delay,
                                           ChartAnimationCurve curve)
{
    // Without a live shared owner of the plot space nothing is queued.
    const auto self = weak_from_this().lock();
    if (!self) return;
    const char* property = coordinate == ChartCoordinateX ? "xRange" : "yRange";
    // The plot space is both the animated object and the last argument. Only a returned operation
    // is tracked, and it is held weakly.
    if (auto operation = ChartAnimationPeriodAdditions::animate(self, property, from, to, duration, delay, curve, self))
        animations_.push_back(operation);
}

void ChartXYPlotSpace::animationDidFinish(const std::shared_ptr<ChartAnimationOperation>& operation)
{
    // Removes the finished operation and, in the same pass, any that no longer exist.
    std::erase_if(animations_, [&](const std::weak_ptr<ChartAnimationOperation>& weak) {
        const auto held = weak.lock();
        return !held || held == operation;
    });
}

void ChartXYPlotSpace::scaleBy(CGFloat interactionScale, CGPoint interactionPoint)
{
    const auto area = plotArea();
    // The pinch is ignored without a plot area, at a scale of 1e-6 or less, or with the point
    // outside the plot area. The point is used as given, in plot-area coordinates, without the
    // graph-to-plot-area conversion the pointing-device events apply.
    if (!area || interactionScale <= kSmallestPinchScale || !area->containsPoint(interactionPoint)) return;
    if (const auto theDelegate = delegate()) {
        const auto answer = theDelegate->plotSpaceShouldScaleByAboutPoint(this, interactionScale, interactionPoint);
        // Only an explicit false from the delegate stops the pinch; no answer lets it go on.
        if (answer && !*answer) return;
    }

    const NSDecimal scale = ChartDecimalFromCGFloat(interactionScale);
    NSDecimal point[2];
    plotPoint(point, 2, interactionPoint);
    // The length is divided by the scale, and the location is chosen so the pinch point keeps its
    // relative place. Example: range 0 to 100, point 40, scale 2 gives length 50 and location 40 -
    // 40 / 2 = 20, so 20 to 70 with 40 still at 40%.
    const auto scaled = [&](const ChartPlotRange& range, NSDecimal about) {
        const NSDecimal length = ChartDecimalDivide(range.length(), scale);
        const NSDecimal location =
            ChartDecimalGreaterThanOrEqualTo(length, ChartDecimalFromInteger(0))
                ? ChartDecimalSubtract(about, ChartDecimalDivide(ChartDecimalSubtract(about, range.minLimit()), scale))
                : ChartDecimalAdd(about, ChartDecimalDivide(ChartDecimalSubtract(range.maxLimit(), about), scale));
        return ChartPlotRange::plotRangeWithLocation(location, length);
    };
    const auto newX = scaled(*xRange_, point[ChartCoordinateX]);
    const auto newY = scaled(*yRange_, point[ChartCoordinateY]);

    // Without momentum for the moment, so that the result is held inside the global range.
    const bool momentumX = allowsMomentumX_;
    // Each flag reads false only while its own range is set, and is restored right after.
    allowsMomentumX_ = false;
    setXRange(newX);
    allowsMomentumX_ = momentumX;
    const bool momentumY = allowsMomentumY_;
    allowsMomentumY_ = false;
    setYRange(newY);
    allowsMomentumY_ = momentumY;
}
