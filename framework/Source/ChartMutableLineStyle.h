#pragma once
// ChartMutableLineStyle: the line style a caller builds (ChartLineStyle.h). Its setters are plain
// stores; the object fields are kept, not copied. Holders take a copy().

#include <memory>
#include <string>

#include "framework/Source/ChartLineStyle.h"

class ChartMutableLineStyle : public ChartLineStyle {
public:
    ChartMutableLineStyle() = default;
    explicit ChartMutableLineStyle(NSCoder& coder) : ChartLineStyle(coder) {}

    static std::shared_ptr<ChartMutableLineStyle> lineStyle();

    using ChartLineStyle::setDashPattern;
    using ChartLineStyle::setLineCap;
    using ChartLineStyle::setLineColor;
    using ChartLineStyle::setLineFill;
    using ChartLineStyle::setLineGradient;
    using ChartLineStyle::setLineJoin;
    using ChartLineStyle::setLineWidth;
    using ChartLineStyle::setMiterLimit;
    using ChartLineStyle::setPatternPhase;

    // Defined beside the class's archive registration, so that a program making mutable styles links
    // the registration too.
    std::string classForCoder() const override;
};
