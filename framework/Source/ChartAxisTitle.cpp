/*
 * Implements the axis title, a label whose rotation starts as NaN so that placement picks it from
 * the pushing direction. Its equality and hash also take rotation, offset and the content layer
 * into account.
 */
#include "framework/Source/ChartAxisTitle.h"

#include <limits>

#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartAxisTitle> registrarOfChartAxisTitle("ChartAxisTitle");

}  // namespace

ChartAxisTitle::ChartAxisTitle(std::shared_ptr<ChartLayer> layer) : ChartAxisLabel(std::move(layer))
{
    setRotation(std::numeric_limits<CGFloat>::quiet_NaN());
}

std::shared_ptr<ChartAxisTitle> ChartAxisTitle::titleWithText(std::optional<std::string> text,
                                                              std::shared_ptr<ChartTextStyle> style)
{
    return std::make_shared<ChartAxisTitle>(std::make_shared<ChartTextLayer>(std::move(text), std::move(style)));
}

std::shared_ptr<ChartAxisTitle> ChartAxisTitle::titleWithContentLayer(std::shared_ptr<ChartLayer> layer)
{
    // Unlike the text factory, a null layer yields no title.
    if (!layer) return nullptr;
    return std::make_shared<ChartAxisTitle>(std::move(layer));
}

bool ChartAxisTitle::isEqual(const ChartAxisLabel* other) const
{
    if (other == this) return true;
    // Only another title can be equal, so a plain label at the same location is not.
    if (!dynamic_cast<const ChartAxisTitle*>(other)) return false;
    // Floating-point comparisons: a NaN rotation never equals another.
    if (rotation() != other->rotation() || offset() != other->offset()) return false;
    // Content layers compare by pointer, so two titles showing equal text in different layers
    // differ.
    if (contentLayer() != other->contentLayer()) return false;
    return ChartDecimalEquals(tickLocation(), other->tickLocation());
}

uint64_t ChartAxisTitle::hash() const
{
    // Unsigned sums wrap modulo 2^64.
    return ChartAxisLabel::hash() + hashOfDouble(rotation()) + hashOfDouble(offset());
}
