#pragma once
// The chart the scatter benchmark draws, shared by the small program (scatter-png.cpp) and the in-process
// benchmark: a 750 x 600 white XY graph fitted to the points, one scatter plot with a 1-point line and a
// small filled circle at each point, automatic labelled ticks, major grid lines, axis titles "day" and
// "reps". Header-only.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSymbol.h"
#include "framework/Source/ChartScatterPlot.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"

namespace scatter_bench {

struct Points : ChartPlotDataSource {
    std::vector<double> xs, ys;
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return xs.size(); }
    std::optional<std::span<const double>> doublesForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        const std::vector<double>& column = field == ChartScatterPlotFieldX ? xs : ys;
        return std::span<const double>(column.data() + range.location, range.length);
    }
};

// The numbers of one "x y" line: 0 for a blank line, 2 for two numbers and nothing else, 1 otherwise.
inline int parseLine(const char* line, double& x, double& y)
{
    const char* const end = line + std::strlen(line);
    auto skipBlanks = [end](const char* p) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        return p;
    };
    const char* p = skipBlanks(line);
    if (p == end) return 0;
    auto read = std::from_chars(p, end, x);
    if (read.ec != std::errc() || read.ptr == end || !std::isspace(static_cast<unsigned char>(*read.ptr))) return 1;
    p = skipBlanks(read.ptr);
    read = std::from_chars(p, end, y);
    if (read.ec != std::errc()) return 1;
    return skipBlanks(read.ptr) == end ? 2 : 1;
}

// Reads "x y" lines (blank lines skipped). On a malformed line or a file that cannot be read: false,
// with the reason in `error`.
inline bool readPoints(const char* path, Points& points, std::string& error)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    char line[256];
    int number = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file)) {
        ++number;
        double x = 0, y = 0;
        const int fields = parseLine(line, x, y);
        if (fields == 0) continue;
        if (fields != 2) {
            error = std::string(path) + ":" + std::to_string(number) + ": expected two numbers \"x y\"";
            ok = false;
        }
        points.xs.push_back(x);
        points.ys.push_back(y);
    }
    std::fclose(file);
    return ok;
}

inline std::shared_ptr<ChartMutableLineStyle> line(CGFloat width, std::shared_ptr<ChartColor> color)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(std::move(color));
    return style;
}

struct Chart {
    std::shared_ptr<ChartXYGraph> graph;
    std::shared_ptr<ChartScatterPlot> plot;
};

// The graph and its plot on the points (not owned: they must outlive the chart). Call fit() after a reload.
inline Chart makeChart(const std::shared_ptr<Points>& points)
{
    Chart chart;
    chart.graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 750, 600));
    auto& graph = *chart.graph;
    graph.setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    graph.setPaddingLeft(10), graph.setPaddingTop(10), graph.setPaddingRight(10), graph.setPaddingBottom(10);
    graph.plotAreaFrame()->setPaddingLeft(60);
    graph.plotAreaFrame()->setPaddingBottom(50);
    graph.plotAreaFrame()->setPaddingTop(10);
    graph.plotAreaFrame()->setPaddingRight(20);

    chart.plot = std::make_shared<ChartScatterPlot>();
    chart.plot->setDataSource(points);
    chart.plot->setDataLineStyle(line(1, ChartColor::blueColor()));
    auto circle = ChartPlotSymbol::ellipsePlotSymbol();
    circle->setSize(CGSizeMake(3, 3));
    circle->setFill(ChartFill::fillWithColor(ChartColor::blueColor()));
    circle->setLineStyle(nullptr);
    chart.plot->setPlotSymbol(circle);
    graph.addPlot(chart.plot, graph.defaultPlotSpace());

    auto axes = std::static_pointer_cast<ChartXYAxisSet>(graph.axisSet());
    auto labels = ChartMutableTextStyle::textStyle();
    labels->setFontSize(11);
    auto titles = ChartMutableTextStyle::textStyle();
    titles->setFontSize(13);
    for (const auto& [axis, title, offset] : {std::tuple{axes->xAxis(), "day", 30.0}, {axes->yAxis(), "reps", 45.0}}) {
        axis->setLabelingPolicy(ChartAxisLabelingPolicyAutomatic);
        axis->setTickDirection(ChartSignNegative);
        axis->setAxisLineStyle(line(1, ChartColor::blackColor()));
        axis->setMajorTickLineStyle(line(1, ChartColor::blackColor()));
        axis->setMinorTickLineStyle(nullptr);
        axis->setMajorGridLineStyle(line(0.5, ChartColor::lightGrayColor()));
        axis->setLabelTextStyle(labels);
        axis->setTitleTextStyle(titles);
        axis->setTitle(std::string(title));
        axis->setTitleOffset(offset);
    }
    return chart;
}

// Reloads the plot and fits the plot space to its points, the axes crossing at the lower-left corner.
inline void reloadAndFit(Chart& chart)
{
    chart.plot->reloadData();
    auto space = std::static_pointer_cast<ChartXYPlotSpace>(chart.graph->defaultPlotSpace());
    space->scaleToFitPlots({chart.plot});
    auto axes = std::static_pointer_cast<ChartXYAxisSet>(chart.graph->axisSet());
    axes->xAxis()->setOrthogonalCoordinateDecimal(space->yRange()->location());
    axes->yAxis()->setOrthogonalCoordinateDecimal(space->xRange()->location());
}

}  // namespace scatter_bench
