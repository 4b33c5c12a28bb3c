#pragma once
// ChartAnimationPlotRangePeriod: the animation period of a plot-range property, made by
// ChartAnimationPeriod::periodWithStartPlotRange; private to the chart's animation code. Location and
// length move each in decimal arithmetic (ChartAnimationPeriod::tweenDecimal), and each in-between value
// is a new range. Whether the object's range lies between start and end is a matter of locations only,
// the lengths play no part; an absent range counts as one at location zero.

#include <memory>

#include "framework/Source/ChartAnimationPeriod.h"

class ChartAnimationPlotRangePeriod : public ChartAnimationPeriod {
public:
    // Keeps copies of the ranges; a null start is absent.
    ChartAnimationPlotRangePeriod(const std::shared_ptr<ChartPlotRange>& start,
                                  const std::shared_ptr<ChartPlotRange>& end, double duration, double delay);

    // Keeps a copy of the object's range (none when the object has none).
    void setStartValueFromObject(const ChartAnimatable& object, const std::string& getter) override;
    ChartAnimationValue tweenedValueForProgress(CGFloat progress) const override;
    bool canStartWithValueFromObject(const ChartAnimatable& object, const std::string& getter) const override;
};
