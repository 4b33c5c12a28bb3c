#pragma once
// ChartAnimationNSDecimalPeriod: the animation period of a decimal property, made by
// ChartAnimationPeriod::periodWithStartDecimal; private to the chart's animation code. An absent start or end
// counts as zero when the period tests whether the object's value lies between them.
// In-between values are computed in decimal arithmetic (ChartAnimationPeriod::tweenDecimal).

#include <optional>

#include "framework/Source/ChartAnimationPeriod.h"

class ChartAnimationNSDecimalPeriod : public ChartAnimationPeriod {
public:
    ChartAnimationNSDecimalPeriod(std::optional<NSDecimal> start, NSDecimal end, double duration, double delay);

    void setStartValueFromObject(const ChartAnimatable& object, const std::string& getter) override;
    ChartAnimationValue tweenedValueForProgress(CGFloat progress) const override;
    bool canStartWithValueFromObject(const ChartAnimatable& object, const std::string& getter) const override;
};
