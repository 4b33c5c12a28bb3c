/*
 * Converts between CGFloat and NSNumber through double, turns numbers into NSDecimalNumber, and
 * offers ordering tests built on NSNumber::compare. Each comparison reads one compare result:
 * less-than-or-equal accepts any result but descending, and greater-than-or-equal any result but
 * ascending.
 */
#include "framework/Source/NSNumberExtensions.h"

#include <typeinfo>

namespace ChartExtensions {

std::shared_ptr<NSNumber> numberWithCGFloat(CGFloat number) { return NSNumber::numberWithDouble(number); }

CGFloat cgFloatValue(const NSNumber& number) { return number.doubleValue(); }

std::shared_ptr<NSDecimalNumber> decimalNumber(const std::shared_ptr<NSNumber>& number)
{
    if (!number) return nullptr;
    const NSNumber& object = *number;
    // An object whose exact type is NSDecimalNumber is returned as the same object; a subclass of
    // it fails the typeid test and is converted into a new NSDecimalNumber.
    if (typeid(object) == typeid(NSDecimalNumber)) return std::static_pointer_cast<NSDecimalNumber>(number);
    return NSDecimalNumber::decimalNumberWithDecimal(number->decimalValue());
}

std::shared_ptr<NSDecimalNumber> decimalNumber(const std::shared_ptr<NSDecimalNumber>& number)
{
    if (!number) return nullptr;
    // Unlike the NSNumber overload, this one returns a new object copied from any non-null
    // argument.
    return std::make_shared<NSDecimalNumber>(*number);
}

}  // namespace ChartExtensions

namespace ChartPlatformSpecificNumberExtensions {

bool isLessThan(const NSNumber& number, const NSNumber& other) { return number.compare(other) == NSOrderedAscending; }

bool isLessThanOrEqualTo(const NSNumber& number, const NSNumber& other)
{
    return number.compare(other) != NSOrderedDescending;
}

bool isGreaterThan(const NSNumber& number, const NSNumber& other)
{
    return number.compare(other) == NSOrderedDescending;
}

bool isGreaterThanOrEqualTo(const NSNumber& number, const NSNumber& other)
{
    return number.compare(other) != NSOrderedAscending;
}

}  // namespace ChartPlatformSpecificNumberExtensions
