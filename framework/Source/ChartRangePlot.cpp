/*
 * Draws each data record as a range mark. Bars run up and down from the centre (x, y) by the high
 * and low extents and sideways by the left and right ones; caps cross their ends, and a gap is
 * left around the centre. With an area fill, a band is painted beneath, following the highs
 * forward and the lows back. reloadDataInIndexRange loads per-field caches from the data source,
 * and viewPointsOfRecords maps them through the plot space into one set of view points. Drawing,
 * legend swatches and hit testing all work from those points.
 */
#include "framework/Source/ChartRangePlot.h"

#include <cmath>
#include <limits>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartRangePlotDataSource.h"
#include "framework/Source/ChartRangePlotDelegate.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

const NSCodingRegistrar<ChartRangePlot> registrarOfChartRangePlot("ChartRangePlot");

// Marks a view coordinate that has no value; every drawing step tests with isnan before using one.
constexpr double kRangePlotNaN = std::numeric_limits<double>::quiet_NaN();

template <class T>
std::shared_ptr<T> rangePlotCopyOf(const std::shared_ptr<T>& object)
{
    // Null stays null; otherwise a copy is made, so the plot never shares a style object with the
    // caller.
    return object ? object->copy() : nullptr;
}

}  // namespace

// What viewPointsOfRecords returns: count records, each with a draw flag and a view point, both
// sized to count.
struct ChartRangePlot::Records {
    uint64_t count = 0;
    std::unique_ptr<bool[]> flags;
    std::vector<ChartRangeViewPoint> points;
};

// A bar line style exists from the start, so ranges are stroked before any style is set.
ChartRangePlot::ChartRangePlot(CGRect newFrame) : ChartPlot(newFrame), barLineStyle_(std::make_shared<ChartLineStyle>())
{
    setLabelField(ChartRangePlotFieldX);
}

// Copies the style pointers, not the styles, so this layer shares its style objects with the one
// it is made from.
ChartRangePlot::ChartRangePlot(const ChartRangePlot& layer, InitWithLayer tag)
    : ChartPlot(layer, tag),
      barLineStyle_(layer.barLineStyle_),
      barWidth_(layer.barWidth_),
      gapHeight_(layer.gapHeight_),
      gapWidth_(layer.gapWidth_),
      areaFill_(layer.areaFill_),
      areaBorderLineStyle_(layer.areaBorderLineStyle_)
{
}

// --- Styles -----------------------------------------------------------------------------------------------

void ChartRangePlot::styleChanged()
{
    // Style changes also redraw the legend, since swatches show the fill, border and bar line. The
    // width and gap setters below only redraw the plot.
    setNeedsDisplay();
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartLegendNeedsRedrawForPlotNotification,
                                                                static_cast<const ChartPlot*>(this));
}

void ChartRangePlot::setBarLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    // The comparison is by pointer against the stored copy, so passing the same object again still
    // makes a new copy and redraws.
    if (newStyle == barLineStyle_) return;
    barLineStyle_ = rangePlotCopyOf(newStyle);
    styleChanged();
}

void ChartRangePlot::setAreaFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == areaFill_) return;
    areaFill_ = rangePlotCopyOf(newFill);
    styleChanged();
}

void ChartRangePlot::setAreaBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == areaBorderLineStyle_) return;
    areaBorderLineStyle_ = rangePlotCopyOf(newStyle);
    styleChanged();
}

void ChartRangePlot::setBarWidth(CGFloat newWidth)
{
    if (newWidth == barWidth_) return;
    barWidth_ = newWidth;
    setNeedsDisplay();
}

void ChartRangePlot::setGapHeight(CGFloat newHeight)
{
    if (newHeight == gapHeight_) return;
    gapHeight_ = newHeight;
    setNeedsDisplay();
}

void ChartRangePlot::setGapWidth(CGFloat newWidth)
{
    if (newWidth == gapWidth_) return;
    gapWidth_ = newWidth;
    setNeedsDisplay();
}

void ChartRangePlot::setBarLineStyles(std::vector<ChartPlotCacheEntry> styles)
{
    // Per-record bar line styles, stored under the key that barLineStyleForIndex reads.
    cacheArray(std::move(styles), "barLineStyles");
    setNeedsDisplay();
}

std::shared_ptr<ChartLineStyle> ChartRangePlot::barLineStyleForIndex(uint64_t index) const
{
    const std::optional<ChartPlotCacheEntry> entry = cachedValueForKey("barLineStyles", index);
    // A missing entry, a null entry or the nil-data placeholder all fall back to the plot-wide bar
    // line style. That style may itself be null, and then the record is not drawn.
    if (!entry || ChartCacheEntryIsNull(*entry) || ChartCacheEntryIsNilData(*entry)) return barLineStyle_;
    return ChartCacheEntryObject<ChartLineStyle>(*entry);
}

// --- Data -----------------------------------------------------------------------------------------------------

ChartNumericData::NumberArray ChartRangePlot::numberArrayForField(uint64_t field) const
{
    ChartNumericData::NumberArray values;
    const auto numbers = cachedNumbersForField(field);
    if (!numbers) return values;
    // One entry per cached sample, each from cachedNumberForField; with no cache for the field the
    // result is empty.
    for (uint64_t i = 0; i < numbers->numberOfSamples(); ++i) values.push_back(cachedNumberForField(field, i));
    return values;
}

std::vector<uint64_t> ChartRangePlot::fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const
{
    // Only the centre fields map to coordinates. The extents are offsets from the centre, not
    // positions, so they are not listed.
    switch (coordinate) {
    case ChartCoordinateX: return {ChartRangePlotFieldX};
    case ChartCoordinateY: return {ChartRangePlotFieldY};
    }
    NSException::raise(ChartException, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
}

void ChartRangePlot::reloadDataInIndexRange(NSRange indexRange)
{
    ChartPlot::reloadDataInIndexRange(indexRange);
    // When the data source's all-fields form answers, the numbers are cached there and nothing
    // below runs, per-record bar line styles included.
    if (loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) return;
    if (!dataSource()) {
        // Without a data source, every identifier from X through Right is cached empty, so no old
        // values stay behind.
        for (uint64_t field = ChartRangePlotFieldX; field <= ChartRangePlotFieldRight; ++field)
            cacheNumbers(ChartPlotNumbers{}, field);
        return;
    }
    for (uint64_t field = ChartRangePlotFieldX; field <= ChartRangePlotFieldRight; ++field)
        cacheNumbers(numbersFromDataSourceForField(field, indexRange), field, indexRange.location);
    reloadBarLineStylesInIndexRange(indexRange);
}

void ChartRangePlot::reloadBarLineStylesInIndexRange(NSRange indexRange)
{
    auto* source = dynamic_cast<ChartRangePlotDataSource*>(dataSource().get());
    if (!source) return;
    // The range form is asked first. When it answers, its array is cached at the range's start and
    // the per-record form is never asked.
    if (auto styles = source->barLineStylesForRangePlot(this, indexRange)) {
        cacheArray(*styles, "barLineStyles", indexRange.location);
        return;
    }
    std::vector<ChartPlotCacheEntry> styles;
    // Records are asked one by one. Nothing is cached unless every record in the range answers,
    // since the first unanswered one returns before the cache call.
    for (uint64_t i = indexRange.location; i < NSMaxRange(indexRange); ++i) {
        std::optional<ChartPlotCacheEntry> style = source->barLineStyleForRangePlot(this, i);
        if (!style) return;   // the per-record form is not answered either
        // A null answer becomes the nil-data placeholder, which barLineStyleForIndex reads as the
        // plot-wide style.
        styles.push_back(ChartCacheEntryIsNull(*style) ? nilData() : *style);
    }
    cacheArray(styles, "barLineStyles", indexRange.location);
}

// --- Points -----------------------------------------------------------------------------------------------------

void ChartRangePlot::calculatePointsToDraw(bool* pointDrawFlags, uint64_t numberOfPoints, ChartXYPlotSpace& plotSpace,
                                           bool)
{
    if (numberOfPoints == 0) return;
    // The band must pass through every record, including those outside the visible ranges, so it
    // can run on to the plot area's edges. Every record is therefore flagged, and
    // calculateViewPoints then drops the NaN ones.
    if (areaFill_) {
        std::fill(pointDrawFlags, pointDrawFlags + numberOfPoints, true);
        return;
    }
    const ChartPlotRange& xRange = *plotSpace.xRange();
    const ChartPlotRange& yRange = *plotSpace.yRange();
    const bool doubles = doublePrecisionCache();
    for (uint64_t i = 0; i < numberOfPoints; ++i) {
        const double x = cachedDoubleForField(ChartRangePlotFieldX, i);
        const double y = cachedDoubleForField(ChartRangePlotFieldY, i);
        // Range membership is tested in the precision the cache holds; the NaN test uses the
        // double values in either case.
        const bool inside = doubles ? xRange.compareToDouble(x) == ChartNumberInRange && yRange.compareToDouble(y) == ChartNumberInRange
                                    : xRange.compareToDecimal(cachedDecimalForField(ChartRangePlotFieldX, i)) == ChartNumberInRange &&
                                          yRange.compareToDecimal(cachedDecimalForField(ChartRangePlotFieldY, i)) == ChartNumberInRange;
        pointDrawFlags[i] = inside && !std::isnan(x) && !std::isnan(y);
    }
}

void ChartRangePlot::calculateViewPoints(ChartRangeViewPoint* viewPoints, const bool* drawPointFlags, uint64_t numberOfPoints)
{
    const std::shared_ptr<ChartPlotSpace> space = plotSpace();
    const bool doubles = doublePrecisionCache();
    for (uint64_t i = 0; i < numberOfPoints; ++i) {
        ChartRangeViewPoint& view = viewPoints[i];
        // Every coordinate starts as NaN. A record that is unflagged or NaN, or that has no plot
        // space to map through, keeps none, and drawRangeInContext skips it.
        view = {kRangePlotNaN, kRangePlotNaN, kRangePlotNaN, kRangePlotNaN, kRangePlotNaN, kRangePlotNaN};
        const double x = cachedDoubleForField(ChartRangePlotFieldX, i);
        const double y = cachedDoubleForField(ChartRangePlotFieldY, i);
        if (!drawPointFlags[i] || std::isnan(x) || std::isnan(y) || !space) continue;
        if (doubles) {
            auto viewOf = [&](double px, double py) {
                const double point[2] = {px, py};
                return space->plotAreaViewPointForDoublePrecisionPlotPoint(point, 2);
            };
            const CGPoint p = viewOf(x, y);
            view.x = p.x;
            view.y = p.y;
            // Extents are distances from the centre in data units, mapped through the plot space
            // to view positions. Example: y = 10, high = 3 and low = 2 map the points (x, 13) and
            // (x, 8), whose view y values become high and low. Left and right work the same way
            // along x.
            const double high = cachedDoubleForField(ChartRangePlotFieldHigh, i);
            const double low = cachedDoubleForField(ChartRangePlotFieldLow, i);
            const double left = cachedDoubleForField(ChartRangePlotFieldLeft, i);
            const double right = cachedDoubleForField(ChartRangePlotFieldRight, i);
            if (!std::isnan(high)) view.high = viewOf(x, y + high).y;
            if (!std::isnan(low)) view.low = viewOf(x, y - low).y;
            if (!std::isnan(left)) view.left = viewOf(x - left, y).x;
            if (!std::isnan(right)) view.right = viewOf(x + right, y).x;
        } else {
            auto viewOf = [&](NSDecimal px, NSDecimal py) {
                const NSDecimal point[2] = {px, py};
                return space->plotAreaViewPointForPlotPoint(point, 2);
            };
            const NSDecimal dx = cachedDecimalForField(ChartRangePlotFieldX, i);
            const NSDecimal dy = cachedDecimalForField(ChartRangePlotFieldY, i);
            const CGPoint p = viewOf(dx, dy);
            view.x = p.x;
            view.y = p.y;
            auto extent = [&](uint64_t field, NSDecimal& out) {
                out = cachedDecimalForField(field, i);
                // The decimal path marks a missing extent with NSDecimalIsNotANumber, as the
                // double path does with isnan.
                return !NSDecimalIsNotANumber(&out);
            };
            NSDecimal d;
            if (extent(ChartRangePlotFieldHigh, d)) view.high = viewOf(dx, ChartDecimalAdd(dy, d)).y;
            if (extent(ChartRangePlotFieldLow, d)) view.low = viewOf(dx, ChartDecimalSubtract(dy, d)).y;
            if (extent(ChartRangePlotFieldLeft, d)) view.left = viewOf(ChartDecimalSubtract(dx, d), dy).x;
            if (extent(ChartRangePlotFieldRight, d)) view.right = viewOf(ChartDecimalAdd(dx, d), dy).x;
        }
    }
}

void ChartRangePlot::alignViewPointsToUserSpace(ChartRangeViewPoint* viewPoints, const CGContextRef& context,
                                                const bool* drawPointFlags, uint64_t numberOfPoints)
{
    const bool centres = barLineStyle_ && barLineStyle_->lineWidth() > 0.0;
    auto align = [&](CGFloat x, CGFloat y) {
        const CGPoint p = CGPointMake(x, y);
        return centres ? ChartAlignPointToUserSpace(context, p) : ChartAlignIntegralPointToUserSpace(context, p);
    };
    for (uint64_t i = 0; i < numberOfPoints; ++i) {
        if (!drawPointFlags[i]) continue;
        ChartRangeViewPoint& v = viewPoints[i];
        // The centre is saved before it is overwritten. Each extent is then aligned with the
        // unaligned centre as its other coordinate, the same way the centre itself is aligned.
        const CGFloat x = v.x, y = v.y;
        const CGPoint point = align(x, y);
        v.high = align(x, v.high).y;
        v.low = align(x, v.low).y;
        v.left = align(v.left, y).x;
        v.right = align(v.right, y).x;
        v.x = point.x;
        v.y = point.y;
    }
}

uint64_t ChartRangePlot::extremeDrawnPointIndexForFlags(const bool* pointDrawFlags, uint64_t numberOfPoints,
                                                        bool extremeNumIsLowerBound)
{
    for (uint64_t k = 0; k < numberOfPoints; ++k) {
        // Scans from the front for the first drawn index, or from the back for the last. Example:
        // flags F T F T F give 1 as the lower bound and 3 as the upper; with no flag set the
        // result is NSNotFound.
        const uint64_t i = extremeNumIsLowerBound ? k : numberOfPoints - 1 - k;
        if (pointDrawFlags[i]) return i;
    }
    return NSNotFound;
}

ChartRangePlot::Records ChartRangePlot::viewPointsOfRecords()
{
    Records records;
    auto space = std::dynamic_pointer_cast<ChartXYPlotSpace>(plotSpace());
    const auto xs = cachedNumbersForField(ChartRangePlotFieldX);
    // Without an XY plot space or cached x values the result is empty, with count 0. Otherwise the
    // record count follows the x field's samples.
    if (!space || !xs) return records;
    records.count = xs->numberOfSamples();
    records.flags = std::make_unique<bool[]>(records.count);
    records.points.resize(records.count);
    // The flags must be filled before calculateViewPoints runs, because it reads them.
    calculatePointsToDraw(records.flags.get(), records.count, *space, true);
    calculateViewPoints(records.points.data(), records.flags.get(), records.count);
    return records;
}

// --- Drawing ------------------------------------------------------------------------------------------------------

void ChartRangePlot::drawRangeInContext(const CGContextRef& context, const ChartLineStyle* lineStyle,
                                        const ChartRangeViewPoint& viewPoint, CGPoint halfGapSize, CGFloat halfBarWidth,
                                        bool alignPoints)
{
    // A record with no centre is not drawn, and a null style draws nothing. This is how unflagged
    // records between first and last pass without drawing.
    if (!lineStyle || std::isnan(viewPoint.x) || std::isnan(viewPoint.y)) return;
    const ChartRangeViewPoint& v = viewPoint;
    const CGFloat gw = halfGapSize.x, gh = halfGapSize.y, bw = halfBarWidth;
    CGContextBeginPath(context);
    auto segment = [&](CGFloat x0, CGFloat y0, CGFloat x1, CGFloat y1) {
        CGPoint from = CGPointMake(x0, y0), to = CGPointMake(x1, y1);
        if (alignPoints) {
            from = ChartAlignPointToUserSpace(context, from);
            to = ChartAlignPointToUserSpace(context, to);
        }
        CGContextMoveToPoint(context, from.x, from.y);
        CGContextAddLineToPoint(context, to.x, to.y);
    };
    // Bars start at the gap's edge rather than at the centre, and caps as wide as the bar width
    // cross each bar's far end. Example: centre (50, 100), gap height 4 and high at 120 give a bar
    // from (50, 102) to (50, 120) and a cap from (50 - bw, 120) to (50 + bw, 120).
    if (!std::isnan(v.high)) segment(v.x, v.y + gh, v.x, v.high);
    if (!std::isnan(v.low)) segment(v.x, v.y - gh, v.x, v.low);
    if (!std::isnan(v.high)) segment(v.x - bw, v.high, v.x + bw, v.high);
    if (!std::isnan(v.low)) segment(v.x - bw, v.low, v.x + bw, v.low);
    if (!std::isnan(v.left)) segment(v.x - gw, v.y, v.left, v.y);
    if (!std::isnan(v.right)) segment(v.x + gw, v.y, v.right, v.y);
    if (!std::isnan(v.left)) segment(v.left, v.y - bw, v.left, v.y + bw);
    if (!std::isnan(v.right)) segment(v.right, v.y - bw, v.right, v.y + bw);
    // All segments go into one path, which is stroked once in this style.
    lineStyle->setLineStyleInContext(context);
    lineStyle->strokePathInContext(context);
}

void ChartRangePlot::fillBand(const CGContextRef& context, const std::vector<ChartRangeViewPoint>& viewPoints, uint64_t first,
                              uint64_t last)
{
    // The outline starts at the first point actually added, whichever record gives it.
    bool started = false;
    auto add = [&](CGFloat x, CGFloat y) {
        if (std::isnan(x) || std::isnan(y)) return;
        if (started) CGContextAddLineToPoint(context, x, y);
        else CGContextMoveToPoint(context, x, y);
        started = true;
    };
    CGContextBeginPath(context);
    for (uint64_t i = first; i <= last; ++i) {
        const ChartRangeViewPoint& v = viewPoints[i];
        // Goes forward along the tops: a record without a high uses its centre, and add skips NaN
        // points.
        add(v.x, std::isnan(v.high) ? v.y : v.high);
    }
    // Runs k from last down to first. Decrementing inside the test keeps the unsigned index from
    // wrapping below 0 when first is 0.
    for (uint64_t k = last + 1; k-- > first;) {
        const ChartRangeViewPoint& v = viewPoints[k];
        add(v.x, std::isnan(v.low) ? v.y : v.low);
    }
    // With no point added there is no shape, and nothing is filled or stroked.
    if (!started) return;
    CGContextClosePath(context);
    // Copied before filling so the border can stroke the same outline afterwards.
    CGPathRef band = CGContextCopyPath(context);
    areaFill_->fillPathInContext(context);
    if (areaBorderLineStyle_) {
        CGContextBeginPath(context);
        CGContextAddPath(context, band);
        areaBorderLineStyle_->setLineStyleInContext(context);
        areaBorderLineStyle_->strokePathInContext(context);
    }
}

void ChartRangePlot::renderAsVectorInContext(const CGContextRef& context)
{
    const auto xs = cachedNumbersForField(ChartRangePlotFieldX);
    const auto ys = cachedNumbersForField(ChartRangePlotFieldY);
    // Nothing is drawn while the plot is hidden or before data has been loaded.
    if (isHidden() || !xs || !ys || cachedDataCount() == 0) return;
    // The x and y caches must hold the same number of samples; a mismatch raises ChartException.
    if (xs->numberOfSamples() != ys->numberOfSamples())
        NSException::raise(ChartException, "Number of x and y values do not match");

    ChartPlot::renderAsVectorInContext(context);
    Records records = viewPointsOfRecords();
    if (records.count == 0) return;
    // Aligned in place before the first and last drawn records are found; only flagged records are
    // touched.
    if (alignsPointsToPixels()) alignViewPointsToUserSpace(records.points.data(), context, records.flags.get(), records.count);
    const uint64_t first = extremeDrawnPointIndexForFlags(records.flags.get(), records.count, true);
    const uint64_t last = extremeDrawnPointIndexForFlags(records.flags.get(), records.count, false);
    // first is NSNotFound only when no record is flagged, and then last is NSNotFound as well.
    if (first == NSNotFound) return;

    // The band is painted before the bars so the bars lie on top of it.
    if (areaFill_) fillBand(context, records.points, first, last);
    const CGPoint halfGap = CGPointMake(gapWidth_ / 2.0, gapHeight_ / 2.0);
    for (uint64_t i = first; i <= last; ++i)
        drawRangeInContext(context, barLineStyleForIndex(i).get(), records.points[i], halfGap, barWidth_ / 2.0,
                           alignsPointsToPixels());
}

void ChartRangePlot::drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context)
{
    ChartPlot::drawSwatchForLegend(legend, index, rect, context);
    if (!drawLegendSwatchDecoration()) return;
    const CGFloat radius = legend.swatchCornerRadius();
    if (areaFill_) {
        CGContextBeginPath(context);
        ChartAddRoundedRectPath(context, ChartAlignIntegralRectToUserSpace(context, rect), radius);
        areaFill_->fillPathInContext(context);
        if (areaBorderLineStyle_) {
            CGContextBeginPath(context);
            ChartAddRoundedRectPath(context, ChartAlignIntegralRectToUserSpace(context, rect), radius);
            areaBorderLineStyle_->setLineStyleInContext(context);
            areaBorderLineStyle_->strokePathInContext(context);
        }
    }
    const std::shared_ptr<ChartLineStyle> style = barLineStyleForIndex(index);
    if (!style) return;
    const CGFloat width = CGRectGetWidth(rect), height = CGRectGetHeight(rect);
    // A sample record centred in the swatch, with its extents reaching the edges: high at the top,
    // low at the bottom, and left and right at the sides.
    const ChartRangeViewPoint sample{CGRectGetMidX(rect), CGRectGetMidY(rect), CGRectGetMaxY(rect),
                                     CGRectGetMinY(rect), CGRectGetMinX(rect), CGRectGetMaxX(rect)};
    // The gap and bar width are capped so they fit the swatch. Example: a 20 x 10 rect with gap
    // width 30 gives a half gap of min(30, 10) / 2 = 5, and a bar width of 16 gives a half cap of
    // min(16, 20, 10) / 2 = 5.
    const CGPoint halfGap = CGPointMake(std::min(gapWidth_, width / 2.0) / 2.0, std::min(gapHeight_, height / 2.0) / 2.0);
    drawRangeInContext(context, style.get(), sample, halfGap, std::min({barWidth_, width, height}) / 2.0, true);
}

// --- Labels and touches -------------------------------------------------------------------------------------------

void ChartRangePlot::positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index)
{
    const std::shared_ptr<NSNumber> x = cachedNumberForField(ChartRangePlotFieldX, index);
    const std::shared_ptr<NSNumber> y = cachedNumberForField(ChartRangePlotFieldY, index);
    // The label is pinned to the record's centre; a missing value becomes a null entry in the plot
    // point.
    annotation.setAnchorPlotPoint({x, y});
    const std::shared_ptr<ChartPlotSpace> space = plotSpace();
    const std::shared_ptr<ChartPlotRange> yRange = space ? space->plotRangeForCoordinate(ChartCoordinateY) : nullptr;
    // A negative y range length means the axis runs backwards, so the displacement is flipped to
    // keep the label on the same side of the point as drawn.
    const bool reversed = yRange && ChartDecimalLessThan(yRange->length(), ChartDecimalFromInteger(0));
    annotation.setDisplacement(CGPointMake(0.0, reversed ? -labelOffset() : labelOffset()));
    // The label is hidden, not removed, while the plot is hidden or the record has no usable
    // centre.
    if (const auto& content = annotation.contentLayer())
        content->setHidden(isHidden() || !x || !y || std::isnan(x->doubleValue()) || std::isnan(y->doubleValue()));
}

uint64_t ChartRangePlot::dataIndexFromInteractionPoint(CGPoint point)
{
    // Finds the nearest flagged centre by squared distance. Only that record's extents are tested,
    // so a touch inside another record's extents but nearer this centre returns NSNotFound.
    const Records records = viewPointsOfRecords();
    uint64_t nearest = NSNotFound;
    CGFloat nearestDistance = 0.0;
    for (uint64_t i = 0; i < records.count; ++i) {
        if (!records.flags[i]) continue;
        const ChartRangeViewPoint& v = records.points[i];
        const CGFloat distance = ChartSquareOfDistanceBetweenPoints(point, CGPointMake(v.x, v.y));
        if (nearest == NSNotFound || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (nearest == NSNotFound) return NSNotFound;
    // Example: centre (50, 100) with left at 40 and right at 60. A touch at x = 55 passes the
    // sideways test, and one at x = 65 does not.
    const ChartRangeViewPoint& v = records.points[nearest];
    // A NaN extent leaves its side open (every comparison with NaN is false).
    if (point.y < v.low || point.y > v.high || point.x < v.left || point.x > v.right) return NSNotFound;
    return nearest;
}

bool ChartRangePlot::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const std::shared_ptr<ChartGraph> theGraph = graph();
    const std::shared_ptr<ChartPlotArea> theArea = plotArea();
    if (!theGraph || !theArea || isHidden()) return false;
    if (auto* theDelegate = dynamic_cast<ChartRangePlotDelegate*>(delegate())) {
        // The touch arrives in the graph's coordinates and is converted into the plot area's,
        // where the view points lie.
        const uint64_t index = dataIndexFromInteractionPoint(theArea->convertPointFromLayer(interactionPoint, theGraph.get()));
        if (index != NSNotFound) {
            const bool plain = theDelegate->rangePlotRangeWasSelectedAtRecordIndex(this, index);
            // Both delegate forms are asked before either result is used; a true from either one
            // consumes the event.
            const bool withEvent = theDelegate->rangePlotRangeWasSelectedAtRecordIndexWithEvent(this, index, event);
            if (plain || withEvent) return true;
        }
    }
    // Otherwise the base class handles the touch.
    return ChartPlot::pointingDeviceDownEvent(event, interactionPoint);
}

bool ChartRangePlot::needsDisplayForKey(std::string_view key)
{
    // Changes to these keys redraw the layer, in addition to the keys the base class lists.
    return key == "barWidth" || key == "gapHeight" || key == "gapWidth" || ChartPlot::needsDisplayForKey(key);
}

// --- Archiving ------------------------------------------------------------------------------------------------

void ChartRangePlot::encodeWithCoder(NSCoder& coder) const
{
    // Writes the base keys first, then this class's; initWithCoder reads the same keys in the same
    // order.
    ChartPlot::encodeWithCoder(coder);
    coder.encodeObject(barLineStyle_, "ChartRangePlot.barLineStyle");
    ChartExtensions::encodeCGFloat(coder, barWidth_, "ChartRangePlot.barWidth");
    ChartExtensions::encodeCGFloat(coder, gapHeight_, "ChartRangePlot.gapHeight");
    ChartExtensions::encodeCGFloat(coder, gapWidth_, "ChartRangePlot.gapWidth");
    coder.encodeObject(areaFill_, "ChartRangePlot.areaFill");
    coder.encodeObject(areaBorderLineStyle_, "ChartRangePlot.areaBorderLineStyle");
}

void ChartRangePlot::initWithCoder(NSCoder& coder)
{
    ChartPlot::initWithCoder(coder);
    // Decoded styles are copied as set ones are, but assigned directly, so decoding neither
    // redraws nor notifies the legend.
    barLineStyle_ = rangePlotCopyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartRangePlot.barLineStyle"));
    barWidth_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartRangePlot.barWidth");
    gapHeight_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartRangePlot.gapHeight");
    gapWidth_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartRangePlot.gapWidth");
    areaFill_ = rangePlotCopyOf(coder.decodeObjectOfClass<ChartFill>("ChartRangePlot.areaFill"));
    areaBorderLineStyle_ = rangePlotCopyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartRangePlot.areaBorderLineStyle"));
}
