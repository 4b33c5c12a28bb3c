#pragma once
// NSIndexPath: a row in a section of a table, passed by value. Ordered by section, then row.

#include <compare>
#include <cstdint>
#include <string>

#include "platform/foundation/NSString.h"

struct NSIndexPath {
    int64_t section = 0;
    int64_t row = 0;

    static NSIndexPath indexPathForRow(int64_t row, int64_t section) { return NSIndexPath{section, row}; }

    std::string description() const { return NSString::format("<NSIndexPath {%lld, %lld}>", section, row); }

    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};
