#pragma once
// ChartAnimationCGSizePeriod: the animation period of a size property, made by
// ChartAnimationPeriod::periodWithStartSize; private to the chart's animation code. An absent start or end
// counts as zero when the period tests whether the object's value lies between them.

#include <optional>

#include "framework/Source/ChartAnimationPeriod.h"

class ChartAnimationCGSizePeriod : public ChartAnimationPeriod {
public:
    ChartAnimationCGSizePeriod(std::optional<CGSize> start, CGSize end, double duration, double delay);

    void setStartValueFromObject(const ChartAnimatable& object, const std::string& getter) override;
    ChartAnimationValue tweenedValueForProgress(CGFloat progress) const override;
    bool canStartWithValueFromObject(const ChartAnimatable& object, const std::string& getter) const override;
};
