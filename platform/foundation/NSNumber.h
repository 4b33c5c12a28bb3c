#pragma once
// NSNumber: an immutable object holding one C number, shared by std::shared_ptr (arrays of numbers,
// plot points, archived values). NSDecimalNumber (NSDecimalNumber.h) is the subclass that holds a
// decimal.
//
// Reading a number as another C type converts as C does, made total: a floating-point value drops its
// fraction, not-a-number reads as 0 and magnitudes beyond 64 bits saturate; the narrower integer
// accessors then keep the low bits of the 64-bit value (charValue of 300 is 44), and an unsigned
// accessor of a negative value gives its two's complement.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSComparisonResult.h"
#include "platform/foundation/NSDecimal.h"

class NSNumber : public NSCoding {
public:
    static std::shared_ptr<NSNumber> numberWithBool(bool value);
    static std::shared_ptr<NSNumber> numberWithChar(int8_t value);
    static std::shared_ptr<NSNumber> numberWithUnsignedChar(uint8_t value);
    static std::shared_ptr<NSNumber> numberWithShort(int16_t value);
    static std::shared_ptr<NSNumber> numberWithUnsignedShort(uint16_t value);
    static std::shared_ptr<NSNumber> numberWithInt(int32_t value);
    static std::shared_ptr<NSNumber> numberWithUnsignedInt(uint32_t value);
    static std::shared_ptr<NSNumber> numberWithLong(int64_t value);
    static std::shared_ptr<NSNumber> numberWithUnsignedLong(uint64_t value);
    static std::shared_ptr<NSNumber> numberWithLongLong(int64_t value);
    static std::shared_ptr<NSNumber> numberWithUnsignedLongLong(uint64_t value);
    static std::shared_ptr<NSNumber> numberWithInteger(int64_t value);
    static std::shared_ptr<NSNumber> numberWithUnsignedInteger(uint64_t value);
    static std::shared_ptr<NSNumber> numberWithFloat(float value);
    static std::shared_ptr<NSNumber> numberWithDouble(double value);

    // initWithCoder: (archives keep the C type and the value).
    explicit NSNumber(NSCoder& coder);

    // The platform's type encoding of the C type held: "c" "C" "s" "S" "i" "I" "q" "Q" "f" "d" ("c" for a
    // boolean, as the platform encodes it; "q" and "Q" for the long and integer kinds).
    virtual const char* objCType() const;

    virtual bool boolValue() const;
    int8_t charValue() const { return int8_t(longLongValue()); }
    uint8_t unsignedCharValue() const { return uint8_t(unsignedLongLongValue()); }
    int16_t shortValue() const { return int16_t(longLongValue()); }
    uint16_t unsignedShortValue() const { return uint16_t(unsignedLongLongValue()); }
    int32_t intValue() const { return int32_t(longLongValue()); }
    uint32_t unsignedIntValue() const { return uint32_t(unsignedLongLongValue()); }
    int64_t longValue() const { return longLongValue(); }
    uint64_t unsignedLongValue() const { return unsignedLongLongValue(); }
    virtual int64_t longLongValue() const;
    virtual uint64_t unsignedLongLongValue() const;
    int64_t integerValue() const { return longLongValue(); }
    uint64_t unsignedIntegerValue() const { return unsignedLongLongValue(); }
    virtual float floatValue() const;
    virtual double doubleValue() const;
    // Integers exactly; floating-point values through their shortest text (0.1 gives exactly 0.1).
    virtual NSDecimal decimalValue() const;

    // "42", "0.1", "1" for true; a decimal number's decimal text.
    virtual std::string stringValue() const;
    std::string description() const { return stringValue(); }
    // As stringValue, with the decimal separator of the named locale ("de_DE").
    virtual std::string descriptionWithLocale(std::string_view localeIdentifier) const;

    // Orders by value across kinds: integers exactly, a decimal number against anything through decimals,
    // otherwise as floating point. Not-a-number is ordered before every number and the same as itself.
    virtual NSComparisonResult compare(const NSNumber& other) const;
    bool isEqualToNumber(const NSNumber& other) const { return compare(other) == NSOrderedSame; }
    // Equal numbers have equal hashes, whatever their kinds.
    size_t hash() const;

    std::string classForCoder() const override { return "NSNumber"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    enum class Kind : uint8_t {
        Bool, Char, UnsignedChar, Short, UnsignedShort, Int, UnsignedInt, LongLong, UnsignedLongLong, Float, Double,
    };
    NSNumber() = default;
    NSNumber(Kind kind, int64_t value) : kind_(kind), signed_(value) {}
    NSNumber(Kind kind, uint64_t value) : kind_(kind), unsigned_(value) {}
    NSNumber(Kind kind, double value) : kind_(kind), real_(value) {}

    virtual bool holdsDecimal() const { return false; }

private:
    bool isUnsignedKind() const;
    bool isFloatingKind() const { return kind_ == Kind::Float || kind_ == Kind::Double; }

    Kind kind_ = Kind::Int;
    int64_t signed_ = 0;     // Bool, Char, Short, Int, LongLong
    uint64_t unsigned_ = 0;  // the unsigned kinds
    double real_ = 0;        // Float (exactly the float), Double
};
