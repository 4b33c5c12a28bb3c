/*
 * Registers the label group for decoding and gives it empty layout and drawing, so its sublayers
 * stay where the axes put them.
 */
#include "framework/Source/ChartAxisLabelGroup.h"

#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartAxisLabelGroup> registrarOfChartAxisLabelGroup("ChartAxisLabelGroup");

}  // namespace

ChartAxisLabelGroup::ChartAxisLabelGroup(CGRect newFrame) : ChartLayer(newFrame) {}

void ChartAxisLabelGroup::layoutSublayers() {}

void ChartAxisLabelGroup::renderAsVectorInContext(const CGContextRef& context) {}
