#pragma once
// ChartPlainWhiteTheme: the built-in theme "Plain White" (white background and frame, grey and black axes); not a public class. Made through
// ChartTheme::themeNamed("Plain White"); archives as a ChartTheme.

#include "framework/Source/ChartXYTheme.h"

class ChartPlainWhiteTheme : public ChartXYTheme {
public:
    static constexpr const char* kName = "Plain White";
    std::string name() const override { return kName; }
    void applyThemeToBackground(ChartGraph* graph) override;
    void applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame) override;
    void applyThemeToAxisSet(ChartAxisSet* axisSet) override;
};
