#pragma once
// The chart library's additions to the platform's number objects:
//   ChartExtensions                        CGFloat values in numbers, and decimal-number forms;
//   ChartPlatformSpecificNumberExtensions  the four ordering tests through compare().

#include <memory>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/CGGeometry.h"

namespace ChartExtensions {

// A number holding the CGFloat as a double.
std::shared_ptr<NSNumber> numberWithCGFloat(CGFloat number);
CGFloat cgFloatValue(const NSNumber& number);
// The number itself when it is exactly a decimal number; otherwise a new decimal number of its
// decimalValue.
std::shared_ptr<NSDecimalNumber> decimalNumber(const std::shared_ptr<NSNumber>& number);
// A copy of the decimal number.
std::shared_ptr<NSDecimalNumber> decimalNumber(const std::shared_ptr<NSDecimalNumber>& number);

}  // namespace ChartExtensions

namespace ChartPlatformSpecificNumberExtensions {

bool isLessThan(const NSNumber& number, const NSNumber& other);
bool isLessThanOrEqualTo(const NSNumber& number, const NSNumber& other);
bool isGreaterThan(const NSNumber& number, const NSNumber& other);
bool isGreaterThanOrEqualTo(const NSNumber& number, const NSNumber& other);

}  // namespace ChartPlatformSpecificNumberExtensions
