#include "framework/Source/ChartXYPlotSpace.h"

#include <cmath>
#include <limits>

#include "framework/Source/ChartAnimationOperation.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

const NSCodingRegistrar<ChartXYPlotSpace> registrar("ChartXYPlotSpace");

std::shared_ptr<ChartPlotRange> unitRange()
{
    return ChartPlotRange::plotRangeWithLocation(ChartDecimalFromInteger(0), ChartDecimalFromInteger(1));
}

bool sameRange(const std::shared_ptr<ChartPlotRange>& a, const std::shared_ptr<ChartPlotRange>& b)
{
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
    case ChartScaleTypeLinear: return ChartXYPlotSpace::viewCoordinateForViewLength(viewLength, range, value);
    case ChartScaleTypeLog:
        return ChartXYPlotSpace::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(
            viewLength, range, ChartDecimalDoubleValue(value));
    }
    raiseUnsupportedScaleType();
}

CGFloat viewCoordinate(ChartScaleType scaleType, CGFloat viewLength, const ChartPlotRange* range, double value)
{
    switch (scaleType) {
    case ChartScaleTypeLinear:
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
    std::shared_ptr<ChartPlotRange>& range;
    std::shared_ptr<ChartPlotRange>& globalRange;
    ChartScaleType& scaleType;
    bool allowsMomentum;
};

ChartXYPlotSpace::ChartXYPlotSpace() : xRange_(unitRange()), yRange_(unitRange()) {}

ChartXYPlotSpace::~ChartXYPlotSpace() = default;

ChartXYPlotSpace::Axis ChartXYPlotSpace::axisFor(ChartCoordinate coordinate)
{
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
    if (!range) NSAssertionFailedParameter("range", "framework/Source/ChartXYPlotSpace", __LINE__);
    Axis axis = axisFor(coordinate);
    if (sameRange(range, axis.range)) return;

    std::shared_ptr<ChartPlotRange> proposed = axis.allowsMomentum ? range : constrainRange(range, axis.globalRange);
    auto theDelegate = delegate();
    if (theDelegate) {
        if (auto answer = theDelegate->plotSpaceWillChangePlotRangeToForCoordinate(this, proposed, coordinate)) {
            // A delegate that answers no range leaves the visible range as it is: a plot space always has one.
            if (!*answer) return;
            proposed = *answer;
        }
    }
    if (sameRange(proposed, axis.range)) return;

    axis.range = proposed->copy();
    postMappingChange();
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
    axis.globalRange = newGlobalRange ? newGlobalRange->copy() : nullptr;
    setRange(coordinate, constrainRange(axis.range, axis.globalRange));
}

void ChartXYPlotSpace::setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate)
{
    if (coordinate == ChartCoordinateX || coordinate == ChartCoordinateY) setRange(coordinate, newRange);
}

std::shared_ptr<ChartPlotRange> ChartXYPlotSpace::plotRangeForCoordinate(ChartCoordinate coordinate) const
{
    switch (coordinate) {
    case ChartCoordinateX: return xRange_;
    case ChartCoordinateY: return yRange_;
    }
    return nullptr;
}

std::shared_ptr<ChartPlotRange> ChartXYPlotSpace::constrainRange(const std::shared_ptr<ChartPlotRange>& existingRange,
                                                                 const std::shared_ptr<ChartPlotRange>& globalRange)
{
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
    return ChartScaleTypeLinear;
}

void ChartXYPlotSpace::postMappingChange()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartPlotSpaceCoordinateMappingDidChangeNotification,
                                                                static_cast<const ChartPlotSpace*>(this));
}

void ChartXYPlotSpace::postGraphNeedsRedraw()
{
    if (auto theGraph = graph())
        NSNotificationCenter::defaultCenter()->postNotificationName(ChartGraphNeedsRedrawNotification,
                                                                    static_cast<const ChartLayer*>(theGraph.get()));
}

// --- Transforms -----------------------------------------------------------------------------------

CGFloat ChartXYPlotSpace::viewCoordinateForViewLength(CGFloat viewLength, const ChartPlotRange* range, NSDecimal plotCoord)
{
    if (!range) return 0.0;
    NSDecimal factor = ChartDecimalDivide(ChartDecimalSubtract(plotCoord, range->location()), range->length());
    // A zero length divides into not-a-number: everything then sits at the start.
    if (NSDecimalIsNotANumber(&factor)) factor = ChartDecimalFromInteger(0);
    return ChartDecimalCGFloatValue(ChartDecimalMultiply(ChartDecimalFromCGFloat(viewLength), factor));
}

CGFloat ChartXYPlotSpace::viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(
    CGFloat viewLength, const ChartPlotRange* range, double plotCoord)
{
    if (!range || range->lengthDouble() == 0.0) return 0.0;
    return (plotCoord - range->locationDouble()) / range->lengthDouble() * viewLength;
}

CGFloat ChartXYPlotSpace::viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(
    CGFloat viewLength, const ChartPlotRange* range, double plotCoord)
{
    if (!range || range->minLimitDouble() <= 0.0 || range->maxLimitDouble() <= 0.0 || plotCoord <= 0.0) return 0.0;
    const double logLocation = std::log10(range->locationDouble());
    const double logEnd = std::log10(range->endDouble());
    return (std::log10(plotCoord) - logLocation) / (logEnd - logLocation) * viewLength;
}

NSDecimal ChartXYPlotSpace::plotCoordinateForViewLength(CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength)
{
    if (boundsLength == 0.0) return ChartDecimalFromInteger(0);
    const NSDecimal location = range ? range->location() : ChartDecimalFromInteger(0);
    const NSDecimal length = range ? range->length() : ChartDecimalFromInteger(0);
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
    return std::pow(10.0, logLocation + (logEnd - logLocation) * viewLength / boundsLength);
}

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
    return std::numeric_limits<CGFloat>::quiet_NaN();
}

// --- Point conversions ----------------------------------------------------------------------------

CGPoint ChartXYPlotSpace::plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count)
{
    (void)ChartPlotSpace::plotAreaViewPointForPlotPoint(plotPoint, count);
    const auto area = plotArea();
    if (!area) return CGPointZero;
    const CGSize size = area->bounds().size;
    const CGFloat x = viewCoordinate(xScaleType_, size.width, xRange_.get(), plotPoint[ChartCoordinateX]);
    const CGFloat y = viewCoordinate(yScaleType_, size.height, yRange_.get(), plotPoint[ChartCoordinateY]);
    return {x, y};
}

CGPoint ChartXYPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(const double* plotPoint, uint64_t count)
{
    (void)ChartPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(plotPoint, count);
    const auto area = plotArea();
    if (!area) return CGPointZero;
    const CGSize size = area->bounds().size;
    const CGFloat x = viewCoordinate(xScaleType_, size.width, xRange_.get(), plotPoint[ChartCoordinateX]);
    const CGFloat y = viewCoordinate(yScaleType_, size.height, yRange_.get(), plotPoint[ChartCoordinateY]);
    return {x, y};
}

void ChartXYPlotSpace::plotPoint(NSDecimal* plotPoint, uint64_t count, CGPoint point)
{
    ChartPlotSpace::plotPoint(plotPoint, count, point);
    const auto area = plotArea();
    if (!area) {
        plotPoint[ChartCoordinateX] = ChartDecimalFromInteger(0);
        plotPoint[ChartCoordinateY] = ChartDecimalFromInteger(0);
        return;
    }
    const CGSize size = area->bounds().size;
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

// --- Fitting --------------------------------------------------------------------------------------

void ChartXYPlotSpace::scaleToFitPlots(const std::vector<std::shared_ptr<ChartPlot>>& plots)
{
    if (plots.empty()) return;
    std::shared_ptr<ChartMutablePlotRange> unionX;
    std::shared_ptr<ChartMutablePlotRange> unionY;
    for (const auto& plot : plots) {
        const auto plotX = plot->plotRangeForCoordinate(ChartCoordinateX);
        const auto plotY = plot->plotRangeForCoordinate(ChartCoordinateY);
        if (!unionX && plotX) unionX = plotX->mutableCopy();
        if (!unionY && plotY) unionY = plotY->mutableCopy();
        if (unionX) unionX->unionPlotRange(plotX.get());
        if (unionY) unionY->unionPlotRange(plotY.get());
    }
    const NSDecimal zero = ChartDecimalFromInteger(0);
    if (unionX) {
        if (ChartDecimalEquals(unionX->length(), zero)) unionX->unionPlotRange(xRange_.get());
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
    xScaleType_ = ChartScaleType(coder.decodeInt32ForKey("ChartXYPlotSpace.xScaleType"));
    yScaleType_ = ChartScaleType(coder.decodeInt32ForKey("ChartXYPlotSpace.yScaleType"));
    if (coder.containsValueForKey("ChartXYPlotSpace.allowsMomentum")) {
        setAllowsMomentum(coder.decodeBoolForKey("ChartXYPlotSpace.allowsMomentum"));
    } else {
        allowsMomentumX_ = coder.decodeBoolForKey("ChartXYPlotSpace.allowsMomentumX");
        allowsMomentumY_ = coder.decodeBoolForKey("ChartXYPlotSpace.allowsMomentumY");
    }
    momentumAnimationCurve_ = ChartAnimationCurve(coder.decodeInt32ForKey("ChartXYPlotSpace.momentumAnimationCurve"));
    bounceAnimationCurve_ = ChartAnimationCurve(coder.decodeInt32ForKey("ChartXYPlotSpace.bounceAnimationCurve"));
    momentumAcceleration_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartXYPlotSpace.momentumAcceleration");
    bounceAcceleration_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartXYPlotSpace.bounceAcceleration");
    resetInteractionState();
}

void ChartXYPlotSpace::resetInteractionState()
{
    lastDragPoint_ = CGPointZero;
    lastDisplacement_ = CGPointZero;
    lastDragTime_ = 0.0;
    lastDeltaTime_ = 0.0;
    isDragging_ = false;
    animations_.clear();
}
