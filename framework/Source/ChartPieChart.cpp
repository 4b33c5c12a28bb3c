/*
 * Draws a pie or ring chart from one numeric field of slice widths, and maps clicks and legend
 * queries back to record indices. Loading caches the raw widths. updateNormalizedData then derives
 * two more cached fields: each width's share of the total, and the running share up to and
 * including that slice. Drawing, hit testing, label placement and median angles all read these
 * shares instead of the raw widths. radiansForPieSliceValue turns a share in [0, 1] into an angle
 * along the directed span from startAngle to endAngle. Per-slice radial offsets live in a plain
 * vector kept in step with inserts and deletes, while fills go through the plot's keyed cache.
 */
#include "framework/Source/ChartPieChart.h"

#include <cmath>
#include <numbers>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPieChartDataSource.h"
#include "framework/Source/ChartPieChartDelegate.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartRoundedRectDrawing.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"

namespace {

const NSCodingRegistrar<ChartPieChart> registrarOfChartPieChart("ChartPieChart");

constexpr CGFloat kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

ChartPieChart::ChartPieChart(CGRect newFrame) : ChartPlot(newFrame)
{
    // The default radius is 80% of half the shorter side: a 200 by 100 frame gives 0.8 × 100 / 2 =
    // 40.
    pieRadius_ = 0.8 * std::min(newFrame.size.width, newFrame.size.height) / 2.0;
    setLabelOffset(10.0);
    setLabelField(ChartPieChartFieldSliceWidth);
}

ChartPieChart::ChartPieChart(const ChartPieChart& layer, InitWithLayer tag)
    : ChartPlot(layer, tag),
      pieRadius_(layer.pieRadius_),
      pieInnerRadius_(layer.pieInnerRadius_),
      startAngle_(layer.startAngle_),
      endAngle_(layer.endAngle_),
      sliceDirection_(layer.sliceDirection_),
      centerAnchor_(layer.centerAnchor_),
      borderLineStyle_(layer.borderLineStyle_),
      overlayFill_(layer.overlayFill_),
      labelRotationRelativeToRadius_(layer.labelRotationRelativeToRadius_),
      radialOffsets_(layer.radialOffsets_)
{
}

// Cycles through ten base colours and lightens each further pass by 0.1 per component. Example:
// index 13 takes row 3 {1, 1, 0} plus 0.1, giving {1.1, 1.1, 0.1}. The sums are passed on as they
// are.
std::shared_ptr<ChartColor> ChartPieChart::defaultPieSliceColorForIndex(uint64_t index)
{
    static constexpr CGFloat rows[10][3] = {{1.0, 0.0, 0.0},  {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},  {1.0, 1.0, 0.0},
                                            {0.25, 0.5, 0.25}, {1.0, 0.0, 1.0}, {0.5, 0.5, 0.5},  {0.25, 0.5, 0.0},
                                            {0.25, 0.25, 0.25}, {0.0, 1.0, 1.0}};
    const CGFloat* row = rows[index % 10];
    const CGFloat raise = 0.1 * CGFloat(index / 10);
    return ChartColor::colorWithComponentRed(row[0] + raise, row[1] + raise, row[2] + raise, 1.0);
}

ChartPieChartDataSource* ChartPieChart::pieDataSource() const
{
    // Null when there is no data source or it does not implement the pie protocol. Callers then
    // skip pie-specific queries.
    return dynamic_cast<ChartPieChartDataSource*>(dataSource().get());
}

// --- Setters -------------------------------------------------------------------------------------------------

void ChartPieChart::setPieRadius(CGFloat newRadius)
{
    // The sign is dropped, so -50 and 50 give the same radius. The equality check after it avoids
    // a redraw and label moves when nothing changes.
    newRadius = std::fabs(newRadius);
    if (newRadius == pieRadius_) return;
    pieRadius_ = newRadius;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void ChartPieChart::setPieInnerRadius(CGFloat newRadius)
{
    newRadius = std::fabs(newRadius);
    if (newRadius == pieInnerRadius_) return;
    // Unlike the outer radius, no labels move here, because positionLabelAnnotation reads only
    // pieRadius_.
    pieInnerRadius_ = newRadius;
    setNeedsDisplay();
}

void ChartPieChart::setStartAngle(CGFloat newAngle)
{
    if (newAngle == startAngle_) return;
    startAngle_ = newAngle;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void ChartPieChart::setEndAngle(CGFloat newAngle)
{
    // NaN is tested explicitly because NaN never equals itself, so setting NaN twice would
    // otherwise redraw each time. A NaN end angle makes angularSpan a full turn.
    if (newAngle == endAngle_ || (std::isnan(newAngle) && std::isnan(endAngle_))) return;
    endAngle_ = newAngle;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void ChartPieChart::setSliceDirection(ChartPieDirection newDirection)
{
    if (newDirection == sliceDirection_) return;
    sliceDirection_ = newDirection;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void ChartPieChart::setCenterAnchor(CGPoint newAnchor)
{
    // The anchor is a fraction of the plot area's bounds (see plotAreaCenter), so {0.5, 0.5}
    // centres the pie.
    if (newAnchor == centerAnchor_) return;
    centerAnchor_ = newAnchor;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void ChartPieChart::setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == borderLineStyle_) return;
    // The chart keeps its own copy rather than the caller's object. The legend is told to redraw
    // because drawSwatchForLegend strokes swatches with this style.
    borderLineStyle_ = newStyle ? newStyle->copy() : nullptr;
    setNeedsDisplay();
    postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartPieChart::setOverlayFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == overlayFill_) return;
    overlayFill_ = newFill ? newFill->copy() : nullptr;
}

void ChartPieChart::setLabelRotationRelativeToRadius(bool newFlag)
{
    if (newFlag == labelRotationRelativeToRadius_) return;
    labelRotationRelativeToRadius_ = newFlag;
    repositionAllLabelAnnotations();
}

void ChartPieChart::setLabelRotation(CGFloat newRotation)
{
    if (newRotation == labelRotation()) return;
    ChartPlot::setLabelRotation(newRotation);
    // Labels move only in relative mode, because only then does positionLabelAnnotation add
    // labelRotation to the slice angle.
    if (labelRotationRelativeToRadius_) repositionAllLabelAnnotations();
}

// --- Slices --------------------------------------------------------------------------------------------------

ChartNumericData::NumberArray ChartPieChart::sliceWidths() const
{
    auto numbers = cachedNumbersForField(ChartPieChartFieldSliceWidth);
    // An empty array when no widths are cached.
    return numbers ? numbers->sampleArray() : ChartNumericData::NumberArray{};
}

void ChartPieChart::setSliceWidths(const ChartPlotNumbers& widths)
{
    cacheNumbers(widths, ChartPieChartFieldSliceWidth);
    // The shares depend on the widths, so they are rebuilt right after caching.
    updateNormalizedData();
}

void ChartPieChart::setSliceFills(std::vector<ChartPlotCacheEntry> fills)
{
    cacheArray(std::move(fills), "sliceFills");
    setNeedsDisplay();
}

void ChartPieChart::setSliceRadialOffsets(std::vector<CGFloat> offsets)
{
    // Offsets move both the drawn slice and, through radialOffset, its label radius, so both
    // display and layout are invalidated.
    radialOffsets_ = std::move(offsets);
    setNeedsDisplay();
    setNeedsLayout();
}

std::shared_ptr<ChartFill> ChartPieChart::sliceFillForIndex(uint64_t index) const
{
    const auto entry = cachedValueForKey("sliceFills", index);
    // A missing, nil-data or null entry falls back to the default colour for the index. An entry
    // holding anything other than a fill yields no fill, and drawing then skips filling that
    // slice.
    if (!entry || ChartCacheEntryIsNilData(*entry) || std::holds_alternative<ChartNullEntry>(*entry))
        return ChartFill::fillWithColor(defaultPieSliceColorForIndex(index));
    if (const auto* fill = std::get_if<std::shared_ptr<ChartFill>>(&*entry)) return *fill;
    return nullptr;
}

// Makes two passes in the cache's precision: the first totals the widths, the second divides each
// width and the running total by that sum. A NaN width adds nothing and gets a NaN share, but
// still gets a cumulative entry. Example: widths 1, NaN, 3 give sum 4, shares 0.25, NaN, 0.75 and
// cumulative 0.25, 0.25, 1.0.
void ChartPieChart::updateNormalizedData()
{
    const uint64_t count = cachedDataCount();
    auto widths = cachedNumbersForField(ChartPieChartFieldSliceWidth);
    // With no records or no widths, both derived fields are cleared so nothing reads stale shares.
    if (count == 0 || !widths) {
        cacheNumbers(std::monostate{}, ChartPieChartFieldSliceWidthNormalized);
        cacheNumbers(std::monostate{}, ChartPieChartFieldSliceWidthSum);
    } else {
        ChartNumericData::NumberArray normalized;
        ChartNumericData::NumberArray cumulative;
        const bool doubles = doublePrecisionCache();
        if (doubles) {
            double sum = 0.0;
            for (uint64_t i = 0; i < count; ++i) {
                const double value = cachedDoubleForField(ChartPieChartFieldSliceWidth, i);
                if (!std::isnan(value)) sum += value;
            }
            double running = 0.0;
            for (uint64_t i = 0; i < count; ++i) {
                const double value = cachedDoubleForField(ChartPieChartFieldSliceWidth, i);
                if (!std::isnan(value)) running += value;
                normalized.push_back(NSNumber::numberWithDouble(std::isnan(value) ? NAN : value / sum));
                cumulative.push_back(NSNumber::numberWithDouble(running / sum));
            }
        } else {
            NSDecimal sum = ChartDecimalFromInteger(0);
            for (uint64_t i = 0; i < count; ++i) {
                const NSDecimal value = cachedDecimalForField(ChartPieChartFieldSliceWidth, i);
                if (!NSDecimalIsNotANumber(&value)) sum = ChartDecimalAdd(sum, value);
            }
            NSDecimal running = ChartDecimalFromInteger(0);
            for (uint64_t i = 0; i < count; ++i) {
                const NSDecimal value = cachedDecimalForField(ChartPieChartFieldSliceWidth, i);
                const bool missing = NSDecimalIsNotANumber(&value);
                if (!missing) running = ChartDecimalAdd(running, value);
                normalized.push_back(NSDecimalNumber::decimalNumberWithDecimal(missing ? ChartDecimalNaN() : ChartDecimalDivide(value, sum)));
                cumulative.push_back(NSDecimalNumber::decimalNumberWithDecimal(ChartDecimalDivide(running, sum)));
            }
        }
        // The derived arrays are stored in the same precision in which they were computed.
        const ChartNumericDataType type = doubles ? doubleDataType() : decimalDataType();
        cacheNumbers(std::shared_ptr<ChartNumericData>(ChartMutableNumericData::numericDataWithArray(
                         normalized, type, ChartNumericData::Shape{count})),
                     ChartPieChartFieldSliceWidthNormalized);
        cacheNumbers(std::shared_ptr<ChartNumericData>(ChartMutableNumericData::numericDataWithArray(
                         cumulative, type, ChartNumericData::Shape{count})),
                     ChartPieChartFieldSliceWidthSum);
    }
    auto source = dataSource();
    // Every record is relabelled, because changing one width moves every slice's angle.
    relabelIndexRange(NSMakeRange(0, source ? source->numberOfRecordsForPlot(this) : 0));
}

// --- Angles --------------------------------------------------------------------------------------------------

CGFloat ChartPieChart::angularSpan() const
{
    // Directed spans: a clockwise pie runs from start down to end, a counter-clockwise one up to it.
    CGFloat span = 0.0;
    if (sliceDirection_ == ChartPieDirectionClockwise) span = startAngle_ - endAngle_;
    else if (sliceDirection_ == ChartPieDirectionCounterClockwise) span = endAngle_ - startAngle_;
    else return 0.0;
    // Checked after the direction, so an unknown direction still yields 0 even when the end angle
    // is NaN.
    if (std::isnan(endAngle_)) return kTwoPi;
    // fmod keeps the sign of its argument, so negative spans are wrapped into [0, 2π). An exact
    // multiple of 2π, including equal start and end, counts as a full turn. Example: clockwise
    // from π/2 to π gives −π/2, wrapped to 3π/2.
    span = std::fmod(span, kTwoPi);
    if (span < 0.0) span += kTwoPi;
    return span == 0.0 ? kTwoPi : span;
}

CGFloat ChartPieChart::radiansForPieSliceValue(CGFloat fraction) const
{
    const CGFloat span = angularSpan();
    // Counter-clockwise adds the fraction of the span and clockwise subtracts it. Example: start
    // 0, span 2π, clockwise, fraction 0.25 gives −π/2.
    if (sliceDirection_ == ChartPieDirectionCounterClockwise) return startAngle_ + fraction * span;
    if (sliceDirection_ == ChartPieDirectionClockwise) return startAngle_ - fraction * span;
    return startAngle_;
}

CGFloat ChartPieChart::normalizedPosition(CGFloat angle)
{
    // Maps radians to a fraction of a turn in [0, 1): −π/2 gives 0.75.
    CGFloat position = std::fmod(angle / kTwoPi, 1.0);
    if (position < 0.0) position += 1.0;
    return position;
}

bool ChartPieChart::angleBetween(CGFloat a, CGFloat s, CGFloat e) const
{
    // All three values are in turns. s is normalized, but e = s ± width can leave [0, 1], so the
    // second clause catches a slice wrapping past 1 or below 0. Example: counter-clockwise with s
    // 0.9, e 1.1 and a 0.05 gives 1.05 ≤ 1.1, so the angle is inside.
    if (sliceDirection_ == ChartPieDirectionCounterClockwise) return (s <= a && a <= e) || (e > 1.0 && a + 1.0 <= e);
    if (sliceDirection_ == ChartPieDirectionClockwise) return (e <= a && a <= s) || (e < 0.0 && a - 1.0 >= e);
    return false;
}

uint64_t ChartPieChart::pieSliceIndexAtAngle(CGFloat angle)
{
    // Slices are walked in order from the normalized start. Each share is taken directly as a
    // fraction of a turn, and NaN slices take no room.
    const CGFloat a = normalizedPosition(angle);
    CGFloat s = normalizedPosition(startAngle_);
    for (uint64_t i = 0; i < cachedDataCount(); ++i) {
        const double w = cachedDoubleForField(ChartPieChartFieldSliceWidthNormalized, i);
        if (std::isnan(w)) continue;
        const CGFloat e = sliceDirection_ == ChartPieDirectionClockwise ? s - w : s + w;
        if (angleBetween(a, s, e)) return i;
        s = e;
    }
    return NSNotFound;
}

CGFloat ChartPieChart::medianAngleForPieSliceIndex(uint64_t index)
{
    const uint64_t count = cachedDataCount();
    if (count == 0) return NAN;
    // With no data, NaN is returned before this check. An index past the end fails as a parameter
    // assertion.
    if (index >= count) NSAssertionFailedParameter("idx < sampleCount", "ChartPieChart", __LINE__);
    double before = 0.0;
    for (uint64_t i = 0; i < index; ++i) {
        const double w = cachedDoubleForField(ChartPieChartFieldSliceWidthNormalized, i);
        if (!std::isnan(w)) before += w;
    }
    const double w = cachedDoubleForField(ChartPieChartFieldSliceWidthNormalized, index);
    if (std::isnan(w)) return NAN;
    // The mean of the slice's start and end angles. The prefix sum skips NaN shares just as
    // drawing does, so it matches the drawn slice.
    return (radiansForPieSliceValue(before) + radiansForPieSliceValue(before + w)) / 2.0;
}

void ChartPieChart::addSliceToPath(const CGMutablePathRef& path, CGPoint center, CGFloat startingAngle,
                                   CGFloat finishingAngle) const
{
    const bool clockwise = sliceDirection_ == ChartPieDirectionClockwise;
    // A ring runs the outer arc one way and the inner arc back the other way, so closing the
    // subpath joins them into an annular sector. A solid pie starts at the centre instead, so
    // closing makes a wedge.
    if (pieInnerRadius_ > 0.0) {
        CGPathAddArc(path, nullptr, center.x, center.y, pieRadius_, startingAngle, finishingAngle, clockwise);
        CGPathAddArc(path, nullptr, center.x, center.y, pieInnerRadius_, finishingAngle, startingAngle, !clockwise);
    } else {
        CGPathMoveToPoint(path, nullptr, center.x, center.y);
        CGPathAddArc(path, nullptr, center.x, center.y, pieRadius_, startingAngle, finishingAngle, clockwise);
    }
}

// --- Loading -------------------------------------------------------------------------------------------------

void ChartPieChart::reloadDataInIndexRange(NSRange indexRange)
{
    // The base class reloads first. Widths then come from the all-fields path, else from a
    // per-field query for the range, else they are cleared when there is no source.
    ChartPlot::reloadDataInIndexRange(indexRange);
    auto source = dataSource();
    if (!loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) {
        if (source) {
            cacheNumbers(numbersFromDataSourceForField(ChartPieChartFieldSliceWidth, indexRange),
                         ChartPieChartFieldSliceWidth, indexRange.location);
        } else {
            cacheNumbers(std::monostate{}, ChartPieChartFieldSliceWidth);
        }
    }
    updateNormalizedData();

    ChartPieChartDataSource* pieSource = pieDataSource();
    if (!pieSource) return;
    const uint64_t end = NSMaxRange(indexRange);
    // The range forms first; else the per-record forms.
    auto fills = pieSource->sliceFillsForPieChart(this, indexRange);
    if (!fills) {
        fills = cacheEntriesForRange(indexRange, [&](uint64_t i) { return pieSource->sliceFillForPieChart(this, i); });
    }
    // Fills are stored starting at indexRange.location, overwriting that span of the keyed cache.
    if (fills) cacheArray(*fills, "sliceFills", indexRange.location);

    auto offsets = pieSource->radialOffsetsForPieChart(this, indexRange);
    if (!offsets) {
        std::vector<CGFloat> array;
        for (uint64_t i = indexRange.location; i < end; ++i) {
            auto answer = pieSource->radialOffsetForPieChart(this, i);
            // A missing per-record answer stops the loop. The length check below then drops the
            // partial list, so offsets are kept only when every record in the range answered.
            if (!answer) break;
            array.push_back(*answer);
        }
        if (array.size() == indexRange.length && indexRange.length > 0) offsets = std::move(array);
    }
    if (offsets) {
        // The vector is first padded with zeros to cover all cached records, so every index in the
        // range is valid. Copying stops at the vector's end.
        radialOffsets_.resize(std::max<size_t>(radialOffsets_.size(), cachedDataCount()), 0.0);
        for (size_t i = 0; i < offsets->size() && indexRange.location + i < radialOffsets_.size(); ++i)
            radialOffsets_[indexRange.location + i] = (*offsets)[i];
    }
    // The legend redraws only when the source supplies titles or fills, the parts a reload can
    // change.
    if (pieSource->answersLegendTitleForPieChart() || pieSource->answersSliceFillForPieChart())
        postLegendNotification(ChartLegendNeedsRedrawForPlotNotification);
}

void ChartPieChart::reloadData()
{
    // Cleared before the base reload, so no offsets belonging to the old records survive it.
    radialOffsets_.clear();
    ChartPlot::reloadData();
    postLegendNotification(ChartLegendNeedsReloadEntriesForPlotNotification);
}

void ChartPieChart::insertDataAtIndex(uint64_t index, uint64_t numberOfRecords)
{
    // Zero offsets are spliced in only when the index lies within the vector. Past its end nothing
    // is inserted.
    if (index <= radialOffsets_.size())
        radialOffsets_.insert(radialOffsets_.begin() + std::ptrdiff_t(index), numberOfRecords, 0.0);
    ChartPlot::insertDataAtIndex(index, numberOfRecords);
    postLegendNotification(ChartLegendNeedsReloadEntriesForPlotNotification);
}

void ChartPieChart::deleteDataInIndexRange(NSRange indexRange)
{
    ChartPlot::deleteDataInIndexRange(indexRange);
    // Both ends are clamped to the vector's size, so a range reaching beyond the stored offsets
    // erases only what exists. The shares are rebuilt because the total changed.
    const size_t start = std::min<size_t>(indexRange.location, radialOffsets_.size());
    const size_t stop = std::min<size_t>(NSMaxRange(indexRange), radialOffsets_.size());
    radialOffsets_.erase(radialOffsets_.begin() + std::ptrdiff_t(start), radialOffsets_.begin() + std::ptrdiff_t(stop));
    updateNormalizedData();
    postLegendNotification(ChartLegendNeedsReloadEntriesForPlotNotification);
}

// --- Drawing -------------------------------------------------------------------------------------------------

std::optional<CGPoint> ChartPieChart::plotAreaCenter() const
{
    auto area = plotArea();
    if (!area) return std::nullopt;
    const CGRect bounds = area->bounds();
    // The anchor scales the plot area's bounds: bounds {0, 0, 400, 300} with anchor {0.5, 0.5}
    // give {200, 150}, in plot-area coordinates.
    return CGPointMake(bounds.origin.x + bounds.size.width * centerAnchor_.x,
                       bounds.origin.y + bounds.size.height * centerAnchor_.y);
}

void ChartPieChart::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    const uint64_t count = cachedDataCount();
    auto area = plotArea();
    if (count == 0 || !area) return;
    ChartPlot::renderAsVectorInContext(context);
    // All slices go into one transparency layer, so a shadow or alpha applies to the pie as a
    // whole rather than to each slice.
    CGContextBeginTransparencyLayer(context, nullptr);

    // Dereferenced without a check: plotAreaCenter is empty only when there is no plot area, and
    // that case has already returned.
    CGPoint center = convertPointFromLayer(*plotAreaCenter(), area.get());
    if (alignsPointsToPixels()) center = ChartAlignPointToUserSpace(context, center);
    // If any slice is offset, the overlay is drawn per slice, clipped to the slice and moved with
    // it. Otherwise it is drawn once over the whole pie after the loop.
    const bool exploded = std::any_of(radialOffsets_.begin(), radialOffsets_.end(), [](CGFloat o) { return o != 0.0; });
    CGRect overlayRect = CGRectNull;
    if (exploded && overlayFill_) {
        // The overlay square reaches the outer radius plus half the border width, so the stroke's
        // outer half is covered too.
        const CGFloat r = pieRadius_ + (borderLineStyle_ ? borderLineStyle_->lineWidth() / 2.0 : 0.0);
        overlayRect = CGRectMake(center.x - r, center.y - r, 2 * r, 2 * r);
    }
    if (borderLineStyle_) borderLineStyle_->setLineStyleInContext(context);

    CGFloat sum = 0.0;
    for (uint64_t i = 0; i < count; ++i) {
        const double width = cachedDoubleForField(ChartPieChartFieldSliceWidthNormalized, i);
        if (std::isnan(width)) continue;
        const CGFloat offset = radialOffset(i);
        CGContextSaveGState(context);
        // Each slice runs from the running share to that share plus its width. Skipped NaN slices
        // leave no gap.
        const CGFloat a0 = radiansForPieSliceValue(sum);
        sum += width;
        const CGFloat a1 = radiansForPieSliceValue(sum);
        CGPoint sliceCenter = center;
        CGPoint move = CGPointZero;
        if (offset != 0.0) {
            const CGFloat median = (a0 + a1) / 2.0;
            // An offset slice moves along its median angle: offset 10 at median 0 shifts it 10
            // points right.
            sliceCenter = CGPointMake(center.x + offset * std::cos(median), center.y + offset * std::sin(median));
            if (alignsPointsToPixels()) sliceCenter = ChartAlignPointToUserSpace(context, sliceCenter);
            // move carries the same shift to the overlay rectangle, keeping the overlay aligned
            // with its slice.
            move = CGPointMake(sliceCenter.x - center.x, sliceCenter.y - center.y);
        }
        CGMutablePathRef path = CGPathCreateMutable();
        addSliceToPath(path, sliceCenter, a0, a1);
        CGPathCloseSubpath(path);
        // The fill comes before the stroke, so the border lies on top.
        if (auto fill = sliceFillForIndex(i)) {
            CGContextBeginPath(context);
            CGContextAddPath(context, path);
            fill->fillPathInContext(context);
        }
        if (borderLineStyle_) {
            CGContextBeginPath(context);
            CGContextAddPath(context, path);
            borderLineStyle_->strokePathInContext(context);
        }
        if (!CGRectIsNull(overlayRect)) {
            // The inner save and restore confine the clip to this overlay fill.
            CGContextSaveGState(context);
            CGContextBeginPath(context);
            CGContextAddPath(context, path);
            CGContextClip(context);
            overlayFill_->fillRect(CGRectOffset(overlayRect, move.x, move.y), context);
            CGContextRestoreGState(context);
        }
        CGContextRestoreGState(context);
    }
    CGContextEndTransparencyLayer(context);
    // Drawn after the layer ends, so the whole-pie overlay is not part of the transparency group.
    if (!exploded && overlayFill_) drawOverlayOverWholePie(context, center);
}

void ChartPieChart::drawOverlayOverWholePie(const CGContextRef& context, CGPoint center) const
{
    // The shadow is switched off so the overlay casts no second shadow over the slices.
    CGContextSetShadowWithColor(context, CGSizeZero, 0.0, nullptr);
    CGContextBeginPath(context);
    // Two full circles drawn in opposite directions leave the inner disc as a hole, giving a ring.
    // Without an inner radius, a move to the centre plus one circle covers the whole disc.
    if (pieInnerRadius_ > 0.0) {
        CGContextAddArc(context, center.x, center.y, pieRadius_, 0.0, kTwoPi, false);
        CGContextAddArc(context, center.x, center.y, pieInnerRadius_, kTwoPi, 0.0, true);
    } else {
        CGContextMoveToPoint(context, center.x, center.y);
        CGContextAddArc(context, center.x, center.y, pieRadius_, 0.0, kTwoPi, false);
    }
    CGContextClosePath(context);
    overlayFill_->fillPathInContext(context);
}

bool ChartPieChart::needsDisplayForKey(std::string_view key)
{
    return key == "pieRadius" || key == "pieInnerRadius" || key == "startAngle" || key == "endAngle" ||
           key == "centerAnchor" || ChartPlot::needsDisplayForKey(key);
}

// --- Labels --------------------------------------------------------------------------------------------------

void ChartPieChart::positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index)
{
    auto content = annotation.contentLayer();
    const auto center = plotAreaCenter();
    // With no content, no centre or no plot space, the annotation is reset and left in place.
    if (!content || !center || !plotSpace()) {
        annotation.setAnchorPlotPoint({});
        annotation.setDisplacement(CGPointZero);
        return;
    }
    NSDecimal anchor[2];
    // The pie centre in plot coordinates becomes the anchor. The displacement then places the
    // label around it, in view units.
    plotSpace()->plotPoint(anchor, 2, *center);
    annotation.setAnchorPlotPoint(
        {NSDecimalNumber::decimalNumberWithDecimal(anchor[0]), NSDecimalNumber::decimalNumberWithDecimal(anchor[1])});

    const double width = cachedDoubleForField(ChartPieChartFieldSliceWidthNormalized, index);
    const bool hidden = isHidden() || std::isnan(width);
    if (!hidden) {
        const CGFloat radius = radialOffset(index) + pieRadius_ + labelOffset();
        // The previous slice's cumulative share is where this slice starts, and adding half its
        // width gives the middle. Example: shares 0.25 and 0.75 at index 1 give 0.25 + 0.375 =
        // 0.625 of the span.
        const double before = index > 0 ? cachedDoubleForField(ChartPieChartFieldSliceWidthSum, index - 1) : 0.0;
        const CGFloat theta = radiansForPieSliceValue(before + width / 2.0);
        annotation.setDisplacement(CGPointMake(radius * std::cos(theta), radius * std::sin(theta)));
        if (labelRotationRelativeToRadius_) {
            CGFloat position = normalizedPosition(theta + labelRotation());
            // Positions between a quarter and three quarters of a turn are flipped by half a turn,
            // so text on the left half is not upside down. Example: 0.6 becomes 0.1, a rotation of
            // 0.2π.
            if (position > 0.25 && position < 0.75) position -= 0.5;
            annotation.setRotation(position * kTwoPi);
        }
    }
    // Labels for NaN slices, or for a hidden plot, are hidden rather than removed, keeping one
    // annotation per record.
    content->setHidden(hidden);
}

// --- Legend --------------------------------------------------------------------------------------------------

uint64_t ChartPieChart::numberOfLegendEntries()
{
    // Reloads first, so the legend counts records from current data.
    reloadDataIfNeeded();
    return cachedDataCount();
}

std::optional<std::string> ChartPieChart::titleForLegendEntryAtIndex(uint64_t index)
{
    if (ChartPieChartDataSource* source = pieDataSource()) {
        // The data source's title wins, and the base class supplies one otherwise.
        if (auto title = source->legendTitleForPieChart(this, index)) return *title;
    }
    return ChartPlot::titleForLegendEntryAtIndex(index);
}

std::shared_ptr<NSAttributedString> ChartPieChart::attributedTitleForLegendEntryAtIndex(uint64_t index)
{
    if (ChartPieChartDataSource* source = pieDataSource()) {
        if (auto title = source->attributedLegendTitleForPieChart(this, index)) return *title;
    }
    return ChartPlot::attributedTitleForLegendEntryAtIndex(index);
}

void ChartPieChart::drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context)
{
    ChartPlot::drawSwatchForLegend(legend, index, rect, context);
    if (!drawLegendSwatchDecoration()) return;
    // The swatch uses the slice's fill and the pie's border, so legend entries match the slices.
    ChartRoundedRectDrawing::fillAndStrokeRoundedRect(context, rect, legend.swatchCornerRadius(), sliceFillForIndex(index),
                                                      borderLineStyle_);
}

// --- Events --------------------------------------------------------------------------------------------------

uint64_t ChartPieChart::dataIndexFromInteractionPoint(CGPoint point)
{
    const auto center = plotAreaCenter();
    const uint64_t count = cachedDataCount();
    if (!graph() || !center || count == 0) return NSNotFound;
    if (sliceDirection_ != ChartPieDirectionClockwise && sliceDirection_ != ChartPieDirectionCounterClockwise)
        return NSNotFound;
    const CGFloat dx = point.x - center->x;
    const CGFloat dy = point.y - center->y;
    const CGFloat distanceSquared = dx * dx + dy * dy;
    // The point's angle in turns around the pie centre, in plot-area coordinates.
    const CGFloat t = normalizedPosition(std::atan2(dy, dx));
    CGFloat s = normalizedPosition(startAngle_);
    // A width covers this share of a turn: the directed span over a full one.
    const CGFloat turnsPerWidth = angularSpan() / kTwoPi;
    for (uint64_t i = 0; i < count; ++i) {
        const double width = cachedDoubleForField(ChartPieChartFieldSliceWidthNormalized, i);
        if (std::isnan(width)) continue;
        const CGFloat e = sliceDirection_ == ChartPieDirectionCounterClockwise ? s + width * turnsPerWidth
                                                                             : s - width * turnsPerWidth;
        CGFloat tSlice = t;
        CGFloat dSlice = distanceSquared;
        if (const CGFloat offset = radialOffset(i); offset != 0.0) {
            // (s + e) / 2 is the median in turns, and multiplying by 2π gives radians, hence (s +
            // e)·π. Removing the offset from the point lets it be tested against the unshifted
            // slice.
            const CGFloat median = (s + e) * std::numbers::pi;
            const CGFloat sx = dx - offset * std::cos(median);
            const CGFloat sy = dy - offset * std::sin(median);
            tSlice = normalizedPosition(std::atan2(sy, sx));
            dSlice = sx * sx + sy * sy;
        }
        // A slice is chosen by the raw angle. If the point leaves that slice once its offset is
        // undone, the search ends with no hit rather than trying later slices. Distances are
        // compared squared: with radii 20 and 80, squared distances in [400, 6400] hit.
        if (angleBetween(t, s, e)) {
            if (!angleBetween(tSlice, s, e)) return NSNotFound;
            if (pieInnerRadius_ * pieInnerRadius_ <= dSlice && dSlice <= pieRadius_ * pieRadius_) return i;
        }
        s = e;
    }
    return NSNotFound;
}

bool ChartPieChart::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const std::shared_ptr<ChartGraph> theGraph = graph();
    const std::shared_ptr<ChartPlotArea> area = plotArea();
    if (!theGraph || !area || isHidden()) return false;
    if (auto* theDelegate = dynamic_cast<ChartPieChartDelegate*>(delegate())) {
        // The point is converted from graph to plot-area coordinates before hit testing.
        const uint64_t index = dataIndexFromInteractionPoint(area->convertPointFromLayer(interactionPoint, theGraph.get()));
        if (index != NSNotFound) {
            // Both callbacks are called. If either returns true the event is consumed; otherwise
            // it passes to the base class.
            const bool plain = theDelegate->pieChartSliceWasSelectedAtRecordIndex(this, index);
            const bool withEvent = theDelegate->pieChartSliceWasSelectedAtRecordIndexWithEvent(this, index, event);
            if (plain || withEvent) return true;
        }
    }
    return ChartPlot::pointingDeviceDownEvent(event, interactionPoint);
}

// --- Archiving -----------------------------------------------------------------------------------------------

void ChartPieChart::encodeWithCoder(NSCoder& coder) const
{
    // Radial offsets and slice fills are not archived here.
    ChartPlot::encodeWithCoder(coder);
    ChartExtensions::encodeCGFloat(coder, pieRadius_, "ChartPieChart.pieRadius");
    ChartExtensions::encodeCGFloat(coder, pieInnerRadius_, "ChartPieChart.pieInnerRadius");
    ChartExtensions::encodeCGFloat(coder, startAngle_, "ChartPieChart.startAngle");
    ChartExtensions::encodeCGFloat(coder, endAngle_, "ChartPieChart.endAngle");
    coder.encodeInt(sliceDirection_, "ChartPieChart.sliceDirection");
    ChartExtensions::encodeChartPoint(coder, centerAnchor_, "ChartPieChart.centerAnchor");
    coder.encodeObject(borderLineStyle_, "ChartPieChart.borderLineStyle");
    coder.encodeObject(overlayFill_, "ChartPieChart.overlayFill");
    coder.encodeBool(labelRotationRelativeToRadius_, "ChartPieChart.labelRotationRelativeToRadius");
}

void ChartPieChart::initWithCoder(NSCoder& coder)
{
    ChartPlot::initWithCoder(coder);
    pieRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartPieChart.pieRadius");
    pieInnerRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartPieChart.pieInnerRadius");
    startAngle_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartPieChart.startAngle");
    endAngle_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartPieChart.endAngle");
    sliceDirection_ = decodeEnumeratorForKey(coder, "ChartPieChart.sliceDirection", ChartPieDirectionClockwise, ChartPieDirectionCounterClockwise);
    centerAnchor_ = ChartExtensions::decodeChartPointForKey(coder, "ChartPieChart.centerAnchor");
    auto style = coder.decodeObjectOfClass<ChartLineStyle>("ChartPieChart.borderLineStyle");
    // Decoded styles and fills are copied, as the setters do.
    borderLineStyle_ = style ? style->copy() : nullptr;
    auto fill = coder.decodeObjectOfClass<ChartFill>("ChartPieChart.overlayFill");
    overlayFill_ = fill ? fill->copy() : nullptr;
    labelRotationRelativeToRadius_ = coder.decodeBoolForKey("ChartPieChart.labelRotationRelativeToRadius");
}
