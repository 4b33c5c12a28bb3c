/*
 * Draws a scatter plot by reading the cached x and y samples, mapping them to view points in an XY
 * plot space, and painting optional area fills, a data line and per-record symbols in that order.
 * Rendering runs calculatePointsToDraw to flag records, calculateViewPoints to map the flagged
 * ones (the rest become NaN points), optional pixel alignment, and then path building through
 * walkDataLine, where NaN points split the line into pieces. Linear, stepped and histogram paths
 * join points directly, while curved paths first solve for Bezier control points over each run of
 * valid points. Hit testing reuses the same flag and view-point steps to find the nearest visible
 * record. Setters and decoding keep their own copies of style objects, and appearance changes also
 * ask the legend to redraw.
 */
#include "framework/Source/ChartScatterPlot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartPlotSymbol.h"
#include "framework/Source/ChartScatterPlotDataSource.h"
#include "framework/Source/ChartScatterPlotDelegate.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

// Registers ChartScatterPlot with NSCodingRegistrar under its class name during static
// initialization.
const NSCodingRegistrar<ChartScatterPlot> registrarOfChartScatterPlot("ChartScatterPlot");

// Serves both as the "no point" marker in view-point arrays and as the "no baseline" value passed
// to walkDataLine, so stroked lines stay open.
constexpr CGFloat kScatterPlotNaN = std::numeric_limits<CGFloat>::quiet_NaN();

// A point counts as missing when either coordinate is NaN, and walkDataLine breaks the line at
// such a point.
bool isNaNPoint(CGPoint point) { return std::isnan(point.x) || std::isnan(point.y); }

// A zero offset, zero blur and null colour turn the shadow off for everything drawn afterwards in
// the current graphics state.
void clearShadow(const CGContextRef& context) { CGContextSetShadowWithColor(context, CGSizeZero, 0.0, nullptr); }

}  // namespace

// Reads the cached x and y samples without a cache lookup per record. Both buffers hold doubles or both
// decimals (the plot keeps its cache in one type).
class ChartScatterPlot::CachedPoints {
public:
    // The type is decided from the x buffer alone. A null x buffer gives decimals.
    CachedPoints(std::shared_ptr<ChartMutableNumericData> x, std::shared_ptr<ChartMutableNumericData> y)
        : x_(std::move(x)), y_(std::move(y)), doubles_(x_ && x_->dataType() == ChartPlot::doubleDataType())
    {
    }
    bool usesDoubles() const { return doubles_; }
    // Reads sample i by byte offset into the raw buffer. The memcpy copies the value out whatever
    // the buffer's alignment.
    double doubleAt(const ChartNumericData& numbers, uint64_t i) const
    {
        if (doubles_) {
            double value;
            std::memcpy(&value, numbers.bytes() + i * sizeof(double), sizeof(double));
            return value;
        }
        // In a decimal cache, the stored NSDecimal is read and then converted.
        return ChartDecimalDoubleValue(decimalAt(numbers, i));
    }
    NSDecimal decimalAt(const ChartNumericData& numbers, uint64_t i) const
    {
        // In a double cache, the double is read and widened, so callers can ask for either type
        // whichever one the cache holds.
        if (doubles_) return ChartDecimalFromDouble(doubleAt(numbers, i));
        NSDecimal value;
        std::memcpy(&value, numbers.bytes() + i * sizeof(NSDecimal), sizeof(NSDecimal));
        return value;
    }
    double x(uint64_t i) const { return doubleAt(*x_, i); }
    double y(uint64_t i) const { return doubleAt(*y_, i); }
    NSDecimal xDecimal(uint64_t i) const { return decimalAt(*x_, i); }
    NSDecimal yDecimal(uint64_t i) const { return decimalAt(*y_, i); }
    bool isNaN(uint64_t i) const
    {
        // A record is missing when either coordinate is NaN, tested in the cache's own type.
        if (doubles_) return std::isnan(x(i)) || std::isnan(y(i));
        NSDecimal dx = xDecimal(i), dy = yDecimal(i);
        return NSDecimalIsNotANumber(&dx) || NSDecimalIsNotANumber(&dy);
    }
    // 0 below, 1 inside, 2 above the range; a missing range counts as inside.
    int32_t compare(const ChartPlotRange* range, const ChartNumericData& numbers, uint64_t i) const
    {
        if (!range) return ChartNumberInRange;
        // Compares in the cache's own type, so no conversion is needed per record.
        return doubles_ ? range->compareToDouble(doubleAt(numbers, i)) : range->compareToDecimal(decimalAt(numbers, i));
    }
    const ChartNumericData& xNumbers() const { return *x_; }
    const ChartNumericData& yNumbers() const { return *y_; }

private:
    std::shared_ptr<ChartMutableNumericData> x_;
    std::shared_ptr<ChartMutableNumericData> y_;
    bool doubles_ = false;
};

namespace {

// Walks the points of the range as one path: a NaN point ends the current piece (closed down to the
// baseline when there is one), the next valid point starts a new piece, and `join(path, i, previous)`
// adds every further valid point.
template <class Join>
CGMutablePathRef walkDataLine(const CGPoint* viewPoints, NSRange indexRange, CGFloat baseline, Join join)
{
    // lastSkipped starts true so that the first valid point begins a piece with a move rather than
    // a line.
    CGMutablePathRef path = CGPathCreateMutable();
    bool lastSkipped = true;
    CGPoint last = CGPointZero;
    // firstX is the x of the current piece's first point, which the piece is closed back to along
    // the baseline.
    CGFloat firstX = 0.0;
    // Example: points (0,5) and (10,8) with baseline 0 give a move to (0,5), a line to (10,8),
    // lines to (10,0) and (0,0), and a close. With a NaN baseline, pieces are left open for
    // stroking.
    auto closeToBaseline = [&] {
        // lastSkipped being true means no piece is open, so there is nothing to close.
        if (lastSkipped || std::isnan(baseline)) return;
        CGPathAddLineToPoint(path, nullptr, last.x, baseline);
        CGPathAddLineToPoint(path, nullptr, firstX, baseline);
        CGPathCloseSubpath(path);
    };
    for (uint64_t i = indexRange.location; i < NSMaxRange(indexRange); ++i) {
        const CGPoint point = viewPoints[i];
        if (isNaNPoint(point)) {
            closeToBaseline();
            lastSkipped = true;
            continue;
        }
        if (lastSkipped) {
            CGPathMoveToPoint(path, nullptr, point.x, point.y);
            firstX = point.x;
            lastSkipped = false;
        } else {
            join(path, i, last);
        }
        last = point;
    }
    // Closes the last piece, because a range that ends on a valid point never meets a NaN to
    // trigger the close.
    closeToBaseline();
    return path;
}

}  // namespace

ChartScatterPlot::ChartScatterPlot(CGRect newFrame)
    : ChartPlot(newFrame), dataLineStyle_(ChartLineStyle::lineStyle())
{
    // Data labels show the y field by default.
    setLabelField(ChartScatterPlotFieldY);
}

// Layer copy: the shared_ptr members are copied, so the copy shares the source's style, symbol and
// fill objects instead of calling copy() on them.
ChartScatterPlot::ChartScatterPlot(const ChartScatterPlot& layer, InitWithLayer tag)
    : ChartPlot(layer, tag),
      interpolation_(layer.interpolation_),
      dataLineStyle_(layer.dataLineStyle_),
      plotSymbol_(layer.plotSymbol_),
      areaFill_(layer.areaFill_),
      areaFill2_(layer.areaFill2_),
      areaBaseValue_(layer.areaBaseValue_),
      areaBaseValue2_(layer.areaBaseValue2_),
      plotSymbolMarginForHitDetection_(layer.plotSymbolMarginForHitDetection_)
{
}

// --- Appearance -----------------------------------------------------------------------------------------

template <class T>
void ChartScatterPlot::setAppearance(std::shared_ptr<T>& field, const std::shared_ptr<T>& newValue)
{
    // Compares pointers, not contents. Passing the object already held does nothing, but an equal
    // but distinct object is still copied.
    if (newValue == field) return;
    // Keeps the object returned by copy() rather than the caller's pointer. A null value clears
    // the setting.
    field = newValue ? newValue->copy() : nullptr;
    setNeedsDisplay();
    // The legend swatch is drawn from these settings, so it has to be redrawn too.
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartScatterPlot::setInterpolation(int32_t newInterpolation)
{
    // There is no legend notification here, because drawSwatchForLegend does not depend on
    // interpolation.
    if (newInterpolation == interpolation_) return;
    interpolation_ = newInterpolation;
    setNeedsDisplay();
}

void ChartScatterPlot::setDataLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    setAppearance(dataLineStyle_, newStyle);
}
void ChartScatterPlot::setPlotSymbol(const std::shared_ptr<ChartPlotSymbol>& newSymbol)
{
    setAppearance(plotSymbol_, newSymbol);
}
void ChartScatterPlot::setAreaFill(const std::shared_ptr<ChartFill>& newFill) { setAppearance(areaFill_, newFill); }
void ChartScatterPlot::setAreaFill2(const std::shared_ptr<ChartFill>& newFill) { setAppearance(areaFill2_, newFill); }

void ChartScatterPlot::setAreaBaseValue(NSDecimal newValue)
{
    // An equal value causes no redraw and no legend notification.
    if (ChartDecimalEquals(newValue, areaBaseValue_)) return;
    areaBaseValue_ = newValue;
    setNeedsDisplay();
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartScatterPlot::setAreaBaseValue2(NSDecimal newValue)
{
    if (ChartDecimalEquals(newValue, areaBaseValue2_)) return;
    areaBaseValue2_ = newValue;
    setNeedsDisplay();
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

// --- Per-record data ------------------------------------------------------------------------------------

void ChartScatterPlot::setPlotSymbols(std::vector<ChartPlotCacheEntry> newSymbols)
{
    // Symbols stored here are read back per record by plotSymbolForRecordIndex.
    cacheArray(std::move(newSymbols), "plotSymbols");
    setNeedsDisplay();
}

std::shared_ptr<ChartPlotSymbol> ChartScatterPlot::plotSymbolForRecordIndex(uint64_t index) const
{
    const std::optional<ChartPlotCacheEntry> entry = cachedValueForKey("plotSymbols", index);
    // When there is no cache entry, or the entry is null or nilData, the plot-wide plotSymbol_ is
    // returned.
    if (!entry || ChartCacheEntryIsNull(*entry) || ChartCacheEntryIsNilData(*entry)) return plotSymbol_;
    return ChartCacheEntryObject<ChartPlotSymbol>(*entry);   // another kind of object: no symbol
}

// Builds one NSNumber per cached sample through cachedNumberForField. The result is empty when the
// field has no cache.
ChartNumericData::NumberArray ChartScatterPlot::valuesOfField(uint64_t field) const
{
    ChartNumericData::NumberArray values;
    const auto numbers = cachedNumbersForField(field);
    if (!numbers) return values;
    for (uint64_t i = 0; i < numbers->numberOfSamples(); ++i) values.push_back(cachedNumberForField(field, i));
    return values;
}

std::vector<uint64_t> ChartScatterPlot::fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const
{
    switch (coordinate) {
    case ChartCoordinateX: return {ChartScatterPlotFieldX};
    case ChartCoordinateY: return {ChartScatterPlotFieldY};
    // Any coordinate other than X or Y raises a ChartException.
    default: NSException::raise(ChartException, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
    }
}

void ChartScatterPlot::reloadDataInIndexRange(NSRange indexRange)
{
    // The base class reload runs first, and then the x and y numbers are fetched for the same
    // range.
    ChartPlot::reloadDataInIndexRange(indexRange);
    // The bulk load for all fields is tried first. Only when it returns false are the x and y
    // fields fetched one at a time and cached from indexRange.location.
    if (dataSource() && !loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) {
        for (uint64_t field : {ChartScatterPlotFieldX, ChartScatterPlotFieldY})
            cacheNumbers(numbersFromDataSourceForField(field, indexRange), field, indexRange.location);
    }
    // Symbols are reloaded for the same range even when no data source is set, in which case the
    // call returns at once.
    reloadPlotSymbolsInIndexRange(indexRange);
}

void ChartScatterPlot::reloadPlotSymbolsInIndexRange(NSRange indexRange)
{
    // Only a ChartScatterPlotDataSource can supply symbols. Any other data source leaves the
    // symbol cache untouched.
    auto source = std::dynamic_pointer_cast<ChartScatterPlotDataSource>(dataSource());
    if (!source) return;
    // The range method is preferred. If it returns a value, those entries are cached and the
    // per-record method is never called.
    if (auto symbols = source->symbolsForScatterPlot(this, indexRange)) {
        cacheArray(*symbols, "plotSymbols", indexRange.location);
        return;
    }
    std::vector<ChartPlotCacheEntry> symbols;
    symbols.reserve(indexRange.length);
    for (uint64_t i = indexRange.location; i < NSMaxRange(indexRange); ++i) {
        // An empty optional from the per-record method abandons the whole range with nothing
        // cached. A null symbol is cached as nilData, which plotSymbolForRecordIndex turns back
        // into plotSymbol_.
        std::optional<std::shared_ptr<ChartPlotSymbol>> symbol = source->symbolForScatterPlot(this, i);
        if (!symbol) return;   // the data source gives no symbols
        symbols.push_back(*symbol ? ChartPlotCacheEntry(*symbol) : nilData());
    }
    cacheArray(symbols, "plotSymbols", indexRange.location);
}

// --- Points ---------------------------------------------------------------------------------------------

void ChartScatterPlot::calculatePointsToDraw(bool* drawPointFlags, ChartXYPlotSpace& plotSpace, bool visibleOnly,
                                             uint64_t n)
{
    // With no records there is nothing to flag, and drawPointFlags is left untouched.
    if (n == 0) return;
    const ChartLineStyle* line = dataLineStyle_.get();
    // With fills, curves, a dash pattern or a line fill, every record is flagged, so the paths are
    // built from the complete series and the range culling below is skipped.
    const bool drawEveryPoint = areaFill_ || areaFill2_ || interpolation_ == ChartScatterPlotInterpolationCurved ||
                                (line && ((line->dashPattern() && !line->dashPattern()->empty()) || line->lineFill()));
    if (drawEveryPoint) {
        std::fill(drawPointFlags, drawPointFlags + n, true);
        return;
    }
    const CachedPoints points(cachedNumbersForField(ChartScatterPlotFieldX), cachedNumbersForField(ChartScatterPlotFieldY));
    const ChartPlotRange* xRange = plotSpace.xRange().get();
    const ChartPlotRange* yRange = plotSpace.yRange().get();
    constexpr int32_t inside = ChartNumberInRange;
    std::vector<int32_t> cx(n), cy(n);
    std::vector<uint8_t> nan(n);
    for (uint64_t i = 0; i < n; ++i) {
        cx[i] = points.compare(xRange, points.xNumbers(), i);
        // The y range is compared only when x is inside. Otherwise cy is set to inside, so only
        // the x region is compared between neighbours. Example: x below the range gives cx 0 and
        // cy 1.
        cy[i] = cx[i] == inside ? points.compare(yRange, points.yNumbers(), i) : inside;
        nan[i] = points.isNaN(i);
    }
    // Every flag is cleared first, because the loop below only ever sets flags.
    std::fill(drawPointFlags, drawPointFlags + n, false);
    auto visible = [&](uint64_t i) { return cx[i] == inside && cy[i] == inside && !nan[i]; };
    // The first record has no predecessor, so only its own visibility counts.
    drawPointFlags[0] = visible(0);
    for (uint64_t i = 1; i < n; ++i) {
        // When drawing, two consecutive non-NaN records in different range regions are both
        // flagged, so the segment that crosses the plot edge keeps its outside endpoint. Example:
        // record 4 with x inside (1) and record 5 with x above (2) are both drawn. With
        // visibleOnly, only the records that are themselves visible are flagged.
        if (!visibleOnly && !nan[i - 1] && !nan[i] && (cx[i - 1] != cx[i] || cy[i - 1] != cy[i])) {
            drawPointFlags[i - 1] = true;
            drawPointFlags[i] = true;
        } else if (visible(i)) {
            drawPointFlags[i] = true;
        }
    }
}

// Unflagged records get NaN points, so the path walker breaks the line at them and symbol drawing
// skips them.
void ChartScatterPlot::calculateViewPoints(CGPoint* viewPoints, const bool* drawPointFlags, uint64_t n)
{
    const CachedPoints points(cachedNumbersForField(ChartScatterPlotFieldX), cachedNumbersForField(ChartScatterPlotFieldY));
    for (uint64_t i = 0; i < n; ++i)
        viewPoints[i] = drawPointFlags[i] ? viewPointOfRecord(points, i) : CGPointMake(kScatterPlotNaN, kScatterPlotNaN);
}

CGPoint ChartScatterPlot::viewPointOfRecord(const CachedPoints& points, uint64_t index) const
{
    const std::shared_ptr<ChartPlotSpace>& space = plotSpace();
    // A missing plot space or a NaN sample gives a NaN point.
    if (!space || points.isNaN(index)) return CGPointMake(kScatterPlotNaN, kScatterPlotNaN);
    // A double cache is mapped with the double-precision plot-space call, which avoids a decimal
    // conversion per point.
    if (points.usesDoubles()) {
        const double plotPoint[2] = {points.x(index), points.y(index)};
        return space->plotAreaViewPointForDoublePrecisionPlotPoint(plotPoint, 2);
    }
    const NSDecimal plotPoint[2] = {points.xDecimal(index), points.yDecimal(index)};
    return space->plotAreaViewPointForPlotPoint(plotPoint, 2);
}

void ChartScatterPlot::alignViewPointsToUserSpace(CGPoint* viewPoints, const CGContextRef& context,
                                                  const bool* drawPointFlags, uint64_t n) const
{
    if (!alignsPointsToPixels()) return;
    // Which of the two alignment helpers is used depends on whether a data line with positive
    // width is stroked.
    const bool toCentres = dataLineStyle_ && dataLineStyle_->lineWidth() > 0.0;
    for (uint64_t i = 0; i < n; ++i) {
        // Unflagged points are left as NaN.
        if (!drawPointFlags[i]) continue;
        viewPoints[i] = toCentres ? ChartAlignPointToUserSpace(context, viewPoints[i])
                                  : ChartAlignIntegralPointToUserSpace(context, viewPoints[i]);
    }
}

// With lowerBound set, returns the first flagged index; otherwise returns the last. Returns
// NSNotFound when no flag is set or n is 0.
uint64_t ChartScatterPlot::extremeDrawnPointIndexForFlags(const bool* drawPointFlags, uint64_t n, bool lowerBound)
{
    if (lowerBound) {
        for (uint64_t i = 0; i < n; ++i)
            if (drawPointFlags[i]) return i;
    } else {
        // Counting down from n and reading i - 1 keeps the unsigned index from wrapping below
        // zero.
        for (uint64_t i = n; i > 0; --i)
            if (drawPointFlags[i - 1]) return i - 1;
    }
    return NSNotFound;
}

uint64_t ChartScatterPlot::indexOfVisiblePointClosestToPlotAreaPoint(CGPoint viewPoint)
{
    const uint64_t n = cachedDataCount();
    auto space = std::dynamic_pointer_cast<ChartXYPlotSpace>(plotSpace());
    if (n == 0 || !space) return NSNotFound;
    // The trailing () zero-initializes the flags.
    std::unique_ptr<bool[]> flags(new bool[n]());
    std::unique_ptr<CGPoint[]> points(new CGPoint[n]);
    // visibleOnly is true, so the outside neighbours that rendering keeps for edge-crossing
    // segments cannot be picked.
    calculatePointsToDraw(flags.get(), *space, true, n);
    calculateViewPoints(points.get(), flags.get(), n);
    uint64_t result = extremeDrawnPointIndexForFlags(flags.get(), n, true);
    if (result == NSNotFound) return NSNotFound;
    // Squared distances order points the same way as distances, so no square root is needed.
    CGFloat smallest = ChartSquareOfDistanceBetweenPoints(viewPoint, points[result]);
    for (uint64_t i = result + 1; i < n; ++i) {
        if (!flags[i]) continue;
        const CGFloat distance = ChartSquareOfDistanceBetweenPoints(viewPoint, points[i]);
        // The strict comparison keeps the lower index when two points are equally near.
        if (distance < smallest) {
            smallest = distance;
            result = i;
        }
    }
    return result;
}

CGPoint ChartScatterPlot::plotAreaPointOfVisiblePointAtIndex(uint64_t index)
{
    // Fails an assertion when the index is past the cached data. The returned point is NaN when
    // the record's sample is NaN.
    if (index >= cachedDataCount()) NSAssertionFailedParameter("idx < self.cachedDataCount", "ChartScatterPlot", __LINE__);
    return viewPointOfRecord(CachedPoints(cachedNumbersForField(ChartScatterPlotFieldX),
                                          cachedNumbersForField(ChartScatterPlotFieldY)),
                             index);
}

// --- Paths ----------------------------------------------------------------------------------------------

CGMutablePathRef ChartScatterPlot::newDataLinePathForViewPoints(const CGPoint* viewPoints, NSRange indexRange,
                                                                CGFloat baselineYValue) const
{
    // Curved interpolation needs control points from whole runs of points, so it takes its own
    // path.
    if (interpolation_ == ChartScatterPlotInterpolationCurved)
        return newCurvedDataLinePathForViewPoints(viewPoints, indexRange, baselineYValue);
    const int32_t interpolation = interpolation_;
    // Example with previous point (0,5) and next point (10,8): linear adds only the line to
    // (10,8), stepped goes through (10,5), and histogram goes through (5,5) and (5,8).
    return walkDataLine(viewPoints, indexRange, baselineYValue, [&](const CGMutablePathRef& path, uint64_t i, CGPoint last) {
        const CGPoint point = viewPoints[i];
        switch (interpolation) {
        case ChartScatterPlotInterpolationLinear: break;
        case ChartScatterPlotInterpolationStepped: CGPathAddLineToPoint(path, nullptr, point.x, last.y); break;
        case ChartScatterPlotInterpolationHistogram: {
            const CGFloat middle = (last.x + point.x) * 0.5;
            CGPathAddLineToPoint(path, nullptr, middle, last.y);
            CGPathAddLineToPoint(path, nullptr, middle, point.y);
            break;
        }
        // An unsupported interpolation raises only when a join happens, that is, at the second
        // valid point in a row.
        default: NSException::raise(ChartException, "Interpolation method not supported in scatter plot.");
        }
        CGPathAddLineToPoint(path, nullptr, point.x, point.y);
    });
}

CGMutablePathRef ChartScatterPlot::newCurvedDataLinePathForViewPoints(const CGPoint* viewPoints, NSRange indexRange,
                                                                      CGFloat baselineYValue) const
{
    // The control-point arrays are sized to the range end, so they can be indexed by absolute
    // record index, the same index that the join reads.
    const uint64_t end = NSMaxRange(indexRange);
    if (end == 0) return CGPathCreateMutable();
    std::vector<CGPoint> cp1(end, CGPointZero), cp2(end, CGPointZero);
    uint64_t runStart = indexRange.location;
    // The loop runs up to and including end, so the final run is handled at i == end. Example: six
    // points with point 3 NaN give the runs [0,3) and [4,6).
    for (uint64_t i = indexRange.location; i <= end; ++i) {
        if (i < end && !isNaNPoint(viewPoints[i])) continue;
        if (i > runStart) computeControlPoints(cp1.data(), cp2.data(), viewPoints, NSMakeRange(runStart, i - runStart));
        runStart = i + 1;
    }
    // The segment ending at point i uses cp1[i] and cp2[i], which were filled in by
    // computeControlPoints for that point's run.
    return walkDataLine(viewPoints, indexRange, baselineYValue, [&](const CGMutablePathRef& path, uint64_t i, CGPoint) {
        CGPathAddCurveToPoint(path, nullptr, cp1[i].x, cp1[i].y, cp2[i].x, cp2[i].y, viewPoints[i].x, viewPoints[i].y);
    });
}

void ChartScatterPlot::computeControlPoints(CGPoint* cp1, CGPoint* cp2, const CGPoint* viewPoints, NSRange indexRange)
{
    // With fewer than two points there is no segment, and the control points keep their zero
    // values.
    if (indexRange.length < 2) return;
    const uint64_t start = indexRange.location;
    const CGPoint* p = viewPoints + start;
    const uint64_t n = indexRange.length - 1;   // segments
    // A single segment takes its endpoints as control points, which makes the curve a straight
    // line.
    if (n == 1) {
        cp1[start + 1] = p[0];
        cp2[start + 1] = p[1];
        return;
    }
    // These are the rows of a tridiagonal system for x[k], the first control point of segment k
    // from p[k] to p[k+1]: 2x0 + x1 = p0 + 2p1, interior rows x[k-1] + 4x[k] + x[k+1] = 4p[k] +
    // 2p[k+1], and the last row 2x[n-2] + 7x[n-1] = 8p[n-1] + p[n]. Here a, b and c are the
    // sub-diagonal, diagonal and super-diagonal.
    std::vector<CGFloat> a(n), b(n), c(n);
    std::vector<CGPoint> r(n);
    a[0] = 0.0, b[0] = 2.0, c[0] = 1.0;
    r[0] = CGPointMake(p[0].x + 2.0 * p[1].x, p[0].y + 2.0 * p[1].y);
    for (uint64_t k = 1; k + 1 < n; ++k) {
        a[k] = 1.0, b[k] = 4.0, c[k] = 1.0;
        r[k] = CGPointMake(4.0 * p[k].x + 2.0 * p[k + 1].x, 4.0 * p[k].y + 2.0 * p[k + 1].y);
    }
    a[n - 1] = 2.0, b[n - 1] = 7.0, c[n - 1] = 0.0;
    r[n - 1] = CGPointMake(8.0 * p[n - 1].x + p[n].x, 8.0 * p[n - 1].y + p[n].y);

    // Forward elimination removes the sub-diagonal. It divides by b[k-1], which starts at 2 and
    // stays positive for these coefficients.
    for (uint64_t k = 1; k < n; ++k) {
        const CGFloat m = a[k] / b[k - 1];
        b[k] -= m * c[k - 1];
        r[k] = CGPointMake(r[k].x - m * r[k - 1].x, r[k].y - m * r[k - 1].y);
    }
    std::vector<CGPoint> x(n);
    // Back substitution solves from the last row upward, giving each segment's first control
    // point.
    x[n - 1] = CGPointMake(r[n - 1].x / b[n - 1], r[n - 1].y / b[n - 1]);
    for (uint64_t k = n - 1; k > 0; --k)
        x[k - 1] = CGPointMake((r[k - 1].x - c[k - 1] * x[k].x) / b[k - 1], (r[k - 1].y - c[k - 1] * x[k].y) / b[k - 1]);

    // Example: p = (0,0), (1,1), (2,0) gives x0 = (1/3, 1/2) and x1 = (4/3, 1), with second
    // control points (2/3, 1) and (5/3, 1/2), stored at indexes start+1 and start+2.
    for (uint64_t k = 0; k < n; ++k) {
        cp1[start + k + 1] = x[k];
        // An interior second control point mirrors the next segment's first one across their
        // shared point, so the tangents match there. The last one is the midpoint of the end point
        // and its own first control point.
        cp2[start + k + 1] = k + 1 < n ? CGPointMake(2.0 * p[k + 1].x - x[k + 1].x, 2.0 * p[k + 1].y - x[k + 1].y)
                                       : CGPointMake((p[n].x + x[n - 1].x) / 2.0, (p[n].y + x[n - 1].y) / 2.0);
    }
}

// --- Drawing --------------------------------------------------------------------------------------------

void ChartScatterPlot::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    const uint64_t n = cachedDataCount();
    const auto xs = cachedNumbersForField(ChartScatterPlotFieldX);
    const auto ys = cachedNumbersForField(ChartScatterPlotFieldY);
    // Nothing is drawn, not even the base layer, when either field is uncached or there are no
    // records.
    if (!xs || !ys || n == 0) return;
    const std::vector<ChartPlotCacheEntry>* symbols = plotSymbols();
    const bool anySymbol = plotSymbol_ || (symbols && !symbols->empty());
    // When no line, fill or symbol is set, there is nothing to paint and the base drawing is
    // skipped as well.
    if (!dataLineStyle_ && !areaFill_ && !areaFill2_ && !anySymbol) return;
    // The x and y caches must hold the same number of samples, or a ChartException is raised.
    if (xs->numberOfSamples() != ys->numberOfSamples())
        NSException::raise(ChartException, "Number of x and y values do not match");

    ChartPlot::renderAsVectorInContext(context);
    auto space = std::dynamic_pointer_cast<ChartXYPlotSpace>(plotSpace());
    if (!space) return;

    std::unique_ptr<bool[]> flags(new bool[n]());
    std::unique_ptr<CGPoint[]> points(new CGPoint[n]);
    // visibleOnly is false here, so segments that cross the plot edge keep their outside
    // endpoints.
    calculatePointsToDraw(flags.get(), *space, false, n);
    calculateViewPoints(points.get(), flags.get(), n);
    alignViewPointsToUserSpace(points.get(), context, flags.get(), n);
    const uint64_t first = extremeDrawnPointIndexForFlags(flags.get(), n, true);
    if (first == NSNotFound) return;
    const uint64_t last = extremeDrawnPointIndexForFlags(flags.get(), n, false);
    // The range runs from the first to the last flagged record. Unflagged records inside it are
    // NaN points that break the line.
    const NSRange drawn = NSMakeRange(first, last - first + 1);

    // Fills go first so that the data line and then the symbols paint over them. The first drawn
    // record supplies the x used for the fill baseline.
    drawAreaFill(context, areaFill_, areaBaseValue_, points.get(), drawn, first);
    drawAreaFill(context, areaFill2_, areaBaseValue2_, points.get(), drawn, first);
    if (dataLineStyle_) strokeDataLine(context, points.get(), drawn);
    if (anySymbol) drawSymbols(context, points.get(), flags.get(), drawn);
}

bool ChartScatterPlot::strokesDataLineInPieces(uint64_t drawnPoints) const
{
    // A drawn range of up to kDataLinePiece points is always stroked as one path.
    if (drawnPoints <= kDataLinePiece) return false;
    // Callers must only call this with a data line style set. strokeDataLine is reached only when
    // dataLineStyle_ is non-null.
    const ChartLineStyle& line = *dataLineStyle_;
    // The segment two pieces share is painted twice: an opaque plain colour shows no difference, and
    // butt ends add nothing outside the other piece's stroke. A shadow would be cast twice there, and
    // curves depend on the points around them.
    return interpolation_ != ChartScatterPlotInterpolationCurved && line.lineCap() == kCGLineCapButt &&
           !line.lineFill() && !line.lineGradient() && (!line.dashPattern() || line.dashPattern()->empty()) &&
           line.lineColor() && line.lineColor()->isOpaque() && !shadow();
}

void ChartScatterPlot::strokeDataLine(const CGContextRef& context, const CGPoint* viewPoints, NSRange drawnRange)
{
    // The line style is set once for the context, and every piece is stroked with it.
    dataLineStyle_->setLineStyleInContext(context);
    const uint64_t end = NSMaxRange(drawnRange);
    // A long line goes in pieces: the rasterizer's work on one path grows faster than its number of
    // segments (10,000 noisy points take under a third of the time in pieces of 32). Each piece starts with
    // the last segment of the one before, so their join is drawn; that segment's edge pixels, painted
    // twice, gain at most a quarter of full coverage.
    const uint64_t piece = strokesDataLineInPieces(drawnRange.length) ? kDataLinePiece : drawnRange.length;
    // When the line is not split, piece equals the range length, so the first piece already
    // reaches end and the loop returns.
    for (uint64_t start = drawnRange.location;;) {
        const uint64_t pieceEnd = std::min(start + piece, end);
        // A NaN baseline keeps the pieces open, so the stroke adds no closing edges.
        CGMutablePathRef path = newDataLinePathForViewPoints(viewPoints, NSMakeRange(start, pieceEnd - start), kScatterPlotNaN);
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        dataLineStyle_->strokePathInContext(context);
        if (pieceEnd == end) return;
        // Stepping back two points makes the next piece repeat the previous piece's last segment.
        // Example: with a piece length of 32 over records 0 to 99, the pieces are [0,32), [30,62),
        // [60,92) and [90,100). A piece length above 2 is needed for the loop to advance.
        start = pieceEnd - 2;
    }
}

void ChartScatterPlot::drawAreaFill(const CGContextRef& context, const std::shared_ptr<ChartFill>& fill,
                                    NSDecimal baseValue, const CGPoint* viewPoints, NSRange drawnRange,
                                    uint64_t firstIndex)
{
    // A NaN base value switches this fill off.
    if (!fill || NSDecimalIsNotANumber(&baseValue)) return;
    // The shadow is cleared for the fill only when a data line will cast its own shadow. The saved
    // state brings the shadow back for the line.
    if (dataLineStyle_) {
        CGContextSaveGState(context);
        clearShadow(context);
    }
    const CachedPoints points(cachedNumbersForField(ChartScatterPlotFieldX), cachedNumbersForField(ChartScatterPlotFieldY));
    // Only the y of the base point is used. Its x comes from the first drawn record, so that the
    // plot-space mapping gets a full point.
    const NSDecimal plotPoint[2] = {points.xDecimal(firstIndex), baseValue};
    CGPoint base = plotSpace()->plotAreaViewPointForPlotPoint(plotPoint, 2);
    // The base point is converted from plot-area coordinates into this layer's coordinates, when
    // there is a plot area.
    if (const std::shared_ptr<ChartPlotArea> area = plotArea()) base = convertPointFromLayer(base, area.get());
    if (alignsPointsToPixels()) base = ChartAlignIntegralPointToUserSpace(context, base);

    // Passing base.y closes every piece down to the base line, which turns each run of points into
    // a fillable shape.
    CGMutablePathRef path = newDataLinePathForViewPoints(viewPoints, drawnRange, base.y);
    CGContextBeginPath(context);
    CGContextAddPath(context, path);
    fill->fillPathInContext(context);
    if (dataLineStyle_) CGContextRestoreGState(context);
}

void ChartScatterPlot::drawSymbols(const CGContextRef& context, const CGPoint* viewPoints, const bool* flags,
                                   NSRange drawnRange)
{
    // Symbols never cast shadows, and the shadow is not restored afterwards.
    clearShadow(context);
    // Fast rendering draws symbols through renderInContext at the layer's contents scale.
    // Otherwise each symbol is drawn as vector output at scale 1.0.
    const bool fast = useFastRendering();
    const CGFloat scale = contentsScale();
    // A symbol wholly outside the clip (the plot area, when it masks) would paint nothing.
    const CGRect clip = CGContextGetClipBoundingBox(context);
    for (uint64_t i = drawnRange.location; i < NSMaxRange(drawnRange); ++i) {
        if (!flags[i]) continue;
        const std::shared_ptr<ChartPlotSymbol> symbol = plotSymbolForRecordIndex(i);
        // Records with no symbol are skipped, as are records whose painted rect misses the clip
        // box.
        if (!symbol || !CGRectIntersectsRect(clip, symbol->paintedRectAtPoint(viewPoints[i]))) continue;
        if (fast)
            symbol->renderInContext(context, viewPoints[i], scale, alignsPointsToPixels());
        else
            symbol->renderAsVectorInContext(context, viewPoints[i], 1.0);
    }
}

void ChartScatterPlot::drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context)
{
    ChartPlot::drawSwatchForLegend(legend, index, rect, context);
    if (!drawLegendSwatchDecoration()) return;
    // A line style is drawn as a horizontal stroke across the swatch's vertical middle.
    if (dataLineStyle_) {
        const CGPoint from = ChartAlignPointToUserSpace(context, CGPointMake(CGRectGetMinX(rect), CGRectGetMidY(rect)));
        const CGPoint to = ChartAlignPointToUserSpace(context, CGPointMake(CGRectGetMaxX(rect), CGRectGetMidY(rect)));
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, from.x, from.y);
        CGContextAddLineToPoint(context, to.x, to.y);
        dataLineStyle_->setLineStyleInContext(context);
        dataLineStyle_->strokePathInContext(context);
    }
    // A symbol is centred on the swatch, and the swatch's area fills are then skipped.
    if (plotSymbol_) {
        plotSymbol_->renderInContext(context, CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)), contentsScale(), true);
        return;
    }
    // Area fills appear in the swatch only when there is neither a data line nor a symbol.
    if (!dataLineStyle_ && (areaFill_ || areaFill2_)) drawSwatchAreaFills(legend, rect, context);
}

void ChartScatterPlot::drawSwatchAreaFills(ChartLegend& legend, CGRect rect, const CGContextRef& context) const
{
    CGMutablePathRef path =
        ChartCreateRoundedRectPath(ChartAlignIntegralRectToUserSpace(context, rect), legend.swatchCornerRadius());
    // With a single fill, that fill covers the whole rounded rect.
    if (!areaFill_ || !areaFill2_) {
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        (areaFill_ ? areaFill_ : areaFill2_)->fillPathInContext(context);
        return;
    }
    // With two fills, the clip to the rounded rect lets each half be filled as a plain rect while
    // keeping the rounded corners.
    CGContextSaveGState(context);
    CGContextBeginPath(context);
    CGContextAddPath(context, path);
    CGContextClip(context);
    const CGFloat half = CGRectGetHeight(rect) / 2.0;
    const CGRect lower = CGRectMake(CGRectGetMinX(rect), CGRectGetMinY(rect), CGRectGetWidth(rect), half);
    const CGRect upper = CGRectMake(CGRectGetMinX(rect), CGRectGetMidY(rect), CGRectGetWidth(rect), half);
    // Example: areaBaseValue_ 0 and areaBaseValue2_ 10 put areaFill_ in the half with the smaller
    // y and areaFill2_ in the other half. Equal base values give the same order.
    const bool firstBelow = ChartDecimalGreaterThanOrEqualTo(areaBaseValue2_, areaBaseValue_);
    (firstBelow ? areaFill_ : areaFill2_)->fillRect(lower, context);
    (firstBelow ? areaFill2_ : areaFill_)->fillRect(upper, context);
    CGContextRestoreGState(context);
}

// --- Labels and touches ---------------------------------------------------------------------------------

void ChartScatterPlot::positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index)
{
    const std::shared_ptr<NSNumber> x = cachedNumberForField(ChartScatterPlotFieldX, index);
    const std::shared_ptr<NSNumber> y = cachedNumberForField(ChartScatterPlotFieldY, index);
    // The anchor is set even for missing values, and the label is hidden instead.
    annotation.setAnchorPlotPoint({x, y});
    // A label is hidden when either value is absent or NaN, or when the plot itself is hidden.
    const bool missing = !x || !y || std::isnan(x->doubleValue()) || std::isnan(y->doubleValue());
    if (const std::shared_ptr<ChartLayer>& content = annotation.contentLayer()) content->setHidden(isHidden() || missing);

    auto space = std::dynamic_pointer_cast<ChartXYPlotSpace>(plotSpace());
    // A negative y range length means the axis runs backwards, so the offset is negated to keep
    // the label on the same side. A missing space or range counts as length 0, which means not
    // reversed.
    const NSDecimal length = space && space->yRange() ? space->yRange()->length() : ChartDecimalFromInt(0);
    const bool reversed = ChartDecimalLessThan(length, ChartDecimalFromInt(0));
    annotation.setDisplacement(CGPointMake(0.0, reversed ? -labelOffset() : labelOffset()));
}

uint64_t ChartScatterPlot::dataIndexFromInteractionPoint(CGPoint point)
{
    return indexOfVisiblePointClosestToPlotAreaPoint(point);
}

bool ChartScatterPlot::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const std::shared_ptr<ChartGraph> theGraph = graph();
    const std::shared_ptr<ChartPlotArea> theArea = plotArea();
    // With no graph or plot area, or while hidden, the event is not handled and is not passed to
    // the base class either.
    if (!theGraph || !theArea || isHidden()) return false;
    if (auto* theDelegate = dynamic_cast<ChartScatterPlotDelegate*>(delegate())) {
        // The point is converted into plot-area coordinates, the space that view points are
        // computed in.
        const CGPoint point = theGraph->convertPointToLayer(interactionPoint, theArea.get());
        const uint64_t index = indexOfVisiblePointClosestToPlotAreaPoint(point);
        if (index != NSNotFound) {
            const std::shared_ptr<ChartPlotSymbol> symbol = plotSymbolForRecordIndex(index);
            // The hit box is the symbol size plus the margin on each side. Example: a 10 by 10
            // symbol with margin 5 gives a 20 by 20 box centred on the point. Without a symbol,
            // only the margin square remains.
            CGSize size = symbol ? symbol->size() : CGSizeZero;
            size.width += 2.0 * plotSymbolMarginForHitDetection_;
            size.height += 2.0 * plotSymbolMarginForHitDetection_;
            const CGPoint centre = plotAreaPointOfVisiblePointAtIndex(index);
            const CGRect box = CGRectMake(centre.x - size.width / 2.0, centre.y - size.height / 2.0, size.width, size.height);
            if (CGRectContainsPoint(box, point)) {
                // Both delegate methods are always called before the results are combined, so
                // neither one suppresses the other.
                const bool plain = theDelegate->scatterPlotPlotSymbolWasSelectedAtRecordIndex(this, index);
                const bool withEvent = theDelegate->scatterPlotPlotSymbolWasSelectedAtRecordIndexWithEvent(this, index, event);
                // A true from either method consumes the event. Otherwise the base class gets the
                // event.
                if (plain || withEvent) return true;
            }
        }
    }
    return ChartPlot::pointingDeviceDownEvent(event, interactionPoint);
}

// --- Archiving ------------------------------------------------------------------------------------------

void ChartScatterPlot::encodeWithCoder(NSCoder& coder) const
{
    // The base class state is written first, and initWithCoder reads it back in the same order.
    ChartPlot::encodeWithCoder(coder);
    coder.encodeInt32(interpolation_, "ChartScatterPlot.interpolation");
    coder.encodeObject(dataLineStyle_, "ChartScatterPlot.dataLineStyle");
    coder.encodeObject(plotSymbol_, "ChartScatterPlot.plotSymbol");
    coder.encodeObject(areaFill_, "ChartScatterPlot.areaFill");
    coder.encodeObject(areaFill2_, "ChartScatterPlot.areaFill2");
    ChartExtensions::encodeDecimal(coder, areaBaseValue_, "ChartScatterPlot.areaBaseValue");
    ChartExtensions::encodeDecimal(coder, areaBaseValue2_, "ChartScatterPlot.areaBaseValue2");
    ChartExtensions::encodeCGFloat(coder, plotSymbolMarginForHitDetection_,
                                   "ChartScatterPlot.plotSymbolMarginForHitDetection");
}

void ChartScatterPlot::initWithCoder(NSCoder& coder)
{
    // The keys read here must match those written in encodeWithCoder.
    ChartPlot::initWithCoder(coder);
    interpolation_ = coder.decodeInt32ForKey("ChartScatterPlot.interpolation");
    auto style = coder.decodeObjectOfClass<ChartLineStyle>("ChartScatterPlot.dataLineStyle");
    // Decoded style objects are replaced by their copy(), as the setters do. An absent object
    // decodes to null.
    dataLineStyle_ = style ? style->copy() : nullptr;
    auto symbol = coder.decodeObjectOfClass<ChartPlotSymbol>("ChartScatterPlot.plotSymbol");
    plotSymbol_ = symbol ? symbol->copy() : nullptr;
    auto fill = coder.decodeObjectOfClass<ChartFill>("ChartScatterPlot.areaFill");
    areaFill_ = fill ? fill->copy() : nullptr;
    auto fill2 = coder.decodeObjectOfClass<ChartFill>("ChartScatterPlot.areaFill2");
    areaFill2_ = fill2 ? fill2->copy() : nullptr;
    // These decimals are read with the same ChartExtensions helpers' counterparts that wrote them
    // in encodeWithCoder.
    areaBaseValue_ = ChartExtensions::decodeDecimalForKey(coder, "ChartScatterPlot.areaBaseValue");
    areaBaseValue2_ = ChartExtensions::decodeDecimalForKey(coder, "ChartScatterPlot.areaBaseValue2");
    plotSymbolMarginForHitDetection_ =
        ChartExtensions::decodeCGFloatForKey(coder, "ChartScatterPlot.plotSymbolMarginForHitDetection");
}
