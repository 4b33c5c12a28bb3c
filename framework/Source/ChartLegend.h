#pragma once
// ChartLegend: the bordered layer that lists a graph's plots. The graph shows it as the content layer of
// its legend annotation and offers it each touch after the plot-area frame. Its entries, swatches and
// layout come with the legend itself; so far it is a bordered layer that answers events as any layer
// does. Owned by the graph that shows it; main thread only.

#include <memory>

#include "framework/Source/ChartBorderedLayer.h"

class ChartFill;
class ChartLineStyle;

class ChartLegend : public ChartBorderedLayer {
public:
    ChartLegend() : ChartLegend(CGRectZero) {}
    explicit ChartLegend(CGRect newFrame);
    // initWithLayer: -- with the same swatch style.
    ChartLegend(const ChartLegend& layer, InitWithLayer tag)
        : ChartBorderedLayer(layer, tag),
          swatchFill_(layer.swatchFill_),
          swatchBorderLineStyle_(layer.swatchBorderLineStyle_),
          swatchCornerRadius_(layer.swatchCornerRadius_)
    {
    }

    // --- Swatch style, read by the plots as they draw their swatches ---
    // Null when none (the default). Each setter keeps a copy and redisplays on a change.
    const std::shared_ptr<ChartFill>& swatchFill() const { return swatchFill_; }
    void setSwatchFill(const std::shared_ptr<ChartFill>& newFill);
    const std::shared_ptr<ChartLineStyle>& swatchBorderLineStyle() const { return swatchBorderLineStyle_; }
    void setSwatchBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);
    // 0 by default; a change redisplays.
    CGFloat swatchCornerRadius() const { return swatchCornerRadius_; }
    void setSwatchCornerRadius(CGFloat newRadius);

    std::string classForCoder() const override { return "ChartLegend"; }

private:
    std::shared_ptr<ChartFill> swatchFill_;
    std::shared_ptr<ChartLineStyle> swatchBorderLineStyle_;
    CGFloat swatchCornerRadius_ = 0.0;
};
