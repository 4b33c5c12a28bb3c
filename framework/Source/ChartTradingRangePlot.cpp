/*
 * Draws a trading-range series of open, high, low and close prices, as candlesticks or as OHLC
 * bars, and places data labels and hit-tests touches for it. reloadDataInIndexRange fills the plot
 * cache with the numeric fields and up to five per-record style arrays from the data source.
 * Drawing maps each record's prices to view points through the plot space and picks each record's
 * style, falling back to the plot-wide one. Style setters store copies of the line styles and
 * fills they are given; all except setBarCornerRadius also notify the legend. Hit-testing reuses
 * the same view-point mapping as drawing.
 */
#include "framework/Source/ChartTradingRangePlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartTradingRangePlotDataSource.h"
#include "framework/Source/ChartTradingRangePlotDelegate.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGPath.h"

namespace {

const NSCodingRegistrar<ChartTradingRangePlot> registrarOfChartTradingRangePlot("ChartTradingRangePlot");

// A NaN point marks a price that is missing or could not be mapped; the code tests with std::isnan
// rather than by comparison, because NaN never compares equal.
constexpr double kTradingRangeNaN = std::numeric_limits<double>::quiet_NaN();
const CGPoint kNaNPoint{kTradingRangeNaN, kTradingRangeNaN};

// The record's own entry of kind T when it has one (not null, not nil-data; an entry of another kind
// gives null), else the fallback.
template <class T>
std::shared_ptr<T> entryOr(const ChartPlot& plot, const char* key, uint64_t index, const std::shared_ptr<T>& fallback)
{
    // A null or nil-data entry means the data source gave no override for that record, so the
    // plot-wide value is used instead.
    const std::optional<ChartPlotCacheEntry> entry = plot.cachedValueForKey(key, index);
    if (!entry || ChartCacheEntryIsNull(*entry) || ChartCacheEntryIsNilData(*entry)) return fallback;
    return ChartCacheEntryObject<T>(*entry);
}

template <class T>
std::shared_ptr<T> tradingRangeCopyOf(const std::shared_ptr<T>& object)
{
    // The setters store the object's copy() rather than the caller's pointer; null stays null.
    return object ? object->copy() : nullptr;
}

}  // namespace

// The view points of a record's four prices.
struct ChartTradingRangePlot::ViewPrices {
    // Every slot starts as NaN, so a price that hit-testing leaves unmapped reads as missing.
    CGPoint open = kNaNPoint;
    CGPoint high = kNaNPoint;
    CGPoint low = kNaNPoint;
    CGPoint close = kNaNPoint;
};

// The defaults are a default line style, a white fill for rising bodies and a black fill for
// falling bodies. The increase and decrease line styles stay null, so they fall back to the line
// style.
ChartTradingRangePlot::ChartTradingRangePlot(CGRect newFrame)
    : ChartPlot(newFrame),
      lineStyle_(std::make_shared<ChartLineStyle>()),
      increaseFill_(ChartFill::fillWithColor(ChartColor::whiteColor())),
      decreaseFill_(ChartFill::fillWithColor(ChartColor::blackColor()))
{
    setLabelField(ChartTradingRangePlotFieldClose);
}

// The layer copy shares the style and fill pointers with the source layer instead of copying them.
ChartTradingRangePlot::ChartTradingRangePlot(const ChartTradingRangePlot& layer, InitWithLayer tag)
    : ChartPlot(layer, tag),
      lineStyle_(layer.lineStyle_),
      increaseLineStyle_(layer.increaseLineStyle_),
      decreaseLineStyle_(layer.decreaseLineStyle_),
      increaseFill_(layer.increaseFill_),
      decreaseFill_(layer.decreaseFill_),
      plotStyle_(layer.plotStyle_),
      barWidth_(layer.barWidth_),
      stickLength_(layer.stickLength_),
      barCornerRadius_(layer.barCornerRadius_)
{
}

// --- Styles -------------------------------------------------------------------------------------------------

void ChartTradingRangePlot::styleChanged()
{
    // The plot redraws first, then the legend is told to redraw this plot's swatch, which uses the
    // same styles.
    setNeedsDisplay();
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartLegendNeedsRedrawForPlotNotification,
                                                                static_cast<const ChartPlot*>(this));
}

void ChartTradingRangePlot::setLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    // The equality test compares pointers: passing the stored pointer again does nothing, while a
    // different pointer to an equal style is still copied and redrawn.
    if (newStyle == lineStyle_) return;
    lineStyle_ = tradingRangeCopyOf(newStyle);
    styleChanged();
}

void ChartTradingRangePlot::setIncreaseLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == increaseLineStyle_) return;
    increaseLineStyle_ = tradingRangeCopyOf(newStyle);
    styleChanged();
}

void ChartTradingRangePlot::setDecreaseLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == decreaseLineStyle_) return;
    decreaseLineStyle_ = tradingRangeCopyOf(newStyle);
    styleChanged();
}

void ChartTradingRangePlot::setIncreaseFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == increaseFill_) return;
    increaseFill_ = tradingRangeCopyOf(newFill);
    styleChanged();
}

void ChartTradingRangePlot::setDecreaseFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == decreaseFill_) return;
    decreaseFill_ = tradingRangeCopyOf(newFill);
    styleChanged();
}

void ChartTradingRangePlot::setPlotStyle(ChartTradingRangePlotStyle newStyle)
{
    if (newStyle == plotStyle_) return;
    plotStyle_ = newStyle;
    styleChanged();
}

void ChartTradingRangePlot::setBarWidth(CGFloat newWidth)
{
    if (newWidth == barWidth_) return;
    barWidth_ = newWidth;
    styleChanged();
}

void ChartTradingRangePlot::setStickLength(CGFloat newLength)
{
    if (newLength == stickLength_) return;
    stickLength_ = newLength;
    styleChanged();
}

void ChartTradingRangePlot::setBarCornerRadius(CGFloat newRadius)
{
    if (newRadius == barCornerRadius_) return;
    barCornerRadius_ = newRadius;
    // The corner radius changes only the bodies, so the legend is not notified.
    setNeedsDisplay();
}

void ChartTradingRangePlot::setArray(std::vector<ChartPlotCacheEntry> entries, const std::string& key)
{
    // The array is cached under the key that the *ForIndex lookups read, for example
    // "increaseFills".
    cacheArray(std::move(entries), key);
    setNeedsDisplay();
}

std::shared_ptr<ChartFill> ChartTradingRangePlot::increaseFillForIndex(uint64_t index) const
{
    return entryOr(*this, "increaseFills", index, increaseFill_);
}

std::shared_ptr<ChartFill> ChartTradingRangePlot::decreaseFillForIndex(uint64_t index) const
{
    return entryOr(*this, "decreaseFills", index, decreaseFill_);
}

std::shared_ptr<ChartLineStyle> ChartTradingRangePlot::lineStyleForIndex(uint64_t index) const
{
    return entryOr(*this, "lineStyles", index, lineStyle_);
}

std::shared_ptr<ChartLineStyle> ChartTradingRangePlot::increaseLineStyleForIndex(uint64_t index) const
{
    // The fallback chain is: this record's "increaseLineStyles" entry, then the plot's
    // increaseLineStyle, then the record's "lineStyles" entry, then lineStyle. For example, with
    // no increase style set and a red entry in "lineStyles" for record 3, record 3 rises in red.
    return entryOr(*this, "increaseLineStyles", index, increaseLineStyle_ ? increaseLineStyle_ : lineStyleForIndex(index));
}

std::shared_ptr<ChartLineStyle> ChartTradingRangePlot::decreaseLineStyleForIndex(uint64_t index) const
{
    return entryOr(*this, "decreaseLineStyles", index, decreaseLineStyle_ ? decreaseLineStyle_ : lineStyleForIndex(index));
}

// --- Data -----------------------------------------------------------------------------------------------------

std::vector<uint64_t> ChartTradingRangePlot::fieldIdentifiers() const
{
    // These are the five fields the cache holds for each record.
    return {ChartTradingRangePlotFieldX, ChartTradingRangePlotFieldOpen, ChartTradingRangePlotFieldClose,
            ChartTradingRangePlotFieldHigh, ChartTradingRangePlotFieldLow};
}

std::vector<uint64_t> ChartTradingRangePlot::fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const
{
    switch (coordinate) {
    case ChartCoordinateX: return {ChartTradingRangePlotFieldX};
    case ChartCoordinateY:
        return {ChartTradingRangePlotFieldOpen, ChartTradingRangePlotFieldLow, ChartTradingRangePlotFieldHigh,
                ChartTradingRangePlotFieldClose};
    }
    // Reached only for a coordinate that the switch does not list.
    NSException::raise(ChartException, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
}

void ChartTradingRangePlot::reloadDataInIndexRange(NSRange indexRange)
{
    ChartPlot::reloadDataInIndexRange(indexRange);
    // When the data source cannot deliver all fields for the range in one call, the fields from X
    // to Close are requested one by one. With no data source, each of those fields is cached
    // empty.
    if (!loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) {
        if (dataSource()) {
            for (uint64_t field = ChartTradingRangePlotFieldX; field <= ChartTradingRangePlotFieldClose; ++field)
                cacheNumbers(numbersFromDataSourceForField(field, indexRange), field, indexRange.location);
        } else {
            for (uint64_t field = ChartTradingRangePlotFieldX; field <= ChartTradingRangePlotFieldClose; ++field)
                cacheNumbers(ChartPlotNumbers{}, field);
        }
    }
    // The style arrays are reloaded on every path, including when the numbers came in a single
    // call.
    reloadArraysInIndexRange(indexRange);
}

void ChartTradingRangePlot::reloadArraysInIndexRange(NSRange indexRange)
{
    // Only a trading-range data source can supply style arrays; any other source leaves the cached
    // arrays as they were.
    auto* source = dynamic_cast<ChartTradingRangePlotDataSource*>(dataSource().get());
    if (!source) return;
    using Source = ChartTradingRangePlotDataSource;
    // Each entry pairs a cache key with the source's whole-range method and its per-record method.
    struct Array {
        const char* key;
        Source::Entries (Source::*range)(ChartPlot*, NSRange);
        Source::Entry (Source::*record)(ChartPlot*, uint64_t);
    };
    static const Array arrays[] = {
        {"increaseFills", &Source::increaseFillsForTradingRangePlot, &Source::increaseFillForTradingRangePlot},
        {"decreaseFills", &Source::decreaseFillsForTradingRangePlot, &Source::decreaseFillForTradingRangePlot},
        {"lineStyles", &Source::lineStylesForTradingRangePlot, &Source::lineStyleForTradingRangePlot},
        {"increaseLineStyles", &Source::increaseLineStylesForTradingRangePlot, &Source::increaseLineStyleForTradingRangePlot},
        {"decreaseLineStyles", &Source::decreaseLineStylesForTradingRangePlot, &Source::decreaseLineStyleForTradingRangePlot},
    };
    for (const Array& array : arrays) {
        // The whole-range form is preferred; an answer is cached starting at the range's first
        // index.
        if (auto entries = (source->*array.range)(this, indexRange)) {
            cacheArray(*entries, array.key, indexRange.location);
            continue;
        }
        std::vector<ChartPlotCacheEntry> entries;
        for (uint64_t i = indexRange.location; i < NSMaxRange(indexRange); ++i) {
            std::optional<ChartPlotCacheEntry> entry = (source->*array.record)(this, i);
            if (!entry) break;   // the per-record form is not answered
            // A null answer is stored as nil-data, so entryOr falls back to the plot-wide style
            // for that record while the array stays aligned with the record indices.
            entries.push_back(ChartCacheEntryIsNull(*entry) ? nilData() : *entry);
        }
        // The array is cached only when every record in the range answered. For example, in a
        // range of 5 where the third call returns nothing, only 2 entries are collected and
        // nothing is cached for that key. An empty range caches nothing.
        if (entries.size() == indexRange.length && !entries.empty()) cacheArray(entries, array.key, indexRange.location);
    }
}

// --- Mapping ----------------------------------------------------------------------------------------------------

CGPoint ChartTradingRangePlot::viewPointForRecord(ChartPlotSpace& space, uint64_t index, uint64_t field) const
{
    // The cache's precision decides whether points are mapped from doubles or from decimals.
    if (doublePrecisionCache()) {
        const double point[2] = {cachedDoubleForField(ChartTradingRangePlotFieldX, index), cachedDoubleForField(field, index)};
        // A NaN in either coordinate gives the NaN point and skips the plot-space mapping.
        if (std::isnan(point[0]) || std::isnan(point[1])) return kNaNPoint;
        return space.plotAreaViewPointForDoublePrecisionPlotPoint(point, 2);
    }
    const NSDecimal point[2] = {cachedDecimalForField(ChartTradingRangePlotFieldX, index), cachedDecimalForField(field, index)};
    if (NSDecimalIsNotANumber(&point[0]) || NSDecimalIsNotANumber(&point[1])) return kNaNPoint;
    return space.plotAreaViewPointForPlotPoint(point, 2);
}

ChartTradingRangePlot::ViewPrices ChartTradingRangePlot::viewPricesForRecord(ChartPlotSpace& space, uint64_t index) const
{
    return {viewPointForRecord(space, index, ChartTradingRangePlotFieldOpen),
            viewPointForRecord(space, index, ChartTradingRangePlotFieldHigh),
            viewPointForRecord(space, index, ChartTradingRangePlotFieldLow),
            viewPointForRecord(space, index, ChartTradingRangePlotFieldClose)};
}

// --- Drawing ------------------------------------------------------------------------------------------------------

void ChartTradingRangePlot::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    const auto xs = xValues();
    const auto opens = openValues(), highs = highValues(), lows = lowValues(), closes = closeValues();
    // All five value arrays must be present, or nothing is drawn.
    if (!xs || !opens || !highs || !lows || !closes) return;
    const uint64_t count = xs->numberOfSamples();
    if (count == 0) return;
    // A count mismatch raises before anything is drawn, not even the base plot.
    for (const auto& prices : {opens, highs, lows, closes})
        if (prices->numberOfSamples() != count)
            NSException::raise(ChartException, "Mismatching number of data values in trading range plot");

    ChartPlot::renderAsVectorInContext(context);
    const std::shared_ptr<ChartPlotSpace> space = plotSpace();
    if (!space) return;
    const ChartTradingRangePlotStyle style = plotStyle_;
    const bool align = alignsPointsToPixels();

    // The transparency layer groups all bars so they composite as one image. Every exit after this
    // point ends the layer, keeping begin and end paired.
    CGContextBeginTransparencyLayer(context, nullptr);
    for (uint64_t i = 0; i < count; ++i) {
        // The check on the cached x value skips a record whose position is missing.
        if (std::isnan(cachedDoubleForField(ChartTradingRangePlotFieldX, i))) continue;
        const ViewPrices view = viewPricesForRecord(*space, i);
        // The bar's x comes from the open point, or from the high point when open is NaN. For
        // example, a record with only a close and a low is skipped, because both of those points
        // are NaN.
        const CGFloat x = std::isnan(view.open.x) ? view.high.x : view.open.x;
        if (std::isnan(x)) continue;
        switch (style) {
        case ChartTradingRangePlotStyleCandleStick:
            drawCandleStickInContext(context, i, x, view.open.y, view.close.y, view.high.y, view.low.y, align);
            break;
        case ChartTradingRangePlotStyleOHLC:
            drawOHLCInContext(context, i, x, view.open.y, view.close.y, view.high.y, view.low.y, align);
            break;
        default:
            // The layer is ended before raising, so the context's begin and end stay balanced.
            CGContextEndTransparencyLayer(context);
            NSException::raise(ChartException, "Invalid plot style in renderAsVectorInContext");
        }
    }
    CGContextEndTransparencyLayer(context);
}

void ChartTradingRangePlot::drawCandleStickInContext(const CGContextRef& context, uint64_t index, CGFloat x, CGFloat open,
                                                     CGFloat close, CGFloat high, CGFloat low, bool alignPoints)
{
    const CGFloat halfBarWidth = barWidth_ / 2.0;
    std::shared_ptr<ChartLineStyle> theStyle;
    std::shared_ptr<ChartFill> theFill;
    // Rising or falling is decided by comparing the mapped view y values of open and close. When
    // either is missing, no style or fill is chosen.
    if (!std::isnan(open) && !std::isnan(close)) {
        if (open < close) {
            theStyle = increaseLineStyleForIndex(index);
            theFill = increaseFillForIndex(index);
        } else if (open > close) {
            theStyle = decreaseLineStyleForIndex(index);
            theFill = decreaseFillForIndex(index);
        } else {
            theStyle = lineStyleForIndex(index);
            // For equal open and close, the body is filled with the line colour, so it reads as a
            // flat line.
            if (theStyle) theFill = ChartFill::fillWithColor(theStyle->lineColor());
        }
    }
    // The line style is applied to the context even when the early return below follows.
    if (theStyle) theStyle->setLineStyleInContext(context);
    auto alignPoint = [&](CGPoint p) {
        if (!alignPoints) return p;
        return theStyle && theStyle->lineWidth() > 0.0 ? ChartAlignPointToUserSpace(context, p)
                                                       : ChartAlignIntegralPointToUserSpace(context, p);
    };
    // Nothing is drawn without both open and close, or when neither a fill nor a style was found.
    // Wicks are never drawn without a body.
    if (std::isnan(open) || std::isnan(close) || (!theFill && !theStyle)) return;

    // The corner radius is capped by half the bar width and the body height. For example, barWidth
    // 10, radius 8 and a body 3 points high give min(8, 5, 3) = 3.
    const CGFloat radius = std::min({barCornerRadius_, halfBarWidth, std::fabs(close - open)});
    // The path starts at the right edge at open, arcs through the right close corner to the middle
    // of the close edge, then through the left close corner down to the left edge at open. Only
    // the close-side corners are rounded.
    CGPoint p1 = alignPoint(CGPointMake(x + halfBarWidth, open));
    CGPoint p2 = alignPoint(CGPointMake(x + halfBarWidth, close));
    CGPoint p3 = alignPoint(CGPointMake(x, close));
    CGPoint p4 = alignPoint(CGPointMake(x - halfBarWidth, close));
    CGPoint p5 = alignPoint(CGPointMake(x - halfBarWidth, open));
    // An equal open and close is widened by half the plot-wide line width each way. For a width of
    // 2, the open-side points move down 1 and the close-side points move up 1, giving a body 2
    // high. The radius is already 0 here, so the corners are square.
    if (open == close) {
        // A body one line high, whatever the record's own style.
        const CGFloat halfLine = lineStyle_ ? lineStyle_->lineWidth() / 2.0 : 0.0;
        p1.y -= halfLine;
        p5.y -= halfLine;
        p2.y += halfLine;
        p3.y += halfLine;
        p4.y += halfLine;
    }
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, p1.x, p1.y);
    CGPathAddArcToPoint(path, nullptr, p2.x, p2.y, p3.x, p3.y, radius);
    CGPathAddArcToPoint(path, nullptr, p4.x, p4.y, p5.x, p5.y, radius);
    CGPathAddLineToPoint(path, nullptr, p5.x, p5.y);
    CGPathCloseSubpath(path);

    // The body is filled first, so the stroke of the outline and wicks is drawn on top of the
    // fill.
    if (theFill) {
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        theFill->fillPathInContext(context);
    }
    if (theStyle) {
        // Wicks are appended to the body path, so a single stroke draws the outline and both
        // wicks. Each wick runs from the body's edge and only when its price lies beyond that
        // edge.
        const CGFloat bodyBottom = std::min(open, close);
        const CGFloat bodyTop = std::max(open, close);
        if (!std::isnan(low) && low < bodyBottom) {
            const CGPoint from = alignPoint(CGPointMake(x, bodyBottom));
            const CGPoint to = alignPoint(CGPointMake(x, low));
            CGPathMoveToPoint(path, nullptr, from.x, from.y);
            CGPathAddLineToPoint(path, nullptr, to.x, to.y);
        }
        if (!std::isnan(high) && high > bodyTop) {
            const CGPoint from = alignPoint(CGPointMake(x, bodyTop));
            const CGPoint to = alignPoint(CGPointMake(x, high));
            CGPathMoveToPoint(path, nullptr, from.x, from.y);
            CGPathAddLineToPoint(path, nullptr, to.x, to.y);
        }
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        theStyle->strokePathInContext(context);
    }
}

void ChartTradingRangePlot::drawOHLCInContext(const CGContextRef& context, uint64_t index, CGFloat x, CGFloat open,
                                              CGFloat close, CGFloat high, CGFloat low, bool alignPoints)
{
    // OHLC bars use only the record's line style; the increase and decrease styles and fills are
    // not consulted.
    const std::shared_ptr<ChartLineStyle> theStyle = lineStyleForIndex(index);
    if (!theStyle) return;
    auto alignPoint = [&](CGPoint p) { return alignPoints ? ChartAlignPointToUserSpace(context, p) : p; };
    CGMutablePathRef path = CGPathCreateMutable();
    auto addLine = [&](CGPoint from, CGPoint to) {
        from = alignPoint(from);
        to = alignPoint(to);
        CGPathMoveToPoint(path, nullptr, from.x, from.y);
        CGPathAddLineToPoint(path, nullptr, to.x, to.y);
    };
    // The vertical high-low line needs both prices. The open tick points left and the close tick
    // points right, each stickLength long, and each is drawn only when its price is present.
    if (!std::isnan(high) && !std::isnan(low)) addLine(CGPointMake(x, high), CGPointMake(x, low));
    if (!std::isnan(open)) addLine(CGPointMake(x, open), CGPointMake(x - stickLength_, open));
    if (!std::isnan(close)) addLine(CGPointMake(x, close), CGPointMake(x + stickLength_, close));
    theStyle->setLineStyleInContext(context);
    CGContextBeginPath(context);
    CGContextAddPath(context, path);
    theStyle->strokePathInContext(context);
}

void ChartTradingRangePlot::drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context)
{
    ChartPlot::drawSwatchForLegend(legend, index, rect, context);
    // Without swatch decoration, only the base swatch is drawn.
    if (!drawLegendSwatchDecoration()) return;
    if (lineStyle_) lineStyle_->setLineStyleInContext(context);
    const CGFloat x = CGRectGetMidX(rect);
    const CGFloat height = CGRectGetHeight(rect);
    // Open sits at one third and close at two thirds of the height, so open < close and the swatch
    // uses the rising style. For a rect from y 0 with height 12, open is 4 and close is 8.
    const CGFloat open = CGRectGetMinY(rect) + height / 3.0;
    const CGFloat close = CGRectGetMinY(rect) + 2.0 * height / 3.0;
    if (plotStyle_ == ChartTradingRangePlotStyleCandleStick)
        drawCandleStickInContext(context, index, x, open, close, CGRectGetMaxY(rect), CGRectGetMinY(rect), true);
    else if (plotStyle_ == ChartTradingRangePlotStyleOHLC)
        drawOHLCInContext(context, index, x, open, close, CGRectGetMaxY(rect), CGRectGetMinY(rect), true);
}

// --- Labels and touches -------------------------------------------------------------------------------------------

void ChartTradingRangePlot::positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index)
{
    const std::shared_ptr<ChartPlotSpace> space = plotSpace();
    const std::shared_ptr<ChartPlotRange> yRange = space ? space->plotRangeForCoordinate(ChartCoordinateY) : nullptr;
    // A negative y-range length means the axis is reversed; the label then goes on the lowest
    // price and is displaced downward.
    const bool reversed = yRange && ChartDecimalLessThan(yRange->length(), ChartDecimalFromInteger(0));

    // The highest (lowest when reversed) of the prices that are numbers; none when all are NaN.
    std::shared_ptr<NSNumber> y;
    // The first price that is a number is taken, and a later price replaces it only when strictly
    // greater, or strictly smaller when reversed. For prices 10, 12, 15 and 8 this gives 15, or 8
    // when reversed.
    for (uint64_t field : {ChartTradingRangePlotFieldOpen, ChartTradingRangePlotFieldClose, ChartTradingRangePlotFieldHigh,
                           ChartTradingRangePlotFieldLow}) {
        std::shared_ptr<NSNumber> price = cachedNumberForField(field, index);
        if (!price || std::isnan(price->doubleValue())) continue;
        if (!y) {
            y = std::move(price);
            continue;
        }
        const NSComparisonResult order = price->compare(*y);
        if (reversed ? order == NSOrderedAscending : order == NSOrderedDescending) y = std::move(price);
    }
    const std::shared_ptr<NSNumber> x = cachedNumberForField(ChartTradingRangePlotFieldX, index);
    annotation.setAnchorPlotPoint({x, y});
    annotation.setDisplacement(CGPointMake(0.0, reversed ? -labelOffset() : labelOffset()));
    // The label is hidden when the plot is hidden, when x is missing or NaN, or when every price
    // is NaN.
    if (const auto& content = annotation.contentLayer())
        content->setHidden(isHidden() || !x || !y || std::isnan(x->doubleValue()));
}

uint64_t ChartTradingRangePlot::dataIndexFromInteractionPoint(CGPoint point)
{
    const std::shared_ptr<ChartPlotSpace> space = plotSpace();
    if (!space || !xValues()) return NSNotFound;
    const std::shared_ptr<ChartPlotRange> xRange = space->plotRangeForCoordinate(ChartCoordinateX);
    const std::shared_ptr<ChartPlotRange> yRange = space->plotRangeForCoordinate(ChartCoordinateY);
    if (!xRange || !yRange) return NSNotFound;
    const bool doubles = doublePrecisionCache();
    auto inRange = [&](const ChartPlotRange& range, uint64_t field, uint64_t i) {
        // The range test uses the same precision as the cache.
        return doubles ? range.containsDouble(cachedDoubleForField(field, i)) : range.contains(cachedDecimalForField(field, i));
    };

    const uint64_t count = cachedDataCount();
    uint64_t candidate = NSNotFound;
    // NaN marks that no distance has been measured yet.
    double bestDistance = kTradingRangeNaN;
    CGFloat boxX = kTradingRangeNaN, boxBottom = kTradingRangeNaN, boxTop = kTradingRangeNaN;
    for (uint64_t i = 0; i < count; ++i) {
        // Records whose x is NaN or lies outside the x range are never candidates.
        if (std::isnan(cachedDoubleForField(ChartTradingRangePlotFieldX, i)) || !inRange(*xRange, ChartTradingRangePlotFieldX, i))
            continue;
        ViewPrices view;
        CGPoint* slots[] = {&view.open, &view.high, &view.low, &view.close};
        const uint64_t fields[] = {ChartTradingRangePlotFieldOpen, ChartTradingRangePlotFieldHigh,
                                   ChartTradingRangePlotFieldLow, ChartTradingRangePlotFieldClose};
        bool nearest = false;
        for (size_t k = 0; k < 4; ++k) {
            // A price outside the y range counts neither for the distance nor for the record's
            // box.
            if (std::isnan(cachedDoubleForField(fields[k], i)) || !inRange(*yRange, fields[k], i)) continue;
            *slots[k] = viewPointForRecord(*space, i, fields[k]);
            const double distance = ChartSquareOfDistanceBetweenPoints(point, *slots[k]);
            // The comparison is strict, so on a tie the earlier record keeps the lead.
            if (std::isnan(bestDistance) || distance < bestDistance) {
                bestDistance = distance;
                candidate = i;
                nearest = true;
            }
        }
        // The box is recomputed only when this record took the lead, so after the loop it belongs
        // to the candidate.
        if (!nearest) continue;
        boxX = std::isnan(view.open.x) ? view.high.x : view.open.x;
        boxBottom = std::numeric_limits<CGFloat>::infinity();
        boxTop = -boxBottom;
        // The box spans the lowest and highest y among the candidate's mapped prices.
        for (const CGPoint* p : slots) {
            if (std::isnan(p->y)) continue;
            boxBottom = std::min(boxBottom, p->y);
            boxTop = std::max(boxTop, p->y);
        }
    }
    if (candidate == NSNotFound) return NSNotFound;

    CGFloat halfWidth = 0.0;
    switch (plotStyle_) {
    case ChartTradingRangePlotStyleCandleStick: halfWidth = barWidth_ / 2.0; break;
    case ChartTradingRangePlotStyleOHLC: halfWidth = stickLength_; break;
    default: NSException::raise(ChartException, "Invalid plot style in -dataIndexFromInteractionPoint:");
    }
    // The touch must also fall inside the drawn shape: within half the bar width (candlestick) or
    // the stick length (OHLC) of x, and between the box's lowest and highest price. For example,
    // barWidth 10 at x 100 accepts x from 95 to 105.
    if (point.x < boxX - halfWidth || point.x > boxX + halfWidth || point.y < boxBottom || point.y > boxTop) return NSNotFound;
    return candidate;
}

bool ChartTradingRangePlot::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const std::shared_ptr<ChartGraph> theGraph = graph();
    const std::shared_ptr<ChartPlotArea> theArea = plotArea();
    if (!theGraph || !theArea || isHidden()) return false;
    auto* theDelegate = dynamic_cast<ChartTradingRangePlotDelegate*>(delegate());
    if (theDelegate) {
        const CGPoint point = theArea->convertPointFromLayer(interactionPoint, theGraph.get());
        const uint64_t index = dataIndexFromInteractionPoint(point);
        if (index != NSNotFound) {
            // Both delegate methods are always called, the plain one first; either one returning
            // true consumes the event.
            const bool plain = theDelegate->tradingRangePlotBarWasSelectedAtRecordIndex(this, index);
            const bool withEvent = theDelegate->tradingRangePlotBarWasSelectedAtRecordIndexWithEvent(this, index, event);
            if (plain || withEvent) return true;
        }
    }
    // A miss, no delegate, or a delegate that declines passes the event on to the base plot.
    return ChartPlot::pointingDeviceDownEvent(event, interactionPoint);
}

bool ChartTradingRangePlot::needsDisplayForKey(std::string_view key)
{
    // These keys, like the base plot's own, make the layer redraw whenever they change.
    return key == "barWidth" || key == "stickLength" || key == "barCornerRadius" || ChartPlot::needsDisplayForKey(key);
}

// --- Archiving ------------------------------------------------------------------------------------------------

void ChartTradingRangePlot::encodeWithCoder(NSCoder& coder) const
{
    ChartPlot::encodeWithCoder(coder);
    coder.encodeObject(lineStyle_, "ChartTradingRangePlot.lineStyle");
    coder.encodeObject(increaseLineStyle_, "ChartTradingRangePlot.increaseLineStyle");
    coder.encodeObject(decreaseLineStyle_, "ChartTradingRangePlot.decreaseLineStyle");
    coder.encodeObject(increaseFill_, "ChartTradingRangePlot.increaseFill");
    coder.encodeObject(decreaseFill_, "ChartTradingRangePlot.decreaseFill");
    // The plot style is archived as a plain int.
    coder.encodeInt(plotStyle_, "ChartTradingRangePlot.plotStyle");
    ChartExtensions::encodeCGFloat(coder, barWidth_, "ChartTradingRangePlot.barWidth");
    ChartExtensions::encodeCGFloat(coder, stickLength_, "ChartTradingRangePlot.stickLength");
    ChartExtensions::encodeCGFloat(coder, barCornerRadius_, "ChartTradingRangePlot.barCornerRadius");
}

void ChartTradingRangePlot::initWithCoder(NSCoder& coder)
{
    ChartPlot::initWithCoder(coder);
    // Decoded styles and fills are copied, just as the setters copy what they are given.
    lineStyle_ = tradingRangeCopyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartTradingRangePlot.lineStyle"));
    increaseLineStyle_ = tradingRangeCopyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartTradingRangePlot.increaseLineStyle"));
    decreaseLineStyle_ = tradingRangeCopyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartTradingRangePlot.decreaseLineStyle"));
    increaseFill_ = tradingRangeCopyOf(coder.decodeObjectOfClass<ChartFill>("ChartTradingRangePlot.increaseFill"));
    decreaseFill_ = tradingRangeCopyOf(coder.decodeObjectOfClass<ChartFill>("ChartTradingRangePlot.decreaseFill"));
    plotStyle_ = decodeEnumeratorForKey(coder, "ChartTradingRangePlot.plotStyle", ChartTradingRangePlotStyleOHLC, ChartTradingRangePlotStyleCandleStick);
    barWidth_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartTradingRangePlot.barWidth");
    stickLength_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartTradingRangePlot.stickLength");
    barCornerRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartTradingRangePlot.barCornerRadius");
}
