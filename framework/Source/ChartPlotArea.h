#pragma once
// ChartPlotArea: the layer inside the plot-area frame on which everything in plot coordinates is
// stacked -- grid lines, the axis set, the plots, the axis labels and the axis titles. It keeps these six
// managed sublayers in a bottom-up order that a caller may rearrange (topDownLayerOrder), lays the grid-line
// groups, the axis set and the label groups over the whole frame layer (so that axes and labels may draw
// outside the plot area), fills its background, has the axes draw their bands and limit bands under
// everything, and tells its delegate about touches inside it without consuming them.
//
// The grid-line, label and title groups exist only while some axis needs them (a grid-line style, labels,
// a title); the axes ask for them (updateAxisSetLayersForType, setAxisSetLayersForType) and insert their
// own layers at sublayerIndexForAxis. Managed layers always hold the lowest sublayer indices; annotations
// stay above them.
//
// Owned by its plot-area frame; it owns the six managed layers. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/Source/ChartAnnotationHostLayer.h"

class ChartAxis;
class ChartAxisLabelGroup;
class ChartAxisSet;
class ChartFill;
class ChartGridLineGroup;
class ChartLineStyle;
class ChartPlotArea;
class ChartPlotGroup;

// The six managed layers of a plot area.
enum ChartGraphLayerType : int32_t {
    ChartGraphLayerTypeMinorGridLines = 0,
    ChartGraphLayerTypeMajorGridLines = 1,
    ChartGraphLayerTypeAxisLines = 2,
    ChartGraphLayerTypePlots = 3,
    ChartGraphLayerTypeAxisLabels = 4,
    ChartGraphLayerTypeAxisTitles = 5,
};

// What a plot area tells its layer delegate. Each message is sent only when the matching responds...
// answers true; touches are still not consumed.
class ChartPlotAreaDelegate : public CALayerDelegate {
public:
    virtual bool respondsToPlotAreaWasSelected() const { return false; }
    virtual bool respondsToPlotAreaWasSelectedWithEvent() const { return false; }
    // A touch went down inside the plot area.
    virtual void plotAreaWasSelected(ChartPlotArea* plotArea) {}
    virtual void plotAreaWasSelectedWithEvent(ChartPlotArea* plotArea, UIEvent* event) {}
};

class ChartPlotArea : public ChartAnnotationHostLayer {
public:
    using LayerOrder = std::vector<ChartGraphLayerType>;

    ChartPlotArea() : ChartPlotArea(CGRectZero) {}
    // initWithFrame: -- no groups, axis set, fill or top-down order; a new plot group of the same frame;
    // redraws when its bounds change.
    explicit ChartPlotArea(CGRect newFrame);
    // initWithLayer: -- the same eight objects and the same effective order.
    ChartPlotArea(const ChartPlotArea& layer, InitWithLayer tag);

    // --- Managed layers (null when absent) ---
    const std::shared_ptr<ChartGridLineGroup>& minorGridLineGroup() const { return minorGridLineGroup_; }
    void setMinorGridLineGroup(const std::shared_ptr<ChartGridLineGroup>& newGroup);
    const std::shared_ptr<ChartGridLineGroup>& majorGridLineGroup() const { return majorGridLineGroup_; }
    void setMajorGridLineGroup(const std::shared_ptr<ChartGridLineGroup>& newGroup);
    const std::shared_ptr<ChartAxisSet>& axisSet() const { return axisSet_; }
    // Takes the old axis set out (its axes lose this plot area), fits the groups to what the new axes
    // need, inserts the new set and gives its axes this plot area and this plot area's graph.
    void setAxisSet(const std::shared_ptr<ChartAxisSet>& newAxisSet);
    const std::shared_ptr<ChartPlotGroup>& plotGroup() const { return plotGroup_; }
    void setPlotGroup(const std::shared_ptr<ChartPlotGroup>& newGroup);
    const std::shared_ptr<ChartAxisLabelGroup>& axisLabelGroup() const { return axisLabelGroup_; }
    void setAxisLabelGroup(const std::shared_ptr<ChartAxisLabelGroup>& newGroup);
    const std::shared_ptr<ChartAxisLabelGroup>& axisTitleGroup() const { return axisTitleGroup_; }
    void setAxisTitleGroup(const std::shared_ptr<ChartAxisLabelGroup>& newGroup);

    // --- Order ---
    // The caller's order, topmost first, of some or all layer types; none by default.
    const std::optional<LayerOrder>& topDownLayerOrder() const { return topDownLayerOrder_; }
    // A changed order re-stacks the present layers at once. More than six entries, a repeated type or a
    // value outside 0 to 5 raises NSInvalidArgumentException and keeps the old order.
    void setTopDownLayerOrder(std::optional<LayerOrder> newOrder);
    // The effective order, bottommost first.
    const std::array<ChartGraphLayerType, 6>& bottomUpLayerOrder() const { return bottomUpLayerOrder_; }
    bool isUpdatingLayers() const { return updatingLayers_; }
    // Recomputes the effective order and re-inserts every present managed layer.
    void updateLayerOrder();
    // The sublayer index at which a layer of the type goes: the number of present managed layers below it.
    uint64_t indexForLayerType(ChartGraphLayerType layerType) const;

    // --- Groups on demand (types 0, 1, 4 and 5; others do nothing) ---
    // Makes the group when some axis of the axis set needs it, drops it otherwise.
    void updateAxisSetLayersForType(ChartGraphLayerType layerType);
    // Makes the group, framed to the bounds, when it is absent.
    void setAxisSetLayersForType(ChartGraphLayerType layerType);
    // Where the axis's own layer of the type goes inside its group: the number of axes before it in the
    // axis set that need the type (0 for types 2 and 3, and for an axis not in the set: all that need it).
    uint64_t sublayerIndexForAxis(const ChartAxis* axis, ChartGraphLayerType layerType) const;

    // --- Appearance ---
    const std::shared_ptr<ChartFill>& fill() const { return fill_; }
    // Keeps a copy and redisplays when it changed.
    void setFill(const std::shared_ptr<ChartFill>& newFill);
    // The axis set's border line style (null without an axis set); setting it without one does nothing.
    std::shared_ptr<ChartLineStyle> borderLineStyle() const;
    void setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);

    // --- Layer overrides ---
    // Nothing while hidden; otherwise the fill, then every axis's bands and then every axis's limit bands,
    // clipped to the masking path.
    void renderAsVectorInContext(const CGContextRef& context) override;
    // After the inherited layout: grid-line groups and axis set over the frame layer's bounds, the plot
    // group over this layer's bounds, the label and title groups at the frame layer's origin, sized zero.
    void layoutSublayers() override;
    LayerSet sublayersExcludedFromAutomaticLayout() const override;
    // Not consumed: false without a graph or while hidden. A delegate that answers either message hears of
    // a touch inside the bounds (point in the graph's coordinates) and the answer is false; otherwise the
    // inherited handling answers.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // A changed graph goes to every axis of the axis set too.
    void setGraph(const std::shared_ptr<ChartGraph>& newGraph) override;

    // "ChartPlotArea.*": the six layers, the fill and the top-down order, after the host's keys. Decoding
    // re-stacks the decoded layers.
    std::string classForCoder() const override { return "ChartPlotArea"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    CALayer* layerForType(ChartGraphLayerType layerType) const;
    bool axisNeeds(const ChartAxis& axis, ChartGraphLayerType layerType) const;
    // Algorithms shared by the five group setters: take the old one out, insert the new one.
    template <class Layer>
    void replaceManagedLayer(std::shared_ptr<Layer>& field, const std::shared_ptr<Layer>& newLayer,
                             ChartGraphLayerType layerType);
    void setGroupForType(ChartGraphLayerType layerType, std::nullptr_t);

    std::shared_ptr<ChartGridLineGroup> minorGridLineGroup_;
    std::shared_ptr<ChartGridLineGroup> majorGridLineGroup_;
    std::shared_ptr<ChartAxisSet> axisSet_;
    std::shared_ptr<ChartPlotGroup> plotGroup_;
    std::shared_ptr<ChartAxisLabelGroup> axisLabelGroup_;
    std::shared_ptr<ChartAxisLabelGroup> axisTitleGroup_;
    std::shared_ptr<ChartFill> fill_;
    std::optional<LayerOrder> topDownLayerOrder_;
    std::array<ChartGraphLayerType, 6> bottomUpLayerOrder_{};
    bool updatingLayers_ = false;
};
