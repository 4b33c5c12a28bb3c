#pragma once
// ChartLegendDelegate: what a legend, or a plot drawing its legend swatch, may ask of a delegate about
// the swatches of the legend's entries. A plot asks its own layer delegate, when that is a
// ChartLegendDelegate. Every operation is optional: the defaults answer "does not answer" (an empty
// optional), and the legend's own swatch style is used. Not owned by the asker; main thread only.

#include <cstdint>
#include <memory>
#include <optional>

class ChartFill;
class ChartLegend;
class ChartLineStyle;
class ChartPlot;

class ChartLegendDelegate {
public:
    virtual ~ChartLegendDelegate() = default;

    // The fill of the swatch of the plot's entry at the index; a null fill counts as no answer.
    virtual std::optional<std::shared_ptr<ChartFill>> legendFillForSwatchAtIndexForPlot(ChartLegend* legend,
                                                                                       uint64_t index, ChartPlot* plot)
    {
        return std::nullopt;
    }
    // The border line style of that swatch; a null style counts as no answer.
    virtual std::optional<std::shared_ptr<ChartLineStyle>> legendLineStyleForSwatchAtIndexForPlot(ChartLegend* legend,
                                                                                                 uint64_t index,
                                                                                                 ChartPlot* plot)
    {
        return std::nullopt;
    }
};
