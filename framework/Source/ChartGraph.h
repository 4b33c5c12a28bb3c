#pragma once
// ChartGraph: the root layer of one chart, held by the hosting view. It owns the plot-area frame
// (through it the plot area and the axis set), the plots and the plot spaces; it shows an optional title
// and an optional legend as annotations; it relays data reloads to its plots, dispatches touches to its
// parts in a fixed order and refreshes axes and plots when a plot space's mapping changes.
//
// ChartGraph is abstract: a subclass answers newPlotSpace and newAxisSet (the XY graph does). A graph is
// made with ChartGraph::create<Subclass>(frame, ...): the constructor stores the fields, create then
// builds the frame, the default plot space and the axis set, which need the graph as a shared object and
// the subclass's factories. A graph decoded from an archive comes with what the archive holds and
// observes no plot space.
//
// Layers, plots and plot spaces refer back to the graph without owning it; the hosting view is not
// owned either. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Source/ChartBorderedLayer.h"
#include "framework/Source/ChartLayerAnnotation.h"

class ChartAxisSet;
class ChartGraphHostingView;
class ChartLegend;
class ChartPlot;
class ChartPlotAreaFrame;
class ChartPlotSpace;
class ChartTextStyle;
class ChartTheme;
class NSAttributedString;
enum ChartGraphLayerType : int32_t;

class ChartGraph : public ChartBorderedLayer {
public:
    using PlotList = std::vector<std::shared_ptr<ChartPlot>>;
    using PlotSpaceList = std::vector<std::shared_ptr<ChartPlotSpace>>;

    // The bare graph (decoding starts here): paddings of 20, no frame, no plot space.
    ChartGraph() : ChartGraph(CGRectZero) {}
    // The fields of initWithFrame: -- paddings of 20, no title or legend, title at the top of the frame,
    // legend at the bottom of the graph. create() completes it.
    explicit ChartGraph(CGRect newFrame);
    // initWithLayer: -- every field of `layer`.
    ChartGraph(const ChartGraph& layer, InitWithLayer tag);
    // Stops observing every plot space.
    ~ChartGraph() override;

    // initWithFrame: of a concrete graph: G(args...), then a plot-area frame of the bounds, the default
    // plot space (newPlotSpace) and the axis set (newAxisSet), in this order.
    template <class G, class... Args>
    static std::shared_ptr<G> create(Args&&... args)
    {
        auto graph = std::make_shared<G>(std::forward<Args>(args)...);
        graph->completeInitialization();
        return graph;
    }

    // --- Factories a concrete graph answers (the caller owns the result; null here) ---
    virtual std::shared_ptr<ChartPlotSpace> newPlotSpace() { return nullptr; }
    virtual std::shared_ptr<ChartAxisSet> newAxisSet() { return nullptr; }

    // --- Hosting view (not owned; null when none or gone) ---
    std::shared_ptr<ChartGraphHostingView> hostingView() const { return hostingView_.lock(); }
    void setHostingView(const std::shared_ptr<ChartGraphHostingView>& newView) { hostingView_ = newView; }

    // --- Plots ---
    void reloadData();
    void reloadDataIfNeeded();
    const PlotList& plots() const { return plots_; }
    void setPlots(PlotList newPlots) { plots_ = std::move(newPlots); }
    PlotList allPlots() const { return plots_; }
    // The index must be below the count (std::out_of_range otherwise).
    std::shared_ptr<ChartPlot> plotAtIndex(uint64_t idx) const { return plots_.at(idx); }
    // The first plot, in order, whose identifier equals the given one; null when none does.
    std::shared_ptr<ChartPlot> plotWithIdentifier(const Value& identifier) const;
    // Null plots are ignored. The plot goes into the list and the plot group and gets the plot space
    // (the default one for the short forms) and this graph.
    void addPlot(const std::shared_ptr<ChartPlot>& plot);
    void addPlot(const std::shared_ptr<ChartPlot>& plot, const std::shared_ptr<ChartPlotSpace>& space);
    void insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx);
    void insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx, const std::shared_ptr<ChartPlotSpace>& space);
    // A plot not in the list raises "ChartException" ("Tried to remove ChartPlot which did not exist.");
    // otherwise it loses its plot space and graph and leaves the plot group and the list.
    void removePlot(const std::shared_ptr<ChartPlot>& plot);
    // Nothing when no plot has the identifier.
    void removePlotWithIdentifier(const Value& identifier);

    // --- Plot spaces ---
    const PlotSpaceList& plotSpaces() const { return plotSpaces_; }
    void setPlotSpaces(PlotSpaceList newSpaces) { plotSpaces_ = std::move(newSpaces); }
    PlotSpaceList allPlotSpaces() const { return plotSpaces_; }
    // The first plot space; null when there is none.
    std::shared_ptr<ChartPlotSpace> defaultPlotSpace() const { return plotSpaces_.empty() ? nullptr : plotSpaces_.front(); }
    // Null when the index is not below the count.
    std::shared_ptr<ChartPlotSpace> plotSpaceAtIndex(uint64_t idx) const;
    std::shared_ptr<ChartPlotSpace> plotSpaceWithIdentifier(const Value& identifier) const;
    // Appends it, gives it this graph and follows its mapping changes.
    void addPlotSpace(const std::shared_ptr<ChartPlotSpace>& space);
    // One not in the list raises "ChartException" ("Tried to remove ChartPlotSpace which did not exist.");
    // otherwise it is no longer followed, loses its graph and leaves the list, and the axes that used it
    // lose it. Plots that use it keep it.
    void removePlotSpace(const std::shared_ptr<ChartPlotSpace>& space);
    // For each axis of the space: relabel and place its title; for each plot of it: redisplay; the plot
    // area redisplays when one of those axes has limit bands.
    void plotSpaceMappingDidChange(const ChartPlotSpace* space);

    // --- Frame, axis set, order, theme ---
    const std::shared_ptr<ChartPlotAreaFrame>& plotAreaFrame() const { return plotAreaFrame_; }
    // The old frame leaves the tree and loses its graph; the new one becomes a sublayer with this graph,
    // and every plot space is given this graph again.
    void setPlotAreaFrame(const std::shared_ptr<ChartPlotAreaFrame>& newFrame);
    // The frame's; null without a frame (setting then does nothing).
    std::shared_ptr<ChartAxisSet> axisSet() const;
    void setAxisSet(const std::shared_ptr<ChartAxisSet>& newAxisSet);
    // The plot area's order, topmost first (ChartPlotArea.h); none without a plot area.
    std::optional<std::vector<ChartGraphLayerType>> topDownLayerOrder() const;
    void setTopDownLayerOrder(std::optional<std::vector<ChartGraphLayerType>> newOrder);
    void applyTheme(ChartTheme& theme);
    // A changed padding also redisplays every axis.
    void setPaddingLeft(CGFloat newPadding) override;
    void setPaddingTop(CGFloat newPadding) override;
    void setPaddingRight(CGFloat newPadding) override;
    void setPaddingBottom(CGFloat newPadding) override;

    // --- Title ---
    const std::optional<std::string>& title() const { return title_; }
    // Clears the attributed title; shows the text in a title annotation on the frame (made on the first
    // title), none removes the annotation.
    void setTitle(std::optional<std::string> newTitle);
    const std::shared_ptr<const NSAttributedString>& attributedTitle() const { return attributedTitle_; }
    // Also replaces title and titleTextStyle with the text's string and its first character's style.
    void setAttributedTitle(const std::shared_ptr<const NSAttributedString>& newTitle);
    // The default style at first. Held as a copy; clears the attributed title and restyles the title.
    const std::shared_ptr<ChartTextStyle>& titleTextStyle() const { return titleTextStyle_; }
    void setTitleTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle);
    ChartRectAnchor titlePlotAreaFrameAnchor() const { return titlePlotAreaFrameAnchor_; }
    void setTitlePlotAreaFrameAnchor(ChartRectAnchor newAnchor);
    CGPoint titleDisplacement() const { return titleDisplacement_; }
    void setTitleDisplacement(CGPoint newDisplacement);
    const std::shared_ptr<ChartLayerAnnotation>& titleAnnotation() const { return titleAnnotation_; }
    void setTitleAnnotation(std::shared_ptr<ChartLayerAnnotation> annotation) { titleAnnotation_ = std::move(annotation); }

    // --- Legend ---
    const std::shared_ptr<ChartLegend>& legend() const { return legend_; }
    // Shows the legend in an annotation anchored to the graph (made on the first legend); null removes
    // the annotation. The legend belongs to this graph from then on.
    void setLegend(const std::shared_ptr<ChartLegend>& newLegend);
    ChartRectAnchor legendAnchor() const { return legendAnchor_; }
    void setLegendAnchor(ChartRectAnchor newAnchor);
    CGPoint legendDisplacement() const { return legendDisplacement_; }
    void setLegendDisplacement(CGPoint newDisplacement);
    const std::shared_ptr<ChartLayerAnnotation>& legendAnnotation() const { return legendAnnotation_; }
    void setLegendAnnotation(std::shared_ptr<ChartLayerAnnotation> annotation) { legendAnnotation_ = std::move(annotation); }

    // The point of its content that a title or legend placed at the anchor puts there; (0, 0) for an
    // unknown anchor.
    static CGPoint contentAnchorForRectAnchor(ChartRectAnchor anchor);
    // True for "titleDisplacement" and "legendDisplacement".
    static bool needsDisplayForKey(const std::string& key);

    // --- Events: plots (last first), axis set, frame, legend, then every plot space (answers OR-ed),
    // then the layer itself; the first "handled" ends the dispatch ---
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // Reloads data if needed, relabels every axis, then lays out and renders.
    void layoutAndRenderInContext(const CGContextRef& context) override;

    // "ChartGraph.*" after the bordered layer's keys; decoding observes no plot space.
    std::string classForCoder() const override { return "ChartGraph"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    // The part of initWithFrame: after the fields (see create).
    void completeInitialization();

private:
    template <class Offer>
    bool dispatch(Offer&& offer);
    void redisplayAxes();
    void observe(const std::shared_ptr<ChartPlotSpace>& space);
    std::shared_ptr<ChartLayerAnnotation> makeAnnotation(const std::shared_ptr<ChartLayer>& anchor,
                                                         const std::shared_ptr<ChartLayer>& content, CGPoint displacement,
                                                         ChartRectAnchor rectAnchor);
    void installTitleLayer(const std::shared_ptr<ChartLayer>& content);
    void removeTitleAnnotation();

    std::weak_ptr<ChartGraphHostingView> hostingView_;
    std::shared_ptr<ChartPlotAreaFrame> plotAreaFrame_;
    PlotList plots_;
    PlotSpaceList plotSpaces_;
    std::optional<std::string> title_;
    std::shared_ptr<const NSAttributedString> attributedTitle_;
    std::shared_ptr<ChartTextStyle> titleTextStyle_;
    ChartRectAnchor titlePlotAreaFrameAnchor_ = ChartRectAnchorTop;
    CGPoint titleDisplacement_;
    std::shared_ptr<ChartLayerAnnotation> titleAnnotation_;
    std::shared_ptr<ChartLegend> legend_;
    std::shared_ptr<ChartLayerAnnotation> legendAnnotation_;
    ChartRectAnchor legendAnchor_ = ChartRectAnchorBottom;
    CGPoint legendDisplacement_;
};
