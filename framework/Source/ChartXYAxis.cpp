/*
 * Implements an axis that lies along the x or y direction of a two-dimensional plot space and
 * draws itself there. A value along the axis becomes a view point through plotAreaPoint, then
 * viewPointForOrthogonalCoordinateDecimal, then viewPointForCoordinateDecimalNumber. That last
 * step places the axis across the plot at orthogonalCoordinateDecimal_, unless axisConstraints_
 * supplies the position instead. renderAsVectorInContext relabels, then draws the minor and major
 * ticks and the axis line with its caps; grid lines, alternating bands and limit bands have their
 * own drawing entry points, which read the same tick locations and ranges. Both setters redraw and
 * relayout only on a real change, and archiving stores their two fields after the base axis.
 */
#include "framework/Source/ChartXYAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/Source/ChartConstraints.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLimitBand.h"
#include "framework/Source/ChartLineCap.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGContext.h"

namespace {

const NSCodingRegistrar<ChartXYAxis> registrarOfChartXYAxis("ChartXYAxis");

using Align = ChartPoint (*)(const CGContextRef&, ChartPoint);

// Pixel corners for whole line widths on a layer drawn at more than one pixel per point (the line
// then covers whole pixels), pixel centres otherwise. Without a style: pixel centres.
Align alignmentFor(const ChartLayer& layer, const ChartLineStyle* style)
{
    if (!style) return ChartAlignPointToUserSpace;
    const CGFloat width = style->lineWidth();
    // Example: at a scale of 2, a width of 1 gives pixel corners and a width of 1.5 gives pixel
    // centres. At a scale of 1 every width gives pixel centres.
    if (layer.contentsScale() > 1.0 && width == std::round(width)) return ChartAlignIntegralPointToUserSpace;
    return ChartAlignPointToUserSpace;
}

bool labelsOnlyInsideRange(ChartAxisLabelingPolicy policy)
{
    // For these two policies the drawing methods skip locations outside the axis's visible range.
    // For the other policies they pass no range and draw every location.
    return policy == ChartAxisLabelingPolicyNone || policy == ChartAxisLabelingPolicyLocationsProvided;
}

NSDecimal zero()
{
    // Zero comes from the small-value decimal table, so after its first use this costs a lock
    // rather than a text parse.
    return ChartDecimalFromInteger(0);
}

}  // namespace

ChartXYAxis::ChartXYAxis(CGRect newFrame) : ChartAxis(newFrame) {}

// Copies the two fields this class adds; the base copy covers the rest.
ChartXYAxis::ChartXYAxis(const ChartXYAxis& layer, InitWithLayer tag)
    : ChartAxis(layer, tag), orthogonalCoordinateDecimal_(layer.orthogonalCoordinateDecimal_),
      axisConstraints_(layer.axisConstraints_)
{
}

void ChartXYAxis::setOrthogonalCoordinateDecimal(NSDecimal newCoordinate)
{
    // Setting an equal value does nothing, so no redraw or relayout is marked.
    if (ChartDecimalEquals(newCoordinate, orthogonalCoordinateDecimal_)) return;
    orthogonalCoordinateDecimal_ = newCoordinate;
    setNeedsDisplay();
    setNeedsLayout();
}

void ChartXYAxis::setAxisConstraints(const std::shared_ptr<ChartConstraints>& newConstraints)
{
    // With no constraints set yet, any new value is stored and marks a redraw, null included.
    if (axisConstraints_ && axisConstraints_->isEqualToConstraint(newConstraints.get())) return;
    axisConstraints_ = newConstraints;
    setNeedsDisplay();
    setNeedsLayout();
}

void ChartXYAxis::setCoordinate(ChartCoordinate newCoordinate)
{
    if (newCoordinate == coordinate()) return;
    // Checked before anything is stored, so that a bad coordinate leaves the axis as it was.
    if (newCoordinate != ChartCoordinateX && newCoordinate != ChartCoordinateY)
        NSException::raise(NSInvalidArgumentException,
                           NSString::format("Invalid coordinate: %lu", static_cast<unsigned long>(newCoordinate)));
    ChartAxis::setCoordinate(newCoordinate);
    // A label alignment that fits the new direction is kept. An x axis keeps left, centre or right
    // and otherwise gets centre; a y axis keeps top, middle or bottom and otherwise gets middle.
    const ChartAlignment alignment = labelAlignment();
    if (newCoordinate == ChartCoordinateX) {
        if (alignment != ChartAlignmentLeft && alignment != ChartAlignmentCenter && alignment != ChartAlignmentRight)
            setLabelAlignment(ChartAlignmentCenter);
    } else if (alignment != ChartAlignmentTop && alignment != ChartAlignmentMiddle && alignment != ChartAlignmentBottom) {
        setLabelAlignment(ChartAlignmentMiddle);
    }
}

// --- Geometry ---------------------------------------------------------------------------------------

CGPoint ChartXYAxis::plotAreaPoint(NSDecimal coordinateValue, NSDecimal orthogonalValue) const
{
    const auto& space = plotSpace();
    // Without a plot space this returns the origin.
    if (!space) return CGPointZero;
    NSDecimal plotPoint[2];
    // The axis value goes into the slot of its own coordinate and the orthogonal value into the
    // other. Example: for a y axis, 5 along it and 2 across it give the plot point {2, 5}.
    plotPoint[coordinate() == ChartCoordinateY ? 1 : 0] = coordinateValue;
    plotPoint[ChartOrthogonalCoordinate(coordinate())] = orthogonalValue;
    return space->plotAreaViewPointForPlotPoint(plotPoint, 2);
}

CGPoint ChartXYAxis::viewPointForOrthogonalCoordinateDecimal(NSDecimal orthogonalCoord, NSDecimal coordinateValue) const
{
    if (!plotSpace()) return CGPointZero;
    const CGPoint point = plotAreaPoint(coordinateValue, orthogonalCoord);
    const auto area = plotArea();
    // The plot space answers in plot-area coordinates. Converting from the plot area layer gives
    // this layer's coordinates; without a plot area the point is used as is.
    return area ? convertPointFromLayer(point, area.get()) : point;
}

void ChartXYAxis::orthogonalCoordinateViewLowerBound(CGFloat* lower, CGFloat* upper) const
{
    const ChartCoordinate orthogonal = ChartOrthogonalCoordinate(coordinate());
    const auto space = plotSpace();
    const auto orthogonalRange = space ? space->plotRangeForCoordinate(orthogonal) : nullptr;
    if (!orthogonalRange)
        NSAssertionFailed("The orthogonalRange was nil in orthogonalCoordinateViewLowerBound:upperBound:",
                          "framework/Source/ChartXYAxis", __LINE__);
    // Only the orthogonal component of these points is read, so the value along the axis (zero)
    // does not change the result.
    const CGPoint lowerPoint = viewPointForOrthogonalCoordinateDecimal(orthogonalRange->location(), zero());
    const CGPoint upperPoint = viewPointForOrthogonalCoordinateDecimal(orthogonalRange->end(), zero());
    switch (coordinate()) {
    // An x axis lies across y, so its bounds are y values, and a y axis's bounds are x values. Any
    // other coordinate falls through to not-a-number.
    case ChartCoordinateX: *lower = lowerPoint.y, *upper = upperPoint.y; return;
    case ChartCoordinateY: *lower = lowerPoint.x, *upper = upperPoint.x; return;
    }
    *lower = *upper = std::numeric_limits<CGFloat>::quiet_NaN();
}

CGPoint ChartXYAxis::viewPointForCoordinateDecimalNumber(NSDecimal coordinateDecimalNumber) const
{
    // The point lies on the axis at orthogonalCoordinateDecimal_ across it; constraints, when set,
    // replace only the across component.
    CGPoint point = viewPointForOrthogonalCoordinateDecimal(orthogonalCoordinateDecimal_, coordinateDecimalNumber);
    if (axisConstraints_) {
        CGFloat lower = 0.0, upper = 0.0;
        orthogonalCoordinateViewLowerBound(&lower, &upper);
        // A reversed orthogonal range gives its bounds the other way round; the constraints want them in order.
        const CGFloat position = axisConstraints_->positionForLowerBound(std::min(lower, upper), std::max(lower, upper));
        if (coordinate() == ChartCoordinateX) point.y = position;
        else if (coordinate() == ChartCoordinateY) point.x = position;
    }
    // A not-a-number component is logged and then set to 0, so callers of this method never get
    // one.
    if (std::isnan(point.x) || std::isnan(point.y)) {
        NSLog("[ChartXYAxis viewPointForCoordinateDecimalNumber:%@] was %@", NSDecimalString(&coordinateDecimalNumber),
              ChartStringFromPoint(point));
        if (std::isnan(point.x)) point.x = 0.0;
        if (std::isnan(point.y)) point.y = 0.0;
    }
    return point;
}

NSDecimal ChartXYAxis::defaultTitleLocation() const
{
    const auto space = plotSpace();
    const auto range = space ? space->plotRangeForCoordinate(coordinate()) : nullptr;
    if (!range) return zero();
    // On a log scale the title goes at the geometric mean of the two ends. Example: a range from 1
    // to 100 gives logs 0 and 2, whose mean 1 gives 10.
    if (space->scaleTypeForCoordinate(coordinate()) == ChartScaleTypeLog) {
        const double location = range->locationDouble();
        const double end = range->endDouble();
        // The start must be above zero for its logarithm to exist; otherwise the arithmetic
        // midpoint is used.
        if (location > 0.0 && end >= 0.0)
            return ChartDecimalFromDouble(std::pow(10.0, (std::log10(location) + std::log10(end)) / 2.0));
    }
    return range->midPoint();
}

std::shared_ptr<ChartMutablePlotRange> ChartXYAxis::rangeForCoordinate(ChartCoordinate forCoordinate,
                                                                       const ChartPlotRange* limit) const
{
    const auto space = plotSpace();
    const auto range = space ? space->plotRangeForCoordinate(forCoordinate) : nullptr;
    if (!range) return nullptr;
    // The intersection is applied to the result of mutableCopy, not to the plot space's own range;
    // a null limit leaves the full range.
    auto copy = range->mutableCopy();
    if (limit) copy->intersectionPlotRange(limit);
    return copy;
}

// --- Ticks and the axis line ------------------------------------------------------------------------

void ChartXYAxis::drawTicksInContext(const CGContextRef& context, const ChartTickLocationSet& locations, CGFloat length,
                                     const ChartPlotRange* range, bool major)
{
    const auto& style = major ? majorTickLineStyle() : minorTickLineStyle();
    if (!style) return;
    CGFloat startFactor = 0.0, endFactor = 0.0;
    // The factors scale the tick length on each side of the axis. Example: with length 6, positive
    // runs from 0 to 6, none from -3 to 3 and negative from 0 to -6. An unknown sign leaves both
    // factors at 0, which gives zero-length ticks.
    switch (tickDirection()) {
    case ChartSignPositive: endFactor = 1.0; break;
    case ChartSignNone: startFactor = -0.5, endFactor = 0.5; break;
    case ChartSignNegative: endFactor = -1.0; break;
    default: NSLog("Invalid sign in [ChartXYAxis drawTicksInContext:]");
    }
    const bool validCoordinate = coordinate() == ChartCoordinateX || coordinate() == ChartCoordinateY;
    // An invalid coordinate is logged, but drawing goes on; its ticks stay at their base point
    // with no length.
    if (!validCoordinate) NSLog("Invalid coordinate in [ChartXYAxis drawTicksInContext:]");

    // The alignment is chosen once per call, from the style and the layer's scale, and is used for
    // both ends of every tick.
    const Align align = alignmentFor(*this, style.get());
    style->setLineStyleInContext(context);
    // All ticks go into one path, which is stroked once at the end.
    CGContextBeginPath(context);
    for (const NSDecimal& location : locations) {
        // A null range, as the other labeling policies give, draws every location.
        if (range && !range->contains(location)) continue;
        const CGPoint base = viewPointForCoordinateDecimalNumber(location);
        CGPoint start = base, end = base;
        if (coordinate() == ChartCoordinateX) {
            start.y += startFactor * length;
            end.y += endFactor * length;
        } else if (coordinate() == ChartCoordinateY) {
            start.x += startFactor * length;
            end.x += endFactor * length;
        }
        start = align(context, start);
        end = align(context, end);
        CGContextMoveToPoint(context, start.x, start.y);
        CGContextAddLineToPoint(context, end.x, end.y);
    }
    style->strokePathInContext(context);
}

void ChartXYAxis::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    ChartAxis::renderAsVectorInContext(context);
    // Called before the tick locations are read, so drawing uses whatever this relabelling
    // produced.
    relabel();

    // The axis's own range, cut to visibleRange when one is set. It limits the ticks only for the
    // two policies and otherwise serves as the axis line's default range.
    const auto range = rangeForCoordinate(coordinate(), visibleRange().get());
    const ChartPlotRange* labeledRange = labelsOnlyInsideRange(labelingPolicy()) ? range.get() : nullptr;
    // Major ticks over minor ones.
    drawTicksInContext(context, minorTickLocations(), minorTickLength(), labeledRange, false);
    drawTicksInContext(context, majorTickLocations(), majorTickLength(), labeledRange, true);

    // There is nothing more to draw when there is neither a line style nor a cap.
    if (!axisLineStyle() && !axisLineCapMin() && !axisLineCapMax()) return;
    // The line may run beyond the plot range (visibleAxisRange replaces it, it does not limit it).
    const std::shared_ptr<ChartPlotRange> lineRange = visibleAxisRange() ? visibleAxisRange()->copy() : range;
    if (lineRange) drawAxisLine(context, lineRange.get());
}

void ChartXYAxis::drawAxisLine(const CGContextRef& context, const ChartPlotRange* range)
{
    // The alignment comes from the line style even when caps are drawn without one; with no style
    // it is pixel centres.
    const Align align = alignmentFor(*this, axisLineStyle().get());
    if (const auto& style = axisLineStyle()) {
        const CGPoint start = align(context, viewPointForCoordinateDecimalNumber(range->location()));
        const CGPoint end = align(context, viewPointForCoordinateDecimalNumber(range->end()));
        style->setLineStyleInContext(context);
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, start.x, start.y);
        CGContextAddLineToPoint(context, end.x, end.y);
        style->strokePathInContext(context);
    }
    if (!axisLineCapMin() && !axisLineCapMax()) return;
    // The caps point away from the range's middle, whichever way the range runs.
    const CGFloat sign = range->lengthDouble() >= 0.0 ? 1.0 : -1.0;
    CGPoint direction = CGPointZero;
    // The direction runs along x for an x axis and along y for a y axis; any other coordinate
    // leaves it zero.
    if (coordinate() == ChartCoordinateX) direction = {sign, 0.0};
    else if (coordinate() == ChartCoordinateY) direction = {0.0, sign};
    if (const auto& cap = axisLineCapMin()) {
        const CGPoint at = align(context, viewPointForCoordinateDecimalNumber(range->minLimit()));
        // The min cap points opposite to the direction, and the max cap along it.
        cap->renderAsVectorInContext(context, at, {-direction.x, -direction.y});
    }
    if (const auto& cap = axisLineCapMax()) {
        const CGPoint at = align(context, viewPointForCoordinateDecimalNumber(range->maxLimit()));
        cap->renderAsVectorInContext(context, at, direction);
    }
}

// --- Grid lines -------------------------------------------------------------------------------------

void ChartXYAxis::drawGridLinesInContext(const CGContextRef& context, bool major)
{
    const auto& style = major ? majorGridLineStyle() : minorGridLineStyle();
    if (!style) return;
    // Grid lines are drawn by a separate call, so the base render and relabel also run here before
    // the tick locations are read.
    ChartAxis::renderAsVectorInContext(context);
    relabel();
    const auto space = plotSpace();
    if (!space) return;

    const ChartTickLocationSet& locations = major ? majorTickLocations() : minorTickLocations();
    const ChartCoordinate orthogonal = ChartOrthogonalCoordinate(coordinate());
    // gridLinesRange limits how far the lines run across the plot. Without an orthogonal range
    // both ends are zero, and each line has no length.
    const auto orthogonalRange = rangeForCoordinate(orthogonal, gridLinesRange().get());
    const auto labeledRange =
        labelsOnlyInsideRange(labelingPolicy()) ? rangeForCoordinate(coordinate(), visibleRange().get()) : nullptr;

    const NSDecimal orthogonalStart = orthogonalRange ? orthogonalRange->location() : zero();
    const NSDecimal orthogonalEnd = orthogonalRange ? orthogonalRange->end() : zero();
    const auto area = plotArea();
    // Plot-area points are shifted by this one offset rather than being converted one by one.
    const CGPoint offset = area ? convertPointFromLayer(bounds().origin, area.get()) : bounds().origin;

    const Align align = alignmentFor(*this, style.get());
    CGContextBeginPath(context);
    for (const NSDecimal& location : locations) {
        // As with ticks, locations outside the visible range are skipped only for the two
        // policies.
        if (labeledRange && !labeledRange->contains(location)) continue;
        CGPoint start = plotAreaPoint(location, orthogonalStart);
        CGPoint end = plotAreaPoint(location, orthogonalEnd);
        start = align(context, {start.x + offset.x, start.y + offset.y});
        end = align(context, {end.x + offset.x, end.y + offset.y});
        CGContextMoveToPoint(context, start.x, start.y);
        CGContextAddLineToPoint(context, end.x, end.y);
    }
    // The style is applied after the path is built, and stroking uses it for the whole path at
    // once.
    style->setLineStyleInContext(context);
    style->strokePathInContext(context);
}

// --- Bands ------------------------------------------------------------------------------------------

void ChartXYAxis::fillBand(const CGContextRef& context, const ChartFill& fill, NSDecimal from, NSDecimal to,
                           NSDecimal orthogonalStart, NSDecimal orthogonalEnd) const
{
    const CGPoint a = plotAreaPoint(from, orthogonalStart);
    const CGPoint b = plotAreaPoint(to, orthogonalEnd);
    // The two corners can come in any order, so the rectangle takes the smaller of each coordinate
    // and the absolute differences. Example: corners (30, 20) and (10, 50) give origin (10, 20)
    // and a size of 20 by 30.
    const CGRect rect = CGRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
    // Both edges are rounded to pixel corners, so neighbouring bands that share a boundary still
    // meet there.
    fill.fillRect(ChartAlignIntegralRectToUserSpace(context, rect), context);
}

void ChartXYAxis::drawBackgroundBandsInContext(const CGContextRef& context)
{
    const FillList& fills = alternatingBandFills();
    // Bands need at least one fill and one major tick.
    if (fills.empty() || majorTickLocations().empty()) return;
    const auto range = rangeForCoordinate(coordinate(), visibleRange().get());
    const auto orthogonalRange = rangeForCoordinate(ChartOrthogonalCoordinate(coordinate()), gridLinesRange().get());

    std::vector<NSDecimal> locations(majorTickLocations().begin(), majorTickLocations().end());
    // For a reversed range the ticks are walked from the range's start, so the bands start there
    // too.
    if (range && ChartDecimalLessThan(range->length(), zero())) std::reverse(locations.begin(), locations.end());

    const NSDecimal nan = ChartDecimalNaN();
    const NSDecimal orthogonalStart = orthogonalRange ? orthogonalRange->location() : nan;
    const NSDecimal orthogonalEnd = orthogonalRange ? orthogonalRange->end() : nan;
    // Each band runs from the previous boundary to the next tick; the first boundary is the
    // range's start.
    NSDecimal last = range ? range->location() : nan;
    size_t bandIndex = 0;
    for (const NSDecimal& location : locations) {
        // A tick on the range's start (or on the previous tick) opens no empty band.
        if (!ChartDecimalEquals(ChartDecimalSubtract(location, last), zero())) {
            const auto& fill = fills[bandIndex];
            // The fill index moves only for non-empty bands, and a null fill leaves its band
            // unfilled but still takes its turn. Example: a range from 0 to 9, ticks 0, 2, 4, 6
            // and 8, and fills A and B. Tick 0 opens nothing, then A fills 0–2, B 2–4, A 4–6 and B
            // 6–8, and the remainder 8–9 gets A.
            bandIndex = (bandIndex + 1) % fills.size();
            if (fill) fillBand(context, *fill, location, last, orthogonalStart, orthogonalEnd);
        }
        last = location;
    }
    const NSDecimal end = range ? range->end() : nan;
    // The remainder past the last tick, up to the range's end, takes the next fill in turn.
    if (!ChartDecimalEquals(last, end)) {
        if (const auto& fill = fills[bandIndex]) fillBand(context, *fill, end, last, orthogonalStart, orthogonalEnd);
    }
}

void ChartXYAxis::drawBackgroundLimitsInContext(const CGContextRef& context)
{
    const LimitBandList& bands = mutableBackgroundLimitBands();
    if (bands.empty()) return;
    const auto range = rangeForCoordinate(coordinate(), visibleRange().get());
    const auto orthogonalRange = rangeForCoordinate(ChartOrthogonalCoordinate(coordinate()), gridLinesRange().get());
    const NSDecimal orthogonalStart = orthogonalRange ? orthogonalRange->location() : zero();
    const NSDecimal orthogonalEnd = orthogonalRange ? orthogonalRange->end() : zero();
    for (const auto& band : bands) {
        // A band without a fill or a range is skipped.
        if (!band || !band->fill() || !band->range()) continue;
        auto bandRange = band->range()->mutableCopy();
        // Each band is cut to the visible part of the axis's range before filling. Its orthogonal
        // span is the grid-lines range, or zero to zero without one.
        if (range) bandRange->intersectionPlotRange(range.get());
        fillBand(context, *band->fill(), bandRange->location(), bandRange->end(), orthogonalStart, orthogonalEnd);
    }
}

// --- Description and archiving ---------------------------------------------------------------------

std::string ChartXYAxis::description() const
{
    const auto space = plotSpace();
    const auto range = space ? space->plotRangeForCoordinate(coordinate()) : nullptr;
    const std::string rangeText = range ? range->description() : "(null)";
    // The range's ends are given in view coordinates, so the text shows where the axis lands on
    // screen.
    const CGPoint start = range ? viewPointForCoordinateDecimalNumber(range->location()) : CGPointZero;
    const CGPoint end = range ? viewPointForCoordinateDecimalNumber(range->end()) : CGPointZero;
    return NSString::format("<%@ with range: %@ viewCoordinates: %@ to %@>", ChartAxis::description(), rangeText,
                            ChartStringFromPoint(start), ChartStringFromPoint(end));
}

void ChartXYAxis::encodeWithCoder(NSCoder& coder) const
{
    ChartAxis::encodeWithCoder(coder);
    // The keys written here are the ones initWithCoder reads back.
    ChartExtensions::encodeDecimal(coder, orthogonalCoordinateDecimal_, "ChartXYAxis.orthogonalCoordinateDecimal");
    coder.encodeObject(axisConstraints_, "ChartXYAxis.axisConstraints");
}

void ChartXYAxis::initWithCoder(NSCoder& coder)
{
    // The base axis is decoded first, as it is encoded first.
    ChartAxis::initWithCoder(coder);
    orthogonalCoordinateDecimal_ = ChartExtensions::decodeDecimalForKey(coder, "ChartXYAxis.orthogonalCoordinateDecimal");
    axisConstraints_ = coder.decodeObjectOfClass<ChartConstraints>("ChartXYAxis.axisConstraints");
}
