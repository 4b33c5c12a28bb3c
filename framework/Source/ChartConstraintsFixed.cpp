/*
 * Computes, compares, copies and archives a distance from one bound. The keys written here are the
 * ones decodeConstraints looks for to rebuild this kind.
 */
#include "framework/Source/ChartConstraintsFixed.h"

#include <typeinfo>

#include "platform/foundation/NSCoder.h"

double ChartConstraintsFixed::positionForLowerBound(double lowerBound, double upperBound) const
{
    checkBounds(lowerBound, upperBound);
    // Bounds 10 and 50 with an offset of 5 give 15 when fixed to the lower bound and 45 when fixed
    // to the upper bound.
    return isFixedToLower_ ? lowerBound + offset_ : upperBound - offset_;
}

bool ChartConstraintsFixed::isEqualToConstraint(const ChartConstraints* otherConstraint) const
{
    // Compares exact types, so a relative constraint, or any subclass, never equals a fixed one.
    if (!otherConstraint || typeid(*otherConstraint) != typeid(*this)) return false;
    const auto& other = static_cast<const ChartConstraintsFixed&>(*otherConstraint);
    return offset_ == other.offset_ && isFixedToLower_ == other.isFixedToLower_;
}

std::shared_ptr<ChartConstraints> ChartConstraintsFixed::copy() const
{
    return std::make_shared<ChartConstraintsFixed>(offset_, isFixedToLower_);
}

void ChartConstraintsFixed::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeDouble(offset_, "_ChartConstraintsFixed.offset");
    coder.encodeBool(isFixedToLower_, "_ChartConstraintsFixed.isFixedToLower");
}
