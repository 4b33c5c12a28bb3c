/*
 * Keeps a plot area's six managed layers stacked in order: minor grid lines, major grid lines, the
 * axis set, the plot group, axis labels and axis titles. A top-down order can move some of them
 * up, and updateLayerOrder rebuilds the bottom-up slots from it and reinserts every present group
 * at its new sublayer index. Setting the axis set creates or drops the grid-line and label groups
 * according to whether any axis needs them. Drawing fills the bounds and draws the axes'
 * background bands and limits under a clip. Layout stretches the managed groups over the
 * superlayer; pointer events go to a plot-area delegate; archiving keeps the groups, fill and
 * order.
 */
#include "framework/Source/ChartPlotArea.h"

#include <algorithm>

#include "framework/Source/ChartAxis.h"
#include "framework/Source/ChartAxisLabelGroup.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartGridLineGroup.h"
#include "framework/Source/ChartPlotGroup.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

// Lets the coder decode archives that name ChartPlotArea into this class.
const NSCodingRegistrar<ChartPlotArea> registrarOfChartPlotArea("ChartPlotArea");

// The default bottom-up stacking, one type per slot; updateLayerOrder starts from it every time,
// and layout exclusion walks it.
constexpr ChartGraphLayerType kTypesInOrder[] = {ChartGraphLayerTypeMinorGridLines, ChartGraphLayerTypeMajorGridLines,
                                                 ChartGraphLayerTypeAxisLines,      ChartGraphLayerTypePlots,
                                                 ChartGraphLayerTypeAxisLabels,     ChartGraphLayerTypeAxisTitles};

}  // namespace

ChartPlotArea::ChartPlotArea(CGRect newFrame) : ChartAnnotationHostLayer(newFrame)
{
    // Fills bottomUpLayerOrder_ before any group is inserted, since insertion indexes are computed
    // from it; with every group null, the axis-set step drops the on-demand groups.
    updateLayerOrder();
    setPlotGroup(std::make_shared<ChartPlotGroup>(newFrame));
    setNeedsDisplayOnBoundsChange(true);
}

// The copy shares the same group objects, fill and orders; nothing is inserted as a sublayer here.
ChartPlotArea::ChartPlotArea(const ChartPlotArea& layer, InitWithLayer tag)
    : ChartAnnotationHostLayer(layer, tag),
      minorGridLineGroup_(layer.minorGridLineGroup_),
      majorGridLineGroup_(layer.majorGridLineGroup_),
      axisSet_(layer.axisSet_),
      plotGroup_(layer.plotGroup_),
      axisLabelGroup_(layer.axisLabelGroup_),
      axisTitleGroup_(layer.axisTitleGroup_),
      fill_(layer.fill_),
      topDownLayerOrder_(layer.topDownLayerOrder_),
      bottomUpLayerOrder_(layer.bottomUpLayerOrder_)
{
}

// --- Order -------------------------------------------------------------------------------------

void ChartPlotArea::setTopDownLayerOrder(std::optional<LayerOrder> newOrder)
{
    // Equal orders, both absent included, change nothing and skip the reinsertion.
    if (newOrder == topDownLayerOrder_) return;
    if (newOrder) {
        // The stacking below writes one slot per entry into the six slots: more entries, or a type named
        // twice, would run past them.
        if (newOrder->size() > 6)
            NSException::raise(NSInvalidArgumentException, "A plot area's layer order names at most six layer types");
        // Indexed by the type's value, so each type may appear once.
        std::array<bool, 6> seen{};
        for (ChartGraphLayerType type : *newOrder) {
            if (type < ChartGraphLayerTypeMinorGridLines || type > ChartGraphLayerTypeAxisTitles)
                NSException::raise(NSInvalidArgumentException, "A plot area's layer order holds an unknown layer type");
            if (seen[size_t(type)])
                NSException::raise(NSInvalidArgumentException, "A plot area's layer order names a layer type twice");
            seen[size_t(type)] = true;
        }
    }
    // Stored first, because updateLayerOrder reads topDownLayerOrder_.
    topDownLayerOrder_ = std::move(newOrder);
    updateLayerOrder();
}

void ChartPlotArea::updateLayerOrder()
{
    // Restarting from the default means types the order leaves out keep their default relative
    // positions.
    for (size_t slot = 0; slot < 6; ++slot) bottomUpLayerOrder_[slot] = kTypesInOrder[slot];
    if (topDownLayerOrder_) {
        // Entry k goes to slot 5 - k: find it at or below that slot, shift the slots above it down
        // one, put it on top. With the order {AxisLabels}, slot 4 takes AxisTitles and slot 5
        // AxisLabels, so labels stack over titles.
        for (size_t k = 0; k < topDownLayerOrder_->size(); ++k) {
            const ChartGraphLayerType type = (*topDownLayerOrder_)[k];
            const size_t top = 5 - k;
            size_t i = top;
            while (i > 0 && bottomUpLayerOrder_[i] != type) --i;
            for (size_t j = i; j < top; ++j) bottomUpLayerOrder_[j] = bottomUpLayerOrder_[j + 1];
            bottomUpLayerOrder_[top] = type;
        }
    }

    // The flag makes each setter run even for the object it already holds, removing and
    // reinserting it at the index of the new order.
    updatingLayers_ = true;
    setMinorGridLineGroup(minorGridLineGroup_);
    setMajorGridLineGroup(majorGridLineGroup_);
    setAxisSet(axisSet_);
    setPlotGroup(plotGroup_);
    setAxisLabelGroup(axisLabelGroup_);
    setAxisTitleGroup(axisTitleGroup_);
    updatingLayers_ = false;
}

// Null when the group of that type is absent.
CALayer* ChartPlotArea::layerForType(ChartGraphLayerType layerType) const
{
    switch (layerType) {
        case ChartGraphLayerTypeMinorGridLines: return minorGridLineGroup_.get();
        case ChartGraphLayerTypeMajorGridLines: return majorGridLineGroup_.get();
        case ChartGraphLayerTypeAxisLines: return axisSet_.get();
        case ChartGraphLayerTypePlots: return plotGroup_.get();
        case ChartGraphLayerTypeAxisLabels: return axisLabelGroup_.get();
        case ChartGraphLayerTypeAxisTitles: return axisTitleGroup_.get();
    }
    // Reached only for a value outside the six types.
    return nullptr;
}

// The sublayer index is the count of present managed layers stacked below the type. In the default
// order with no grid groups but an axis set, the plot group goes to index 1.
uint64_t ChartPlotArea::indexForLayerType(ChartGraphLayerType layerType) const
{
    uint64_t index = 0;
    for (ChartGraphLayerType type : bottomUpLayerOrder_) {
        if (type == layerType) break;
        if (layerForType(type)) ++index;
    }
    return index;
}

// --- Managed layers ----------------------------------------------------------------------------

template <class Layer>
void ChartPlotArea::replaceManagedLayer(std::shared_ptr<Layer>& field, const std::shared_ptr<Layer>& newLayer,
                                       ChartGraphLayerType layerType)
{
    // The same layer again is a no-op, except while updateLayerOrder is reinserting.
    if (newLayer == field && !updatingLayers_) return;
    const std::shared_ptr<Layer> keep = newLayer;   // the field may hold the only reference
    // The old layer leaves the tree before the field is overwritten.
    if (field) field->removeFromSuperlayer();
    field = keep;
    // A null layer only empties the slot; later indexes skip it.
    if (keep) insertSublayer(keep, uint32_t(indexForLayerType(layerType)));
    setNeedsLayout();
}

void ChartPlotArea::setMinorGridLineGroup(const std::shared_ptr<ChartGridLineGroup>& newGroup)
{
    // The group learns its plot area and kind before it is placed, even when it is the group
    // already held.
    if (newGroup) {
        newGroup->setPlotArea(std::static_pointer_cast<ChartPlotArea>(sharedLayer()));
        newGroup->setMajor(false);
    }
    replaceManagedLayer(minorGridLineGroup_, newGroup, ChartGraphLayerTypeMinorGridLines);
}

void ChartPlotArea::setMajorGridLineGroup(const std::shared_ptr<ChartGridLineGroup>& newGroup)
{
    if (newGroup) {
        newGroup->setPlotArea(std::static_pointer_cast<ChartPlotArea>(sharedLayer()));
        newGroup->setMajor(true);
    }
    replaceManagedLayer(majorGridLineGroup_, newGroup, ChartGraphLayerTypeMajorGridLines);
}

void ChartPlotArea::setPlotGroup(const std::shared_ptr<ChartPlotGroup>& newGroup)
{
    replaceManagedLayer(plotGroup_, newGroup, ChartGraphLayerTypePlots);
}

void ChartPlotArea::setAxisLabelGroup(const std::shared_ptr<ChartAxisLabelGroup>& newGroup)
{
    replaceManagedLayer(axisLabelGroup_, newGroup, ChartGraphLayerTypeAxisLabels);
}

void ChartPlotArea::setAxisTitleGroup(const std::shared_ptr<ChartAxisLabelGroup>& newGroup)
{
    replaceManagedLayer(axisTitleGroup_, newGroup, ChartGraphLayerTypeAxisTitles);
}

void ChartPlotArea::setAxisSet(const std::shared_ptr<ChartAxisSet>& newAxisSet)
{
    // Same early return as replaceManagedLayer, for the same reason.
    if (newAxisSet == axisSet_ && !updatingLayers_) return;
    const std::shared_ptr<ChartAxisSet> keep = newAxisSet;
    if (axisSet_) {
        axisSet_->removeFromSuperlayer();
        // Axes of the outgoing set are detached from this plot area.
        for (const auto& axis : axisSet_->axes()) axis->setPlotArea(nullptr);
    }
    axisSet_ = keep;
    // The on-demand groups are settled before the axis set is inserted, since its index counts the
    // grid groups present below it; with no axis set all four are dropped.
    updateAxisSetLayersForType(ChartGraphLayerTypeMajorGridLines);
    updateAxisSetLayersForType(ChartGraphLayerTypeMinorGridLines);
    updateAxisSetLayersForType(ChartGraphLayerTypeAxisLabels);
    updateAxisSetLayersForType(ChartGraphLayerTypeAxisTitles);
    if (keep) {
        insertSublayer(keep, uint32_t(indexForLayerType(ChartGraphLayerTypeAxisLines)));
        const auto self = std::static_pointer_cast<ChartPlotArea>(sharedLayer());
        // Each axis of the new set is tied to this plot area and to the current graph.
        for (const auto& axis : keep->axes()) {
            axis->setPlotArea(self);
            axis->setGraph(graph());
        }
    }
    setNeedsLayout();
}

// --- Groups on demand --------------------------------------------------------------------------

bool ChartPlotArea::axisNeeds(const ChartAxis& axis, ChartGraphLayerType layerType) const
{
    // A group type is needed by an axis that has the matching grid style, any axis labels, or an
    // axis title.
    switch (layerType) {
        case ChartGraphLayerTypeMinorGridLines: return axis.minorGridLineStyle() != nullptr;
        case ChartGraphLayerTypeMajorGridLines: return axis.majorGridLineStyle() != nullptr;
        case ChartGraphLayerTypeAxisLabels: return !axis.axisLabels().empty();
        case ChartGraphLayerTypeAxisTitles: return axis.hasAxisTitle();
        default: return false;
    }
}

// Only the four on-demand types are cleared; axis lines and plots are left as they are.
void ChartPlotArea::setGroupForType(ChartGraphLayerType layerType, std::nullptr_t)
{
    switch (layerType) {
        case ChartGraphLayerTypeMinorGridLines: setMinorGridLineGroup(nullptr); break;
        case ChartGraphLayerTypeMajorGridLines: setMajorGridLineGroup(nullptr); break;
        case ChartGraphLayerTypeAxisLabels: setAxisLabelGroup(nullptr); break;
        case ChartGraphLayerTypeAxisTitles: setAxisTitleGroup(nullptr); break;
        default: break;
    }
}

void ChartPlotArea::updateAxisSetLayersForType(ChartGraphLayerType layerType)
{
    // Axis lines and plots are never created or dropped on demand.
    if (layerType == ChartGraphLayerTypeAxisLines || layerType == ChartGraphLayerTypePlots) return;
    bool needed = false;
    if (axisSet_) {
        // Once one axis needs the type, the short-circuit stops asking the rest.
        for (const auto& axis : axisSet_->axes()) needed = needed || axisNeeds(*axis, layerType);
    }
    if (needed) {
        setAxisSetLayersForType(layerType);
    } else {
        setGroupForType(layerType, nullptr);
    }
}

void ChartPlotArea::setAxisSetLayersForType(ChartGraphLayerType layerType)
{
    // A new group starts at the plot area's bounds; layoutSublayers later gives it its real frame.
    const CGRect frame = bounds();
    switch (layerType) {
        case ChartGraphLayerTypeMinorGridLines:
            // An existing group is kept; only a missing one is created.
            if (!minorGridLineGroup_) setMinorGridLineGroup(std::make_shared<ChartGridLineGroup>(frame));
            break;
        case ChartGraphLayerTypeMajorGridLines:
            if (!majorGridLineGroup_) setMajorGridLineGroup(std::make_shared<ChartGridLineGroup>(frame));
            break;
        case ChartGraphLayerTypeAxisLabels:
            if (!axisLabelGroup_) setAxisLabelGroup(std::make_shared<ChartAxisLabelGroup>(frame));
            break;
        case ChartGraphLayerTypeAxisTitles:
            if (!axisTitleGroup_) setAxisTitleGroup(std::make_shared<ChartAxisLabelGroup>(frame));
            break;
        default: break;
    }
}

// An axis's sublayer index within a group counts the axes before it that also need that type. For
// axes [x with labels, y without, z with], z's label index is 1.
uint64_t ChartPlotArea::sublayerIndexForAxis(const ChartAxis* axis, ChartGraphLayerType layerType) const
{
    // 0 for types without per-axis sublayers, or with no axis set.
    if (layerType == ChartGraphLayerTypeAxisLines || layerType == ChartGraphLayerTypePlots || !axisSet_) return 0;
    uint64_t index = 0;
    for (const auto& other : axisSet_->axes()) {
        if (other.get() == axis) break;
        if (axisNeeds(*other, layerType)) ++index;
    }
    return index;
}

// --- Appearance --------------------------------------------------------------------------------

void ChartPlotArea::setFill(const std::shared_ptr<ChartFill>& newFill)
{
    // Compared by pointer; the stored fill is the object that copy() answers, not the caller's.
    if (newFill == fill_) return;
    fill_ = newFill ? newFill->copy() : nullptr;
    setNeedsDisplay();
}

std::shared_ptr<ChartLineStyle> ChartPlotArea::borderLineStyle() const
{
    // The border style lives on the axis set: null without one, and setting it without one does
    // nothing.
    return axisSet_ ? axisSet_->borderLineStyle() : nullptr;
}

void ChartPlotArea::setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (axisSet_) axisSet_->setBorderLineStyle(newLineStyle);
}

void ChartPlotArea::renderAsVectorInContext(const CGContextRef& context)
{
    // A hidden plot area draws nothing, not even the inherited content.
    if (isHidden()) return;
    ChartAnnotationHostLayer::renderAsVectorInContext(context);

    // The previous masking setting is restored once drawing ends.
    const bool maskedBefore = masksToBounds();
    setMasksToBounds(true);   // so that maskingPath gives the bounds
    CGContextSaveGState(context);
    // Without a masking path, the fill and bands are drawn unclipped.
    if (CGPathRef path = maskingPath()) {
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        CGContextClip(context);
    }
    if (fill_) fill_->fillRect(bounds(), context);
    if (axisSet_) {
        const auto axes = axisSet_->axes();
        // Every axis's bands are drawn before any axis's limits, so limits sit over all bands.
        for (const auto& axis : axes) axis->drawBackgroundBandsInContext(context);
        for (const auto& axis : axes) axis->drawBackgroundLimitsInContext(context);
    }
    CGContextRestoreGState(context);
    setMasksToBounds(maskedBefore);
}

void ChartPlotArea::layoutSublayers()
{
    ChartAnnotationHostLayer::layoutSublayers();
    const CALayer* superlayer = this->superlayer();
    if (!superlayer) return;
    // The frame is this layer's view of the superlayer's bounds. A plot area at (40, 30) in its
    // superlayer gives the origin (-40, -30), so grids and axes can reach outside the plot area.
    const CGSize size = convertRectFromLayer(superlayer->bounds(), superlayer).size;
    const CGPoint originInSuperlayer = convertPointToLayer(bounds().origin, superlayer);
    const CGPoint origin = CGPointMake(-originInSuperlayer.x, -originInSuperlayer.y);
    const CGRect wholeFrame{origin, size};
    if (minorGridLineGroup_) minorGridLineGroup_->setFrame(wholeFrame);
    if (majorGridLineGroup_) majorGridLineGroup_->setFrame(wholeFrame);
    if (axisSet_) axisSet_->setFrame(wholeFrame);
    // Only the plot group is confined to the plot area's own bounds.
    if (plotGroup_) plotGroup_->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    // The label and title groups get zero size at the superlayer's origin.
    if (axisLabelGroup_) axisLabelGroup_->setFrame(CGRect{origin, CGSizeZero});
    if (axisTitleGroup_) axisTitleGroup_->setFrame(CGRect{origin, CGSizeZero});
}

ChartLayer::LayerSet ChartPlotArea::sublayersExcludedFromAutomaticLayout() const
{
    LayerSet excluded = ChartAnnotationHostLayer::sublayersExcludedFromAutomaticLayout();
    // The managed groups get their frames in layoutSublayers, so automatic layout must not move
    // them.
    for (ChartGraphLayerType type : kTypesInOrder) {
        if (const CALayer* layer = layerForType(type)) excluded.insert(layer);
    }
    return excluded;
}

bool ChartPlotArea::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const auto graph = this->graph();
    if (!graph || isHidden()) return false;
    auto* delegate = dynamic_cast<ChartPlotAreaDelegate*>(this->delegate());
    // With no delegate answering either selection call, the annotation host handles the event.
    if (!delegate || (!delegate->respondsToPlotAreaWasSelected() && !delegate->respondsToPlotAreaWasSelectedWithEvent()))
        return ChartAnnotationHostLayer::pointingDeviceDownEvent(event, interactionPoint);
    // The point is given in the graph's coordinates and is tested against this layer's bounds.
    const CGPoint point = convertPointFromLayer(interactionPoint, graph.get());
    if (!CGRectContainsPoint(bounds(), point)) return ChartAnnotationHostLayer::pointingDeviceDownEvent(event, interactionPoint);
    // A delegate answering both forms hears both, and the event is still reported as not handled.
    if (delegate->respondsToPlotAreaWasSelected()) delegate->plotAreaWasSelected(this);
    if (delegate->respondsToPlotAreaWasSelectedWithEvent()) delegate->plotAreaWasSelectedWithEvent(this, event);
    return false;
}

void ChartPlotArea::setGraph(const std::shared_ptr<ChartGraph>& newGraph)
{
    // The same graph skips passing it to the axes again.
    if (newGraph == graph()) return;
    ChartAnnotationHostLayer::setGraph(newGraph);
    if (axisSet_) {
        for (const auto& axis : axisSet_->axes()) axis->setGraph(newGraph);
    }
}

// --- Archiving ---------------------------------------------------------------------------------

void ChartPlotArea::encodeWithCoder(NSCoder& coder) const
{
    ChartAnnotationHostLayer::encodeWithCoder(coder);
    coder.encodeObject(minorGridLineGroup_, "ChartPlotArea.minorGridLineGroup");
    coder.encodeObject(majorGridLineGroup_, "ChartPlotArea.majorGridLineGroup");
    coder.encodeObject(axisSet_, "ChartPlotArea.axisSet");
    coder.encodeObject(plotGroup_, "ChartPlotArea.plotGroup");
    coder.encodeObject(axisLabelGroup_, "ChartPlotArea.axisLabelGroup");
    coder.encodeObject(axisTitleGroup_, "ChartPlotArea.axisTitleGroup");
    coder.encodeObject(fill_, "ChartPlotArea.fill");
    // The order is written only when set; a missing key decodes to the default stacking.
    if (topDownLayerOrder_) {
        Value::Array order;
        for (ChartGraphLayerType type : *topDownLayerOrder_) order.emplace_back(int64_t(type));
        coder.encodePropertyList(Value(std::move(order)), "ChartPlotArea.topDownLayerOrder");
    }
}

void ChartPlotArea::initWithCoder(NSCoder& coder)
{
    ChartAnnotationHostLayer::initWithCoder(coder);
    minorGridLineGroup_ = coder.decodeObjectOfClass<ChartGridLineGroup>("ChartPlotArea.minorGridLineGroup");
    majorGridLineGroup_ = coder.decodeObjectOfClass<ChartGridLineGroup>("ChartPlotArea.majorGridLineGroup");
    axisSet_ = coder.decodeObjectOfClass<ChartAxisSet>("ChartPlotArea.axisSet");
    plotGroup_ = coder.decodeObjectOfClass<ChartPlotGroup>("ChartPlotArea.plotGroup");
    axisLabelGroup_ = coder.decodeObjectOfClass<ChartAxisLabelGroup>("ChartPlotArea.axisLabelGroup");
    axisTitleGroup_ = coder.decodeObjectOfClass<ChartAxisLabelGroup>("ChartPlotArea.axisTitleGroup");
    auto decodedFill = coder.decodeObjectOfClass<ChartFill>("ChartPlotArea.fill");
    // Like setFill, the plot area keeps the fill that copy() answers.
    fill_ = decodedFill ? decodedFill->copy() : nullptr;
    // Cleared first so that an absent or rejected order leaves the default stacking.
    topDownLayerOrder_.reset();
    const Value order = coder.decodePropertyListForKey("ChartPlotArea.topDownLayerOrder");
    if (const Value::Array* entries = order.asArray()) {
        LayerOrder types;
        // More than six entries can't fit the slots.
        bool valid = entries->size() <= 6;
        std::array<bool, 6> seen{};
        for (const Value& entry : *entries) {
            // A non-integer entry reads as -1 and is rejected with the out-of-range values and
            // duplicates.
            const int64_t type = entry.asInteger().value_or(-1);
            if (type < 0 || type > 5 || seen[size_t(type)]) {
                valid = false;
                break;
            }
            seen[size_t(type)] = true;
            types.push_back(ChartGraphLayerType(type));
        }
        // A damaged order is dropped rather than stacked past the six slots.
        if (valid) topDownLayerOrder_ = std::move(types);
    }
    // Places the decoded groups in their slots and settles the on-demand groups from the decoded
    // axis set.
    updateLayerOrder();
}
