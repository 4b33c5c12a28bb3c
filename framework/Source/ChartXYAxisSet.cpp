/*
 * Builds the two axes of an XY axis set and strokes the plot area's border. The constructor gives
 * the set an x axis and a y axis of the set's frame, each made by newAxis. xAxis and yAxis look up
 * the first axis of each coordinate. The render pass draws the base axis set first, then strokes
 * the superlayer's bounds converted into this layer.
 */
#include "framework/Source/ChartXYAxisSet.h"

#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYAxis.h"

namespace {

// Registers the class under its coder name, so archives that name "ChartXYAxisSet" decode into
// this type.
const NSCodingRegistrar<ChartXYAxisSet> registrarOfChartXYAxisSet("ChartXYAxisSet");

std::shared_ptr<ChartXYAxis> newAxis(CGRect frame, ChartCoordinate coordinate)
{
    auto axis = std::make_shared<ChartXYAxis>(frame);
    axis->setCoordinate(coordinate);
    axis->setTickDirection(ChartSignNegative);
    return axis;
}

}  // namespace

ChartXYAxisSet::ChartXYAxisSet(CGRect newFrame) : ChartAxisSet(newFrame)
{
    setAxes({newAxis(newFrame, ChartCoordinateX), newAxis(newFrame, ChartCoordinateY)});
}

std::shared_ptr<ChartXYAxis> ChartXYAxisSet::xAxis() const
{
    // dynamic_pointer_cast gives null when the first x axis is some other axis type.
    return std::dynamic_pointer_cast<ChartXYAxis>(axisForCoordinate(ChartCoordinateX, 0));
}

std::shared_ptr<ChartXYAxis> ChartXYAxisSet::yAxis() const
{
    return std::dynamic_pointer_cast<ChartXYAxis>(axisForCoordinate(ChartCoordinateY, 0));
}

void ChartXYAxisSet::renderAsVectorInContext(const CGContextRef& context)
{
    const auto& style = borderLineStyle();
    // Without a border line style the base axis-set drawing is skipped as well, not only the
    // border.
    if (isHidden() || !style) return;
    ChartAxisSet::renderAsVectorInContext(context);
    const CALayer* area = superlayer();
    if (!area) return;
    // The superlayer's bounds are converted into this layer's coordinates, then aligned to the
    // context's user space.
    const CGRect border = ChartAlignRectToUserSpace(context, convertRectFromLayer(area->bounds(), area));
    style->setLineStyleInContext(context);
    // Only a positive corner radius gives a rounded path; zero or negative gives a plain
    // rectangle.
    if (area->cornerRadius() > 0.0) {
        CGContextBeginPath(context);
        ChartAddRoundedRectPath(context, border, area->cornerRadius());
        style->strokePathInContext(context);
    } else {
        style->strokeRect(border, context);
    }
}
