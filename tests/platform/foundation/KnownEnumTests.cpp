/*
 * Tests knownEnumerator and enumeratorInRange. These turn a raw integer into an enumeration value
 * only when the integer's whole value equals a listed enumerator or lies within an inclusive
 * range, and return nullopt otherwise. Cases pick numbers that would wrap onto valid enumerators
 * once narrowed to the enumeration's 8-bit or 32-bit underlying type. Further cases pass unsigned
 * 64-bit inputs whose bits read as a valid value when signed. Each must be refused, so the
 * comparison uses the input's own value before any narrowing.
 */
#include "platform/foundation/KnownEnum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// An 8-bit unsigned base, so 257 and -254 wrap onto its enumerators when narrowed.
enum class Byte : uint8_t { One = 1, Two = 2 };
enum class Signed : int32_t { MinusTwo = -2, MinusOne = -1, Zero = 0, One = 1, Two = 2, Three = 3 };

// 2^32 = 4294967296. Adding or subtracting it leaves the low 32 bits unchanged, which builds the
// wrapping cases.
constexpr int64_t k2To32 = int64_t{1} << 32;

// A number is an enumerator only when it equals one: a number that the enumeration's narrower type
// would wrap onto an enumerator (2^32 + 1 onto 1, 257 onto 1) names none.
TEST(KnownEnumTest, ANumberNamesAKnownEnumeratorOnlyByItsWholeValue)
{
    struct Case {
        const char* name;
        int64_t value;
        std::optional<Signed> known;   // among {MinusOne, One, Three}
    };
    const Case cases[] = {
        {"1", 1, Signed::One},
        {"3", 3, Signed::Three},
        {"-1", -1, Signed::MinusOne},
        {"2, between two known ones", 2, std::nullopt},
        {"2^32 + 1, which 32 bits wrap onto 1", k2To32 + 1, std::nullopt},
        {"2^32 - 1, which 32 bits wrap onto -1", k2To32 - 1, std::nullopt},
        {"-2^32 + 3, which 32 bits wrap onto 3", -k2To32 + 3, std::nullopt},
    };
    for (const Case& c : cases) {
        // Only the listed enumerators count: 2 is Signed::Two, but it is not in the list, so it
        // gives nullopt.
        EXPECT_EQ(knownEnumerator(c.value, {Signed::MinusOne, Signed::One, Signed::Three}), c.known) << "case " << c.name;
    }
    // All 64 bits set reads as -1 when taken as signed, yet it is refused because the unsigned
    // value is huge.
    EXPECT_EQ(knownEnumerator(std::numeric_limits<uint64_t>::max(), {Signed::MinusOne}), std::nullopt)
        << "case 2^64 - 1, which a signed type reads as -1";
    EXPECT_EQ(knownEnumerator(257, {Byte::One, Byte::Two}), std::nullopt) << "case 257, which 8 bits wrap onto 1";
    EXPECT_EQ(knownEnumerator(-254, {Byte::One, Byte::Two}), std::nullopt) << "case -254, which 8 bits wrap onto 2";
    // An unsigned 2 that fits the byte type is accepted.
    EXPECT_EQ(knownEnumerator(2u, {Byte::One, Byte::Two}), Byte::Two) << "case 2";
}

// A range's bounds are inclusive: the number just outside each is refused, and so is every number that
// lands inside only once wrapped.
TEST(KnownEnumTest, ANumberIsInARangeOnlyByItsWholeValue)
{
    struct Case {
        const char* name;
        int64_t value;
        std::optional<Signed> inRange;   // of MinusTwo..Three
    };
    const Case cases[] = {
        {"-2, the first", -2, Signed::MinusTwo},
        {"3, the last", 3, Signed::Three},
        {"0", 0, Signed::Zero},
        {"-3, just below", -3, std::nullopt},
        {"4, just above", 4, std::nullopt},
        {"2^32 - 2, which 32 bits wrap onto -2", k2To32 - 2, std::nullopt},
        {"2^32 + 3, which 32 bits wrap onto 3", k2To32 + 3, std::nullopt},
        {"the smallest 64-bit number", std::numeric_limits<int64_t>::min(), std::nullopt},
    };
    for (const Case& c : cases) {
        // The bounds are MinusTwo and Three inclusive. The smallest 64-bit number is refused
        // rather than wrapped.
        EXPECT_EQ(enumeratorInRange(c.value, Signed::MinusTwo, Signed::Three), c.inRange) << "case " << c.name;
    }
    // An unsigned input built from 2^32 + 1 is checked by its full value, not its low 32 bits.
    EXPECT_EQ(enumeratorInRange(uint64_t{k2To32 + 1}, Signed::MinusTwo, Signed::Three), std::nullopt)
        << "case unsigned 2^32 + 1, which 32 bits wrap onto 1";
    EXPECT_EQ(enumeratorInRange(258, Byte::One, Byte::Two), std::nullopt) << "case 258, which 8 bits wrap onto 2";
    EXPECT_EQ(enumeratorInRange(-255, Byte::One, Byte::Two), std::nullopt) << "case -255, which 8 bits wrap onto 1";
    // Byte has no zero enumerator, and 0 falls below the range One..Two.
    EXPECT_EQ(enumeratorInRange(0, Byte::One, Byte::Two), std::nullopt) << "case 0, just below";
    EXPECT_EQ(enumeratorInRange(1, Byte::One, Byte::Two), Byte::One) << "case 1, the first";
}

}  // namespace
