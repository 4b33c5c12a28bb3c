#pragma once
// ChartConstraintsFixed: the constraint kind at a fixed distance from the lower or the upper bound.
// Private to the constraints cluster (ChartConstraints.h).

#include <memory>

#include "framework/Source/ChartConstraints.h"

class ChartConstraintsFixed : public ChartConstraints {
public:
    ChartConstraintsFixed(double newOffset, bool isFixedToLower) : offset_(newOffset), isFixedToLower_(isFixedToLower) {}

    // Distance from the bound, in the bounds' units.
    double offset() const { return offset_; }
    void setOffset(double newOffset) { offset_ = newOffset; }
    // True: measured up from the lower bound; false: down from the upper bound.
    bool isFixedToLower() const { return isFixedToLower_; }
    void setIsFixedToLower(bool flag) { isFixedToLower_ = flag; }

    double positionForLowerBound(double lowerBound, double upperBound) const override;
    bool isEqualToConstraint(const ChartConstraints* otherConstraint) const override;
    std::shared_ptr<ChartConstraints> copy() const override;
    // "_ChartConstraintsFixed.offset" and "_ChartConstraintsFixed.isFixedToLower".
    void encodeWithCoder(NSCoder& coder) const override;

private:
    double offset_ = 0.0;
    bool isFixedToLower_ = true;
};
