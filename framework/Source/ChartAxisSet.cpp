/*
 * Implements the axis set: replacing the axes detaches the old ones and attaches the new ones to
 * this layer, its plot area and that area's graph. Lookup, relabelling and touch handling walk the
 * axis list in order. The border style is held as a private copy, both when set and when decoded.
 */
#include "framework/Source/ChartAxisSet.h"

#include "framework/Source/ChartAxis.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartAxisSet> registrarOfChartAxisSet("ChartAxisSet");

}  // namespace

ChartAxisSet::ChartAxisSet(CGRect newFrame) : ChartLayer(newFrame) { setNeedsDisplayOnBoundsChange(true); }

ChartAxisSet::ChartAxisSet(const ChartAxisSet& layer, InitWithLayer tag)
    : ChartLayer(layer, tag), axes_(layer.axes_), borderLineStyle_(layer.borderLineStyle_)
{
}

void ChartAxisSet::setAxes(const AxisList& newAxes)
{
    // Vectors compare element by element (same pointers in the same order), so a reordered list
    // counts as a change.
    if (newAxes == axes_) return;
    for (const auto& axis : axes_) {
        axis->removeFromSuperlayer();
        axis->setPlotArea(nullptr);
        axis->setGraph(nullptr);
    }
    axes_ = newAxes;
    std::shared_ptr<ChartPlotArea> plotArea;
    // The plot area comes from the superlayer only when that is a ChartPlotArea; otherwise the new
    // axes get a null plot area and a null graph.
    if (auto* area = dynamic_cast<ChartPlotArea*>(superlayer()))
        plotArea = std::static_pointer_cast<ChartPlotArea>(area->shared_from_this());
    const auto graph = plotArea ? plotArea->graph() : nullptr;
    for (const auto& axis : axes_) {
        addSublayer(axis);
        axis->setPlotArea(plotArea);
        axis->setGraph(graph);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

std::shared_ptr<ChartAxis> ChartAxisSet::axisForCoordinate(ChartCoordinate coordinate, uint64_t idx) const
{
    uint64_t seen = 0;
    for (const auto& axis : axes_) {
        if (axis->coordinate() != coordinate) continue;
        // With axes x, y, x and idx 1 for x, the first x only raises seen to 1, so the third axis
        // is returned.
        if (seen == idx) return axis;
        ++seen;
    }
    return nullptr;
}

void ChartAxisSet::relabelAxes()
{
    for (const auto& axis : axes_) {
        axis->setNeedsLayout();
        axis->setNeedsRelabel();
    }
}

void ChartAxisSet::setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (newLineStyle == borderLineStyle_) return;
    // Pointers are compared, so an equal but distinct style is still copied and redisplayed; the
    // copy keeps later changes to the caller's object out of the set.
    borderLineStyle_ = newLineStyle ? newLineStyle->copy() : nullptr;
    setNeedsDisplay();
}

bool ChartAxisSet::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    // Iterates over a copy of the list, so a handler that replaces the axes does not invalidate
    // this loop.
    for (const auto& axis : AxisList(axes_)) {
        if (axis->pointingDeviceDownEvent(event, interactionPoint)) return true;
    }
    return ChartLayer::pointingDeviceDownEvent(event, interactionPoint);
}

void ChartAxisSet::encodeWithCoder(NSCoder& coder) const
{
    ChartLayer::encodeWithCoder(coder);
    coder.encodeArrayOfObjects(axes_, "ChartAxisSet.axes");
    coder.encodeObject(borderLineStyle_, "ChartAxisSet.borderLineStyle");
}

void ChartAxisSet::initWithCoder(NSCoder& coder)
{
    ChartLayer::initWithCoder(coder);
    axes_ = ChartExtensions::decodeObjectsWithoutNulls<ChartAxis>(coder, "ChartAxisSet.axes");
    auto style = coder.decodeObjectOfClass<ChartLineStyle>("ChartAxisSet.borderLineStyle");
    borderLineStyle_ = style ? style->copy() : nullptr;
}
