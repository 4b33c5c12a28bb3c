/*
 * Places a position a fixed fraction of the way between two bounds, treats two constraints as
 * equal only when they are of the exact same class with the same offset, copies by offset and
 * archives the offset alone.
 */
#include "framework/Source/ChartConstraintsRelative.h"

#include <cmath>
#include <typeinfo>

#include "platform/foundation/NSCoder.h"

double ChartConstraintsRelative::positionForLowerBound(double lowerBound, double upperBound) const
{
    checkBounds(lowerBound, upperBound);
    // Computes (upper - lower) * offset + lower as one fused multiply-add: lower 10, upper 30 and
    // offset 0.25 give 15.
    return std::fma(upperBound - lowerBound, offset_, lowerBound);
}

bool ChartConstraintsRelative::isEqualToConstraint(const ChartConstraints* otherConstraint) const
{
    if (!otherConstraint || typeid(*otherConstraint) != typeid(*this)) return false;
    return offset_ == static_cast<const ChartConstraintsRelative&>(*otherConstraint).offset_;
}

std::shared_ptr<ChartConstraints> ChartConstraintsRelative::copy() const
{
    return std::make_shared<ChartConstraintsRelative>(offset_);
}

void ChartConstraintsRelative::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeDouble(offset_, "_ChartConstraintsRelative.offset");
}
