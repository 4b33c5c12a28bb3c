#pragma once
// ChartXYTheme: the base of the built-in themes (not a public class). Its graph class is ChartXYGraph,
// and newGraph builds a 200 x 200 graph with paddings of 60 and both plot ranges from -1 to 0, styled by
// the theme. It also holds what the built-in themes share: the common settings of a styled axis and the
// makers of their line and text styles. Archives as a ChartTheme (by name).

#include <memory>

#include "framework/Source/ChartTheme.h"

class ChartAxis;
class ChartColor;
class ChartLineStyle;
class ChartMutableLineStyle;
class ChartMutableTextStyle;
class ChartTextStyle;

class ChartXYTheme : public ChartTheme {
public:
    // init: graph class ChartXYGraph.
    ChartXYTheme();

    std::string name() const override { return "ChartXYTheme"; }
    // A new graph of the graph class (ChartXYGraph when none), owned by the caller.
    std::shared_ptr<ChartGraph> newGraph() override;

protected:
    // The settings every built-in theme gives an axis it styles: fixed interval 0.5 crossing at 0, ticks
    // on both sides, 4 minor ticks, tick lengths 7 and 5, the major style for the axis line and major
    // ticks, the text style for labels and title.
    static void applyThemeToAxis(ChartAxis& axis, const std::shared_ptr<ChartLineStyle>& majorLineStyle,
                                 const std::shared_ptr<ChartLineStyle>& minorLineStyle,
                                 const std::shared_ptr<ChartTextStyle>& textStyle,
                                 const std::shared_ptr<ChartTextStyle>& minorTickTextStyle);
    // The axis set's x and y axes (an XY axis set; another kind is left alone), labels in 14 and minor tick
    // labels in 12 points of the colour; the x axis's minor tick labels take the 14-point style when
    // `xMinorTickLabelsAsLabels`.
    static void applyThemeToXYAxes(ChartAxisSet* axisSet, const std::shared_ptr<ChartLineStyle>& majorLineStyle,
                                   const std::shared_ptr<ChartLineStyle>& minorLineStyle,
                                   const std::shared_ptr<ChartColor>& textColor, bool xMinorTickLabelsAsLabels);
    // Every axis of the set, in order, with 14-point labels and 12-point minor tick labels.
    static void applyThemeToEveryAxis(ChartAxisSet* axisSet, const std::shared_ptr<ChartLineStyle>& majorLineStyle,
                                      const std::shared_ptr<ChartLineStyle>& minorLineStyle,
                                      const std::shared_ptr<ChartColor>& textColor);
    // A new line style (cap 0 butt, 1 round, 2 square) and a new text style.
    static std::shared_ptr<ChartMutableLineStyle> lineStyle(const std::shared_ptr<ChartColor>& color, CGFloat width,
                                                            int32_t cap = 0);
    static std::shared_ptr<ChartMutableTextStyle> textStyle(const std::shared_ptr<ChartColor>& color, CGFloat fontSize);
};
