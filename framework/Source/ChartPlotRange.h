#pragma once
// ChartPlotRange: the chart's one-dimensional interval, a decimal `location` and a signed decimal
// `length` (negative: the range runs down from its location), with double copies of both kept beside
// them. Both ends belong to the range. Plot spaces keep their visible and global ranges as plot
// ranges, axes label them, plots report the span of their data as one, animations tween them.
//
// An immutable value; ChartMutablePlotRange (ChartMutablePlotRange.h) adds the setters and the
// in-place operations. All arithmetic and comparisons go through the chart's decimal functions
// (ChartUtilities.h), so ranges round like the rest of the chart.
//
// Archives hold "ChartPlotRange.location" and "ChartPlotRange.length" (decimals); the doubles are
// rebuilt when a range is decoded.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDecimal.h"

class ChartMutablePlotRange;
class NSNumber;

// Where a number lies against a range (compareToDecimal and the like).
enum ChartPlotRangeComparisonResult : int32_t {
    ChartNumberBelowRange = 0,
    ChartNumberInRange = 1,
    ChartNumberAboveRange = 2,
};

class ChartPlotRange : public NSCoding {
public:
    // init: location 0, length 0.
    ChartPlotRange() = default;
    // initWithLocation:length: -- a negative length is kept as it is.
    ChartPlotRange(NSDecimal location, NSDecimal length);
    // initWithCoder:
    explicit ChartPlotRange(NSCoder& coder);
    virtual ~ChartPlotRange() = default;

    static std::shared_ptr<ChartPlotRange> plotRangeWithLocation(NSDecimal location, NSDecimal length);

    NSDecimal location() const { return location_; }
    NSDecimal length() const { return length_; }
    // The decimals as doubles; NaN for the decimal not-a-number.
    double locationDouble() const { return locationDouble_; }
    double lengthDouble() const { return lengthDouble_; }

    // location + length.
    NSDecimal end() const;
    double endDouble() const { return locationDouble_ + lengthDouble_; }
    // The lower and the upper end, whichever way the range runs.
    NSDecimal minLimit() const;
    double minLimitDouble() const;
    NSDecimal maxLimit() const;
    double maxLimitDouble() const;
    // location + length / 2.
    NSDecimal midPoint() const;
    double midPointDouble() const;

    // minLimit <= number <= maxLimit.
    bool contains(NSDecimal number) const;
    bool containsDouble(double number) const;
    // False for null; otherwise whether the other range lies wholly inside this one.
    bool containsRange(const ChartPlotRange* otherRange) const;
    // False for null; ranges that only touch at one end intersect.
    bool intersectsRange(const ChartPlotRange* otherRange) const;
    // False for null; otherwise equal locations and equal lengths (so 0 + 1 is not 1 - 1).
    bool isEqualToRange(const ChartPlotRange* otherRange) const;
    // True for this very object; false unless the object is of this object's class or a subclass of
    // it (a mutable range never equals a range that is only immutable, though the reverse can hold);
    // otherwise isEqualToRange.
    virtual bool isEqual(const NSCoding* object) const;
    // The sum of the hashes of location and length as decimal numbers.
    size_t hash() const;

    // ChartNumberInRange when contains() says so, else below or above.
    ChartPlotRangeComparisonResult compareToDecimal(NSDecimal number) const;
    // Below when minLimitDouble > number, else above when maxLimitDouble < number, else in range (so
    // NaN counts as in range).
    ChartPlotRangeComparisonResult compareToDouble(double number) const;
    // A decimal number by its decimal, any other number by its double.
    ChartPlotRangeComparisonResult compareToNumber(const NSNumber& number) const;

    // "<<ChartPlotRange: 0x...> {location, length}>": the inherited description, then the decimals
    // written for the current locale.
    std::string description() const;

    // Always an immutable range, also of a mutable one.
    std::shared_ptr<ChartPlotRange> copy() const;
    // Always a mutable range, owned by the caller.
    std::shared_ptr<ChartMutablePlotRange> mutableCopy() const;

    std::string classForCoder() const override { return "ChartPlotRange"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    // Store the decimal and its double unless the new value equals the stored one. The mutable twin
    // makes them public.
    void setLocation(NSDecimal newLocation);
    void setLength(NSDecimal newLength);

private:
    void copyInto(ChartPlotRange& range) const;

    NSDecimal location_{};
    NSDecimal length_{};
    double locationDouble_ = 0.0;
    double lengthDouble_ = 0.0;
};
