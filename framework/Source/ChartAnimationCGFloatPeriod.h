#pragma once
// ChartAnimationCGFloatPeriod: the animation period of a CGFloat property, made by
// ChartAnimationPeriod::periodWithStart; private to the chart's animation code. An absent start or end
// counts as zero when the period tests whether the object's value lies between them.

#include <optional>

#include "framework/Source/ChartAnimationPeriod.h"

class ChartAnimationCGFloatPeriod : public ChartAnimationPeriod {
public:
    ChartAnimationCGFloatPeriod(std::optional<CGFloat> start, CGFloat end, double duration, double delay);

    void setStartValueFromObject(const ChartAnimatable& object, const std::string& getter) override;
    ChartAnimationValue tweenedValueForProgress(CGFloat progress) const override;
    bool canStartWithValueFromObject(const ChartAnimatable& object, const std::string& getter) const override;
};
