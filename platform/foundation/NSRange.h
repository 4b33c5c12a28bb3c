#pragma once
// A range of a text or a list: a start and a length. For texts both count UTF-16 units, as the
// platform's do (NSString.h has the helpers).

#include <cstdint>

struct NSRange {
    uint64_t location = 0;
    uint64_t length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr uint64_t NSNotFound = INT64_MAX;

inline NSRange NSMakeRange(uint64_t location, uint64_t length) { return NSRange{location, length}; }
inline uint64_t NSMaxRange(NSRange range) { return range.location + range.length; }
