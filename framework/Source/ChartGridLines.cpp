/*
 * Draws one axis's major or minor grid lines as a layer. The axis is held weakly, and each render
 * first applies the base layer's masking and shadow, then asks the axis to draw. Changing the axis
 * redisplays the layer. The axis is archived conditionally, so it decodes only if the archive
 * encodes it elsewhere.
 */
#include "framework/Source/ChartGridLines.h"

#include "framework/Source/ChartAxis.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartGridLines> registrarOfChartGridLines("ChartGridLines");

}  // namespace

ChartGridLines::ChartGridLines(CGRect newFrame) : ChartLayer(newFrame) { setNeedsDisplayOnBoundsChange(true); }

ChartGridLines::ChartGridLines(const ChartGridLines& layer, InitWithLayer tag)
    : ChartLayer(layer, tag), axis_(layer.axis_), major_(layer.major_)
{
}

void ChartGridLines::setAxis(const std::shared_ptr<ChartAxis>& newAxis)
{
    // Returns only when the new axis equals the one currently held. Null counts as equal to an
    // empty or gone axis, so no redisplay is requested.
    if (newAxis == axis_.lock() && (newAxis || axis_.expired())) return;
    axis_ = newAxis;
    setNeedsDisplay();
}

void ChartGridLines::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    ChartLayer::renderAsVectorInContext(context);
    // A gone axis leaves the layer blank rather than failing.
    if (auto axis = axis_.lock()) axis->drawGridLinesInContext(context, major_);
}

void ChartGridLines::encodeWithCoder(NSCoder& coder) const
{
    ChartLayer::encodeWithCoder(coder);
    coder.encodeConditionalObject(axis_.lock(), "ChartGridLines.axis");
    coder.encodeBool(major_, "ChartGridLines.major");
}

void ChartGridLines::initWithCoder(NSCoder& coder)
{
    ChartLayer::initWithCoder(coder);
    axis_ = coder.decodeObjectOfClass<ChartAxis>("ChartGridLines.axis");
    major_ = coder.decodeBoolForKey("ChartGridLines.major");
}
