#pragma once
// ChartConstraints: places a position between a lower and an upper bound, at a fixed distance from
// one of them or at a fraction of the way between them. Axes keep their distance from an edge of the
// plot area with it; layer annotations place their content between an anchor layer's edges.
//
// Callers only see ChartConstraints; the three factories answer one of two private kinds. Archives of
// either kind carry the class name "ChartConstraints", and the keys they hold decide the kind when
// they are decoded. A plain ChartConstraints (what an archive holding neither kind's keys decodes to)
// has no rule: its positions are NaN. Immutable once made; share freely.

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"

class ChartConstraints : public NSCoding {
public:
    ChartConstraints() = default;
    // Defined beside the cluster's archive registration, so that every program using constraints
    // links it.
    ~ChartConstraints() override;

    // These also stand for initWithLowerOffset:, initWithUpperOffset: and initWithRelativeOffset:,
    // which answer a new object of the private kind.
    // lowerBound + offset.
    static std::shared_ptr<ChartConstraints> constraintWithLowerOffset(double newOffset);
    // upperBound - offset.
    static std::shared_ptr<ChartConstraints> constraintWithUpperOffset(double newOffset);
    // lowerBound + offset x (upperBound - lowerBound), one fused multiply-add; offsets outside 0 to 1
    // are not limited.
    static std::shared_ptr<ChartConstraints> constraintWithRelativeOffset(double newOffset);

    // The position by the kind's rule; NaN without a kind. A lower bound above the upper bound is an
    // assertion failure ("lowerBound must be less than or equal to upperBound").
    virtual double positionForLowerBound(double lowerBound, double upperBound) const;
    // True only for the same kind with equal offsets (and, for a fixed one, the same bound). Without a
    // kind: whether it is the same object.
    virtual bool isEqualToConstraint(const ChartConstraints* otherConstraint) const;
    // A new object of the same kind and fields; null without a kind.
    virtual std::shared_ptr<ChartConstraints> copy() const;

    std::string classForCoder() const final { return "ChartConstraints"; }
    // Without a kind nothing is written.
    void encodeWithCoder(NSCoder& coder) const override {}

protected:
    // The shared precondition of every kind.
    static void checkBounds(double lowerBound, double upperBound);
};
