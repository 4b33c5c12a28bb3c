#pragma once
// ChartAxisSet: the layer that holds the axes of one plot area, each axis a sublayer of it. It keeps the
// axes' plot area and graph in step when the axes change, finds an axis by coordinate, offers touches to
// the axes in order and carries the border line style that a concrete axis set draws.
//
// Owned by its plot area; it owns its axes. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartLayer.h"

class ChartAxis;
class ChartLineStyle;

class ChartAxisSet : public ChartLayer {
public:
    using AxisList = std::vector<std::shared_ptr<ChartAxis>>;

    ChartAxisSet() : ChartAxisSet(CGRectZero) {}
    // initWithFrame: -- no axes, no border; redraws when its bounds change.
    explicit ChartAxisSet(CGRect newFrame);
    // initWithLayer: -- the same axes and border style.
    ChartAxisSet(const ChartAxisSet& layer, InitWithLayer tag);

    const AxisList& axes() const { return axes_; }
    // Detaches the old axes completely (tree, plot area, graph), then makes the new ones sublayers in
    // order, with this set's superlayer as plot area and its graph (none while the set is in no plot
    // area: the plot area gives them when it receives the set). The same list again does nothing.
    void setAxes(const AxisList& newAxes);
    // The index-th axis (from 0) among those of the coordinate, in list order; null when there are
    // not that many.
    std::shared_ptr<ChartAxis> axisForCoordinate(ChartCoordinate coordinate, uint64_t idx) const;
    // Lays every axis out again and marks each for relabel.
    void relabelAxes();

    // Null: no border. Held as a copy; a change redisplays the set.
    const std::shared_ptr<ChartLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    void setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);

    // The axes in order (point in the graph's coordinates); the first that handles it ends the search.
    // Otherwise the base layer answers.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;

    // "ChartAxisSet.axes" and "ChartAxisSet.borderLineStyle" after the base keys.
    std::string classForCoder() const override { return "ChartAxisSet"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    AxisList axes_;
    std::shared_ptr<ChartLineStyle> borderLineStyle_;
};
