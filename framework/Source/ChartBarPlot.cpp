/*
 * Draws a data source's records as bars and keeps the per-record numbers and styles it needs in
 * the plot's field cache. Records flow into location, tip and base fields. reloadDataInIndexRange
 * fills them and generateLocations can replace the locations. barAtRecordIndex turns one record
 * into base and tip view points, barRect and newBarPath turn those into a shape, and drawing, hit
 * testing, legend swatches and label placement all reuse that chain. The style setters, the bar
 * geometry fields and the cached "barFills" and "barLineStyles" arrays are the shared state that
 * drawing reads, and a record's cached style falls back to the plot's own fill or line style.
 * Archiving writes and reads every bar property under "ChartBarPlot."-prefixed keys.
 */
#include "framework/Source/ChartBarPlot.h"

#include <algorithm>
#include <cmath>

#include "framework/Source/ChartBarPlotDataSource.h"
#include "framework/Source/ChartBarPlotDelegate.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartRoundedRectDrawing.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"

namespace {

// Static object built when the program loads; it ties the name "ChartBarPlot" to this class in the
// NSCoding registrar, the same name used as the archive key prefix below.
const NSCodingRegistrar<ChartBarPlot> registrarOfChartBarPlot("ChartBarPlot");

// Rounded to six decimal places, halves away from zero.
CGFloat roundedToMillionths(CGFloat value) { return std::round(value * 1e6) / 1e6; }

// Pulls the object of type T out of a cached style entry. It returns null when the slot is empty
// or when the variant holds any other alternative, such as nilData or an object of another type.
template <class T>
std::shared_ptr<T> entryObject(const std::optional<ChartPlotCacheEntry>& entry)
{
    // An absent optional means nothing was cached at that index.
    if (!entry) return nullptr;
    // get_if yields null instead of throwing when the variant holds another alternative.
    if (const auto* object = std::get_if<std::shared_ptr<T>>(&*entry)) return *object;
    return nullptr;
}

}  // namespace

// Fresh plots get the default line style, a solid black fill, bars half a plot unit wide, no
// offset and a base of 0. Their labels sit 10 points beyond each bar's tip.
ChartBarPlot::ChartBarPlot(CGRect newFrame)
    : ChartPlot(newFrame),
      lineStyle_(ChartLineStyle::lineStyle()),
      fill_(ChartFill::fillWithColor(ChartColor::blackColor())),
      barWidth_(ChartDecimalFromDouble(0.5)),
      barOffset_(ChartDecimalFromInteger(0)),
      baseValue_(ChartDecimalFromInteger(0))
{
    setLabelOffset(10.0);
    setLabelField(ChartBarPlotFieldBarTip);
}

// Layer-copy constructor. Each bar property is copied member by member, so the style and range
// shared_ptrs point at the same objects as the source layer's.
ChartBarPlot::ChartBarPlot(const ChartBarPlot& layer, InitWithLayer tag)
    : ChartPlot(layer, tag),
      lineStyle_(layer.lineStyle_),
      fill_(layer.fill_),
      barWidth_(layer.barWidth_),
      barWidthScale_(layer.barWidthScale_),
      barWidthsAreInViewCoordinates_(layer.barWidthsAreInViewCoordinates_),
      barOffset_(layer.barOffset_),
      barOffsetScale_(layer.barOffsetScale_),
      barCornerRadius_(layer.barCornerRadius_),
      barBaseCornerRadius_(layer.barBaseCornerRadius_),
      baseValue_(layer.baseValue_),
      barsAreHorizontal_(layer.barsAreHorizontal_),
      barBasesVary_(layer.barBasesVary_),
      plotRange_(layer.plotRange_)
{
}

// Preset for a 3-D-looking bar: a 1-point black outline, bars 0.8 plot units wide, 2-point
// corners, and a gradient running from the given color to black. The color must not be null,
// because it is dereferenced.
std::shared_ptr<ChartBarPlot> ChartBarPlot::tubularBarPlotWithColor(const std::shared_ptr<ChartColor>& color,
                                                                   bool horizontal)
{
    auto plot = std::make_shared<ChartBarPlot>();
    auto outline = ChartMutableLineStyle::lineStyle();
    outline->setLineWidth(1.0);
    outline->setLineColor(ChartColor::blackColor());
    plot->setLineStyle(outline);
    plot->setBarsAreHorizontal(horizontal);
    plot->setBarWidth(ChartDecimalFromDouble(0.8));
    plot->setBarWidthsAreInViewCoordinates(false);
    plot->setBarCornerRadius(2.0);
    auto gradient = ChartGradient::gradientWithBeginningColor(*color, *ChartColor::blackColor());
    // The gradient angle is turned by -90 degrees for horizontal bars so that the shading runs
    // across the bar in both orientations.
    gradient->setAngle(horizontal ? -90.0 : 0.0);
    plot->setFill(ChartFill::fillWithGradient(gradient));
    return plot;
}

// Null when there is no data source or when it does not implement the bar-plot protocol. The style
// and legend queries below rely on this to stay silent.
ChartBarPlotDataSource* ChartBarPlot::barDataSource() const
{
    return dynamic_cast<ChartBarPlotDataSource*>(dataSource().get());
}

// --- Loading -----------------------------------------------------------------------------------------------

void ChartBarPlot::reloadDataInIndexRange(NSRange indexRange)
{
    // The base class runs first, then the bulk loader. Only when the bulk loader reports failure
    // are the fields fetched one by one below.
    ChartPlot::reloadDataInIndexRange(indexRange);
    auto source = dataSource();
    // When the bulk load succeeds, everything down to the style reload is skipped, location
    // generation included.
    if (!loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) {
        if (source) {
            cacheNumbers(numbersFromDataSourceForField(ChartBarPlotFieldBarTip, indexRange), ChartBarPlotFieldBarTip,
                         indexRange.location);
            // Bases are only fetched when bars have their own bases. Otherwise every bar uses
            // baseValue_ and the base field is cleared just below.
            if (barBasesVary_) {
                cacheNumbers(numbersFromDataSourceForField(ChartBarPlotFieldBarBase, indexRange),
                             ChartBarPlotFieldBarBase, indexRange.location);
            }
        } else {
            // With no data source there are no tips, so the tip field is cleared.
            setBarTips(std::monostate{});
        }
        // Taken before the fields are cleared, which empties the count.
        const uint64_t count = source ? source->numberOfRecordsForPlot(this) : NSMaxRange(indexRange);
        // A stale base field would otherwise survive a switch to fixed bases or the loss of the
        // data source.
        if (!source || !barBasesVary_) setBarBases(std::monostate{});
        if (generatesLocations()) {
            // Example: with no data source and a range of {0, 5}, count is 5, and the bars get
            // generated locations 0, 1, 2, 3 and 4.
            generateLocations(count);
        } else {
            cacheNumbers(numbersFromDataSourceForField(ChartBarPlotFieldBarLocation, indexRange),
                         ChartBarPlotFieldBarLocation, indexRange.location);
        }
    }
    // Styles are reloaded even after a successful bulk load, since they live in separate cache
    // arrays rather than numeric fields.
    reloadBarStylesInIndexRange(indexRange);
}

// A set plotRange_ overrides the data source's location field. Without a data source, locations
// are always generated.
bool ChartBarPlot::generatesLocations() const { return plotRange_ || !dataSource(); }

// Builds one evenly spaced location per record. With a plotRange_ of location 10 and length 20 and
// five records, step = 20 / 4 = 5, giving 10, 15, 20, 25 and 30. Without a range the locations are
// 0, 1, 2 and so on.
void ChartBarPlot::generateLocations(uint64_t count)
{
    // From the absolute record index over every record, so that inserted records fit in.
    ChartNumericData::NumberArray locations;
    locations.reserve(count);
    // The values are built in the same precision as the cache so that the numeric data type set
    // below matches them.
    if (doublePrecisionCache()) {
        const double start = plotRange_ ? plotRange_->locationDouble() : 0.0;
        // The count >= 2 guard avoids dividing by zero. A single record lands on the range start
        // with the unused step of 1.
        const double step = plotRange_ ? (count >= 2 ? plotRange_->lengthDouble() / double(count - 1) : 1.0) : 1.0;
        double value = start;
        for (uint64_t i = 0; i < count; ++i, value += step) locations.push_back(NSNumber::numberWithDouble(value));
    } else {
        NSDecimal step = ChartDecimalFromInteger(1);
        NSDecimal value = plotRange_ ? plotRange_->location() : ChartDecimalFromInteger(0);
        // The decimal branch repeats the double branch's step rule, with decimal arithmetic to
        // avoid rounding drift.
        if (plotRange_ && count >= 2) step = ChartDecimalDivide(plotRange_->length(), ChartDecimalFromUnsignedInteger(count - 1));
        for (uint64_t i = 0; i < count; ++i, value = ChartDecimalAdd(value, step))
            locations.push_back(NSDecimalNumber::decimalNumberWithDecimal(value));
    }
    // An empty count clears the field instead of caching a zero-length array.
    if (count == 0) {
        setBarLocations(std::monostate{});
        return;
    }
    // The data type follows the cache precision, so later cachedDoubleForField or
    // cachedDecimalForField reads match it.
    const ChartNumericDataType type = doublePrecisionCache() ? doubleDataType() : decimalDataType();
    setBarLocations(std::shared_ptr<ChartNumericData>(
        ChartMutableNumericData::numericDataWithArray(locations, type, ChartNumericData::Shape{count})));
}

// After the base class shifts the cached records, all locations are regenerated over the new
// total. Example: three bars at 0, 1 and 2 plus one inserted record become 0, 1, 2 and 3, with no
// gap or duplicate.
void ChartBarPlot::insertDataAtIndex(uint64_t index, uint64_t numberOfRecords)
{
    ChartPlot::insertDataAtIndex(index, numberOfRecords);
    if (generatesLocations()) generateLocations(cachedDataCount());
}

// Same as insertion. Deleting one of four generated bars leaves three at 0, 1 and 2.
void ChartBarPlot::deleteDataInIndexRange(NSRange indexRange)
{
    ChartPlot::deleteDataInIndexRange(indexRange);
    if (generatesLocations()) generateLocations(cachedDataCount());
}

// Asks the bar data source for per-record fills and line styles and caches them for the given
// slice of records. It does nothing without a bar data source, so drawing then uses fill_ and
// lineStyle_.
void ChartBarPlot::reloadBarStylesInIndexRange(NSRange indexRange)
{
    ChartBarPlotDataSource* source = barDataSource();
    if (!source) return;
    // The range form first; else the per-record form, a nil answer standing as nilData.
    auto fills = source->barFillsForBarPlot(this, indexRange);
    if (!fills) fills = cacheEntriesForRange(indexRange, [&](uint64_t i) { return source->barFillForBarPlot(this, i); });
    // Written from the range's first index, so records outside indexRange keep their cached
    // styles.
    if (fills) cacheArray(*fills, "barFills", indexRange.location);
    auto styles = source->barLineStylesForBarPlot(this, indexRange);
    if (!styles) {
        styles = cacheEntriesForRange(indexRange, [&](uint64_t i) { return source->barLineStyleForBarPlot(this, i); });
    }
    if (styles) cacheArray(*styles, "barLineStyles", indexRange.location);
    // Only when the source supplies per-record titles or fills does the legend show per-record
    // entries that these styles change (see numberOfLegendEntries).
    if (source->answersLegendTitleForBarPlot() || source->answersBarFillForBarPlot())
        postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

// --- Setters -------------------------------------------------------------------------------------------------

void ChartBarPlot::setLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    // The comparison is by pointer, so passing the very object already held does nothing. A
    // different object with equal contents still redraws.
    if (newLineStyle == lineStyle_) return;
    lineStyle_ = newLineStyle ? newLineStyle->copy() : nullptr;
    setNeedsDisplay();
    // Legend swatches are drawn with this line style when a record has no cached one, so the
    // legend has to redraw too.
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartBarPlot::setFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == fill_) return;
    fill_ = newFill ? newFill->copy() : nullptr;
    setNeedsDisplay();
    // The same reason applies to the default fill, which swatches use as their fallback.
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartBarPlot::setBarWidth(NSDecimal newWidth)
{
    // Width only changes drawing. Label anchors do not depend on it, so unlike the offset setters
    // this one does not reposition labels.
    if (ChartDecimalEquals(newWidth, barWidth_)) return;
    barWidth_ = newWidth;
    setNeedsDisplay();
}

void ChartBarPlot::setBarWidthScale(double newScale)
{
    if (newScale == barWidthScale_) return;
    barWidthScale_ = newScale;
    setNeedsDisplay();
}

void ChartBarPlot::setBarOffset(NSDecimal newOffset)
{
    if (ChartDecimalEquals(newOffset, barOffset_)) return;
    barOffset_ = newOffset;
    setNeedsDisplay();
    // Label anchors include the bar offset (see positionLabelAnnotation), so labels move along
    // with the bars.
    repositionAllLabelAnnotations();
}

void ChartBarPlot::setBarOffsetScale(double newScale)
{
    if (newScale == barOffsetScale_) return;
    barOffsetScale_ = newScale;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void ChartBarPlot::setBarCornerRadius(double newRadius)
{
    // Negative radii are stored as their magnitude, so -3 and 3 are the same setting and the
    // second call returns early.
    newRadius = std::fabs(newRadius);
    if (newRadius == barCornerRadius_) return;
    barCornerRadius_ = newRadius;
    setNeedsDisplay();
    // The legend swatch rounds its corners with the larger of the two radii.
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartBarPlot::setBarBaseCornerRadius(double newRadius)
{
    newRadius = std::fabs(newRadius);
    if (newRadius == barBaseCornerRadius_) return;
    barBaseCornerRadius_ = newRadius;
    setNeedsDisplay();
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartBarPlot::setBaseValue(NSDecimal newBase)
{
    if (ChartDecimalEquals(newBase, baseValue_)) return;
    baseValue_ = newBase;
    setNeedsDisplay();
    // The base value takes part in plotRangeForCoordinate's widening and in every bar's base
    // point.
    setNeedsLayout();
}

void ChartBarPlot::setBarBasesVary(bool newVary)
{
    if (newVary == barBasesVary_) return;
    barBasesVary_ = newVary;
    // The base field is fetched only while barBasesVary_ is true (see reloadDataInIndexRange), so
    // switching it needs a data reload, not just a redraw.
    setDataNeedsReloading();
    setNeedsDisplay();
    setNeedsLayout();
}

void ChartBarPlot::setBarsAreHorizontal(bool newHorizontal)
{
    if (newHorizontal == barsAreHorizontal_) return;
    barsAreHorizontal_ = newHorizontal;
    setNeedsDisplay();
    setNeedsLayout();
}

void ChartBarPlot::setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange)
{
    if (newRange == plotRange_) return;
    // No redraw or reload is requested. In this file plotRange_ is only read when locations are
    // generated, so a new range shows up on the next reload, insertion or deletion.
    plotRange_ = newRange ? newRange->copy() : nullptr;
}

// Returns an empty array, not null, when the field has never been cached or has been cleared.
ChartNumericData::NumberArray ChartBarPlot::barLocations() const
{
    auto numbers = cachedNumbersForField(ChartBarPlotFieldBarLocation);
    return numbers ? numbers->sampleArray() : ChartNumericData::NumberArray{};
}

ChartNumericData::NumberArray ChartBarPlot::barTips() const
{
    auto numbers = cachedNumbersForField(ChartBarPlotFieldBarTip);
    return numbers ? numbers->sampleArray() : ChartNumericData::NumberArray{};
}

ChartNumericData::NumberArray ChartBarPlot::barBases() const
{
    auto numbers = cachedNumbersForField(ChartBarPlotFieldBarBase);
    return numbers ? numbers->sampleArray() : ChartNumericData::NumberArray{};
}

// No start index is passed, unlike reloadBarStylesInIndexRange, so the whole "barFills" array is
// replaced.
void ChartBarPlot::setBarFills(std::vector<ChartPlotCacheEntry> fills)
{
    cacheArray(std::move(fills), "barFills");
    setNeedsDisplay();
}

void ChartBarPlot::setBarLineStyles(std::vector<ChartPlotCacheEntry> lineStyles)
{
    cacheArray(std::move(lineStyles), "barLineStyles");
    setNeedsDisplay();
}

// --- Geometry ------------------------------------------------------------------------------------------------

double ChartBarPlot::lengthInView(NSDecimal length) const
{
    // Converts a bar width or offset into view points along the location axis. When widths are
    // already view units the number is passed through. Otherwise the plot-space origin and the
    // origin moved by length are mapped to the view and the two are subtracted.
    if (barWidthsAreInViewCoordinates_) return ChartDecimalCGFloatValue(length);
    const auto& space = plotSpace();
    auto xRange = space ? space->plotRangeForCoordinate(ChartCoordinateX) : nullptr;
    auto yRange = space ? space->plotRangeForCoordinate(ChartCoordinateY) : nullptr;
    // Without both axis ranges there is no mapping, so bars get zero width and no offset.
    if (!xRange || !yRange) return 0.0;
    const int c = int(locationCoordinate());
    NSDecimal origin[2] = {xRange->location(), yRange->location()};
    NSDecimal moved[2] = {origin[0], origin[1]};
    moved[c] = ChartDecimalAdd(moved[c], length);
    const CGPoint p0 = space->plotAreaViewPointForPlotPoint(origin, 2);
    const CGPoint p1 = space->plotAreaViewPointForPlotPoint(moved, 2);
    // Example: an x range of 0..10 drawn across 200 points and a length of 0.5 give 10 points. A
    // reversed axis gives a negative result.
    return c == 0 ? p1.x - p0.x : p1.y - p0.y;
}

double ChartBarPlot::doubleLengthInPlotCoordinates(NSDecimal length) const
{
    // Does the opposite of lengthInView. View-point lengths are turned into plot units, and
    // plot-unit lengths or a plot with no space are returned unchanged as doubles.
    if (!barWidthsAreInViewCoordinates_ || !plotSpace()) return ChartDecimalDoubleValue(length);
    const CGFloat viewLength = ChartDecimalCGFloatValue(length);
    double origin[2];
    double end[2];
    plotSpace()->doublePrecisionPlotPoint(origin, 2, CGPointMake(0, 0));
    // The same length is used on both axes, so whichever coordinate c picks reads the right span.
    // For example, 20 points over 200 points per 10 units gives 1.0.
    plotSpace()->doublePrecisionPlotPoint(end, 2, CGPointMake(viewLength, viewLength));
    const int c = int(locationCoordinate());
    return end[c] - origin[c];
}

NSDecimal ChartBarPlot::lengthInPlotCoordinates(NSDecimal length) const
{
    // Decimal twin of doubleLengthInPlotCoordinates, used where the cache keeps decimals.
    if (!barWidthsAreInViewCoordinates_ || !plotSpace()) return length;
    const CGFloat viewLength = ChartDecimalCGFloatValue(length);
    NSDecimal origin[2];
    NSDecimal end[2];
    plotSpace()->plotPoint(origin, 2, CGPointMake(0, 0));
    plotSpace()->plotPoint(end, 2, CGPointMake(viewLength, viewLength));
    const int c = int(locationCoordinate());
    return ChartDecimalSubtract(end[c], origin[c]);
}

// Fills in view points for one record's base and tip. It returns false, so the bar is skipped,
// when there is no plot space or the location, tip or base is NaN. c indexes the location
// coordinate and v the value coordinate.
bool ChartBarPlot::barAtRecordIndex(uint64_t index, CGPoint* basePoint, CGPoint* tipPoint) const
{
    const auto& space = plotSpace();
    if (!space) return false;
    const int c = int(locationCoordinate());
    const int v = 1 - c;
    // The read path follows the cache precision so that no decimal-to-double conversion is needed
    // per record.
    if (doublePrecisionCache()) {
        const double location = cachedDoubleForField(ChartBarPlotFieldBarLocation, index);
        const double tip = cachedDoubleForField(ChartBarPlotFieldBarTip, index);
        if (std::isnan(location) || std::isnan(tip)) return false;
        const double base =
            barBasesVary_ ? cachedDoubleForField(ChartBarPlotFieldBarBase, index) : ChartDecimalDoubleValue(baseValue_);
        if (std::isnan(base)) return false;
        double point[2];
        point[c] = location;
        // Tip and base share the location coordinate, and only the value coordinate is overwritten
        // between the two mappings.
        point[v] = tip;
        *tipPoint = space->plotAreaViewPointForDoublePrecisionPlotPoint(point, 2);
        point[v] = base;
        *basePoint = space->plotAreaViewPointForDoublePrecisionPlotPoint(point, 2);
    } else {
        const NSDecimal location = cachedDecimalForField(ChartBarPlotFieldBarLocation, index);
        const NSDecimal tip = cachedDecimalForField(ChartBarPlotFieldBarTip, index);
        if (NSDecimalIsNotANumber(&location) || NSDecimalIsNotANumber(&tip)) return false;
        const NSDecimal base = barBasesVary_ ? cachedDecimalForField(ChartBarPlotFieldBarBase, index) : baseValue_;
        if (NSDecimalIsNotANumber(&base)) return false;
        NSDecimal point[2];
        point[c] = location;
        point[v] = tip;
        *tipPoint = space->plotAreaViewPointForPlotPoint(point, 2);
        point[v] = base;
        *basePoint = space->plotAreaViewPointForPlotPoint(point, 2);
    }
    // The offset is applied in view points after mapping. Example: an offset of 0.25 units at 40
    // points per unit and a scale of 1 shifts both points 10 points along the location axis.
    const CGFloat offset = CGFloat(lengthInView(barOffset_) * barOffsetScale_);
    if (c == 0) {
        basePoint->x += offset;
        tipPoint->x += offset;
    } else {
        basePoint->y += offset;
        tipPoint->y += offset;
    }
    return true;
}

CGRect ChartBarPlot::barRect(const CGContextRef* context, CGPoint basePoint, CGPoint tipPoint) const
{
    // The bar is centered across its location, and its long side runs from base to tip. The size
    // may be negative. Example: a base y of 100 and a tip y of 40 give a height of -60.
    const CGFloat width = CGFloat(lengthInView(barWidth_) * barWidthScale_);
    CGRect rect = barsAreHorizontal_
                      ? CGRectMake(basePoint.x, basePoint.y - width / 2, tipPoint.x - basePoint.x, width)
                      : CGRectMake(basePoint.x - width / 2, basePoint.y, width, tipPoint.y - basePoint.y);
    // Hit testing passes a null context, so it works on the unaligned rectangle.
    if (!context || !alignsPointsToPixels()) return rect;

    // Rounding to millionths first removes tiny float noise before the rectangle is snapped to
    // pixels.
    rect = CGRectMake(roundedToMillionths(rect.origin.x), roundedToMillionths(rect.origin.y),
                      roundedToMillionths(rect.size.width), roundedToMillionths(rect.size.height));
    // The signs are recorded before alignment so the orientation can be restored below.
    const bool widthNegative = std::signbit(rect.size.width);
    const bool heightNegative = std::signbit(rect.size.height);
    // Stroked bars and unstroked bars are aligned by different helpers, picked by whether a
    // visible line width is set.
    CGRect aligned = lineStyle_ && lineStyle_->lineWidth() > 0.0 ? ChartAlignRectToUserSpace(*context, rect)
                                                                 : ChartAlignIntegralRectToUserSpace(*context, rect);
    // Alignment standardizes the rectangle; turn it back so that the tip stays on its side.
    if (widthNegative && aligned.size.width > 0.0) {
        // Moving the origin to the far edge and negating the size describes the same area with its
        // original direction.
        aligned.origin.x += aligned.size.width;
        aligned.size.width = -aligned.size.width;
    }
    if (heightNegative && aligned.size.height > 0.0) {
        aligned.origin.y += aligned.size.height;
        aligned.size.height = -aligned.size.height;
    }
    return aligned;
}

// Returns null when barAtRecordIndex rejects the record, so callers have to check for null.
CGMutablePathRef ChartBarPlot::newBarPath(const CGContextRef* context, uint64_t recordIndex) const
{
    CGPoint basePoint;
    CGPoint tipPoint;
    if (!barAtRecordIndex(recordIndex, &basePoint, &tipPoint)) return nullptr;
    return newBarPath(context, basePoint, tipPoint);
}

CGMutablePathRef ChartBarPlot::newBarPath(const CGContextRef* context, CGPoint basePoint, CGPoint tipPoint) const
{
    const CGRect rect = barRect(context, basePoint, tipPoint);
    // The radii are clamped to half the shorter side so that arcs never overlap. Example: a bar 8
    // wide and 30 tall with a 6-point corner radius gets 4.
    const CGFloat halfWidth = std::fabs(rect.size.width) / 2;
    const CGFloat halfHeight = std::fabs(rect.size.height) / 2;
    const CGFloat tipRadius = std::min({CGFloat(barCornerRadius_), halfWidth, halfHeight});
    const CGFloat baseRadius = std::min({CGFloat(barBaseCornerRadius_), halfWidth, halfHeight});
    CGMutablePathRef path = CGPathCreateMutable();
    // A plain rectangle is used when neither end is rounded.
    if (tipRadius == 0.0 && baseRadius == 0.0) {
        CGPathAddRect(path, nullptr, rect);
    } else {
        addRoundedBarPath(path, rect, tipRadius, baseRadius, barsAreHorizontal_);
    }
    return path;
}

// Traces the bar outline with rounded tip corners, base corners or both. It relies on barRect
// keeping the sign of the size, so y + h (vertical) or x + w (horizontal) is always the tip edge,
// even for bars that point downward or to the left.
void ChartBarPlot::addRoundedBarPath(const CGMutablePathRef& path, CGRect rect, CGFloat tipRadius, CGFloat baseRadius,
                                     bool horizontal)
{
    const CGFloat x = rect.origin.x;
    const CGFloat y = rect.origin.y;
    const CGFloat w = rect.size.width;
    const CGFloat h = rect.size.height;
    const CGFloat midX = x + w / 2;
    const CGFloat midY = y + h / 2;
    auto arc = [&](CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
        CGPathAddArcToPoint(path, nullptr, x1, y1, x2, y2, radius);
    };
    if (!horizontal) {
        // Only the tip is rounded. The path starts at a square base corner, arcs around both tip
        // corners and returns down the far side.
        if (baseRadius == 0.0) {
            CGPathMoveToPoint(path, nullptr, x, y);
            arc(x, y + h, midX, y + h, tipRadius);
            arc(x + w, y + h, x + w, y, tipRadius);
            CGPathAddLineToPoint(path, nullptr, x + w, y);
        } else if (tipRadius == 0.0) {
            CGPathMoveToPoint(path, nullptr, x, y + h);
            arc(x, y, midX, y, baseRadius);
            arc(x + w, y, x + w, y + h, baseRadius);
            CGPathAddLineToPoint(path, nullptr, x + w, y + h);
        } else {
            // Both ends are rounded. Starting at the middle of a side lets all four corners be
            // drawn as arcs.
            CGPathMoveToPoint(path, nullptr, x, midY);
            arc(x, y + h, midX, y + h, tipRadius);
            arc(x + w, y + h, x + w, midY, tipRadius);
            arc(x + w, y, midX, y, baseRadius);
            arc(x, y, x, midY, baseRadius);
        }
    } else {
        // Horizontal bars grow along x, so the tip corners are those at x + w.
        if (baseRadius == 0.0) {
            CGPathMoveToPoint(path, nullptr, x, y);
            arc(x + w, y, x + w, midY, tipRadius);
            arc(x + w, y + h, x, y + h, tipRadius);
            CGPathAddLineToPoint(path, nullptr, x, y + h);
        } else if (tipRadius == 0.0) {
            CGPathMoveToPoint(path, nullptr, x + w, y + h);
            arc(x, y + h, x, midY, baseRadius);
            arc(x, y, x + w, y, baseRadius);
            CGPathAddLineToPoint(path, nullptr, x + w, y);
        } else {
            // Corners at x belong to the base and corners at x + w to the tip.
            CGPathMoveToPoint(path, nullptr, x, midY);
            arc(x, y + h, midX, y + h, baseRadius);
            arc(x + w, y + h, x + w, midY, tipRadius);
            arc(x + w, y, midX, y, tipRadius);
            arc(x, y, x, midY, baseRadius);
        }
    }
    // Closes the outline with the remaining straight edge back to the start point.
    CGPathCloseSubpath(path);
}

// A cull test used before drawing. It checks only whether the bar's extent across the location
// axis overlaps the plot area. The length along the value axis is not tested, and without a plot
// area every bar counts as visible.
bool ChartBarPlot::barIsVisibleWithBasePoint(CGPoint basePoint) const
{
    auto area = plotArea();
    if (!area) return true;
    const CGFloat half = CGFloat(lengthInView(barWidth_) * barWidthScale_ / 2.0);
    const CGRect bounds = area->bounds();
    // Example: a bar 10 points across with a base y of -4 reaches y = 1 and counts as visible when
    // the bounds start at 0.
    if (barsAreHorizontal_) return CGRectGetMinY(bounds) <= basePoint.y + half && basePoint.y - half <= CGRectGetMaxY(bounds);
    return CGRectGetMinX(bounds) <= basePoint.x + half && basePoint.x - half <= CGRectGetMaxX(bounds);
}

std::shared_ptr<ChartFill> ChartBarPlot::barFillForIndex(uint64_t index) const
{
    const auto entry = cachedValueForKey("barFills", index);
    // A nilData entry or an empty slot falls back to the plot-wide fill, and that can itself be
    // null.
    if (!entry || ChartCacheEntryIsNilData(*entry)) return fill_;
    // An entry holding another type gives null, and then the bar is drawn without fill.
    return entryObject<ChartFill>(entry);
}

std::shared_ptr<ChartLineStyle> ChartBarPlot::barLineStyleForIndex(uint64_t index) const
{
    const auto entry = cachedValueForKey("barLineStyles", index);
    if (!entry || ChartCacheEntryIsNilData(*entry)) return lineStyle_;
    return entryObject<ChartLineStyle>(entry);
}

// --- Drawing -------------------------------------------------------------------------------------------------

void ChartBarPlot::drawBarInContext(const CGContextRef& context, uint64_t index) const
{
    CGPoint basePoint;
    CGPoint tipPoint;
    if (!barAtRecordIndex(index, &basePoint, &tipPoint) || !barIsVisibleWithBasePoint(basePoint)) return;
    CGMutablePathRef path = newBarPath(&context, basePoint, tipPoint);
    // The line style sets context state, so it is saved and restored to keep it from reaching the
    // next bar.
    CGContextSaveGState(context);
    // The fill goes first so that the outline is stroked on top of it.
    if (auto theFill = barFillForIndex(index)) {
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        theFill->fillPathInContext(context);
    }
    if (auto theLineStyle = barLineStyleForIndex(index)) {
        theLineStyle->setLineStyleInContext(context);
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        theLineStyle->strokePathInContext(context);
    }
    CGContextRestoreGState(context);
}

void ChartBarPlot::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    auto locations = cachedNumbersForField(ChartBarPlotFieldBarLocation);
    auto tips = cachedNumbersForField(ChartBarPlotFieldBarTip);
    auto bases = cachedNumbersForField(ChartBarPlotFieldBarBase);
    // Nothing is drawn until locations and tips, and bases when they vary, are all cached.
    if (!locations || !tips || (barBasesVary_ && !bases)) return;
    const uint64_t count = cachedDataCount();
    if (count == 0) return;
    // Mismatched field lengths raise ChartException instead of indexing past a shorter field.
    if (locations->numberOfSamples() != tips->numberOfSamples())
        NSException::raise(ChartException, "Number of bar locations and lengths do not match");
    if (barBasesVary_ && tips->numberOfSamples() != bases->numberOfSamples())
        NSException::raise(ChartException, "Number of bar lengths and bases do not match");

    ChartPlot::renderAsVectorInContext(context);
    // All bars are composited into the context as one group.
    CGContextBeginTransparencyLayer(context, nullptr);
    for (uint64_t i = 0; i < count; ++i) drawBarInContext(context, i);
    CGContextEndTransparencyLayer(context);
}

bool ChartBarPlot::needsDisplayForKey(std::string_view key)
{
    // These are keys that, by the layer's needsDisplayForKey convention, make a change, such as an
    // animated one, redraw the plot.
    return key == "barCornerRadius" || key == "barBaseCornerRadius" || key == "barOffsetScale" ||
           key == "barWidthScale" || ChartPlot::needsDisplayForKey(key);
}

// --- Ranges --------------------------------------------------------------------------------------------------

std::vector<uint64_t> ChartBarPlot::fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const
{
    // Only the X and Y coordinates are valid. Any other coordinate raises ChartException.
    if (coordinate != ChartCoordinateX && coordinate != ChartCoordinateY)
        NSException::raise(ChartException, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
    if (coordinate == locationCoordinate()) return {ChartBarPlotFieldBarLocation};
    // When bases vary, the value axis is covered by both the tip and base fields, so the data
    // range spans both.
    if (barBasesVary_) return {ChartBarPlotFieldBarTip, ChartBarPlotFieldBarBase};
    return {ChartBarPlotFieldBarTip};
}

std::shared_ptr<ChartPlotRange> ChartBarPlot::plotRangeForCoordinate(ChartCoordinate coordinate)
{
    // Only a fixed base on the value axis is adjusted. Location ranges, varying bases and other
    // coordinates pass through unchanged.
    auto range = ChartPlot::plotRangeForCoordinate(coordinate);
    if (!range || barBasesVary_ || coordinate == locationCoordinate() ||
        (coordinate != ChartCoordinateX && coordinate != ChartCoordinateY))
        return range;
    if (range->contains(baseValue_)) return range;
    auto widened = range->mutableCopy();
    // Example: tips spanning 3..8 and a base of 0 are joined with the zero-length range at 0 to
    // give 0..8, so bars are not cut off at their base.
    widened->unionPlotRange(ChartPlotRange::plotRangeWithLocation(baseValue_, ChartDecimalFromInteger(0)).get());
    return widened;
}

std::shared_ptr<ChartMutablePlotRange> ChartBarPlot::plotRangeEnclosingBars()
{
    // Grows the location range by half a bar on each side and shifts it by the offset, so
    // autoscaling shows whole bars.
    auto locations = plotRangeForCoordinate(locationCoordinate());
    if (!locations) return nullptr;
    auto range = locations->mutableCopy();
    const NSDecimal offset = lengthInPlotCoordinates(barOffset_);
    const NSDecimal width = lengthInPlotCoordinates(barWidth_);
    const NSDecimal half = ChartDecimalDivide(width, ChartDecimalFromInteger(2));
    if (ChartDecimalGreaterThanOrEqualTo(range->length(), ChartDecimalFromInteger(0))) {
        // Example: locations 0..4 with a width of 0.8 and no offset give a location of -0.4 and a
        // length of 4.8.
        range->setLocation(ChartDecimalAdd(ChartDecimalSubtract(range->location(), half), offset));
        range->setLength(ChartDecimalAdd(range->length(), width));
    } else {
        // A reversed range (negative length) is widened in mirror image: it starts half a width
        // later and grows more negative.
        range->setLocation(ChartDecimalSubtract(ChartDecimalAdd(range->location(), half), offset));
        range->setLength(ChartDecimalSubtract(range->length(), width));
    }
    return range;
}

// --- Labels --------------------------------------------------------------------------------------------------

void ChartBarPlot::positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index)
{
    // Places a label at its bar's tip, moved along the location axis by the same scaled offset the
    // bar uses.
    const NSDecimal base = barBasesVary_ ? cachedDecimalForField(ChartBarPlotFieldBarBase, index) : baseValue_;
    auto location = cachedNumberForField(ChartBarPlotFieldBarLocation, index);
    auto tip = cachedNumberForField(ChartBarPlotFieldBarTip, index);
    const NSDecimal tipDecimal = cachedDecimalForField(ChartBarPlotFieldBarTip, index);
    // This decides which way the bar points, and so which side of the tip the label goes on.
    const bool up = ChartDecimalGreaterThanOrEqualTo(tipDecimal, base);
    const auto& space = plotSpace();
    // The value axis is picked by orientation: X for horizontal bars, Y for vertical ones.
    auto valueRange = space ? space->plotRangeForCoordinate(barsAreHorizontal_ ? ChartCoordinateX : ChartCoordinateY) : nullptr;
    const bool reversed = valueRange && valueRange->lengthDouble() < 0.0;

    std::shared_ptr<NSNumber> anchorLocation;
    if (location) {
        if (doublePrecisionCache()) {
            anchorLocation = NSNumber::numberWithDouble(location->doubleValue() +
                                                        doubleLengthInPlotCoordinates(barOffset_) * barOffsetScale_);
        } else {
            anchorLocation = NSDecimalNumber::decimalNumberWithDecimal(
                ChartDecimalAdd(location->decimalValue(), ChartDecimalMultiply(lengthInPlotCoordinates(barOffset_),
                                                                               ChartDecimalFromCGFloat(barOffsetScale_))));
        }
    }
    // Example: a tip of 5 over a base of 0 on a normal axis gives +10 points. The same bar on a
    // reversed axis gives -10, so the label still sits beyond the tip on screen.
    const CGFloat offset = up != reversed ? labelOffset() : -labelOffset();
    if (barsAreHorizontal_) {
        annotation.setAnchorPlotPoint({tip, anchorLocation});
        annotation.setDisplacement(CGPointMake(offset, 0.0));
    } else {
        annotation.setAnchorPlotPoint({anchorLocation, tip});
        annotation.setDisplacement(CGPointMake(0.0, offset));
    }
    // Labels for records without a usable location or tip are hidden, as are all labels when the
    // plot is hidden.
    const bool missing = !location || !tip || std::isnan(location->doubleValue()) || std::isnan(tip->doubleValue());
    if (auto content = annotation.contentLayer()) content->setHidden(isHidden() || missing);
}

// --- Legend --------------------------------------------------------------------------------------------------

uint64_t ChartBarPlot::numberOfLegendEntries()
{
    // Per-record legend entries appear only when the source gives per-record titles or fills. Data
    // is reloaded first so the count is up to date. Otherwise there is a single entry.
    ChartBarPlotDataSource* source = barDataSource();
    if (source && (source->answersLegendTitleForBarPlot() || source->answersBarFillForBarPlot())) {
        reloadDataIfNeeded();
        return cachedDataCount();
    }
    return 1;
}

std::optional<std::string> ChartBarPlot::titleForLegendEntryAtIndex(uint64_t index)
{
    if (ChartBarPlotDataSource* source = barDataSource()) {
        // A title from the source takes priority, and the base class's title is the fallback.
        if (auto title = source->legendTitleForBarPlot(this, index)) return *title;
    }
    return ChartPlot::titleForLegendEntryAtIndex(index);
}

std::shared_ptr<NSAttributedString> ChartBarPlot::attributedTitleForLegendEntryAtIndex(uint64_t index)
{
    if (ChartBarPlotDataSource* source = barDataSource()) {
        if (auto title = source->attributedLegendTitleForBarPlot(this, index)) return *title;
    }
    return ChartPlot::attributedTitleForLegendEntryAtIndex(index);
}

void ChartBarPlot::drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context)
{
    // The base class's swatch is drawn first, and the bar shape is added on top only when
    // decoration is on.
    ChartPlot::drawSwatchForLegend(legend, index, rect, context);
    if (!drawLegendSwatchDecoration()) return;
    auto theFill = barFillForIndex(index);
    auto theLineStyle = barLineStyleForIndex(index);
    // The swatch uses the larger of the two corner radii along with the record's fill and line
    // style, or the plot's defaults when none is cached.
    ChartRoundedRectDrawing::fillAndStrokeRoundedRect(
        context, rect, CGFloat(std::max(barCornerRadius_, barBaseCornerRadius_)), theFill, theLineStyle);
}

// --- Events --------------------------------------------------------------------------------------------------

uint64_t ChartBarPlot::dataIndexFromInteractionPoint(CGPoint point)
{
    // Returns the first record, in index order, whose unaligned bar contains the point, so among
    // overlapping bars the lowest index wins. It returns NSNotFound when no bar contains the
    // point.
    const uint64_t count = cachedDataCount();
    for (uint64_t i = 0; i < count; ++i) {
        CGMutablePathRef path = newBarPath(nullptr, i);
        // Records with no bar give a null path and are passed over.
        if (path && CGPathContainsPoint(path, nullptr, point, false)) return i;
    }
    return NSNotFound;
}

bool ChartBarPlot::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const std::shared_ptr<ChartGraph> theGraph = graph();
    const std::shared_ptr<ChartPlotArea> area = plotArea();
    if (!theGraph || !area || isHidden()) return false;
    auto* theDelegate = dynamic_cast<ChartBarPlotDelegate*>(delegate());
    if (theDelegate) {
        // The event point is in the graph's coordinates, and bar paths are in the plot area's.
        const CGPoint point = area->convertPointFromLayer(interactionPoint, theGraph.get());
        const uint64_t index = dataIndexFromInteractionPoint(point);
        if (index != NSNotFound) {
            // Both delegate methods are always called before either result is checked, so a
            // delegate that implements both hears about the selection twice.
            const bool plain = theDelegate->barPlotBarWasSelectedAtRecordIndex(this, index);
            const bool withEvent = theDelegate->barPlotBarWasSelectedAtRecordIndexWithEvent(this, index, event);
            if (plain || withEvent) return true;
        }
    }
    // Unclaimed presses, including those that hit no bar, go to the base class.
    return ChartPlot::pointingDeviceDownEvent(event, interactionPoint);
}

// --- Archiving -----------------------------------------------------------------------------------------------

void ChartBarPlot::encodeWithCoder(NSCoder& coder) const
{
    // The base class state is written first, and each bar property follows under its own key.
    // initWithCoder reads them back with the same keys.
    ChartPlot::encodeWithCoder(coder);
    coder.encodeObject(lineStyle_, "ChartBarPlot.lineStyle");
    coder.encodeObject(fill_, "ChartBarPlot.fill");
    ChartExtensions::encodeDecimal(coder, barWidth_, "ChartBarPlot.barWidth");
    ChartExtensions::encodeCGFloat(coder, CGFloat(barWidthScale_), "ChartBarPlot.barWidthScale");
    ChartExtensions::encodeDecimal(coder, barOffset_, "ChartBarPlot.barOffset");
    ChartExtensions::encodeCGFloat(coder, CGFloat(barOffsetScale_), "ChartBarPlot.barOffsetScale");
    ChartExtensions::encodeCGFloat(coder, CGFloat(barCornerRadius_), "ChartBarPlot.barCornerRadius");
    ChartExtensions::encodeCGFloat(coder, CGFloat(barBaseCornerRadius_), "ChartBarPlot.barBaseCornerRadius");
    ChartExtensions::encodeDecimal(coder, baseValue_, "ChartBarPlot.baseValue");
    coder.encodeBool(barsAreHorizontal_, "ChartBarPlot.barsAreHorizontal");
    coder.encodeBool(barBasesVary_, "ChartBarPlot.barBasesVary");
    coder.encodeBool(barWidthsAreInViewCoordinates_, "ChartBarPlot.barWidthsAreInViewCoordinates");
    coder.encodeObject(plotRange_, "ChartBarPlot.plotRange");
}

void ChartBarPlot::initWithCoder(NSCoder& coder)
{
    // Fields are assigned directly, not through the setters, so decoding triggers no redraw,
    // reload or legend notification.
    ChartPlot::initWithCoder(coder);
    auto style = coder.decodeObjectOfClass<ChartLineStyle>("ChartBarPlot.lineStyle");
    lineStyle_ = style ? style->copy() : nullptr;
    auto theFill = coder.decodeObjectOfClass<ChartFill>("ChartBarPlot.fill");
    fill_ = theFill ? theFill->copy() : nullptr;
    barWidth_ = ChartExtensions::decodeDecimalForKey(coder, "ChartBarPlot.barWidth");
    barWidthScale_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartBarPlot.barWidthScale");
    barOffset_ = ChartExtensions::decodeDecimalForKey(coder, "ChartBarPlot.barOffset");
    barOffsetScale_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartBarPlot.barOffsetScale");
    barCornerRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartBarPlot.barCornerRadius");
    barBaseCornerRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartBarPlot.barBaseCornerRadius");
    baseValue_ = ChartExtensions::decodeDecimalForKey(coder, "ChartBarPlot.baseValue");
    barsAreHorizontal_ = coder.decodeBoolForKey("ChartBarPlot.barsAreHorizontal");
    barBasesVary_ = coder.decodeBoolForKey("ChartBarPlot.barBasesVary");
    barWidthsAreInViewCoordinates_ = coder.decodeBoolForKey("ChartBarPlot.barWidthsAreInViewCoordinates");
    auto range = coder.decodeObjectOfClass<ChartPlotRange>("ChartBarPlot.plotRange");
    plotRange_ = range ? range->copy() : nullptr;
}
