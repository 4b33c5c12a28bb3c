#pragma once
// Plot ranges in the chart tests: made from decimal strings and written as "{location, length}".

#include <memory>
#include <string>

#include "framework/Source/ChartPlotRange.h"
#include "tests/framework/ChartDrawingSupport.h"

namespace chart_test {

inline std::shared_ptr<ChartPlotRange> R(const char* location, const char* length)
{
    return ChartPlotRange::plotRangeWithLocation(D(location), D(length));
}

// "none" for a null range.
inline std::string text(const std::shared_ptr<ChartPlotRange>& range)
{
    if (!range) return "none";
    return "{" + S(range->location()) + ", " + S(range->length()) + "}";
}

}  // namespace chart_test
