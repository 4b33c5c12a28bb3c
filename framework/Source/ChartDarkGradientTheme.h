#pragma once
// ChartDarkGradientTheme: the built-in theme "Dark Gradients" (dark grey gradients, grey axes with white labels); not a public class. Made through
// ChartTheme::themeNamed("Dark Gradients"); archives as a ChartTheme.

#include "framework/Source/ChartXYTheme.h"

class ChartDarkGradientTheme : public ChartXYTheme {
public:
    static constexpr const char* kName = "Dark Gradients";
    std::string name() const override { return kName; }
    void applyThemeToBackground(ChartGraph* graph) override;
    void applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame) override;
    void applyThemeToAxisSet(ChartAxisSet* axisSet) override;
};
