#pragma once
// Drawing of the rounded rectangles that legend swatches and entry cells are made of.

#include <memory>

#include "platform/graphics/CGContext.h"

class ChartFill;
class ChartLineStyle;

namespace ChartRoundedRectDrawing {

// Fills the rectangle, aligned to whole device pixels, with `fill`, then strokes it, aligned for the line
// style, with `lineStyle`; both rounded by `radius`. A null fill or line style is left out.
void fillAndStrokeRoundedRect(const CGContextRef& context, CGRect rect, CGFloat radius,
                              const std::shared_ptr<ChartFill>& fill, const std::shared_ptr<ChartLineStyle>& lineStyle);

}  // namespace ChartRoundedRectDrawing
