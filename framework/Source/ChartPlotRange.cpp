/*
 * Implements the plot range. The setters keep each decimal and its double copy in step. The limits
 * pick the lower and upper end from the sign of the length, and the queries build on those limits
 * in decimal or double arithmetic. Copies move all four fields directly, so the doubles are not
 * recomputed; decoding goes through the setters to rebuild them.
 */
#include "framework/Source/ChartPlotRange.h"

#include <cmath>
#include <typeinfo>

#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSObjCRuntime.h"

namespace {

const NSCodingRegistrar<ChartPlotRange> registrarOfChartPlotRange("ChartPlotRange");

}  // namespace

ChartPlotRange::ChartPlotRange(NSDecimal location, NSDecimal length)
{
    // Goes through the setters so the double copies are computed from the decimals.
    setLocation(location);
    setLength(length);
}

ChartPlotRange::ChartPlotRange(NSCoder& coder)
{
    // The archive holds only the decimals; the setters rebuild the doubles.
    setLocation(ChartExtensions::decodeDecimalForKey(coder, "ChartPlotRange.location"));
    setLength(ChartExtensions::decodeDecimalForKey(coder, "ChartPlotRange.length"));
}

std::shared_ptr<ChartPlotRange> ChartPlotRange::plotRangeWithLocation(NSDecimal location, NSDecimal length)
{
    return std::make_shared<ChartPlotRange>(location, length);
}

void ChartPlotRange::setLocation(NSDecimal newLocation)
{
    // A value the chart's decimal comparison calls equal skips both the store and the conversion.
    if (ChartDecimalEquals(location_, newLocation)) return;
    location_ = newLocation;
    locationDouble_ = ChartDecimalDoubleValue(newLocation);
}

void ChartPlotRange::setLength(NSDecimal newLength)
{
    if (ChartDecimalEquals(length_, newLength)) return;
    length_ = newLength;
    lengthDouble_ = ChartDecimalDoubleValue(newLength);
}

// --- Derived values ----------------------------------------------------------------------------------

NSDecimal ChartPlotRange::end() const { return ChartDecimalAdd(location_, length_); }

NSDecimal ChartPlotRange::minLimit() const
{
    // Example: location 5 and length -3 give end 2, so minLimit is 2 and maxLimit is 5; with
    // length 0 both limits are the location.
    return ChartDecimalLessThan(length_, ChartDecimalFromInt(0)) ? end() : location_;
}

NSDecimal ChartPlotRange::maxLimit() const
{
    return ChartDecimalGreaterThan(length_, ChartDecimalFromInt(0)) ? end() : location_;
}

// The double forms mirror the decimal ones; with a NaN length both comparisons are false, so both
// limits are the double location.
double ChartPlotRange::minLimitDouble() const { return lengthDouble_ < 0.0 ? endDouble() : locationDouble_; }
double ChartPlotRange::maxLimitDouble() const { return lengthDouble_ > 0.0 ? endDouble() : locationDouble_; }

NSDecimal ChartPlotRange::midPoint() const
{
    return ChartDecimalAdd(location_, ChartDecimalDivide(length_, ChartDecimalFromInt(2)));
}

// fma computes 0.5 * length + location with a single rounding; location 2 and length 6 give 5.
double ChartPlotRange::midPointDouble() const { return std::fma(0.5, lengthDouble_, locationDouble_); }

// --- Queries ---------------------------------------------------------------------------------------

bool ChartPlotRange::contains(NSDecimal number) const
{
    // Both ends are included: for location 5 and length -3, both 2 and 5 are contained.
    return ChartDecimalLessThanOrEqualTo(minLimit(), number) && ChartDecimalLessThanOrEqualTo(number, maxLimit());
}

bool ChartPlotRange::containsDouble(double number) const
{
    return minLimitDouble() <= number && number <= maxLimitDouble();
}

bool ChartPlotRange::containsRange(const ChartPlotRange* otherRange) const
{
    if (!otherRange) return false;
    // Inclusive on both sides, so a range contains itself and an equal range.
    return ChartDecimalGreaterThanOrEqualTo(otherRange->minLimit(), minLimit()) &&
           ChartDecimalLessThanOrEqualTo(otherRange->maxLimit(), maxLimit());
}

bool ChartPlotRange::intersectsRange(const ChartPlotRange* otherRange) const
{
    if (!otherRange) return false;
    // Ranges overlap when the smaller upper limit is not below the larger lower limit; 0 to 2
    // against 2 to 4 gives upper 2 and lower 2, so they intersect.
    const NSDecimal upper = ChartDecimalMin(maxLimit(), otherRange->maxLimit());
    const NSDecimal lower = ChartDecimalMax(minLimit(), otherRange->minLimit());
    return ChartDecimalGreaterThanOrEqualTo(upper, lower);
}

bool ChartPlotRange::isEqualToRange(const ChartPlotRange* otherRange) const
{
    if (!otherRange) return false;
    return ChartDecimalEquals(location_, otherRange->location_) && ChartDecimalEquals(length_, otherRange->length_);
}

bool ChartPlotRange::isEqual(const NSCoding* object) const
{
    if (object == this) return true;
    // dynamic_cast yields null for an object of another class, and isEqualToRange answers false
    // for null.
    return isEqualToRange(dynamic_cast<const ChartPlotRange*>(object));
}

size_t ChartPlotRange::hash() const
{
    // Equal ranges have equal decimals, so their hashes agree; since addition is symmetric,
    // swapping location and length gives the same hash.
    return NSDecimalNumber(location_).hash() + NSDecimalNumber(length_).hash();
}

ChartPlotRangeComparisonResult ChartPlotRange::compareToDecimal(NSDecimal number) const
{
    // A number that is not contained is judged by the lower limit alone: below it is below,
    // anything else is above.
    if (contains(number)) return ChartNumberInRange;
    return ChartDecimalLessThan(number, minLimit()) ? ChartNumberBelowRange : ChartNumberAboveRange;
}

ChartPlotRangeComparisonResult ChartPlotRange::compareToDouble(double number) const
{
    if (minLimitDouble() > number) return ChartNumberBelowRange;
    if (maxLimitDouble() < number) return ChartNumberAboveRange;
    return ChartNumberInRange;
}

ChartPlotRangeComparisonResult ChartPlotRange::compareToNumber(const NSNumber& number) const
{
    // Only a decimal number keeps its decimal precision here; every other number is judged by its
    // double.
    if (dynamic_cast<const NSDecimalNumber*>(&number)) return compareToDecimal(number.decimalValue());
    return compareToDouble(number.doubleValue());
}

std::string ChartPlotRange::description() const
{
    const std::string locale = NSLocale::currentLocale().localeIdentifier();
    return "<" + NSObjectDescription(typeid(*this), this) + " {" + NSDecimalString(&location_, locale) + ", " +
           NSDecimalString(&length_, locale) + "}>";
}

// --- Copies and archives ---------------------------------------------------------------------------

void ChartPlotRange::copyInto(ChartPlotRange& range) const
{
    // All four fields are copied, so the copy's doubles match the source's exactly without a
    // conversion.
    range.location_ = location_;
    range.length_ = length_;
    range.locationDouble_ = locationDouble_;
    range.lengthDouble_ = lengthDouble_;
}

std::shared_ptr<ChartPlotRange> ChartPlotRange::copy() const
{
    // Made as the base type, so even a mutable source yields an immutable range.
    auto range = std::make_shared<ChartPlotRange>();
    copyInto(*range);
    return range;
}

std::shared_ptr<ChartMutablePlotRange> ChartPlotRange::mutableCopy() const
{
    auto range = std::make_shared<ChartMutablePlotRange>();
    copyInto(*range);
    return range;
}

void ChartPlotRange::encodeWithCoder(NSCoder& coder) const
{
    // Only the decimals are written; the decoding constructor recomputes the doubles.
    ChartExtensions::encodeDecimal(coder, location_, "ChartPlotRange.location");
    ChartExtensions::encodeDecimal(coder, length_, "ChartPlotRange.length");
}
