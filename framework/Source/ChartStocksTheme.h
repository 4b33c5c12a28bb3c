#pragma once
// ChartStocksTheme: the built-in theme "Stocks" (black background, a blue frame with a hard edge in the middle, white axes); not a public class. Made through
// ChartTheme::themeNamed("Stocks"); archives as a ChartTheme.

#include "framework/Source/ChartXYTheme.h"

class ChartStocksTheme : public ChartXYTheme {
public:
    static constexpr const char* kName = "Stocks";
    std::string name() const override { return kName; }
    void applyThemeToBackground(ChartGraph* graph) override;
    void applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame) override;
    void applyThemeToAxisSet(ChartAxisSet* axisSet) override;
};
