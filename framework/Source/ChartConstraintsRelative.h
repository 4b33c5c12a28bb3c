#pragma once
// ChartConstraintsRelative: the constraint kind at a fraction of the way from the lower to the upper
// bound. Private to the constraints cluster (ChartConstraints.h).

#include <memory>

#include "framework/Source/ChartConstraints.h"

class ChartConstraintsRelative : public ChartConstraints {
public:
    explicit ChartConstraintsRelative(double newOffset) : offset_(newOffset) {}

    // 0 the lower bound, 1 the upper bound.
    double offset() const { return offset_; }
    void setOffset(double newOffset) { offset_ = newOffset; }

    double positionForLowerBound(double lowerBound, double upperBound) const override;
    bool isEqualToConstraint(const ChartConstraints* otherConstraint) const override;
    std::shared_ptr<ChartConstraints> copy() const override;
    // "_ChartConstraintsRelative.offset".
    void encodeWithCoder(NSCoder& coder) const override;

private:
    double offset_ = 0.0;
};
