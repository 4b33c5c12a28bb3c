/*
 * Formats and parses numbers through an ICU DecimalFormat that Impl builds lazily from the stored
 * settings. Every setter stores its value under the mutex and drops the cached format. The next
 * call that needs ICU rebuilds it: a format or parse, or a getter whose setting was never made.
 * The optional settings stay unset until a caller sets them; until then they read whatever ICU
 * gives the style. Only the set ones are archived, so decoding restores exactly those. A decimal
 * number is formatted from its decimal text, not from a double.
 */
#include "platform/foundation/NSNumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/numfmt.h>

#include "platform/foundation/IcuSupport.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimalNumber.h"

namespace {

// The name given here is the same one classForCoder returns.
const NSCodingRegistrar<NSNumberFormatter> registrarOfNSNumberFormatter("NSNumberFormatter");

}  // namespace

struct NSNumberFormatter::Impl {
    NSLocale locale = NSLocale::currentLocale();
    NSNumberFormatterStyle style = NSNumberFormatterNoStyle;
    // An empty optional means the style's own value. Its getter then reads that value from the
    // built format instead of from here.
    std::optional<int64_t> minimumIntegerDigits;
    std::optional<int64_t> minimumFractionDigits;
    std::optional<int64_t> maximumFractionDigits;
    std::optional<bool> usesGroupingSeparator;
    double roundingIncrement = 0;
    NSNumberFormatterRoundingMode roundingMode = NSNumberFormatterRoundHalfEven;
    // Read and reset only while the owning formatter's mutex is held.
    std::unique_ptr<icu::DecimalFormat> format;   // made on first use after a change

    // Returns the cached format or builds one, and returns nullptr when ICU fails or does not give
    // a DecimalFormat; every caller checks for null. Style defaults are applied first and the
    // explicit settings after them, so an explicit setting always wins. The minimum fraction
    // digits go last: if a decoded archive holds a minimum above the maximum, ICU raises the
    // maximum to match.
    icu::DecimalFormat* decimalFormat()
    {
        if (format) return format.get();
        UErrorCode status = U_ZERO_ERROR;
        // Decimal style and no style both start from UNUM_DECIMAL; no style is narrowed just
        // below.
        const UNumberFormatStyle icuStyle = style == NSNumberFormatterPercentStyle ? UNUM_PERCENT : UNUM_DECIMAL;
        std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(IcuSupport::icuLocale(locale), icuStyle, status));
        auto* decimal = dynamic_cast<icu::DecimalFormat*>(made.get());
        if (U_FAILURE(status) || !decimal) return nullptr;
        // Ownership moves to format only after the cast succeeds; on any failure, made still
        // deletes the instance.
        made.release();
        format.reset(decimal);
        // No style means whole numbers with no grouping. Under half-even, 1234.5 formats as
        // "1234".
        if (style == NSNumberFormatterNoStyle) {
            format->setGroupingUsed(false);
            format->setMinimumFractionDigits(0);
            format->setMaximumFractionDigits(0);
        }
        if (usesGroupingSeparator) format->setGroupingUsed(*usesGroupingSeparator);
        if (minimumIntegerDigits) format->setMinimumIntegerDigits(static_cast<int32_t>(*minimumIntegerDigits));
        if (maximumFractionDigits) format->setMaximumFractionDigits(static_cast<int32_t>(*maximumFractionDigits));
        if (minimumFractionDigits) format->setMinimumFractionDigits(static_cast<int32_t>(*minimumFractionDigits));
        // The platform's rounding modes are ICU's, in the same order.
        format->setRoundingMode(static_cast<icu::DecimalFormat::ERoundingMode>(roundingMode));
        // A zero increment leaves ICU without one. With 0.25 and half-even, 1.3 becomes 1.25 (1.3
        // / 0.25 = 5.2, rounded to 5).
        if (roundingIncrement > 0) format->setRoundingIncrement(roundingIncrement);
        return format.get();
    }
};

NSNumberFormatter::NSNumberFormatter() : impl_(std::make_unique<Impl>()) {}

NSNumberFormatter::~NSNumberFormatter() = default;

NSNumberFormatterStyle NSNumberFormatter::numberStyle() const
{
    std::lock_guard lock(mutex_);
    return impl_->style;
}

void NSNumberFormatter::setNumberStyle(NSNumberFormatterStyle style)
{
    std::lock_guard lock(mutex_);
    // The explicit digits and grouping are cleared so the new style's own values show through. The
    // locale, rounding mode and rounding increment are kept.
    impl_->style = style;
    impl_->minimumIntegerDigits.reset();
    impl_->minimumFractionDigits.reset();
    impl_->maximumFractionDigits.reset();
    impl_->usesGroupingSeparator.reset();
    impl_->format.reset();
}

NSLocale NSNumberFormatter::locale() const
{
    std::lock_guard lock(mutex_);
    return impl_->locale;
}

void NSNumberFormatter::setLocale(NSLocale locale)
{
    std::lock_guard lock(mutex_);
    impl_->locale = std::move(locale);
    impl_->format.reset();
}

int64_t NSNumberFormatter::minimumIntegerDigits() const
{
    std::lock_guard lock(mutex_);
    if (impl_->minimumIntegerDigits) return *impl_->minimumIntegerDigits;
    // A getter may build the format. It returns 0 if ICU cannot make one.
    auto* format = impl_->decimalFormat();
    return format ? format->getMinimumIntegerDigits() : 0;
}

void NSNumberFormatter::setMinimumIntegerDigits(int64_t digits)
{
    std::lock_guard lock(mutex_);
    // A negative count is stored as 0.
    impl_->minimumIntegerDigits = std::max<int64_t>(digits, 0);
    impl_->format.reset();
}

int64_t NSNumberFormatter::minimumFractionDigits() const
{
    std::lock_guard lock(mutex_);
    if (impl_->minimumFractionDigits) return *impl_->minimumFractionDigits;
    auto* format = impl_->decimalFormat();
    return format ? format->getMinimumFractionDigits() : 0;
}

void NSNumberFormatter::setMinimumFractionDigits(int64_t digits)
{
    std::lock_guard lock(mutex_);
    impl_->minimumFractionDigits = std::max<int64_t>(digits, 0);
    // An explicit maximum is lifted to keep it no lower than the minimum: with a maximum of 2,
    // setting the minimum to 4 makes the maximum 4. An unset maximum is left to ICU.
    if (impl_->maximumFractionDigits && *impl_->maximumFractionDigits < digits) impl_->maximumFractionDigits = digits;
    impl_->format.reset();
}

int64_t NSNumberFormatter::maximumFractionDigits() const
{
    std::lock_guard lock(mutex_);
    if (impl_->maximumFractionDigits) return *impl_->maximumFractionDigits;
    auto* format = impl_->decimalFormat();
    return format ? format->getMaximumFractionDigits() : 0;
}

void NSNumberFormatter::setMaximumFractionDigits(int64_t digits)
{
    std::lock_guard lock(mutex_);
    impl_->maximumFractionDigits = std::max<int64_t>(digits, 0);
    // An explicit minimum is lowered to match: with a minimum of 3, setting the maximum to 1 makes
    // the minimum 1.
    if (impl_->minimumFractionDigits && *impl_->minimumFractionDigits > digits) impl_->minimumFractionDigits = digits;
    impl_->format.reset();
}

bool NSNumberFormatter::usesGroupingSeparator() const
{
    std::lock_guard lock(mutex_);
    if (impl_->usesGroupingSeparator) return *impl_->usesGroupingSeparator;
    auto* format = impl_->decimalFormat();
    // Reports false when ICU cannot make a format.
    return format && format->isGroupingUsed();
}

void NSNumberFormatter::setUsesGroupingSeparator(bool uses)
{
    std::lock_guard lock(mutex_);
    impl_->usesGroupingSeparator = uses;
    impl_->format.reset();
}

double NSNumberFormatter::roundingIncrement() const
{
    std::lock_guard lock(mutex_);
    return impl_->roundingIncrement;
}

void NSNumberFormatter::setRoundingIncrement(double increment)
{
    std::lock_guard lock(mutex_);
    // Negative values and not-a-number (the comparison is false) are stored as 0, meaning no
    // increment.
    impl_->roundingIncrement = increment > 0 ? increment : 0;
    impl_->format.reset();
}

NSNumberFormatterRoundingMode NSNumberFormatter::roundingMode() const
{
    std::lock_guard lock(mutex_);
    return impl_->roundingMode;
}

void NSNumberFormatter::setRoundingMode(NSNumberFormatterRoundingMode mode)
{
    std::lock_guard lock(mutex_);
    impl_->roundingMode = mode;
    impl_->format.reset();
}

std::string NSNumberFormatter::stringFromNumber(double number) const
{
    std::lock_guard lock(mutex_);
    auto* format = impl_->decimalFormat();
    // Gives an empty string when ICU cannot make a format.
    if (!format) return {};
    icu::UnicodeString out;
    format->format(number, out);
    return IcuSupport::toUtf8(out);
}

std::optional<double> NSNumberFormatter::numberFromString(const std::string& text) const
{
    std::lock_guard lock(mutex_);
    auto* format = impl_->decimalFormat();
    if (!format) return std::nullopt;
    const icu::UnicodeString input = IcuSupport::toUnicode(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(input, result, position);
    // The whole text must be read. For "12abc", parsing stops at index 2 of 5, so the result is
    // nullopt.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // getDouble also converts an integer result; it fails only for a non-numeric result.
    const double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

std::optional<std::string> NSNumberFormatter::stringForObjectValue(const std::shared_ptr<NSNumber>& value) const
{
    // The null case gives nullopt.
    if (!value) return std::nullopt;
    const auto* decimalNumber = dynamic_cast<const NSDecimalNumber*>(value.get());
    const NSDecimal decimal = decimalNumber ? decimalNumber->decimalValue() : NSDecimal{};
    // Plain numbers and a not-a-number decimal go through the double path. That happens before the
    // lock is taken, because stringFromNumber locks the same non-recursive mutex itself.
    if (!decimalNumber || NSDecimalIsNotANumber(&decimal)) return stringFromNumber(value->doubleValue());

    // A decimal keeps all its digits: ICU formats its text, not a double near it.
    std::lock_guard lock(mutex_);
    auto* format = impl_->decimalFormat();
    // Gives an empty string, not nullopt, when ICU fails, just as stringFromNumber does.
    if (!format) return std::string();
    const std::string digits = NSDecimalString(&decimal);
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads the decimal text as a decimal number, so digits beyond a double's precision are
    // kept.
    format->format(icu::StringPiece(digits), out, nullptr, status);
    if (U_FAILURE(status)) return std::string();
    return IcuSupport::toUtf8(out);
}

// --- Archiving: only the settings that were made ---------------------------------------------------

void NSNumberFormatter::encodeWithCoder(NSCoder& coder) const
{
    // The base class's fields are written first, then this class's fields under the lock.
    NSFormatter::encodeWithCoder(coder);
    std::lock_guard lock(mutex_);
    coder.encodeInteger(impl_->style, "NSNumberFormatter.numberStyle");
    coder.encodeString(impl_->locale.localeIdentifier(), "NSNumberFormatter.localeIdentifier");
    // Only explicit digit counts are written. A count that was never set stays unset after
    // decoding and keeps following the style.
    auto encodeDigits = [&](const std::optional<int64_t>& digits, const char* key) {
        if (digits) coder.encodeInteger(*digits, key);
    };
    encodeDigits(impl_->minimumIntegerDigits, "NSNumberFormatter.minimumIntegerDigits");
    encodeDigits(impl_->minimumFractionDigits, "NSNumberFormatter.minimumFractionDigits");
    encodeDigits(impl_->maximumFractionDigits, "NSNumberFormatter.maximumFractionDigits");
    if (impl_->usesGroupingSeparator) coder.encodeBool(*impl_->usesGroupingSeparator, "NSNumberFormatter.usesGroupingSeparator");
    coder.encodeDouble(impl_->roundingIncrement, "NSNumberFormatter.roundingIncrement");
    coder.encodeInteger(impl_->roundingMode, "NSNumberFormatter.roundingMode");
}

NSNumberFormatter::NSNumberFormatter(NSCoder& coder) : impl_(std::make_unique<Impl>())
{
    const int64_t style = coder.decodeIntegerForKey("NSNumberFormatter.numberStyle");
    const auto knownStyle = knownEnumerator(style, {NSNumberFormatterNoStyle, NSNumberFormatterDecimalStyle, NSNumberFormatterPercentStyle});
    // Only the three defined styles are accepted; 2, for example, is not one of them.
    if (!knownStyle) failForUnknownCase(coder, "NSNumberFormatter.numberStyle", style);
    impl_->style = *knownStyle;
    // When the key is absent, the current locale from Impl's initializer stays.
    if (auto identifier = coder.decodeStringForKey("NSNumberFormatter.localeIdentifier")) impl_->locale = NSLocale(*identifier);
    auto decodeDigits = [&](std::optional<int64_t>& digits, const char* key) {
        // containsValueForKey tells an unset count apart from an archived 0. A negative archived
        // count is stored as 0.
        if (coder.containsValueForKey(key)) digits = std::max<int64_t>(coder.decodeIntegerForKey(key), 0);
    };
    decodeDigits(impl_->minimumIntegerDigits, "NSNumberFormatter.minimumIntegerDigits");
    decodeDigits(impl_->minimumFractionDigits, "NSNumberFormatter.minimumFractionDigits");
    decodeDigits(impl_->maximumFractionDigits, "NSNumberFormatter.maximumFractionDigits");
    if (coder.containsValueForKey("NSNumberFormatter.usesGroupingSeparator"))
        impl_->usesGroupingSeparator = coder.decodeBoolForKey("NSNumberFormatter.usesGroupingSeparator");
    // A negative archived increment is stored as 0.
    impl_->roundingIncrement = std::max(coder.decodeDoubleForKey("NSNumberFormatter.roundingIncrement"), 0.0);
    const int64_t mode = coder.decodeIntegerForKey("NSNumberFormatter.roundingMode");
    // Modes outside 0 to 6 fall back to half-even; an archived 9, for example, decodes as
    // half-even.
    impl_->roundingMode = mode >= NSNumberFormatterRoundCeiling && mode <= NSNumberFormatterRoundHalfUp
                              ? NSNumberFormatterRoundingMode(mode)
                              : NSNumberFormatterRoundHalfEven;
}
