/*
 * Computes the tick locations of ChartAxis for three labeling policies and removes those inside
 * the exclusion ranges. Each generator clears both output sets, reads the axis's working range and
 * fills the sets through addLocation, which refuses an insert once a set is full; a refusal sets a
 * flag that logs one message at the end. ChartNiceDecimal and ChartRoundDecimalDownToTwoDigits
 * choose the automatic policy's major interval. Linear work is done in NSDecimal so stepped sums
 * stay exact, while a logarithmic scale works in doubles and converts each stored location to a
 * decimal.
 */
#include "framework/Source/ChartAxis.h"

#include <algorithm>
#include <cmath>

#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSLog.h"

// Where an axis puts its ticks: the 1-2-5 steps, the locations each labeling policy makes (at most
// kMaximumTickLocations of each kind; a loop over minor ticks ends when their set is full, and steps
// through at most that many minors of one interval) and the exclusion ranges that take locations out
// again.

namespace {

NSDecimal decimalZero() { return ChartDecimalFromInteger(0); }

NSDecimal roundedDecimal(NSDecimal value, int64_t scale, NSRoundingMode mode)
{
    NSDecimal result;
    NSDecimalRound(&result, &value, scale, mode);
    return result;
}

// value x 10^power, exactly (a decimal shift).
NSDecimal shiftedDecimal(NSDecimal value, int16_t power)
{
    // A decimal with mantissa 1 and exponent power is exactly 10^power, so only the exponent
    // moves: 3.4 shifted by -2 gives 0.034.
    return ChartDecimalMultiply(value, NSDecimalNumber::decimalNumberWithMantissa(1, power, false)->decimalValue());
}

bool insideInclusive(NSDecimal value, NSDecimal low, NSDecimal high)
{
    return ChartDecimalGreaterThanOrEqualTo(value, low) && ChartDecimalLessThanOrEqualTo(value, high);
}

// Adds to a tick set while it has room; says whether it had.
bool addLocation(ChartTickLocationSet& locations, NSDecimal location)
{
    // Fullness is checked before inserting, so once the set is full even a location already in it
    // is refused and counts as overflow.
    if (locations.size() >= ChartAxis::kMaximumTickLocations) return false;
    locations.insert(location);
    return true;
}

// The minor intervals of a major one: one more than its minor ticks (2^64 for the largest count).
NSDecimal minorDivisions(uint64_t minorTicks)
{
    // For example, 4 minor ticks give 5 intervals, so a major interval of 10 has minor steps of 2;
    // the sum is taken in decimals so the largest count does not wrap.
    return ChartDecimalAdd(ChartDecimalFromUnsignedInteger(minorTicks), ChartDecimalFromInteger(1));
}

// How many of a major interval's minor ticks are computed: all of them, up to as many as an axis
// keeps. A count from an archive (2^40, or -1 read as 2^64 - 1) once made every interval step through
// all of its minors, kept or not, and never end.
uint64_t minorStepsOf(uint64_t minorTicks)
{
    return std::min<uint64_t>(minorTicks, ChartAxis::kMaximumTickLocations);
}

void logTickLimit(const ChartAxis& axis)
{
    NSLog("%@: more than %@ tick locations of one kind; the rest are left out", axis.description(),
          std::to_string(ChartAxis::kMaximumTickLocations));
}

}  // namespace

// --- Nice numbers ------------------------------------------------------------------------------

NSDecimal ChartNiceDecimal(NSDecimal x)
{
    // Zero returns at once, since log10 of 0 is minus infinity and would give no exponent.
    if (ChartDecimalEquals(x, decimalZero())) return decimalZero();
    const bool negative = ChartDecimalLessThan(x, decimalZero());
    const NSDecimal magnitude = ChartDecimalAbs(x);
    // The exponent brings the magnitude's leading digit before the point: 0.034 gives exponent -2
    // and fraction 3.4.
    const auto exponent = int16_t(std::floor(std::log10(ChartDecimalDoubleValue(magnitude))));
    const NSDecimal fraction = shiftedDecimal(magnitude, int16_t(-exponent));

    // Fractions below 1.5 give 1, below 3 give 2, below 7 give 5 and the rest 10, so 0.034 becomes
    // 0.05 and 8.2 becomes 10, with the sign put back afterwards.
    int64_t nice = 10;
    if (ChartDecimalLessThan(fraction, ChartDecimalFromDouble(1.5))) {
        nice = 1;
    } else if (ChartDecimalLessThan(fraction, ChartDecimalFromInteger(3))) {
        nice = 2;
    } else if (ChartDecimalLessThan(fraction, ChartDecimalFromInteger(7))) {
        nice = 5;
    }
    return shiftedDecimal(ChartDecimalFromInteger(negative ? -nice : nice), exponent);
}

NSDecimal ChartRoundDecimalDownToTwoDigits(NSDecimal x)
{
    if (ChartDecimalEquals(x, decimalZero())) return decimalZero();
    const bool negative = ChartDecimalLessThan(x, decimalZero());
    const NSDecimal magnitude = ChartDecimalAbs(x);
    NSDecimal rounded;
    // Above 10 the magnitude is only cut to a whole number, e.g. 123.7 gives 123, so more than two
    // digits can remain.
    if (ChartDecimalGreaterThan(magnitude, ChartDecimalFromInteger(10))) {
        rounded = roundedDecimal(magnitude, 0, NSRoundDown);
    } else {
        // Otherwise two significant digits are kept: 0.04567 has exponent -2, so scale 3 gives
        // 0.045, and 7.89 gives 7.8.
        const auto exponent = int64_t(std::floor(std::log10(ChartDecimalDoubleValue(magnitude))));
        rounded = roundedDecimal(magnitude, 1 - exponent, NSRoundDown);
    }
    // Rounding was done on the magnitude, so a negative input is rounded towards zero: -7.89 gives
    // -7.8.
    return negative ? ChartDecimalSubtract(decimalZero(), rounded) : rounded;
}

// --- Locations of the labeling policies ----------------------------------------------------------

void ChartAxis::generateFixedIntervalMajorTickLocations(ChartTickLocationSet& newMajorLocations,
                                                        ChartTickLocationSet& newMinorLocations)
{
    newMajorLocations.clear();
    newMinorLocations.clear();
    const NSDecimal majorInterval = majorIntervalLength_;
    const auto range = workingRange();
    // A non-positive interval or no working range leaves both sets empty.
    if (!ChartDecimalGreaterThan(majorInterval, decimalZero()) || !range) return;
    const NSDecimal rangeMin = range->minLimit();
    const NSDecimal rangeMax = range->maxLimit();
    const uint64_t n = minorTicksPerInterval_;
    const NSDecimal minorInterval = n > 0 ? ChartDecimalDivide(majorInterval, minorDivisions(n)) : decimalZero();
    const uint64_t minorSteps = minorStepsOf(n);

    // k counts whole intervals from the origin to the first location at or above the minimum:
    // origin 0, interval 5 and minimum 12 give 2.4 rounded up to 3, so the first major is 15.
    const NSDecimal k = roundedDecimal(ChartDecimalDivide(ChartDecimalSubtract(rangeMin, labelingOrigin_), majorInterval), 0,
                                       NSRoundUp);
    NSDecimal location = ChartDecimalAdd(ChartDecimalMultiply(k, majorInterval), labelingOrigin_);
    if (NSDecimalIsNotANumber(&location)) return;

    bool full = false;
    // Minors below the first major are walked downwards from it until they pass the minimum:
    // minimum 12, major 15 and 4 minor ticks (step 1) give 14, 13 and 12.
    if (n > 0) {
        NSDecimal minor = ChartDecimalSubtract(location, minorInterval);
        for (uint64_t i = 0; i < minorSteps && !ChartDecimalLessThan(minor, rangeMin); ++i) {
            if (!addLocation(newMinorLocations, minor)) {
                full = true;
                break;
            }
            minor = ChartDecimalSubtract(minor, minorInterval);
        }
    }
    // Each major is followed by its minors up to the maximum; the loop ends past the maximum or at
    // the first refused major.
    while (ChartDecimalLessThanOrEqualTo(location, rangeMax)) {
        if (!addLocation(newMajorLocations, location)) {
            full = true;
            break;
        }
        if (n > 0) {
            NSDecimal minor = ChartDecimalAdd(location, minorInterval);
            for (uint64_t i = 0; i < minorSteps && !ChartDecimalGreaterThan(minor, rangeMax); ++i) {
                if (!addLocation(newMinorLocations, minor)) {
                    full = true;
                    break;
                }
                minor = ChartDecimalAdd(minor, minorInterval);
            }
        }
        location = ChartDecimalAdd(location, majorInterval);
    }
    // The minor set can be full without any refused insert, and that is logged too.
    if (full || newMinorLocations.size() >= kMaximumTickLocations) logTickLimit(*this);
}

void ChartAxis::autoGenerateMajorTickLocations(ChartTickLocationSet& newMajorLocations,
                                               ChartTickLocationSet& newMinorLocations)
{
    newMajorLocations.clear();
    newMinorLocations.clear();
    const auto range = workingRange();
    if (!range) return;
    const ChartScaleType scaleType = plotSpace_->scaleTypeForCoordinate(coordinate_);
    const bool logarithmic = scaleType == ChartScaleTypeLog;
    // Log scales need both limits positive; scale types other than linear and log get no ticks.
    if (!(scaleType == ChartScaleTypeLinear || (logarithmic && range->minLimitDouble() > 0.0 && range->maxLimitDouble() > 0.0)))
        return;
    uint64_t numTicks = preferredNumberOfMajorTicks_;
    const uint64_t minorSteps = minorStepsOf(minorTicksPerInterval_);
    // A zero-length range gives no ticks; a preferred count of 0 becomes 5 below.
    if (range->lengthDouble() == 0.0) return;
    // One tick cannot show an interval: two are made, on either scale.
    if (numTicks == 0) numTicks = 5;
    if (numTicks == 1) numTicks = 2;
    bool full = false;

    if (!logarithmic) {
        // Two ticks take the whole length rounded down to two digits; more ticks split the length
        // into numTicks - 1 parts and snap that: length 37 with 5 ticks gives 9.25, snapped to 10.
        NSDecimal majorInterval =
            numTicks == 2 ? ChartRoundDecimalDownToTwoDigits(range->length())
                          : ChartNiceDecimal(ChartDecimalDivide(range->length(), ChartDecimalFromUnsignedInteger(numTicks - 1)));
        // The absolute value keeps the interval positive when the range length is negative.
        majorInterval = ChartDecimalAbs(majorInterval);
        if (NSDecimalIsNotANumber(&majorInterval) || ChartDecimalEquals(majorInterval, decimalZero())) return;
        const NSDecimal minorInterval = minorTicksPerInterval_ > 0
                                            ? ChartDecimalDivide(majorInterval, minorDivisions(minorTicksPerInterval_))
                                            : decimalZero();
        const NSDecimal rangeMin = range->minLimit();
        const NSDecimal rangeMax = range->maxLimit();
        // first and last are the interval multiples at or just outside the limits: range 3 to 37
        // with interval 10 gives 0 and 4, so majors 0 to 40 are stepped and 10, 20 and 30 are
        // kept.
        const NSDecimal first = roundedDecimal(ChartDecimalDivide(rangeMin, majorInterval), 0, NSRoundDown);
        const NSDecimal last = roundedDecimal(ChartDecimalDivide(rangeMax, majorInterval), 0, NSRoundUp);
        if (ChartDecimalGreaterThan(first, last)) return;
        const NSDecimal one = ChartDecimalFromInteger(1);
        size_t steps = 0;
        for (NSDecimal i = first; ChartDecimalLessThanOrEqualTo(i, last); i = ChartDecimalAdd(i, one)) {
            // Every step adds a major, except at most the two ends outside the range.
            if (++steps > kMaximumTickLocations + 2) {
                full = true;
                break;
            }
            const NSDecimal major = ChartDecimalMultiply(majorInterval, i);
            // Minors are stepped from every major, including those outside the range, so with
            // interval 10 and one minor tick, the 5 after major 0 is still kept.
            for (uint64_t k = 1; k <= minorSteps; ++k) {
                const NSDecimal minor =
                    ChartDecimalAdd(major, ChartDecimalMultiply(ChartDecimalFromUnsignedInteger(k), minorInterval));
                if (insideInclusive(minor, rangeMin, rangeMax) && !addLocation(newMinorLocations, minor)) {
                    full = true;
                    break;
                }
            }
            if (insideInclusive(major, rangeMin, rangeMax)) full = !addLocation(newMajorLocations, major) || full;
        }
    } else {
        const double min = range->minLimitDouble();
        const double max = range->maxLimitDouble();
        const double logLength = std::log10(max / min);
        double interval = std::signbit(logLength) ? -1.0 : 1.0;
        // Spans shorter than the tick count step one decade; longer ones snap span / (numTicks -
        // 1) decades, e.g. 12 decades with 5 ticks give 3, snapped to 5.
        if (std::fabs(logLength) >= double(numTicks))
            interval = ChartDecimalDoubleValue(ChartNiceDecimal(ChartDecimalFromDouble(logLength / double(numTicks - 1))));
        const double magnitude = std::fabs(interval);
        if (!(magnitude > 0.0)) return;
        const double step = std::pow(10.0, magnitude);
        // Whole steps of `interval` decades from the one at or below the minimum to the one at or above
        // the maximum, so no decade of the range goes without its major tick.
        const auto first = int64_t(std::floor(std::log10(min) / magnitude));
        const auto last = int64_t(std::ceil(std::log10(max) / magnitude));
        if (first > last) return;
        // More than kMaximumTickLocations steps logs and leaves both sets empty.
        if (uint64_t(last - first) > kMaximumTickLocations) {
            logTickLimit(*this);
            return;
        }
        // The minor steps grow with each major; they start from the first major.
        double minorInterval = step * 0.9 * std::pow(10.0, magnitude * double(first)) / (double(minorTicksPerInterval_) + 1.0);
        auto decimalOf = [](double value) { return NSNumber::numberWithDouble(value)->decimalValue(); };
        for (int64_t i = first; i <= last; ++i) {
            const double point = std::pow(10.0, interval * double(i));
            for (uint64_t j = 1; j <= minorSteps; ++j) {
                const double minor = point + minorInterval * double(j);
                if (minor >= min && minor <= max && !addLocation(newMinorLocations, decimalOf(minor))) {
                    full = true;
                    break;
                }
            }
            if (point >= min && point <= max) full = !addLocation(newMajorLocations, decimalOf(point)) || full;
            minorInterval *= step;
        }
    }
    if (full) logTickLimit(*this);
}

void ChartAxis::generateEqualMajorTickLocations(ChartTickLocationSet& newMajorLocations,
                                                ChartTickLocationSet& newMinorLocations)
{
    newMajorLocations.clear();
    newMinorLocations.clear();
    const auto range = workingRange();
    if (!range || range->lengthDouble() == 0.0) return;
    const uint64_t n = preferredNumberOfMajorTicks_;
    // divisions counts the gaps between majors: 5 ticks give 4, while 0 or 1 give one gap, so both
    // ends still get a tick.
    uint64_t divisions = n < 2 ? 1 : n - 1;
    bool full = false;
    // A count beyond the set's room is cut to kMaximumTickLocations majors and logged.
    if (divisions + 1 > kMaximumTickLocations) {
        divisions = kMaximumTickLocations - 1;
        full = true;
    }
    // Range 0 to 10 with 4 divisions gives interval 2.5 and majors 0, 2.5, 5, 7.5 and 10.
    const NSDecimal majorInterval = ChartDecimalAbs(ChartDecimalDivide(range->length(), ChartDecimalFromUnsignedInteger(divisions)));
    const uint64_t m = minorTicksPerInterval_;
    const NSDecimal minorInterval = m > 0 ? ChartDecimalDivide(majorInterval, minorDivisions(m)) : decimalZero();
    const uint64_t minorSteps = minorStepsOf(m);
    const NSDecimal rangeMin = range->minLimit();
    const NSDecimal rangeMax = range->maxLimit();
    // Each location is computed from the start, and the last is the end itself: adding a rounded step
    // again and again could overshoot the end and lose the last tick.
    for (uint64_t i = 0; i <= divisions; ++i) {
        const NSDecimal location =
            i == divisions ? rangeMax : ChartDecimalAdd(rangeMin, ChartDecimalMultiply(majorInterval, ChartDecimalFromUnsignedInteger(i)));
        // divisions is capped above so that every major fits in the set.
        addLocation(newMajorLocations, location);
        NSDecimal minor = ChartDecimalAdd(location, minorInterval);
        for (uint64_t k = 0; k < minorSteps && !ChartDecimalGreaterThan(minor, rangeMax); ++k) {
            if (!addLocation(newMinorLocations, minor)) {
                full = true;
                break;
            }
            minor = ChartDecimalAdd(minor, minorInterval);
        }
    }
    if (full) logTickLimit(*this);
}

ChartTickLocationSet ChartAxis::filteredTickLocations(const ChartTickLocationSet& allLocations) const
{
    // With no exclusion ranges, the input comes back as a copy.
    if (labelExclusionRanges_.empty()) return allLocations;
    ChartTickLocationSet filtered;
    for (const NSDecimal& location : allLocations) {
        // A location inside any non-null range is dropped; null entries exclude nothing.
        const bool excluded = std::any_of(labelExclusionRanges_.begin(), labelExclusionRanges_.end(),
                                          [&](const auto& range) { return range && range->contains(location); });
        if (!excluded) filtered.insert(location);
    }
    return filtered;
}

ChartTickLocationSet ChartAxis::filteredMajorTickLocations(const ChartTickLocationSet& allLocations) const
{
    // Majors and minors are filtered by the same exclusion ranges.
    return filteredTickLocations(allLocations);
}

ChartTickLocationSet ChartAxis::filteredMinorTickLocations(const ChartTickLocationSet& allLocations) const
{
    return filteredTickLocations(allLocations);
}
