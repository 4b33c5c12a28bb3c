/*
 * Fills and then strokes one rounded rectangle, each pass aligned to device pixels in its own way,
 * so the border is drawn over the fill.
 */
#include "framework/Source/ChartRoundedRectDrawing.h"

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartUtilities.h"

namespace ChartRoundedRectDrawing {

void fillAndStrokeRoundedRect(const CGContextRef& context, CGRect rect, CGFloat radius,
                              const std::shared_ptr<ChartFill>& fill, const std::shared_ptr<ChartLineStyle>& lineStyle)
{
    // A null fill skips only the fill; the stroke still runs.
    if (fill) {
        CGContextBeginPath(context);
        ChartAddRoundedRectPath(context, ChartAlignIntegralRectToUserSpace(context, rect), radius);
        fill->fillPathInContext(context);
    }
    if (lineStyle) {
        lineStyle->setLineStyleInContext(context);
        CGContextBeginPath(context);
        // The stroke's rectangle is aligned using the line style, not to whole pixels like the
        // fill's.
        ChartAddRoundedRectPath(context, ChartAlignRectToUserSpaceForLineStyle(context, rect, lineStyle.get()), radius);
        lineStyle->strokePathInContext(context);
    }
}

}  // namespace ChartRoundedRectDrawing
