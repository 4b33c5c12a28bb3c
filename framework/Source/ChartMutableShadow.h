#pragma once
// ChartMutableShadow: the shadow a caller builds (ChartShadow.h); the colour is kept, not copied.
// Holders take a copy().

#include <memory>
#include <string>

#include "framework/Source/ChartShadow.h"

class ChartMutableShadow : public ChartShadow {
public:
    ChartMutableShadow() = default;
    explicit ChartMutableShadow(NSCoder& coder) : ChartShadow(coder) {}

    static std::shared_ptr<ChartMutableShadow> shadow();

    using ChartShadow::setShadowBlurRadius;
    using ChartShadow::setShadowColor;
    using ChartShadow::setShadowOffset;

    // Defined beside the class's archive registration, so that a program making mutable styles links
    // the registration too.
    std::string classForCoder() const override;
};
