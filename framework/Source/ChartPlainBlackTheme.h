#pragma once
// ChartPlainBlackTheme: the built-in theme "Plain Black" (black background and frame, white axes); not a public class. Made through
// ChartTheme::themeNamed("Plain Black"); archives as a ChartTheme.

#include "framework/Source/ChartXYTheme.h"

class ChartPlainBlackTheme : public ChartXYTheme {
public:
    static constexpr const char* kName = "Plain Black";
    std::string name() const override { return kName; }
    void applyThemeToBackground(ChartGraph* graph) override;
    void applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame) override;
    void applyThemeToAxisSet(ChartAxisSet* axisSet) override;
};
