/*
 * Holds the constraints cluster's factories, the behaviour of a constraint with no kind, and the
 * archive decoder that chooses the kind from the keys present.
 */
#include "framework/Source/ChartConstraints.h"

#include <cmath>

#include "framework/Source/ChartConstraintsFixed.h"
#include "framework/Source/ChartConstraintsRelative.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

// The keys an archive holds decide the kind; neither gives a constraint without a rule.
std::shared_ptr<NSCoding> decodeConstraints(NSCoder& coder)
{
    // The fixed kind's key is tested first, so an archive holding both kinds' keys decodes as
    // fixed.
    if (coder.containsValueForKey("_ChartConstraintsFixed.offset")) {
        const double offset = coder.decodeDoubleForKey("_ChartConstraintsFixed.offset");
        return coder.decodeBoolForKey("_ChartConstraintsFixed.isFixedToLower") ? ChartConstraints::constraintWithLowerOffset(offset)
                                                                               : ChartConstraints::constraintWithUpperOffset(offset);
    }
    if (coder.containsValueForKey("_ChartConstraintsRelative.offset"))
        return ChartConstraints::constraintWithRelativeOffset(coder.decodeDoubleForKey("_ChartConstraintsRelative.offset"));
    return std::make_shared<ChartConstraints>();
}

// Runs during static initialization and registers decodeConstraints under the class name that both
// kinds write.
[[maybe_unused]] const bool constraintsDecoderRegistered = [] {
    NSCodingRegistry::registerDecoder("ChartConstraints", decodeConstraints);
    return true;
}();

}  // namespace

ChartConstraints::~ChartConstraints() = default;

std::shared_ptr<ChartConstraints> ChartConstraints::constraintWithLowerOffset(double newOffset)
{
    return std::make_shared<ChartConstraintsFixed>(newOffset, true);
}

std::shared_ptr<ChartConstraints> ChartConstraints::constraintWithUpperOffset(double newOffset)
{
    return std::make_shared<ChartConstraintsFixed>(newOffset, false);
}

std::shared_ptr<ChartConstraints> ChartConstraints::constraintWithRelativeOffset(double newOffset)
{
    return std::make_shared<ChartConstraintsRelative>(newOffset);
}

// Returns NaN without checking the bounds, so a constraint with no kind never asserts.
double ChartConstraints::positionForLowerBound(double, double) const { return NAN; }

bool ChartConstraints::isEqualToConstraint(const ChartConstraints* otherConstraint) const { return otherConstraint == this; }

std::shared_ptr<ChartConstraints> ChartConstraints::copy() const { return nullptr; }

void ChartConstraints::checkBounds(double lowerBound, double upperBound)
{
    // Equal bounds pass; the assertion fails only when the lower bound is above the upper bound.
    NSAssert(lowerBound <= upperBound, "lowerBound must be less than or equal to upperBound");
}
