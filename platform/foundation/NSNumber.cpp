/*
 * Stores a number as a kind tag plus one of three fields, signed_, unsigned_ or real_, chosen by
 * the kind when the number is made. Every accessor converts from the field the kind selects, so
 * any value reads back through any getter. Comparing and hashing work across kinds by value, not
 * by kind. Coding writes the type letter under NS.type and the value under NS.value; the decoding
 * constructor reverses this and fails on an unknown letter.
 */
#include "platform/foundation/NSNumber.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSString.h"

namespace {

// Registers the class under the name "NSNumber", the name the unarchiver's class registry looks up
// to make these objects.
const NSCodingRegistrar<NSNumber> registrarOfNSNumber("NSNumber");

// The integer part of a floating-point value as a 64-bit integer: not-a-number is 0, beyond the range
// saturates (the defined answer that C leaves open).
int64_t saturatedInt64(double v)
{
    if (std::isnan(v)) return 0;
    // The bounds are ±2^63, so a value at or beyond either end gives that limit. Otherwise the
    // fraction is dropped toward zero: -3.7 gives -3, and 1e19 gives INT64_MAX.
    if (v >= 9.2233720368547758e18) return INT64_MAX;
    if (v <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(v);
}

uint64_t saturatedUInt64(double v)
{
    if (std::isnan(v)) return 0;
    // Negative values go through the signed conversion and then wrap: -1.0 gives UINT64_MAX, while
    // -0.5 truncates to 0.
    if (v < 0) return uint64_t(saturatedInt64(v));
    if (v >= 1.8446744073709552e19) return UINT64_MAX;
    return uint64_t(v);
}

template <class F>
std::string shortestText(F v)
{
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same value of type
    // F, so 0.1f prints as "0.1" rather than the digits of its widening to double.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::shared_ptr<NSNumber> NSNumber::numberWithBool(bool value)
{
    // A bool is kept as 0 or 1 in the signed field.
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::Bool, int64_t(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithChar(int8_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::Char, int64_t(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedChar(uint8_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::UnsignedChar, uint64_t(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithShort(int16_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::Short, int64_t(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedShort(uint16_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::UnsignedShort, uint64_t(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithInt(int32_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::Int, int64_t(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedInt(uint32_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::UnsignedInt, uint64_t(value)));
}
// Long, long long and integer all share the LongLong kind and so report "q".
std::shared_ptr<NSNumber> NSNumber::numberWithLong(int64_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::LongLong, value));
}
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedLong(uint64_t value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::UnsignedLongLong, value));
}
std::shared_ptr<NSNumber> NSNumber::numberWithLongLong(int64_t value) { return numberWithLong(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedLongLong(uint64_t value) { return numberWithUnsignedLong(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithInteger(int64_t value) { return numberWithLong(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedInteger(uint64_t value) { return numberWithUnsignedLong(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithFloat(float value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::Float, double(value)));
}
std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double value)
{
    return std::shared_ptr<NSNumber>(new NSNumber(Kind::Double, value));
}

bool NSNumber::isUnsignedKind() const
{
    return kind_ == Kind::UnsignedChar || kind_ == Kind::UnsignedShort || kind_ == Kind::UnsignedInt ||
           kind_ == Kind::UnsignedLongLong;
}

const char* NSNumber::objCType() const
{
    switch (kind_) {
    // Bool reports the same type as Char; only encodeWithCoder tells them apart, by writing "B".
    case Kind::Bool: return "c";
    case Kind::Char: return "c";
    case Kind::UnsignedChar: return "C";
    case Kind::Short: return "s";
    case Kind::UnsignedShort: return "S";
    case Kind::Int: return "i";
    case Kind::UnsignedInt: return "I";
    case Kind::LongLong: return "q";
    case Kind::UnsignedLongLong: return "Q";
    case Kind::Float: return "f";
    case Kind::Double: return "d";
    }
    return "i";
}

bool NSNumber::boolValue() const
{
    // Any nonzero value is true, NaN included, since NaN != 0.
    if (isFloatingKind()) return real_ != 0;
    if (isUnsignedKind()) return unsigned_ != 0;
    return signed_ != 0;
}

int64_t NSNumber::longLongValue() const
{
    if (isFloatingKind()) return saturatedInt64(real_);
    // Unsigned values above INT64_MAX wrap: UINT64_MAX reads as -1.
    if (isUnsignedKind()) return int64_t(unsigned_);
    return signed_;
}

uint64_t NSNumber::unsignedLongLongValue() const
{
    if (isFloatingKind()) return saturatedUInt64(real_);
    if (isUnsignedKind()) return unsigned_;
    return uint64_t(signed_);
}

float NSNumber::floatValue() const
{
    if (isFloatingKind()) return float(real_);
    if (isUnsignedKind()) return float(unsigned_);
    return float(signed_);
}

double NSNumber::doubleValue() const
{
    if (isFloatingKind()) return real_;
    if (isUnsignedKind()) return double(unsigned_);
    return double(signed_);
}

NSDecimal NSNumber::decimalValue() const
{
    // A Float goes through float so that the decimal is built from the stored single-precision
    // value.
    if (kind_ == Kind::Float) return NSDecimalFromFloat(float(real_));
    if (kind_ == Kind::Double) return NSDecimalFromDouble(real_);
    if (isUnsignedKind()) return NSDecimalFromUInt64(unsigned_);
    return NSDecimalFromInt64(signed_);
}

std::string NSNumber::stringValue() const
{
    if (kind_ == Kind::Float) return shortestText(float(real_));
    if (kind_ == Kind::Double) return shortestText(real_);
    if (isUnsignedKind()) return std::to_string(unsigned_);
    return std::to_string(signed_);
}

std::string NSNumber::descriptionWithLocale(std::string_view localeIdentifier) const
{
    // Integers, and any call without a locale, get the plain stringValue text.
    if (!isFloatingKind() || localeIdentifier.empty()) return stringValue();
    NSDecimal d = decimalValue();
    if (NSDecimalIsNotANumber(&d)) return stringValue();   // nan, inf, and values beyond the decimal range
    std::string text = stringValue();
    // For example, 1e21 as a double prints as "1e+21" and is returned unchanged.
    if (text.find('e') != std::string::npos) return text;   // exponent form has no separator to localise
    return NSDecimalString(&d, localeIdentifier);
}

NSComparisonResult NSNumber::compare(const NSNumber& other) const
{
    if (other.holdsDecimal()) {
        NSDecimal a = decimalValue(), b = other.decimalValue();
        return NSDecimalCompare(&a, &b);
    }
    auto order = [](auto a, auto b) {
        return a < b ? NSOrderedAscending : (b < a ? NSOrderedDescending : NSOrderedSame);
    };
    if (!isFloatingKind() && !other.isFloatingKind()) {
        auto wide = [](const NSNumber& n) {
            // Widening both values to 128 bits orders mixed signs exactly: UINT64_MAX compares
            // above -1, which a plain 64-bit cast would reverse.
            return n.isUnsignedKind() ? __int128(n.unsigned_) : __int128(n.signed_);
        };
        return order(wide(*this), wide(other));
    }
    // long double holds every 64-bit integer exactly, so mixed comparisons stay exact.
    auto real = [](const NSNumber& n) -> long double {
        if (n.isFloatingKind()) return n.real_;
        return n.isUnsignedKind() ? (long double)n.unsigned_ : (long double)n.signed_;
    };
    long double a = real(*this), b = real(other);
    // NaN sorts below every other value and equals another NaN, so the order stays total: NaN
    // against 0 answers ascending.
    if (std::isnan(a) || std::isnan(b)) {
        if (std::isnan(a) && std::isnan(b)) return NSOrderedSame;
        return std::isnan(a) ? NSOrderedAscending : NSOrderedDescending;
    }
    return order(a, b);
}

size_t NSNumber::hash() const
{
    // Equal values have equal doubles whatever their kinds; -0 and 0 hash alike, as do all NaNs.
    double v = doubleValue();
    // Turns -0 into +0, since the two compare equal but std::hash<double> may tell them apart.
    if (v == 0) v = 0;
    // Every NaN gets the same fixed hash, whatever its payload.
    if (std::isnan(v)) return 0x7ff8;
    return std::hash<double>{}(v);
}

void NSNumber::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeString(kind_ == Kind::Bool ? "B" : objCType(), "NS.type");
    // A Bool is written as a bool and the floating kinds as a double. Unsigned kinds travel as the
    // same 64 bits in a signed field: UINT64_MAX is written as -1, and the decoding constructor's
    // cast turns it back.
    if (kind_ == Kind::Bool) coder.encodeBool(signed_ != 0, "NS.value");
    else if (isFloatingKind()) coder.encodeDouble(real_, "NS.value");
    else if (isUnsignedKind()) coder.encodeInt64(int64_t(unsigned_), "NS.value");   // the bit pattern
    else coder.encodeInt64(signed_, "NS.value");
}

NSNumber::NSNumber(NSCoder& coder)
{
    const std::string type = coder.decodeStringForKey("NS.type").value_or("");
    static const std::pair<const char*, Kind> kinds[] = {
        {"B", Kind::Bool}, {"c", Kind::Char}, {"C", Kind::UnsignedChar}, {"s", Kind::Short},
        {"S", Kind::UnsignedShort}, {"i", Kind::Int}, {"I", Kind::UnsignedInt}, {"q", Kind::LongLong},
        {"Q", Kind::UnsignedLongLong}, {"f", Kind::Float}, {"d", Kind::Double},
    };
    bool known = false;
    // A linear search over the eleven letters. The whole string must match exactly, so "qq" or ""
    // is unknown.
    for (const auto& [name, kind] : kinds) {
        if (type == name) {
            kind_ = kind;
            known = true;
        }
    }
    if (!known) {
        // An unknown letter is reported through the coder's failWithError, with the letter quoted
        // in the description.
        coder.failWithError(NSError::errorWithDomain(
            NSCocoaErrorDomain, NSCoderReadCorruptError,
            {{NSLocalizedDescriptionKey, Value(NSString::format("number of unknown type '%s'", type))}}));
    }
    // A Float is narrowed back through float, so it holds what numberWithFloat would have stored
    // even if the archive carried more precision.
    if (kind_ == Kind::Bool) signed_ = coder.decodeBoolForKey("NS.value");
    else if (isFloatingKind()) real_ = kind_ == Kind::Float ? double(float(coder.decodeDoubleForKey("NS.value")))
                                                            : coder.decodeDoubleForKey("NS.value");
    else if (isUnsignedKind()) unsigned_ = uint64_t(coder.decodeInt64ForKey("NS.value"));
    else signed_ = coder.decodeInt64ForKey("NS.value");
}
