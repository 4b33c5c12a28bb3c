/*
 * Turns a number into a date string. The value is taken as seconds and added to the reference
 * date, or to the platform's reference date when none is set; the shared date formatter then
 * writes the result. Archiving stores the number formatter's keys first, then the date formatter
 * and, only when one is set, the reference date; decoding reads them back in the same order.
 */
#include "framework/Source/ChartTimeFormatter.h"

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSNumber.h"

namespace {

const NSCodingRegistrar<ChartTimeFormatter> registrarOfChartTimeFormatter("ChartTimeFormatter");

}  // namespace

std::shared_ptr<NSDateFormatter> ChartTimeFormatter::mediumDateFormatter()
{
    auto formatter = std::make_shared<NSDateFormatter>();
    formatter->setDateStyle(NSDateFormatterMediumStyle);
    formatter->setTimeStyle(NSDateFormatterMediumStyle);
    return formatter;
}

// Delegates so that the default formatter shares nothing; each instance gets its own new
// medium-style date formatter.
ChartTimeFormatter::ChartTimeFormatter() : ChartTimeFormatter(mediumDateFormatter()) {}

ChartTimeFormatter::ChartTimeFormatter(std::shared_ptr<NSDateFormatter> aDateFormatter)
    : dateFormatter_(std::move(aDateFormatter))
{
}

ChartTimeFormatter::ChartTimeFormatter(NSCoder& coder) : NSNumberFormatter(coder)
{
    dateFormatter_ = coder.decodeObjectOfClass<NSDateFormatter>("ChartTimeFormatter.dateFormatter");
    const Value date = coder.decodePropertyListForKey("ChartTimeFormatter.referenceDate");
    // A missing key, or a value that is not a date, leaves the reference date empty.
    if (const NSDate* reference = date.asDate()) referenceDate_ = *reference;
}

std::shared_ptr<ChartTimeFormatter> ChartTimeFormatter::copy() const
{
    // The copy starts from a default-made formatter, so its number-formatter settings are a fresh
    // formatter's, not this one's; only the date formatter and the reference date are carried
    // over.
    auto copied = std::make_shared<ChartTimeFormatter>();
    copied->dateFormatter_ = dateFormatter_ ? dateFormatter_->copy() : nullptr;
    copied->referenceDate_ = referenceDate_;
    return copied;
}

std::optional<std::string> ChartTimeFormatter::stringForObjectValue(const std::shared_ptr<NSNumber>& value) const
{
    if (!value || !dateFormatter_) return std::nullopt;
    // For example, the value 3600 with no reference date gives the date one hour after the
    // platform's reference date.
    const NSDate start = referenceDate_.value_or(NSDate::dateWithTimeIntervalSinceReferenceDate(0));
    return dateFormatter_->stringFromDate(start.dateByAddingTimeInterval(value->doubleValue()));
}

void ChartTimeFormatter::encodeWithCoder(NSCoder& coder) const
{
    NSNumberFormatter::encodeWithCoder(coder);
    coder.encodeObject(dateFormatter_, "ChartTimeFormatter.dateFormatter");
    if (referenceDate_) coder.encodePropertyList(Value(*referenceDate_), "ChartTimeFormatter.referenceDate");
}
