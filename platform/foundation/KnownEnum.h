#pragma once
// Turning a number read from a file, an archive or a reply into an enumeration. The number is compared
// with the enumerators the reader knows before it becomes the enumeration type: a number that names
// none of them gives nothing (the reader then takes its format's unknown value or refuses the input),
// or, read from an archive, fails the decoding. A cast alone would let any number through (and is
// undefined for an enumeration without a fixed type).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class NSCoder;

// The enumerator of `known` whose value is `value`; empty when none has it.
template <typename E, typename T>
[[nodiscard]] constexpr std::optional<E> knownEnumerator(T value, std::initializer_list<E> known)
{
    static_assert(std::is_enum_v<E> && std::is_integral_v<T>);
    for (E enumerator : known) {
        if (std::cmp_equal(value, static_cast<std::underlying_type_t<E>>(enumerator))) return enumerator;
    }
    return std::nullopt;
}

// For an enumeration whose values run without a gap from `first` to `last`: the enumerator of that
// value, empty when `value` lies outside.
template <typename E, typename T>
[[nodiscard]] constexpr std::optional<E> enumeratorInRange(T value, E first, E last)
{
    static_assert(std::is_enum_v<E> && std::is_integral_v<T>);
    using U = std::underlying_type_t<E>;
    if (std::cmp_less(value, static_cast<U>(first)) || std::cmp_greater(value, static_cast<U>(last))) return std::nullopt;
    return static_cast<E>(static_cast<U>(value));
}

// Ends the decoding as failed (NSCoderReadCorruptError, NSCoder::failWithError): `number`, read from the
// archive as `name`, names no known case.
[[noreturn]] void failForUnknownCase(NSCoder& coder, const std::string& name, int64_t number);

// `number`, read from an archive as `name`, when it lies in first..last; any other number fails the
// decoding (failForUnknownCase).
int64_t checkedArchiveNumber(NSCoder& coder, const std::string& name, int64_t number, int64_t first, int64_t last);

// The 64-bit number under `key`, checked as checkedArchiveNumber does.
int64_t decodeNumberInRangeForKey(NSCoder& coder, const std::string& key, int64_t first, int64_t last);

// The enumerator stored under `key` of an enumeration whose values run without a gap from `first` to
// `last`; any other number fails the decoding.
template <typename E>
[[nodiscard]] E decodeEnumeratorForKey(NSCoder& coder, const std::string& key, E first, E last)
{
    static_assert(std::is_enum_v<E>);
    return static_cast<E>(decodeNumberInRangeForKey(coder, key, static_cast<int64_t>(first), static_cast<int64_t>(last)));
}

// As decodeEnumeratorForKey, for a number already read (from a sequential archive) as `name`.
template <typename E>
[[nodiscard]] E checkedEnumerator(NSCoder& coder, const std::string& name, int64_t number, E first, E last)
{
    static_assert(std::is_enum_v<E>);
    return static_cast<E>(checkedArchiveNumber(coder, name, number, static_cast<int64_t>(first), static_cast<int64_t>(last)));
}
