#pragma once
// ChartSlateTheme: the built-in theme "Slate" (slate-blue gradients, dark blue and black axes); not a public class. Made through
// ChartTheme::themeNamed("Slate"); archives as a ChartTheme.

#include "framework/Source/ChartXYTheme.h"

class ChartSlateTheme : public ChartXYTheme {
public:
    static constexpr const char* kName = "Slate";
    std::string name() const override { return kName; }
    void applyThemeToBackground(ChartGraph* graph) override;
    void applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame) override;
    void applyThemeToAxisSet(ChartAxisSet* axisSet) override;
};
