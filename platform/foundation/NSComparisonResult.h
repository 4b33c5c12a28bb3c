#pragma once
// The platform's three-way comparison result, as the decimal and number comparisons answer it.

#include <cstdint>

enum NSComparisonResult : int64_t {
    NSOrderedAscending = -1,   // the left operand is smaller
    NSOrderedSame = 0,
    NSOrderedDescending = 1,   // the left operand is larger
};
