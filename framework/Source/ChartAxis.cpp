/*
 * Implements a chart axis: its settings, the tick locations it computes, the label, title and
 * grid-line layers it places, touch handling on labels, and archiving. Most setters store a
 * changed value and then flag a relabel, ask for a redraw, or move the existing labels. The real
 * work runs when layoutSublayers calls relabel, which generates locations for the labeling policy,
 * filters them, and rebuilds or reuses labels at those locations. Labels, the title and separate
 * grid-line layers live as sublayers of the plot area's groups, so any change of plot area takes
 * them out and inserts them again at the index the plot area gives for this axis. Major and minor
 * labels share one code path selected by a bool, which kind() maps to the matching fields.
 */
#include "framework/Source/ChartAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/Source/ChartAxisDelegate.h"
#include "framework/Source/ChartAxisLabelGroup.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartAxisTitle.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartGridLineGroup.h"
#include "framework/Source/ChartGridLines.h"
#include "framework/Source/ChartImage.h"
#include "framework/Source/ChartLimitBand.h"
#include "framework/Source/ChartLineCap.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/graphics/NSAttributedString.h"

namespace {

const NSCodingRegistrar<ChartAxis> registrarOfChartAxis("ChartAxis");

// NaN marks the title rotation as not set. Comparisons against it need isnan, because NaN never
// equals itself.
constexpr CGFloat kNaN = std::numeric_limits<CGFloat>::quiet_NaN();

// Wraps a decimal as a number object for formatters and the archive.
std::shared_ptr<NSDecimalNumber> decimalNumber(NSDecimal value) { return NSDecimalNumber::decimalNumberWithDecimal(value); }

// The archive stores tick locations as an array of number objects, one for each location, in the
// set's iteration order.
std::vector<std::shared_ptr<NSCoding>> locationObjects(const ChartTickLocationSet& locations)
{
    std::vector<std::shared_ptr<NSCoding>> objects;
    for (const NSDecimal& location : locations) objects.push_back(decimalNumber(location));
    return objects;
}

// The reverse of locationObjects: a missing key yields an empty set, and a null element yields no
// location.
ChartTickLocationSet decodeLocations(NSCoder& coder, const std::string& key)
{
    ChartTickLocationSet locations;
    if (auto objects = coder.decodeArrayOfObjectsOfClass<NSNumber>(key)) {
        for (const auto& number : *objects) {
            if (number) locations.insert(number->decimalValue());
        }
    }
    return locations;
}

ChartAxisLabelSet decodeLabels(NSCoder& coder, const std::string& key)
{
    // Null labels are dropped, and the rest are placed in the label set's own ordering.
    auto labels = ChartExtensions::decodeObjectsWithoutNulls<ChartAxisLabel>(coder, key);
    return ChartAxisLabelSet(labels.begin(), labels.end());
}

// Unlike decodeObjectsWithoutNulls, this keeps null elements, the same null slots
// setAlternatingBandFills keeps. A missing key gives an empty list.
template <class T>
std::vector<std::shared_ptr<T>> decodeList(NSCoder& coder, const std::string& key)
{
    std::vector<std::shared_ptr<T>> list;
    if (auto objects = coder.decodeArrayOfObjectsOfClass<T>(key)) list = std::move(*objects);
    return list;
}

// The sets are equal only with the same count and pairwise ChartDecimalEquals in iteration order;
// for example, {1, 2} and {1, 2, 3} differ.
bool sameLocations(const ChartTickLocationSet& left, const ChartTickLocationSet& right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](const NSDecimal& a, const NSDecimal& b) { return ChartDecimalEquals(a, b); });
}

// Null stays null; otherwise the result is whatever the object's copy() returns.
template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& value)
{
    return value ? value->copy() : nullptr;
}

}  // namespace

// --- Life --------------------------------------------------------------------------------------

ChartAxis::ChartAxis(CGRect newFrame)
    : ChartLayer(newFrame),
      labelingOrigin_(ChartDecimalFromInteger(0)),
      majorIntervalLength_(ChartDecimalFromInteger(1)),
      labelTextStyle_(ChartTextStyle::textStyle()),
      minorTickLabelTextStyle_(ChartTextStyle::textStyle()),
      axisLineStyle_(ChartLineStyle::lineStyle()),
      majorTickLineStyle_(ChartLineStyle::lineStyle()),
      minorTickLineStyle_(ChartLineStyle::lineStyle()),
      titleTextStyle_(ChartTextStyle::textStyle()),
      titleRotation_(kNaN),
      titleLocation_(NSDecimalNotANumber())
{
    // The default label text has at least one integer digit and exactly one fraction digit, so a
    // tick at 2 reads "2.0".
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->setMinimumIntegerDigits(1);
    formatter->setMinimumFractionDigits(1);
    formatter->setMaximumFractionDigits(1);
    labelFormatter_ = std::move(formatter);
    // A change of bounds redraws the layer, because what it draws depends on its size.
    setNeedsDisplayOnBoundsChange(true);
}

ChartAxis::ChartAxis(const ChartAxis& layer, InitWithLayer tag) : ChartLayer(layer, tag)
{
    // This is the initWithLayer copy. Shared pointers are copied as pointers, so the copy shares
    // styles, labels, formatters, the plot space and the title object with the original.
    coordinate_ = layer.coordinate_;
    plotSpace_ = layer.plotSpace_;
    labelingPolicy_ = layer.labelingPolicy_;
    labelingOrigin_ = layer.labelingOrigin_;
    majorIntervalLength_ = layer.majorIntervalLength_;
    minorTicksPerInterval_ = layer.minorTicksPerInterval_;
    preferredNumberOfMajorTicks_ = layer.preferredNumberOfMajorTicks_;
    majorTickLocations_ = layer.majorTickLocations_;
    minorTickLocations_ = layer.minorTickLocations_;
    majorTickLength_ = layer.majorTickLength_;
    minorTickLength_ = layer.minorTickLength_;
    tickDirection_ = layer.tickDirection_;
    labelOffset_ = layer.labelOffset_;
    minorTickLabelOffset_ = layer.minorTickLabelOffset_;
    labelRotation_ = layer.labelRotation_;
    minorTickLabelRotation_ = layer.minorTickLabelRotation_;
    labelAlignment_ = layer.labelAlignment_;
    minorTickLabelAlignment_ = layer.minorTickLabelAlignment_;
    tickLabelDirection_ = layer.tickLabelDirection_;
    minorTickLabelDirection_ = layer.minorTickLabelDirection_;
    labelTextStyle_ = layer.labelTextStyle_;
    minorTickLabelTextStyle_ = layer.minorTickLabelTextStyle_;
    labelFormatter_ = layer.labelFormatter_;
    minorTickLabelFormatter_ = layer.minorTickLabelFormatter_;
    // Both formatter-changed flags start false in the copy, so it never rebuilds label text merely
    // because the original had a pending formatter change.
    labelFormatterChanged_ = false;
    minorLabelFormatterChanged_ = false;
    labelShadow_ = layer.labelShadow_;
    minorTickLabelShadow_ = layer.minorTickLabelShadow_;
    axisLabels_ = layer.axisLabels_;
    minorTickAxisLabels_ = layer.minorTickAxisLabels_;
    labelExclusionRanges_ = layer.labelExclusionRanges_;
    visibleRange_ = layer.visibleRange_;
    visibleAxisRange_ = layer.visibleAxisRange_;
    gridLinesRange_ = layer.gridLinesRange_;
    axisLineStyle_ = layer.axisLineStyle_;
    majorTickLineStyle_ = layer.majorTickLineStyle_;
    minorTickLineStyle_ = layer.minorTickLineStyle_;
    majorGridLineStyle_ = layer.majorGridLineStyle_;
    minorGridLineStyle_ = layer.minorGridLineStyle_;
    axisLineCapMin_ = layer.axisLineCapMin_;
    axisLineCapMax_ = layer.axisLineCapMax_;
    title_ = layer.title_;
    attributedTitle_ = layer.attributedTitle_;
    titleTextStyle_ = layer.titleTextStyle_;
    axisTitle_ = layer.axisTitle_;
    titleOffset_ = layer.titleOffset_;
    titleRotation_ = layer.titleRotation_;
    titleDirection_ = layer.titleDirection_;
    titleLocation_ = layer.titleLocation_;
    // A pending relabel carries over to the copy.
    needsRelabel_ = layer.needsRelabel_;
    alternatingBandFills_ = layer.alternatingBandFills_;
    mutableBackgroundLimitBands_ = layer.mutableBackgroundLimitBands_;
    separateLayers_ = layer.separateLayers_;
    plotArea_ = layer.plotArea_;
    minorGridLines_ = layer.minorGridLines_;
    majorGridLines_ = layer.majorGridLines_;
}

ChartAxis::~ChartAxis()
{
    // The grid-line layers belong to the plot area's groups but draw for this axis: they go with it.
    if (auto gridLines = minorGridLines_.lock()) gridLines->removeFromSuperlayer();
    if (auto gridLines = majorGridLines_.lock()) gridLines->removeFromSuperlayer();
    // Label and title layers also sit in the plot area's groups, so they are taken out when the
    // axis goes away.
    removeLabelLayers(axisLabels_);
    removeLabelLayers(minorTickAxisLabels_);
    if (axisTitle_ && axisTitle_->contentLayer()) axisTitle_->contentLayer()->removeFromSuperlayer();
}

// The result is null when there is no delegate, or when the delegate is not a ChartAxisDelegate.
ChartAxisDelegate* ChartAxis::axisDelegate() const { return dynamic_cast<ChartAxisDelegate*>(delegate()); }

// --- Simple setters ----------------------------------------------------------------------------

void ChartAxis::setCoordinate(ChartCoordinate newCoordinate)
{
    // Every setter returns early on an unchanged value, so setting the same value again causes no
    // relabel or redraw.
    if (newCoordinate == coordinate_) return;
    coordinate_ = newCoordinate;
    // setNeedsRelabel only flags; the labels change at the next layoutSublayers.
    setNeedsRelabel();
}

void ChartAxis::setPlotSpace(const std::shared_ptr<ChartPlotSpace>& newPlotSpace)
{
    if (newPlotSpace == plotSpace_) return;
    plotSpace_ = newPlotSpace;
    setNeedsRelabel();
}

void ChartAxis::setLabelingPolicy(ChartAxisLabelingPolicy newPolicy)
{
    if (newPolicy == labelingPolicy_) return;
    labelingPolicy_ = newPolicy;
    setNeedsRelabel();
}

void ChartAxis::setLabelingOrigin(NSDecimal newOrigin)
{
    if (ChartDecimalEquals(newOrigin, labelingOrigin_)) return;
    labelingOrigin_ = newOrigin;
    setNeedsRelabel();
}

void ChartAxis::setMajorIntervalLength(NSDecimal newLength)
{
    // Decimals are compared with ChartDecimalEquals rather than by raw fields.
    if (ChartDecimalEquals(newLength, majorIntervalLength_)) return;
    majorIntervalLength_ = newLength;
    setNeedsRelabel();
}

void ChartAxis::setMinorTicksPerInterval(uint64_t newCount)
{
    if (newCount == minorTicksPerInterval_) return;
    minorTicksPerInterval_ = newCount;
    setNeedsRelabel();
}

void ChartAxis::setPreferredNumberOfMajorTicks(uint64_t newCount)
{
    if (newCount == preferredNumberOfMajorTicks_) return;
    preferredNumberOfMajorTicks_ = newCount;
    // Only automatic labeling uses the preferred count, so the other policies are not flagged.
    if (labelingPolicy_ == ChartAxisLabelingPolicyAutomatic) setNeedsRelabel();
}

void ChartAxis::setMajorTickLocations(const ChartTickLocationSet& newLocations)
{
    if (sameLocations(newLocations, majorTickLocations_)) return;
    majorTickLocations_ = newLocations;
    // Major locations also position the major grid lines, so their layer redraws, and the labels
    // follow at the next relabel.
    redisplayGridLines(true);
    setNeedsRelabel();
}

void ChartAxis::setMinorTickLocations(const ChartTickLocationSet& newLocations)
{
    if (sameLocations(newLocations, minorTickLocations_)) return;
    minorTickLocations_ = newLocations;
    redisplayGridLines(false);
    setNeedsRelabel();
}

void ChartAxis::setLabelExclusionRanges(RangeList newRanges)
{
    // This compares element by element with shared_ptr equality, that is by the identity of each
    // range, not by its values.
    if (newRanges == labelExclusionRanges_) return;
    labelExclusionRanges_ = std::move(newRanges);
    setNeedsRelabel();
}

void ChartAxis::setVisibleRange(const std::shared_ptr<ChartPlotRange>& newRange)
{
    if (newRange == visibleRange_) return;
    // The stored range is made from the given one by copyOf, and only when the pointer differs
    // from the stored one.
    visibleRange_ = copyOf(newRange);
    setNeedsRelabel();
}

void ChartAxis::setVisibleAxisRange(const std::shared_ptr<ChartPlotRange>& newRange)
{
    if (newRange == visibleAxisRange_) return;
    visibleAxisRange_ = copyOf(newRange);
    setNeedsRelabel();
}

void ChartAxis::setGridLinesRange(const std::shared_ptr<ChartPlotRange>& newRange)
{
    if (newRange == gridLinesRange_) return;
    gridLinesRange_ = copyOf(newRange);
    // A grid-line range change redraws both kinds of grid lines and leaves the labels as they are.
    redisplayGridLines(false);
    redisplayGridLines(true);
}

void ChartAxis::setMajorTickLength(CGFloat newLength)
{
    if (newLength == majorTickLength_) return;
    majorTickLength_ = newLength;
    // Tick length enters both kinds of label offset through tickOffset, so the offsets are
    // recomputed before the labels are moved.
    updateMajorTickLabelOffsets();
    updateMinorTickLabelOffsets();
    setNeedsDisplay();
    updateMajorTickLabels();
    updateMinorTickLabels();
}

void ChartAxis::setMinorTickLength(CGFloat newLength)
{
    if (newLength == minorTickLength_) return;
    minorTickLength_ = newLength;
    // Minor tick length does not enter any label offset, so a redraw is all it needs.
    setNeedsDisplay();
}

void ChartAxis::setTickDirection(ChartSign newDirection)
{
    if (newDirection == tickDirection_) return;
    tickDirection_ = newDirection;
    updateMajorTickLabelOffsets();
    updateMinorTickLabelOffsets();
    setNeedsDisplay();
    updateMajorTickLabels();
    updateMinorTickLabels();
}

CGFloat ChartAxis::tickOffset() const
{
    // Example: a major length of 6 gives 6 for Negative or Positive and 3 for None.
    switch (tickDirection_) {
        case ChartSignNegative:
        case ChartSignPositive: return majorTickLength_;
        case ChartSignNone: return majorTickLength_ / 2.0;
    }
    // Reached only for a value outside the three enumerators.
    return 0.0;
}

void ChartAxis::setLabelOffset(CGFloat newOffset)
{
    if (newOffset == labelOffset_) return;
    labelOffset_ = newOffset;
    updateMajorTickLabelOffsets();
    updateMajorTickLabels();
}

void ChartAxis::setMinorTickLabelOffset(CGFloat newOffset)
{
    if (newOffset == minorTickLabelOffset_) return;
    minorTickLabelOffset_ = newOffset;
    updateMinorTickLabelOffsets();
    updateMinorTickLabels();
}

void ChartAxis::setLabelRotation(CGFloat newRotation)
{
    if (newRotation == labelRotation_) return;
    labelRotation_ = newRotation;
    // Existing labels take the new rotation directly; labels made later take it from kind() during
    // relabeling.
    for (const auto& label : axisLabels_) label->setRotation(newRotation);
    updateMajorTickLabels();
}

void ChartAxis::setMinorTickLabelRotation(CGFloat newRotation)
{
    if (newRotation == minorTickLabelRotation_) return;
    minorTickLabelRotation_ = newRotation;
    for (const auto& label : minorTickAxisLabels_) label->setRotation(newRotation);
    updateMinorTickLabels();
}

void ChartAxis::setLabelAlignment(ChartAlignment newAlignment)
{
    if (newAlignment == labelAlignment_) return;
    labelAlignment_ = newAlignment;
    updateMajorTickLabels();
}

void ChartAxis::setMinorTickLabelAlignment(ChartAlignment newAlignment)
{
    if (newAlignment == minorTickLabelAlignment_) return;
    minorTickLabelAlignment_ = newAlignment;
    updateMinorTickLabels();
}

void ChartAxis::setTickLabelDirection(ChartSign newDirection)
{
    if (newDirection == tickLabelDirection_) return;
    tickLabelDirection_ = newDirection;
    updateMajorTickLabelOffsets();
    updateMajorTickLabels();
}

void ChartAxis::setMinorTickLabelDirection(ChartSign newDirection)
{
    if (newDirection == minorTickLabelDirection_) return;
    minorTickLabelDirection_ = newDirection;
    updateMinorTickLabelOffsets();
    updateMinorTickLabels();
}

void ChartAxis::setLabelTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle)
{
    if (newStyle == labelTextStyle_) return;
    labelTextStyle_ = copyOf(newStyle);
    for (const auto& label : axisLabels_) {
        // Only text-layer content takes a style; any other content layer is left as it is.
        if (auto* text = dynamic_cast<ChartTextLayer*>(label->contentLayer().get())) text->setTextStyle(labelTextStyle_);
    }
    updateMajorTickLabels();
}

void ChartAxis::setMinorTickLabelTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle)
{
    if (newStyle == minorTickLabelTextStyle_) return;
    minorTickLabelTextStyle_ = copyOf(newStyle);
    for (const auto& label : minorTickAxisLabels_) {
        if (auto* text = dynamic_cast<ChartTextLayer*>(label->contentLayer().get()))
            text->setTextStyle(minorTickLabelTextStyle_);
    }
    updateMinorTickLabels();
}

void ChartAxis::setLabelFormatter(const std::shared_ptr<NSFormatter>& newFormatter)
{
    if (newFormatter == labelFormatter_) return;
    labelFormatter_ = newFormatter;
    // The flag makes the next relabel rebuild the text of every major label, not only the new
    // ones.
    labelFormatterChanged_ = true;
    setNeedsRelabel();
}

void ChartAxis::setMinorTickLabelFormatter(const std::shared_ptr<NSFormatter>& newFormatter)
{
    if (newFormatter == minorTickLabelFormatter_) return;
    minorTickLabelFormatter_ = newFormatter;
    // With no minor formatter, the minor labels are removed at once rather than at the next
    // relabel.
    if (!newFormatter) {
        removeLabelLayers(minorTickAxisLabels_);
        minorTickAxisLabels_.clear();
    }
    minorLabelFormatterChanged_ = true;
    setNeedsRelabel();
}

void ChartAxis::setLabelShadow(const std::shared_ptr<ChartShadow>& newShadow)
{
    if (newShadow == labelShadow_) return;
    labelShadow_ = newShadow;
    for (const auto& label : axisLabels_) {
        // The shadow is applied to existing content now; new content gets it during relabeling.
        if (label->contentLayer()) label->contentLayer()->setShadow(newShadow);
    }
    updateMajorTickLabels();
}

void ChartAxis::setMinorTickLabelShadow(const std::shared_ptr<ChartShadow>& newShadow)
{
    if (newShadow == minorTickLabelShadow_) return;
    minorTickLabelShadow_ = newShadow;
    for (const auto& label : minorTickAxisLabels_) {
        if (label->contentLayer()) label->contentLayer()->setShadow(newShadow);
    }
    updateMinorTickLabels();
}

void ChartAxis::setAxisLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == axisLineStyle_) return;
    // Line styles affect only drawing, so a redraw is enough.
    axisLineStyle_ = copyOf(newStyle);
    setNeedsDisplay();
}

void ChartAxis::setMajorTickLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == majorTickLineStyle_) return;
    majorTickLineStyle_ = copyOf(newStyle);
    setNeedsDisplay();
}

void ChartAxis::setMinorTickLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == minorTickLineStyle_) return;
    minorTickLineStyle_ = copyOf(newStyle);
    setNeedsDisplay();
}

void ChartAxis::setAxisLineCapMin(const std::shared_ptr<ChartLineCap>& newCap)
{
    if (newCap == axisLineCapMin_) return;
    axisLineCapMin_ = copyOf(newCap);
    setNeedsDisplay();
}

void ChartAxis::setAxisLineCapMax(const std::shared_ptr<ChartLineCap>& newCap)
{
    if (newCap == axisLineCapMax_) return;
    axisLineCapMax_ = copyOf(newCap);
    setNeedsDisplay();
}

void ChartAxis::setHidden(bool newHidden)
{
    if (newHidden == isHidden()) return;
    ChartLayer::setHidden(newHidden);
    // A change of hidden state also flags a relabel, which redraws the grid lines too.
    setNeedsRelabel();
}

bool ChartAxis::needsDisplayForKey(const std::string& key)
{
    // The layer redraws when any of these keys changes, including while it is animated.
    static const std::set<std::string> keys = {"titleOffset",   "titleRotation",          "labelOffset",
                                               "minorTickLabelOffset", "labelRotation", "minorTickLabelRotation"};
    return keys.contains(key);
}

// --- Label sets --------------------------------------------------------------------------------

void ChartAxis::removeLabelLayers(const ChartAxisLabelSet& labels)
{
    // Only the content layers are detached; the labels stay in the set.
    for (const auto& label : labels) {
        if (label->contentLayer()) label->contentLayer()->removeFromSuperlayer();
    }
}

void ChartAxis::insertLabelLayers(const ChartAxisLabelSet& labels)
{
    auto area = plotArea();
    ChartAxisLabelGroup* group = area ? area->axisLabelGroup().get() : nullptr;
    // Without a plot area or its label group, the labels stay detached until setPlotArea inserts
    // them.
    if (!group) return;
    const CALayer* previous = nullptr;
    for (const auto& label : labels) {
        const auto& content = label->contentLayer();
        if (!content) continue;
        if (previous) {
            // The first label goes in at the plot area's index for this axis, and each later one
            // goes just below the one before. The axis's labels thus form one run, with earlier
            // labels on top.
            group->insertSublayerBelow(content, previous);
        } else {
            group->insertSublayer(content, uint32_t(area->sublayerIndexForAxis(this, ChartGraphLayerTypeAxisLabels)));
        }
        previous = content.get();
    }
}

void ChartAxis::replaceLabels(ChartAxisLabelSet& field, const ChartAxisLabelSet& newLabels, bool major)
{
    // The label sets are compared for equality; an equal set leaves every layer where it is.
    if (newLabels == field) return;
    removeLabelLayers(field);
    field = newLabels;
    // The plot area is told about the label layers before the new ones are inserted into its
    // group.
    if (auto area = plotArea()) area->updateAxisSetLayersForType(ChartGraphLayerTypeAxisLabels);
    insertLabelLayers(field);
    // The new labels are then positioned using the current label direction.
    updateTickLabels(major);
}

void ChartAxis::setAxisLabels(const ChartAxisLabelSet& newLabels) { replaceLabels(axisLabels_, newLabels, true); }

void ChartAxis::setMinorTickAxisLabels(const ChartAxisLabelSet& newLabels)
{
    replaceLabels(minorTickAxisLabels_, newLabels, false);
}

// --- Grid lines --------------------------------------------------------------------------------

void ChartAxis::redisplayGridLines(bool major)
{
    // With separate layers, this axis redraws its own grid-line layer of that kind; otherwise the
    // plot area's group for that kind is redrawn.
    if (separateLayers_) {
        if (auto gridLines = (major ? majorGridLines_ : minorGridLines_).lock()) gridLines->setNeedsDisplay();
        return;
    }
    if (auto area = plotArea()) {
        const auto& group = major ? area->majorGridLineGroup() : area->minorGridLineGroup();
        if (group) group->setNeedsDisplay();
    }
}

void ChartAxis::installGridLines(bool major)
{
    // A fresh layer. setGridLines gives it its kind and this axis, and inserts it into the plot
    // area's group.
    auto gridLines = std::make_shared<ChartGridLines>();
    if (major) {
        setMajorGridLines(gridLines);
    } else {
        setMinorGridLines(gridLines);
    }
}

void ChartAxis::setGridLines(std::weak_ptr<ChartGridLines>& field, const std::shared_ptr<ChartGridLines>& newGridLines,
                             bool major)
{
    const auto old = field.lock();
    // The call returns when the same layer is already held, or when null is set and none is held.
    if (old == newGridLines && (newGridLines || field.expired())) return;
    // The old layer is held only through its group, so taking it out of its superlayer drops it.
    if (old) old->removeFromSuperlayer();
    // The axis keeps only a weak reference; the group's sublayer list keeps the layer alive.
    field = newGridLines;
    if (!newGridLines) return;
    newGridLines->setMajor(major);
    newGridLines->setAxis(std::static_pointer_cast<ChartAxis>(sharedLayer()));
    if (auto area = plotArea()) {
        const auto type = major ? ChartGraphLayerTypeMajorGridLines : ChartGraphLayerTypeMinorGridLines;
        const auto& group = major ? area->majorGridLineGroup() : area->minorGridLineGroup();
        // Without a plot area or group, the layer gets no superlayer, and the weak field expires
        // once the caller's pointer goes.
        if (group) group->insertSublayer(newGridLines, uint32_t(area->sublayerIndexForAxis(this, type)));
    }
}

void ChartAxis::setMinorGridLines(const std::shared_ptr<ChartGridLines>& newGridLines)
{
    setGridLines(minorGridLines_, newGridLines, false);
}

void ChartAxis::setMajorGridLines(const std::shared_ptr<ChartGridLines>& newGridLines)
{
    setGridLines(majorGridLines_, newGridLines, true);
}

void ChartAxis::setSeparateLayers(bool flag)
{
    if (flag == separateLayers_) return;
    separateLayers_ = flag;
    // Turning separate layers on makes a layer only for each kind that has a grid-line style.
    if (flag) {
        if (minorGridLineStyle_) installGridLines(false);
        if (majorGridLineStyle_) installGridLines(true);
        return;
    }
    // Turning them off drops this axis's own layers and redraws the plot area's groups for each
    // kind with a style.
    setMinorGridLines(nullptr);
    setMajorGridLines(nullptr);
    if (auto area = plotArea()) {
        if (minorGridLineStyle_ && area->minorGridLineGroup()) area->minorGridLineGroup()->setNeedsDisplay();
        if (majorGridLineStyle_ && area->majorGridLineGroup()) area->majorGridLineGroup()->setNeedsDisplay();
    }
}

void ChartAxis::setMajorGridLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == majorGridLineStyle_) return;
    majorGridLineStyle_ = copyOf(newStyle);
    // The plot area hears of the change before this axis makes, drops or redraws its own layer.
    if (auto area = plotArea()) area->updateAxisSetLayersForType(ChartGraphLayerTypeMajorGridLines);
    if (separateLayers_) {
        // With separate layers there are three cases: no style drops the layer, a style without a
        // layer makes one, and otherwise the existing layer redraws.
        if (!majorGridLineStyle_) {
            setMajorGridLines(nullptr);
        } else if (!majorGridLines()) {
            installGridLines(true);
        } else {
            majorGridLines()->setNeedsDisplay();
        }
    } else {
        redisplayGridLines(true);
    }
}

void ChartAxis::setMinorGridLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle)
{
    if (newStyle == minorGridLineStyle_) return;
    minorGridLineStyle_ = copyOf(newStyle);
    if (auto area = plotArea()) area->updateAxisSetLayersForType(ChartGraphLayerTypeMinorGridLines);
    if (separateLayers_) {
        if (!minorGridLineStyle_) {
            setMinorGridLines(nullptr);
        } else if (!minorGridLines()) {
            installGridLines(false);
        } else {
            minorGridLines()->setNeedsDisplay();
        }
    } else {
        redisplayGridLines(false);
    }
}

// --- Title -------------------------------------------------------------------------------------

std::shared_ptr<ChartAxisTitle> ChartAxis::axisTitle()
{
    // The title is made lazily: from the attributed title first, else from the plain title with
    // the title style. With neither, it stays null.
    if (axisTitle_) return axisTitle_;
    std::shared_ptr<ChartAxisTitle> newTitle;
    if (attributedTitle_) {
        newTitle = ChartAxisTitle::titleWithContentLayer(std::make_shared<ChartTextLayer>(*attributedTitle_));
    } else if (title_) {
        newTitle = ChartAxisTitle::titleWithText(title_, titleTextStyle_);
    }
    if (newTitle) {
        // The current title rotation, NaN when unset, passes to the new title.
        newTitle->setRotation(titleRotation_);
        setAxisTitle(newTitle);
    }
    return axisTitle_;
}

void ChartAxis::insertTitleLayer()
{
    auto area = plotArea();
    // Nothing happens unless there is a plot area, a title with content, and a title group.
    if (!area || !axisTitle_ || !axisTitle_->contentLayer() || !area->axisTitleGroup()) return;
    area->axisTitleGroup()->insertSublayer(axisTitle_->contentLayer(),
                                           uint32_t(area->sublayerIndexForAxis(this, ChartGraphLayerTypeAxisTitles)));
}

void ChartAxis::setAxisTitle(const std::shared_ptr<ChartAxisTitle>& newTitle)
{
    if (newTitle == axisTitle_) return;
    // The old title's layer leaves its group before the new title is stored.
    if (axisTitle_ && axisTitle_->contentLayer()) axisTitle_->contentLayer()->removeFromSuperlayer();
    axisTitle_ = newTitle;
    if (auto area = plotArea()) area->updateAxisSetLayersForType(ChartGraphLayerTypeAxisTitles);
    if (!newTitle) return;
    // A newly set title takes the axis's title offset here; its rotation is left as the title had
    // it.
    newTitle->setOffset(titleOffset_);
    if (newTitle->contentLayer()) {
        insertTitleLayer();
        updateAxisTitle();
    }
}

void ChartAxis::setTitle(std::optional<std::string> newTitle)
{
    // The same text still goes on when an attributed title exists, and that drops the attributed
    // title.
    if (newTitle == title_ && !attributedTitle_) return;
    title_ = std::move(newTitle);
    // No text removes the title object, so axisTitle() below has nothing to build from and returns
    // null.
    if (!title_) setAxisTitle(nullptr);
    attributedTitle_ = nullptr;
    // This may create the title object when none existed before.
    if (auto current = axisTitle()) {
        if (auto* text = dynamic_cast<ChartTextLayer*>(current->contentLayer().get())) {
            text->setText(title_);
            updateAxisTitle();
        }
    }
}

void ChartAxis::setAttributedTitle(const std::shared_ptr<const NSAttributedString>& newTitle)
{
    if (newTitle == attributedTitle_) return;
    attributedTitle_ = newTitle ? std::make_shared<const NSAttributedString>(*newTitle) : nullptr;
    if (attributedTitle_) {
        // The plain style and text are derived from the attributed title: the style from the
        // attributes at its first character, the text from its string.
        titleTextStyle_ = ChartPlatformSpecificTextStyleExtensions::textStyleWithAttributes(attributedTitle_->attributesAtIndex(0));
        title_ = attributedTitle_->string();
    } else {
        titleTextStyle_ = nullptr;
        title_.reset();
        // Clearing the attributed title also clears the plain title, the style and the title
        // object.
        setAxisTitle(nullptr);
    }
    if (auto current = axisTitle()) {
        if (auto* text = dynamic_cast<ChartTextLayer*>(current->contentLayer().get())) {
            text->setAttributedText(attributedTitle_);
            updateAxisTitle();
        }
    }
}

void ChartAxis::setTitleTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle)
{
    if (newStyle == titleTextStyle_) return;
    titleTextStyle_ = copyOf(newStyle);
    // Setting a plain style drops any attributed title.
    attributedTitle_ = nullptr;
    if (auto current = axisTitle()) {
        if (auto* text = dynamic_cast<ChartTextLayer*>(current->contentLayer().get())) {
            text->setTextStyle(titleTextStyle_);
            updateAxisTitle();
        }
    }
}

void ChartAxis::setTitleOffset(CGFloat newOffset)
{
    if (newOffset == titleOffset_) return;
    titleOffset_ = newOffset;
    if (axisTitle_) axisTitle_->setOffset(newOffset);
    updateAxisTitle();
}

void ChartAxis::setTitleRotation(CGFloat newRotation)
{
    // NaN never equals NaN, so the isnan pair keeps a NaN set over a NaN from counting as a
    // change.
    if (newRotation == titleRotation_ || (std::isnan(newRotation) && std::isnan(titleRotation_))) return;
    titleRotation_ = newRotation;
    if (axisTitle_) axisTitle_->setRotation(newRotation);
    updateAxisTitle();
}

void ChartAxis::setTitleDirection(ChartSign newDirection)
{
    if (newDirection == titleDirection_) return;
    titleDirection_ = newDirection;
    updateAxisTitle();
}

NSDecimal ChartAxis::titleLocation() const
{
    // A stored NaN means unset, and the default is used instead; in this class the default is NaN
    // too.
    return NSDecimalIsNotANumber(&titleLocation_) ? defaultTitleLocation() : titleLocation_;
}

void ChartAxis::setTitleLocation(NSDecimal newLocation)
{
    if (ChartDecimalEquals(newLocation, titleLocation_)) return;
    titleLocation_ = newLocation;
    updateAxisTitle();
}

NSDecimal ChartAxis::defaultTitleLocation() const { return NSDecimalNotANumber(); }

void ChartAxis::updateAxisTitle()
{
    if (!axisTitle_) return;
    // A title direction of None falls back to the tick direction, as label directions do.
    const ChartSign direction = titleDirection_ == ChartSignNone ? tickDirection_ : titleDirection_;
    // The title is placed at the view point of its location and pushed along the other coordinate.
    axisTitle_->positionRelativeToViewPoint(viewPointForCoordinateDecimalNumber(titleLocation()),
                                            ChartOrthogonalCoordinate(coordinate_), direction);
}

// --- Bands -------------------------------------------------------------------------------------

void ChartAxis::setAlternatingBandFills(const std::vector<std::shared_ptr<NSCoding>>& newFills)
{
    // Every element is checked before anything is replaced, so a bad one leaves the old fills.
    FillList converted;
    converted.reserve(newFills.size());
    for (const auto& element : newFills) {
        if (!element) {
            // A null element is kept as a null slot in the list.
            converted.push_back(nullptr);
        } else if (auto fill = std::dynamic_pointer_cast<ChartFill>(element)) {
            converted.push_back(std::move(fill));
        } else if (auto color = std::dynamic_pointer_cast<ChartColor>(element)) {
            // Colors, gradients and images are wrapped into fills; a ChartFill is kept as it is.
            converted.push_back(ChartFill::fillWithColor(std::move(color)));
        } else if (auto gradient = std::dynamic_pointer_cast<ChartGradient>(element)) {
            converted.push_back(ChartFill::fillWithGradient(std::move(gradient)));
        } else if (auto image = std::dynamic_pointer_cast<ChartImage>(element)) {
            converted.push_back(ChartFill::fillWithImage(std::move(image)));
        } else {
            NSException::raise(ChartException, "Alternating band fills must be one or more of the following: ChartFill, "
                                               "ChartColor, ChartGradient, ChartImage, or [NSNull null].");
        }
    }
    alternatingBandFills_ = std::move(converted);
    // The plot area redraws so that the new band fills show.
    redisplayPlotArea();
}

void ChartAxis::addBackgroundLimitBand(const std::shared_ptr<ChartLimitBand>& limitBand)
{
    if (!limitBand) return;
    // Duplicates are allowed; removal then erases every entry with that pointer.
    mutableBackgroundLimitBands_.push_back(limitBand);
    redisplayPlotArea();
}

void ChartAxis::removeBackgroundLimitBand(const std::shared_ptr<ChartLimitBand>& limitBand)
{
    if (!limitBand) return;
    // std::erase removes each equal pointer; removing a band that is not in the list still redraws
    // the plot area.
    std::erase(mutableBackgroundLimitBands_, limitBand);
    redisplayPlotArea();
}

void ChartAxis::redisplayPlotArea()
{
    if (auto area = plotArea()) area->setNeedsDisplay();
}

// --- Plot area ---------------------------------------------------------------------------------

std::shared_ptr<ChartAxisSet> ChartAxis::axisSet() const
{
    auto area = plotArea();
    // The axis set is reached through the plot area; without a plot area it is null.
    return area ? area->axisSet() : nullptr;
}

void ChartAxis::setPlotArea(const std::shared_ptr<ChartPlotArea>& newPlotArea)
{
    // This uses the same early-return test as setGridLines.
    if (newPlotArea == plotArea_.lock() && (newPlotArea || plotArea_.expired())) return;
    plotArea_ = newPlotArea;
    const auto minor = minorGridLines_.lock();   // held while they move: only their group owns them
    const auto major = majorGridLines_.lock();
    if (minor) minor->removeFromSuperlayer();
    if (major) major->removeFromSuperlayer();
    // Labels and the title also leave the old plot area's groups.
    removeLabelLayers(axisLabels_);
    removeLabelLayers(minorTickAxisLabels_);
    if (axisTitle_ && axisTitle_->contentLayer()) axisTitle_->contentLayer()->removeFromSuperlayer();
    if (!newPlotArea) return;

    // The new plot area updates its layers for each of these kinds before this axis inserts into
    // them.
    for (auto type : {ChartGraphLayerTypeMinorGridLines, ChartGraphLayerTypeMajorGridLines, ChartGraphLayerTypeAxisLabels,
                      ChartGraphLayerTypeAxisTitles})
        newPlotArea->updateAxisSetLayersForType(type);
    // Grid-line layers live only in a plot area's group: ones that had no plot area to live in are
    // made again here.
    if (minor) {
        // The field is reset so that setMinorGridLines does not see the same layer and return
        // early.
        minorGridLines_.reset();
        setMinorGridLines(minor);
    } else if (separateLayers_ && minorGridLineStyle_) {
        // No layer survived the move but one is wanted, so a new one is made.
        installGridLines(false);
    }
    if (major) {
        // Same reset as for the minor layer.
        majorGridLines_.reset();
        setMajorGridLines(major);
    } else if (separateLayers_ && majorGridLineStyle_) {
        installGridLines(true);
    }
    insertLabelLayers(axisLabels_);
    insertLabelLayers(minorTickAxisLabels_);
    // Labels and title go back in last, at the indices the new plot area gives.
    insertTitleLayer();
}

// --- Touches -----------------------------------------------------------------------------------

bool ChartAxis::offerTouchToLabels(const ChartAxisLabelSet& labels, bool major, UIEvent* event, CGPoint interactionPoint)
{
    // Called only when a delegate is set; pointingDeviceDownEvent checks that before calling.
    ChartAxisDelegate* delegate = axisDelegate();
    const bool plain = major ? delegate->respondsToAxisLabelWasSelected() : delegate->respondsToAxisMinorTickLabelWasSelected();
    const bool withEvent = major ? delegate->respondsToAxisLabelWasSelectedWithEvent()
                                 : delegate->respondsToAxisMinorTickLabelWasSelectedWithEvent();
    // A delegate that implements neither callback for this kind gets no label hits, and the touch
    // goes on.
    if (!plain && !withEvent) return false;
    const auto graph = this->graph();
    for (const auto& label : labels) {
        const auto& content = label->contentLayer();
        if (!content || content->isHidden()) continue;
        // The touch point is in the graph's coordinates and is converted into each content layer's
        // coordinates for the bounds test.
        const CGPoint point = graph->convertPointToLayer(interactionPoint, content.get());
        if (!CGRectContainsPoint(content->bounds(), point)) continue;
        if (major) {
            // Both callbacks fire for one hit when the delegate implements both.
            if (plain) delegate->axisLabelWasSelected(this, label.get());
            if (withEvent) delegate->axisLabelWasSelectedWithEvent(this, label.get(), event);
        } else {
            if (plain) delegate->axisMinorTickLabelWasSelected(this, label.get());
            if (withEvent) delegate->axisMinorTickLabelWasSelectedWithEvent(this, label.get(), event);
        }
        // The first hit ends the search; later labels that overlap the point are not reported.
        return true;
    }
    return false;
}

bool ChartAxis::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    // A hidden axis, or one without a graph, takes no touches.
    if (!graph() || isHidden()) return false;
    if (axisDelegate()) {
        // Major labels are tried before minor labels.
        if (offerTouchToLabels(axisLabels_, true, event, interactionPoint)) return true;
        if (offerTouchToLabels(minorTickAxisLabels_, false, event, interactionPoint)) return true;
    }
    // A touch that hits no label falls through to the inherited handling.
    return ChartLayer::pointingDeviceDownEvent(event, interactionPoint);
}

// --- Relabeling --------------------------------------------------------------------------------

void ChartAxis::setNeedsRelabel(bool flag)
{
    // An unchanged flag returns here; clearing the flag only stores false.
    if (flag == needsRelabel_) return;
    needsRelabel_ = flag;
    if (!flag) return;
    // Raising the flag also redraws the axis and both kinds of grid lines.
    setNeedsDisplay();
    redisplayGridLines(true);
    redisplayGridLines(false);
}

std::shared_ptr<ChartPlotRange> ChartAxis::workingRange() const
{
    if (!plotSpace_) return nullptr;
    // The result is null when the plot space has no range for this axis's coordinate.
    auto range = plotSpace_->plotRangeForCoordinate(coordinate_);
    if (!range) return nullptr;
    auto working = range->mutableCopy();
    // A mutable copy is narrowed by the visible range, so the plot space's own range is not
    // changed.
    if (visibleRange_) working->intersectionPlotRange(visibleRange_.get());
    return working;
}

void ChartAxis::relabel()
{
    // Nothing happens unless a relabel is flagged and a plot space is set.
    if (!needsRelabel_ || !plotSpace_) return;
    ChartAxisDelegate* delegate = axisDelegate();
    // Only an explicit false from the delegate cancels this relabel and clears the flag; no
    // answer, or true, goes on.
    if (delegate && delegate->axisShouldRelabel(this) == std::optional<bool>(false)) {
        needsRelabel_ = false;
        return;
    }

    ChartTickLocationSet newMajorLocations;
    ChartTickLocationSet newMinorLocations;
    // Each generating policy fills both sets; any other policy leaves them empty.
    switch (labelingPolicy_) {
        case ChartAxisLabelingPolicyFixedInterval:
            generateFixedIntervalMajorTickLocations(newMajorLocations, newMinorLocations);
            break;
        case ChartAxisLabelingPolicyAutomatic: autoGenerateMajorTickLocations(newMajorLocations, newMinorLocations); break;
        case ChartAxisLabelingPolicyEqualDivisions:
            generateEqualMajorTickLocations(newMajorLocations, newMinorLocations);
            break;
        default: break;
    }
    // For policies whose enumerator is not below FixedInterval, the generated sets are filtered
    // and then stored. The other policies keep the locations already set.
    if (labelingPolicy_ >= ChartAxisLabelingPolicyFixedInterval) {
        setMajorTickLocations(filteredMajorTickLocations(newMajorLocations));
        setMinorTickLocations(filteredMinorTickLocations(newMinorLocations));
    }

    // Provided locations get labels only where they fall in the working range. None only
    // repositions the existing custom labels. Every other policy labels all of its filtered
    // locations.
    if (labelingPolicy_ == ChartAxisLabelingPolicyLocationsProvided) {
        const auto range = workingRange();
        updateAxisLabelsAtLocations(majorTickLocations_, range.get(), true);
        updateAxisLabelsAtLocations(minorTickLocations_, range.get(), false);
    } else if (labelingPolicy_ == ChartAxisLabelingPolicyNone) {
        updateCustomTickLabels();
    } else {
        updateAxisLabelsAtLocations(majorTickLocations_, nullptr, true);
        updateAxisLabelsAtLocations(minorTickLocations_, nullptr, false);
    }

    // The flag is cleared after the work and before the plot area and the delegate hear of it.
    needsRelabel_ = false;
    // The plot area redraws only when there are band fills to draw.
    if (!alternatingBandFills_.empty()) redisplayPlotArea();
    if (delegate) delegate->axisDidRelabel(this);
}

// --- Labels ------------------------------------------------------------------------------------

// One column of the major/minor table: what a label update of that kind reads and writes.
struct ChartAxis::LabelKind {
    // Alignment, direction, offset and rotation are copied values taken when kind() is called.
    ChartAlignment alignment;
    ChartSign labelDirection;
    CGFloat offset;
    CGFloat rotation;
    // The remaining members are references to this axis's fields, so writing through labels or
    // formatterChanged changes the axis itself.
    const std::shared_ptr<ChartTextStyle>& textStyle;
    const std::shared_ptr<NSFormatter>& formatter;
    bool& formatterChanged;
    const std::shared_ptr<ChartShadow>& shadow;
    ChartAxisLabelSet& labels;
};

ChartAxis::LabelKind ChartAxis::kind(bool major)
{
    // The values in the braces must follow LabelKind's member order.
    if (major)
        return {labelAlignment_, tickLabelDirection_, labelOffset_, labelRotation_, labelTextStyle_,
                labelFormatter_, labelFormatterChanged_, labelShadow_, axisLabels_};
    return {minorTickLabelAlignment_, minorTickLabelDirection_, minorTickLabelOffset_, minorTickLabelRotation_,
            minorTickLabelTextStyle_, minorTickLabelFormatter_, minorLabelFormatterChanged_, minorTickLabelShadow_,
            minorTickAxisLabels_};
}

void ChartAxis::updateAxisLabelsAtLocations(const ChartTickLocationSet& locations, const ChartPlotRange* range,
                                            bool useMajorAxisLabels)
{
    const bool major = useMajorAxisLabels;
    if (ChartAxisDelegate* delegate = axisDelegate()) {
        // A delegate can veto one kind's update with false; those labels are then left as they
        // are.
        const auto answer = major ? delegate->axisShouldUpdateAxisLabelsAtLocations(this, locations)
                                  : delegate->axisShouldUpdateMinorAxisLabelsAtLocations(this, locations);
        if (answer == std::optional<bool>(false)) return;
    }
    LabelKind column = kind(major);
    // No locations, no text style or no formatter clears that kind's labels entirely.
    if (locations.empty() || !column.textStyle || !column.formatter) {
        replaceLabels(column.labels, {}, major);
        return;
    }

    const NSTextAttributes attributes = ChartPlatformSpecificTextStyleExtensions::attributes(*column.textStyle);
    // The formatter is tried once with 0: if it gives an attributed string, every label uses
    // attributed text; otherwise plain text with the style.
    const bool attributed = column.formatter->attributedStringForObjectValue(decimalNumber(ChartDecimalFromInteger(0)), attributes) != nullptr;
    const ChartSign direction = column.labelDirection == ChartSignNone ? tickDirection_ : column.labelDirection;
    CGFloat offset = column.offset;
    // Example: offset 2 with a major tick length of 6 and Negative ticks gives 2 + 6 = 8 for
    // Negative labels but 2 for Positive labels. With None ticks it gives 2 + 3 = 5.
    if (tickDirection_ == ChartSignNone || direction == tickDirection_) offset += tickOffset();

    auto area = plotArea();
    if (area) area->setAxisSetLayersForType(ChartGraphLayerTypeAxisLabels);
    ChartAxisLabelGroup* group = area ? area->axisLabelGroup().get() : nullptr;

    const ChartAxisLabelSet old = column.labels;
    ChartAxisLabelSet fresh;
    // One probe label, moved to each location in turn, looks up an existing label at that location
    // in the old set.
    const auto probe = ChartAxisLabel::labelWithText(std::nullopt, nullptr);
    const CALayer* previous = nullptr;
    for (const NSDecimal& location : locations) {
        // With a range, locations outside it get no label.
        if (range && !range->contains(location)) continue;
        probe->setTickLocation(location);
        std::shared_ptr<ChartAxisLabel> label;
        // The lookup uses the set's ordering, and isEqual then confirms the label found.
        if (auto found = old.find(probe); found != old.end() && probe->isEqual(found->get())) label = *found;
        const bool isNew = !label;
        if (isNew) {
            label = ChartAxisLabel::labelWithText(std::nullopt, nullptr);
            label->setTickLocation(location);
        }
        // Rotation, offset and alignment are refreshed on every label, whether reused or new.
        label->setRotation(column.rotation);
        label->setOffset(offset);
        label->setAlignment(column.alignment);

        // Text is made only for new labels or after a formatter change; reused labels keep their
        // text.
        if (isNew || column.formatterChanged) {
            std::shared_ptr<ChartTextLayer> text;
            const auto number = decimalNumber(location);
            if (attributed) {
                const auto styled = column.formatter->attributedStringForObjectValue(number, attributes);
                // A null attributed result gives a text layer with no text and the plain style.
                text = styled ? std::make_shared<ChartTextLayer>(*styled)
                              : std::make_shared<ChartTextLayer>(std::nullopt, column.textStyle);
            } else {
                text = std::make_shared<ChartTextLayer>(column.formatter->stringForObjectValue(number), column.textStyle);
            }
            // The label's old text layer leaves its group before the new one takes its place.
            if (label->contentLayer()) label->contentLayer()->removeFromSuperlayer();
            label->setContentLayer(text);
            if (group) {
                if (previous) {
                    // The ordering matches insertLabelLayers: each new layer goes just below the
                    // previous label's layer.
                    group->insertSublayerBelow(text, previous);
                } else {
                    group->insertSublayer(text, uint32_t(area->sublayerIndexForAxis(this, ChartGraphLayerTypeAxisLabels)));
                }
            }
        }
        if (const auto& content = label->contentLayer()) {
            content->setShadow(column.shadow);
            // Reused labels also become the previous layer, so a new layer is inserted next to its
            // neighbour in location order.
            previous = content.get();
        }
        fresh.insert(label);
    }
    for (const auto& label : old) {
        // Old labels that were not reused lose their layers; reused ones keep theirs.
        if (!fresh.contains(label) && label->contentLayer()) label->contentLayer()->removeFromSuperlayer();
    }
    column.labels = std::move(fresh);
    // The flag is cleared only after a full pass over the locations.
    column.formatterChanged = false;
    updateTickLabels(major);
}

void ChartAxis::updateCustomTickLabels()
{
    const auto range = workingRange();
    // A missing or zero-length range leaves the custom labels as they are.
    if (!range || range->lengthDouble() == 0.0) return;
    for (const ChartAxisLabelSet* labels : {&axisLabels_, &minorTickAxisLabels_}) {
        for (const auto& label : *labels) {
            const auto& content = label->contentLayer();
            if (!content) continue;
            const bool visible = range->contains(label->tickLocation());
            // Labels outside the range are hidden rather than removed, and only visible ones are
            // repositioned.
            content->setHidden(!visible);
            // Custom labels use the tick direction, not the label direction settings.
            if (visible)
                label->positionRelativeToViewPoint(viewPointForCoordinateDecimalNumber(label->tickLocation()),
                                                   ChartOrthogonalCoordinate(coordinate_), tickDirection_);
        }
    }
}

void ChartAxis::updateTickLabels(bool major)
{
    const ChartSign labelDirection = major ? tickLabelDirection_ : minorTickLabelDirection_;
    // A label direction of None falls back to the tick direction.
    const ChartSign direction = labelDirection == ChartSignNone ? tickDirection_ : labelDirection;
    for (const auto& label : major ? axisLabels_ : minorTickAxisLabels_)
        label->positionRelativeToViewPoint(viewPointForCoordinateDecimalNumber(label->tickLocation()),
                                           ChartOrthogonalCoordinate(coordinate_), direction);
}

void ChartAxis::updateTickLabelOffsets(bool major)
{
    const ChartSign labelDirection = major ? tickLabelDirection_ : minorTickLabelDirection_;
    const ChartSign direction = labelDirection == ChartSignNone ? tickDirection_ : labelDirection;
    CGFloat offset = major ? labelOffset_ : minorTickLabelOffset_;
    // This applies the same offset rule as updateAxisLabelsAtLocations, to labels that already
    // exist.
    if (tickDirection_ == ChartSignNone || direction == tickDirection_) offset += tickOffset();
    for (const auto& label : major ? axisLabels_ : minorTickAxisLabels_) label->setOffset(offset);
}

void ChartAxis::updateMajorTickLabels() { updateTickLabels(true); }
void ChartAxis::updateMinorTickLabels() { updateTickLabels(false); }
void ChartAxis::updateMajorTickLabelOffsets() { updateTickLabelOffsets(true); }
void ChartAxis::updateMinorTickLabelOffsets() { updateTickLabelOffsets(false); }

// The base answers (0, 0) for every coordinate.
CGPoint ChartAxis::viewPointForCoordinateDecimalNumber(NSDecimal coordinateDecimalNumber) const { return CGPointZero; }

void ChartAxis::layoutSublayers()
{
    // A pending relabel also positions the labels; otherwise the existing labels are moved to
    // their current view points.
    if (needsRelabel_) {
        relabel();
    } else {
        updateMajorTickLabels();
        updateMinorTickLabels();
    }
    // The title is placed again on every layout.
    updateAxisTitle();
}

// --- Archiving ---------------------------------------------------------------------------------

void ChartAxis::encodeWithCoder(NSCoder& coder) const
{
    using namespace ChartExtensions;
    ChartLayer::encodeWithCoder(coder);
    // Enumerations are stored as integers and read back with decodeEnumeratorForKey.
    coder.encodeInt(coordinate_, "ChartAxis.coordinate");
    coder.encodeInt(labelAlignment_, "ChartAxis.labelAlignment");
    coder.encodeInt(minorTickLabelAlignment_, "ChartAxis.minorTickLabelAlignment");
    coder.encodeInt(labelingPolicy_, "ChartAxis.labelingPolicy");
    coder.encodeInt(tickDirection_, "ChartAxis.tickDirection");
    coder.encodeInteger(tickLabelDirection_, "ChartAxis.tickLabelDirection");
    coder.encodeInteger(minorTickLabelDirection_, "ChartAxis.minorTickLabelDirection");
    // Counts are written as signed 64-bit integers and cast back to unsigned on decoding.
    coder.encodeInteger(int64_t(minorTicksPerInterval_), "ChartAxis.minorTicksPerInterval");
    coder.encodeInteger(int64_t(preferredNumberOfMajorTicks_), "ChartAxis.preferredNumberOfMajorTicks");
    coder.encodeInteger(titleDirection_, "ChartAxis.titleDirection");
    encodeCGFloat(coder, majorTickLength_, "ChartAxis.majorTickLength");
    encodeCGFloat(coder, minorTickLength_, "ChartAxis.minorTickLength");
    encodeCGFloat(coder, labelOffset_, "ChartAxis.labelOffset");
    encodeCGFloat(coder, minorTickLabelOffset_, "ChartAxis.minorTickLabelOffset");
    encodeCGFloat(coder, labelRotation_, "ChartAxis.labelRotation");
    encodeCGFloat(coder, minorTickLabelRotation_, "ChartAxis.minorTickLabelRotation");
    encodeCGFloat(coder, titleOffset_, "ChartAxis.titleOffset");
    encodeCGFloat(coder, titleRotation_, "ChartAxis.titleRotation");
    encodeDecimal(coder, labelingOrigin_, "ChartAxis.labelingOrigin");
    encodeDecimal(coder, majorIntervalLength_, "ChartAxis.majorIntervalLength");
    encodeDecimal(coder, titleLocation_, "ChartAxis.titleLocation");
    coder.encodeBool(labelFormatterChanged_, "ChartAxis.labelFormatterChanged");
    coder.encodeBool(minorLabelFormatterChanged_, "ChartAxis.minorLabelFormatterChanged");
    coder.encodeBool(needsRelabel_, "ChartAxis.needsRelabel");
    coder.encodeBool(separateLayers_, "ChartAxis.separateLayers");
    coder.encodeObject(plotSpace_, "ChartAxis.plotSpace");
    // Tick locations go through locationObjects as arrays of number objects.
    coder.encodeArrayOfObjects(locationObjects(majorTickLocations_), "ChartAxis.majorTickLocations");
    coder.encodeArrayOfObjects(locationObjects(minorTickLocations_), "ChartAxis.minorTickLocations");
    coder.encodeObject(axisLineStyle_, "ChartAxis.axisLineStyle");
    coder.encodeObject(majorTickLineStyle_, "ChartAxis.majorTickLineStyle");
    coder.encodeObject(minorTickLineStyle_, "ChartAxis.minorTickLineStyle");
    coder.encodeObject(majorGridLineStyle_, "ChartAxis.majorGridLineStyle");
    coder.encodeObject(minorGridLineStyle_, "ChartAxis.minorGridLineStyle");
    coder.encodeObject(axisLineCapMin_, "ChartAxis.axisLineCapMin");
    coder.encodeObject(axisLineCapMax_, "ChartAxis.axisLineCapMax");
    coder.encodeObject(labelTextStyle_, "ChartAxis.labelTextStyle");
    coder.encodeObject(minorTickLabelTextStyle_, "ChartAxis.minorTickLabelTextStyle");
    coder.encodeObject(titleTextStyle_, "ChartAxis.titleTextStyle");
    coder.encodeObject(labelFormatter_, "ChartAxis.labelFormatter");
    coder.encodeObject(minorTickLabelFormatter_, "ChartAxis.minorTickLabelFormatter");
    coder.encodeArrayOfObjects(std::vector<std::shared_ptr<ChartAxisLabel>>(axisLabels_.begin(), axisLabels_.end()),
                               "ChartAxis.axisLabels");
    coder.encodeArrayOfObjects(
        std::vector<std::shared_ptr<ChartAxisLabel>>(minorTickAxisLabels_.begin(), minorTickAxisLabels_.end()),
        "ChartAxis.minorTickAxisLabels");
    coder.encodeObject(axisTitle_, "ChartAxis.axisTitle");
    // The plain title is written only when one is set.
    if (title_) coder.encodeString(*title_, "ChartAxis.title");
    coder.encodeObject(std::const_pointer_cast<NSAttributedString>(attributedTitle_), "ChartAxis.attributedTitle");
    // Empty lists are not written at all.
    if (!labelExclusionRanges_.empty()) coder.encodeArrayOfObjects(labelExclusionRanges_, "ChartAxis.labelExclusionRanges");
    coder.encodeObject(visibleRange_, "ChartAxis.visibleRange");
    coder.encodeObject(visibleAxisRange_, "ChartAxis.visibleAxisRange");
    coder.encodeObject(gridLinesRange_, "ChartAxis.gridLinesRange");
    if (!alternatingBandFills_.empty()) coder.encodeArrayOfObjects(alternatingBandFills_, "ChartAxis.alternatingBandFills");
    if (!mutableBackgroundLimitBands_.empty())
        coder.encodeArrayOfObjects(mutableBackgroundLimitBands_, "ChartAxis.mutableBackgroundLimitBands");
    coder.encodeObject(labelShadow_, "ChartAxis.labelShadow");
    coder.encodeObject(minorTickLabelShadow_, "ChartAxis.minorTickLabelShadow");
    // Conditional: the plot area and grid-line layers are archived only if something else in the
    // archive writes them.
    coder.encodeConditionalObject(plotArea_.lock(), "ChartAxis.plotArea");
    coder.encodeConditionalObject(minorGridLines_.lock(), "ChartAxis.minorGridLines");
    coder.encodeConditionalObject(majorGridLines_.lock(), "ChartAxis.majorGridLines");
}

void ChartAxis::initWithCoder(NSCoder& coder)
{
    using namespace ChartExtensions;
    ChartLayer::initWithCoder(coder);
    // Each enumeration is read with its first and last accepted enumerators as the bounds.
    coordinate_ = decodeEnumeratorForKey(coder, "ChartAxis.coordinate", ChartCoordinateX, ChartCoordinateY);
    labelAlignment_ = decodeEnumeratorForKey(coder, "ChartAxis.labelAlignment", ChartAlignmentLeft, ChartAlignmentBottom);
    minorTickLabelAlignment_ = decodeEnumeratorForKey(coder, "ChartAxis.minorTickLabelAlignment", ChartAlignmentLeft, ChartAlignmentBottom);
    labelingPolicy_ = decodeEnumeratorForKey(coder, "ChartAxis.labelingPolicy", ChartAxisLabelingPolicyNone, ChartAxisLabelingPolicyEqualDivisions);
    tickDirection_ = decodeEnumeratorForKey(coder, "ChartAxis.tickDirection", ChartSignNegative, ChartSignPositive);
    tickLabelDirection_ = decodeEnumeratorForKey(coder, "ChartAxis.tickLabelDirection", ChartSignNegative, ChartSignPositive);
    minorTickLabelDirection_ = decodeEnumeratorForKey(coder, "ChartAxis.minorTickLabelDirection", ChartSignNegative, ChartSignPositive);
    // Read as a signed integer and cast back to the unsigned field.
    minorTicksPerInterval_ = uint64_t(coder.decodeIntegerForKey("ChartAxis.minorTicksPerInterval"));
    preferredNumberOfMajorTicks_ = uint64_t(coder.decodeIntegerForKey("ChartAxis.preferredNumberOfMajorTicks"));
    titleDirection_ = decodeEnumeratorForKey(coder, "ChartAxis.titleDirection", ChartSignNegative, ChartSignPositive);
    majorTickLength_ = decodeCGFloatForKey(coder, "ChartAxis.majorTickLength");
    minorTickLength_ = decodeCGFloatForKey(coder, "ChartAxis.minorTickLength");
    labelOffset_ = decodeCGFloatForKey(coder, "ChartAxis.labelOffset");
    minorTickLabelOffset_ = decodeCGFloatForKey(coder, "ChartAxis.minorTickLabelOffset");
    labelRotation_ = decodeCGFloatForKey(coder, "ChartAxis.labelRotation");
    minorTickLabelRotation_ = decodeCGFloatForKey(coder, "ChartAxis.minorTickLabelRotation");
    titleOffset_ = decodeCGFloatForKey(coder, "ChartAxis.titleOffset");
    titleRotation_ = decodeCGFloatForKey(coder, "ChartAxis.titleRotation");
    labelingOrigin_ = decodeDecimalForKey(coder, "ChartAxis.labelingOrigin");
    majorIntervalLength_ = decodeDecimalForKey(coder, "ChartAxis.majorIntervalLength");
    titleLocation_ = decodeDecimalForKey(coder, "ChartAxis.titleLocation");
    labelFormatterChanged_ = coder.decodeBoolForKey("ChartAxis.labelFormatterChanged");
    minorLabelFormatterChanged_ = coder.decodeBoolForKey("ChartAxis.minorLabelFormatterChanged");
    needsRelabel_ = coder.decodeBoolForKey("ChartAxis.needsRelabel");
    separateLayers_ = coder.decodeBoolForKey("ChartAxis.separateLayers");
    plotSpace_ = coder.decodeObjectOfClass<ChartPlotSpace>("ChartAxis.plotSpace");
    majorTickLocations_ = decodeLocations(coder, "ChartAxis.majorTickLocations");
    minorTickLocations_ = decodeLocations(coder, "ChartAxis.minorTickLocations");
    // Styles, caps and ranges are stored through copyOf, as their setters store them.
    axisLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartAxis.axisLineStyle"));
    majorTickLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartAxis.majorTickLineStyle"));
    minorTickLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartAxis.minorTickLineStyle"));
    majorGridLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartAxis.majorGridLineStyle"));
    minorGridLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartAxis.minorGridLineStyle"));
    axisLineCapMin_ = copyOf(coder.decodeObjectOfClass<ChartLineCap>("ChartAxis.axisLineCapMin"));
    axisLineCapMax_ = copyOf(coder.decodeObjectOfClass<ChartLineCap>("ChartAxis.axisLineCapMax"));
    labelTextStyle_ = copyOf(coder.decodeObjectOfClass<ChartTextStyle>("ChartAxis.labelTextStyle"));
    minorTickLabelTextStyle_ = copyOf(coder.decodeObjectOfClass<ChartTextStyle>("ChartAxis.minorTickLabelTextStyle"));
    titleTextStyle_ = copyOf(coder.decodeObjectOfClass<ChartTextStyle>("ChartAxis.titleTextStyle"));
    // Formatters and shadows are stored as decoded, as their setters store them.
    labelFormatter_ = coder.decodeObjectOfClass<NSFormatter>("ChartAxis.labelFormatter");
    minorTickLabelFormatter_ = coder.decodeObjectOfClass<NSFormatter>("ChartAxis.minorTickLabelFormatter");
    axisLabels_ = decodeLabels(coder, "ChartAxis.axisLabels");
    minorTickAxisLabels_ = decodeLabels(coder, "ChartAxis.minorTickAxisLabels");
    axisTitle_ = coder.decodeObjectOfClass<ChartAxisTitle>("ChartAxis.axisTitle");
    title_ = coder.decodeStringForKey("ChartAxis.title");
    auto decodedTitle = coder.decodeObjectOfClass<NSAttributedString>("ChartAxis.attributedTitle");
    // The attributed title is copied into a const string, as setAttributedTitle does.
    attributedTitle_ = decodedTitle ? std::make_shared<const NSAttributedString>(*decodedTitle) : nullptr;
    labelExclusionRanges_ = decodeObjectsWithoutNulls<ChartPlotRange>(coder, "ChartAxis.labelExclusionRanges");
    visibleRange_ = copyOf(coder.decodeObjectOfClass<ChartPlotRange>("ChartAxis.visibleRange"));
    visibleAxisRange_ = copyOf(coder.decodeObjectOfClass<ChartPlotRange>("ChartAxis.visibleAxisRange"));
    gridLinesRange_ = copyOf(coder.decodeObjectOfClass<ChartPlotRange>("ChartAxis.gridLinesRange"));
    // Band fills keep their null slots, unlike the limit bands decoded next.
    alternatingBandFills_ = decodeList<ChartFill>(coder, "ChartAxis.alternatingBandFills");
    mutableBackgroundLimitBands_ = decodeObjectsWithoutNulls<ChartLimitBand>(coder, "ChartAxis.mutableBackgroundLimitBands");
    labelShadow_ = coder.decodeObjectOfClass<ChartShadow>("ChartAxis.labelShadow");
    minorTickLabelShadow_ = coder.decodeObjectOfClass<ChartShadow>("ChartAxis.minorTickLabelShadow");
    // The plot area and grid-line layers are held only as weak references, as in the live axis.
    plotArea_ = coder.decodeObjectOfClass<ChartPlotArea>("ChartAxis.plotArea");
    minorGridLines_ = coder.decodeObjectOfClass<ChartGridLines>("ChartAxis.minorGridLines");
    majorGridLines_ = coder.decodeObjectOfClass<ChartGridLines>("ChartAxis.majorGridLines");
}
