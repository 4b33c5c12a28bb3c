/*
 * Builds, copies, describes and archives a band's range and fill. Decoding delegates to the plain
 * constructor, so a decoded band holds exactly what the coder returned under the same keys that
 * encodeWithCoder writes.
 */
#include "framework/Source/ChartLimitBand.h"

#include <typeinfo>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartPlotRange.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSObjCRuntime.h"

namespace {

const NSCodingRegistrar<ChartLimitBand> registrarOfChartLimitBand("ChartLimitBand");

}  // namespace

ChartLimitBand::ChartLimitBand(std::shared_ptr<ChartPlotRange> newRange, std::shared_ptr<ChartFill> newFill)
    : range_(std::move(newRange)), fill_(std::move(newFill))
{
}

ChartLimitBand::ChartLimitBand(NSCoder& coder)
    : ChartLimitBand(coder.decodeObjectOfClass<ChartPlotRange>("ChartLimitBand.range"),
                     coder.decodeObjectOfClass<ChartFill>("ChartLimitBand.fill"))
{
}

std::shared_ptr<ChartLimitBand> ChartLimitBand::limitBandWithRange(std::shared_ptr<ChartPlotRange> newRange,
                                                                   std::shared_ptr<ChartFill> newFill)
{
    return std::make_shared<ChartLimitBand>(std::move(newRange), std::move(newFill));
}

std::shared_ptr<ChartLimitBand> ChartLimitBand::copy() const
{
    // Null parts stay null; only the parts that are present are copied.
    return std::make_shared<ChartLimitBand>(range_ ? range_->copy() : nullptr, fill_ ? fill_->copy() : nullptr);
}

std::string ChartLimitBand::description() const
{
    const std::string range = range_ ? range_->description() : "(null)";
    const ChartFill* fillObject = fill_.get();
    // The fill is described only by its dynamic class and address, while the range supplies its
    // own description.
    const std::string fill = fillObject ? NSObjectDescription(typeid(*fillObject), fillObject) : "(null)";
    return "<" + NSObjectDescription(typeid(*this), this) + " with range: " + range + " and fill: " + fill + ">";
}

void ChartLimitBand::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeObject(range_, "ChartLimitBand.range");
    coder.encodeObject(fill_, "ChartLimitBand.fill");
}
