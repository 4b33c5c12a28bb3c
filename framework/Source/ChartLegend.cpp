#include "framework/Source/ChartLegend.h"

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLineStyle.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartLegend> registrar("ChartLegend");

}  // namespace

ChartLegend::ChartLegend(CGRect newFrame) : ChartBorderedLayer(newFrame) {}

// --- Swatch style ---------------------------------------------------------------------------------------

void ChartLegend::setSwatchFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == swatchFill_) return;
    swatchFill_ = newFill ? newFill->copy() : nullptr;
    setNeedsDisplay();
}

void ChartLegend::setSwatchBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (newLineStyle == swatchBorderLineStyle_) return;
    swatchBorderLineStyle_ = newLineStyle ? newLineStyle->copy() : nullptr;
    setNeedsDisplay();
}

void ChartLegend::setSwatchCornerRadius(CGFloat newRadius)
{
    if (newRadius == swatchCornerRadius_) return;
    swatchCornerRadius_ = newRadius;
    setNeedsDisplay();
}
