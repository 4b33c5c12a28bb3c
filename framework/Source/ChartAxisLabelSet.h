#pragma once
// The sets an axis keeps: tick locations (decimals, equal by value, so 1 and 1.0 are one location) and
// labels (one per tick location: labels compare by location, ChartAxisLabel.h). Both are ordered by
// value, which keeps the order of label layers, and so drawings, the same from run to run.

#include <memory>
#include <set>

#include "framework/Source/ChartAxisLabel.h"
#include "framework/Source/ChartUtilities.h"

struct ChartDecimalValueOrder {
    bool operator()(const NSDecimal& left, const NSDecimal& right) const { return ChartDecimalLessThan(left, right); }
};

struct ChartAxisLabelLocationOrder {
    bool operator()(const std::shared_ptr<ChartAxisLabel>& left, const std::shared_ptr<ChartAxisLabel>& right) const
    {
        return ChartDecimalLessThan(left->tickLocation(), right->tickLocation());
    }
};

using ChartTickLocationSet = std::set<NSDecimal, ChartDecimalValueOrder>;
// Labels must not change their tick location while they are in a set.
using ChartAxisLabelSet = std::set<std::shared_ptr<ChartAxisLabel>, ChartAxisLabelLocationOrder>;
