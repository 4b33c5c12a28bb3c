/*
 * ChartGraph is the top-level chart layer. It holds the plots, the plot spaces, a plot area frame
 * (which in turn holds the axis set and plot group), and the title and legend annotations. Each
 * added plot is tied to a plot space and to this graph, and is also passed to the frame's plot
 * group when there is one. Each added plot space is observed for coordinate-mapping changes, which
 * mark the matching axes for relabelling and the matching plots for redisplay. Pointer events go
 * first to the plots, then to the axis set, the frame, the legend and the plot spaces.
 * completeInitialization, kept apart from the constructors, builds the frame, the first plot space
 * and the axis set.
 */
#include "framework/Source/ChartGraph.h"

#include <algorithm>
#include <ranges>

#include "framework/Source/ChartAxis.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotGroup.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartTheme.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/NSAttributedString.h"

namespace {

// Registers ChartGraph with the coding registry under the name "ChartGraph".
const NSCodingRegistrar<ChartGraph> registrarOfChartGraph("ChartGraph");

// Returns the first element whose identifier equals the given one, so with duplicate identifiers
// the earliest entry wins. Null entries are skipped, and the result is nullptr when nothing
// matches.
template <class List>
auto findByIdentifier(const List& list, const Value& identifier) -> typename List::value_type
{
    for (const auto& element : list) {
        if (element && element->identifier() == identifier) return element;
    }
    return nullptr;
}

}  // namespace

// Padding goes through this class's own setters, which also call redisplayAxes. At this point
// there is no plot area frame, so axisSet() is null and that call does nothing.
ChartGraph::ChartGraph(CGRect newFrame)
    : ChartBorderedLayer(newFrame), titleTextStyle_(ChartTextStyle::textStyle())
{
    setPaddingLeft(20.0);
    setPaddingTop(20.0);
    setPaddingRight(20.0);
    setPaddingBottom(20.0);
}

// Copies another graph layer. The vectors are copied, but the frame, plots, plot spaces, legend
// and annotations are the same shared objects as in the source. No mapping-change observers are
// registered for the copied plot spaces.
ChartGraph::ChartGraph(const ChartGraph& layer, InitWithLayer tag)
    : ChartBorderedLayer(layer, tag),
      hostingView_(layer.hostingView_),
      plotAreaFrame_(layer.plotAreaFrame_),
      plots_(layer.plots_),
      plotSpaces_(layer.plotSpaces_),
      title_(layer.title_),
      attributedTitle_(layer.attributedTitle_),
      titleTextStyle_(layer.titleTextStyle_),
      titlePlotAreaFrameAnchor_(layer.titlePlotAreaFrameAnchor_),
      titleDisplacement_(layer.titleDisplacement_),
      titleAnnotation_(layer.titleAnnotation_),
      legend_(layer.legend_),
      legendAnnotation_(layer.legendAnnotation_),
      legendAnchor_(layer.legendAnchor_),
      legendDisplacement_(layer.legendDisplacement_)
{
}

// Drops every notification registration made with this graph as observer, covering all plot spaces
// registered through observe().
ChartGraph::~ChartGraph() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// The frame must come first: setAxisSet forwards to it and does nothing without one, and
// setPlotAreaFrame points any existing plot spaces at this graph. The frame takes the graph's
// bounds as they are at this call.
void ChartGraph::completeInitialization()
{
    setPlotAreaFrame(std::make_shared<ChartPlotAreaFrame>(bounds()));
    addPlotSpace(newPlotSpace());
    setAxisSet(newAxisSet());
    setNeedsDisplayOnBoundsChange(true);
}

// --- Plots -------------------------------------------------------------------------------------

void ChartGraph::reloadData()
{
    // Iterates over a copy of the list, so a plot that adds or removes plots while reloading does
    // not disturb the loop.
    for (const auto& plot : PlotList(plots_)) plot->reloadData();
}

void ChartGraph::reloadDataIfNeeded()
{
    for (const auto& plot : PlotList(plots_)) plot->reloadDataIfNeeded();
}

std::shared_ptr<ChartPlot> ChartGraph::plotWithIdentifier(const Value& identifier) const
{
    return findByIdentifier(plots_, identifier);
}

// Uses whatever defaultPlotSpace() returns at the time of the call.
void ChartGraph::addPlot(const std::shared_ptr<ChartPlot>& plot) { addPlot(plot, defaultPlotSpace()); }

// A null plot is ignored. No duplicate check is made, so adding the same plot twice lists it
// twice. The plot group is updated only when a frame with a group exists.
void ChartGraph::addPlot(const std::shared_ptr<ChartPlot>& plot, const std::shared_ptr<ChartPlotSpace>& space)
{
    if (!plot) return;
    plots_.push_back(plot);
    plot->setPlotSpace(space);
    plot->setGraph(std::static_pointer_cast<ChartGraph>(sharedLayer()));
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr) group->addPlot(plot);
}

void ChartGraph::insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx)
{
    insertPlot(plot, idx, defaultPlotSpace());
}

// An index equal to the plot count appends. A larger one throws std::out_of_range before anything
// changes. The plot group receives the same index.
void ChartGraph::insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx, const std::shared_ptr<ChartPlotSpace>& space)
{
    if (!plot) return;
    if (idx > plots_.size()) throw std::out_of_range("ChartGraph::insertPlot: index beyond the plots");
    plots_.insert(plots_.begin() + std::ptrdiff_t(idx), plot);
    plot->setPlotSpace(space);
    plot->setGraph(std::static_pointer_cast<ChartGraph>(sharedLayer()));
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr) group->insertPlot(plot, idx);
}

// Raises for a null plot or one that is not listed. The local copy keeps the plot alive while it
// is detached and erased, in case the caller's reference points into plots_. std::erase removes
// every occurrence.
void ChartGraph::removePlot(const std::shared_ptr<ChartPlot>& plot)
{
    if (!plot || std::find(plots_.begin(), plots_.end(), plot) == plots_.end())
        NSException::raise(ChartException, "Tried to remove ChartPlot which did not exist.");
    const std::shared_ptr<ChartPlot> keep = plot;
    keep->setPlotSpace(nullptr);
    keep->setGraph(nullptr);
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr) group->removePlot(keep);
    std::erase(plots_, keep);
}

// Unlike removePlot, an unknown identifier is ignored without raising. Only the first plot with
// that identifier is removed.
void ChartGraph::removePlotWithIdentifier(const Value& identifier)
{
    const auto plot = plotWithIdentifier(identifier);
    if (!plot) return;
    plot->setPlotSpace(nullptr);
    plot->setGraph(nullptr);
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr) group->removePlot(plot);
    plots_.erase(std::find(plots_.begin(), plots_.end(), plot));
}

// --- Plot spaces -------------------------------------------------------------------------------

std::shared_ptr<ChartPlotSpace> ChartGraph::plotSpaceAtIndex(uint64_t idx) const
{
    // An index past the end gives nullptr rather than raising.
    return idx < plotSpaces_.size() ? plotSpaces_[idx] : nullptr;
}

std::shared_ptr<ChartPlotSpace> ChartGraph::plotSpaceWithIdentifier(const Value& identifier) const
{
    return findByIdentifier(plotSpaces_, identifier);
}

// The block captures a weak pointer, so a pending notification never keeps the graph alive and
// does nothing once the graph is gone. The raw sender pointer serves only as an identity to
// compare against, and the registration listens to that space's notifications alone.
void ChartGraph::observe(const std::shared_ptr<ChartPlotSpace>& space)
{
    std::weak_ptr<ChartGraph> weak = std::static_pointer_cast<ChartGraph>(sharedLayer());
    const ChartPlotSpace* sender = space.get();
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [weak, sender](const NSNotification&) {
            if (auto graph = weak.lock()) graph->plotSpaceMappingDidChange(sender);
        },
        ChartPlotSpaceCoordinateMappingDidChangeNotification, sender);
}

// A null space is ignored. Adding the same space twice lists it twice and registers a second
// observer.
void ChartGraph::addPlotSpace(const std::shared_ptr<ChartPlotSpace>& space)
{
    if (!space) return;
    plotSpaces_.push_back(space);
    space->setGraph(std::static_pointer_cast<ChartGraph>(sharedLayer()));
    observe(space);
}

// Raises when the space is null or not listed. Only this space's mapping notifications are
// unregistered. Axes that used the space are left with none, while plots still pointing at it are
// not touched here.
void ChartGraph::removePlotSpace(const std::shared_ptr<ChartPlotSpace>& space)
{
    if (!space || std::find(plotSpaces_.begin(), plotSpaces_.end(), space) == plotSpaces_.end())
        NSException::raise(ChartException, "Tried to remove ChartPlotSpace which did not exist.");
    const std::shared_ptr<ChartPlotSpace> keep = space;
    NSNotificationCenter::defaultCenter()->removeObserver(this, ChartPlotSpaceCoordinateMappingDidChangeNotification,
                                                         keep.get());
    keep->setGraph(nullptr);
    std::erase(plotSpaces_, keep);
    if (auto set = axisSet()) {
        for (const auto& axis : set->axes()) {
            if (axis->plotSpace() == keep) axis->setPlotSpace(nullptr);
        }
    }
}

// Matches on the space's address. Every axis on this space is relabelled and has its title
// updated, and every plot on it is redrawn. The plot area is redrawn only when at least one of
// those axes has background limit bands, because the bands depend on the mapping.
void ChartGraph::plotSpaceMappingDidChange(const ChartPlotSpace* space)
{
    bool limitBands = false;
    if (auto set = axisSet()) {
        for (const auto& axis : ChartAxisSet::AxisList(set->axes())) {
            if (axis->plotSpace().get() != space) continue;
            axis->setNeedsRelabel();
            axis->updateAxisTitle();
            limitBands = limitBands || !axis->mutableBackgroundLimitBands().empty();
        }
    }
    for (const auto& plot : plots_) {
        if (plot->plotSpace().get() == space) plot->setNeedsDisplay();
    }
    if (limitBands && plotAreaFrame_ && plotAreaFrame_->plotArea()) plotAreaFrame_->plotArea()->setNeedsDisplay();
}

// --- Frame, axis set, order, theme -------------------------------------------------------------

void ChartGraph::setPlotAreaFrame(const std::shared_ptr<ChartPlotAreaFrame>& newFrame)
{
    // Setting the current frame again is a no-op. The old frame is detached from the graph and
    // from the layer tree before the new one is added. The local copy keeps the new frame alive if
    // the caller's reference is owned by the old one. Every plot space is pointed at this graph
    // again on each change.
    if (newFrame == plotAreaFrame_) return;
    const std::shared_ptr<ChartPlotAreaFrame> keep = newFrame;
    if (plotAreaFrame_) {
        plotAreaFrame_->setGraph(nullptr);
        plotAreaFrame_->removeFromSuperlayer();
    }
    plotAreaFrame_ = keep;
    const auto self = std::static_pointer_cast<ChartGraph>(sharedLayer());
    if (keep) {
        addSublayer(keep);
        keep->setGraph(self);
    }
    for (const auto& space : plotSpaces_) space->setGraph(self);
}

// The axis set lives on the frame, so without a frame this is null and setAxisSet drops its
// argument.
std::shared_ptr<ChartAxisSet> ChartGraph::axisSet() const { return plotAreaFrame_ ? plotAreaFrame_->axisSet() : nullptr; }

void ChartGraph::setAxisSet(const std::shared_ptr<ChartAxisSet>& newAxisSet)
{
    if (plotAreaFrame_) plotAreaFrame_->setAxisSet(newAxisSet);
}

// Gives nullopt when there is no frame or plot area. Otherwise it gives whatever the plot area
// holds, which may itself be nullopt.
std::optional<std::vector<ChartGraphLayerType>> ChartGraph::topDownLayerOrder() const
{
    if (!plotAreaFrame_ || !plotAreaFrame_->plotArea()) return std::nullopt;
    return plotAreaFrame_->plotArea()->topDownLayerOrder();
}

void ChartGraph::setTopDownLayerOrder(std::optional<std::vector<ChartGraphLayerType>> newOrder)
{
    if (plotAreaFrame_ && plotAreaFrame_->plotArea()) plotAreaFrame_->plotArea()->setTopDownLayerOrder(std::move(newOrder));
}

void ChartGraph::applyTheme(ChartTheme& theme) { theme.applyThemeToGraph(this); }

// Called by the padding setters, since padding changes where the axes are drawn.
void ChartGraph::redisplayAxes()
{
    if (auto set = axisSet()) {
        for (const auto& axis : set->axes()) axis->setNeedsDisplay();
    }
}

// Unchanged padding returns early, so the axes are not redrawn for no reason. The same holds for
// the other three sides.
void ChartGraph::setPaddingLeft(CGFloat newPadding)
{
    if (newPadding == paddingLeft()) return;
    ChartBorderedLayer::setPaddingLeft(newPadding);
    redisplayAxes();
}

void ChartGraph::setPaddingTop(CGFloat newPadding)
{
    if (newPadding == paddingTop()) return;
    ChartBorderedLayer::setPaddingTop(newPadding);
    redisplayAxes();
}

void ChartGraph::setPaddingRight(CGFloat newPadding)
{
    if (newPadding == paddingRight()) return;
    ChartBorderedLayer::setPaddingRight(newPadding);
    redisplayAxes();
}

void ChartGraph::setPaddingBottom(CGFloat newPadding)
{
    if (newPadding == paddingBottom()) return;
    ChartBorderedLayer::setPaddingBottom(newPadding);
    redisplayAxes();
}

// --- Title and legend --------------------------------------------------------------------------

CGPoint ChartGraph::contentAnchorForRectAnchor(ChartRectAnchor anchor)
{
    // Converts a rectangle anchor into a content anchor point in unit coordinates. For example,
    // TopRight gives (1, 1), which puts the content's top-right corner on the anchor, and Bottom
    // gives (0.5, 0). A value outside the enumeration falls through to (0, 0).
    switch (anchor) {
        case ChartRectAnchorBottomLeft: return CGPointMake(0.0, 0.0);
        case ChartRectAnchorBottom: return CGPointMake(0.5, 0.0);
        case ChartRectAnchorBottomRight: return CGPointMake(1.0, 0.0);
        case ChartRectAnchorLeft: return CGPointMake(0.0, 0.5);
        case ChartRectAnchorRight: return CGPointMake(1.0, 0.5);
        case ChartRectAnchorTopLeft: return CGPointMake(0.0, 1.0);
        case ChartRectAnchorTop: return CGPointMake(0.5, 1.0);
        case ChartRectAnchorTopRight: return CGPointMake(1.0, 1.0);
        case ChartRectAnchorCenter: return CGPointMake(0.5, 0.5);
    }
    return CGPointMake(0.0, 0.0);
}

// Only the two displacement keys force a redisplay, and the base class is not consulted for other
// keys.
bool ChartGraph::needsDisplayForKey(const std::string& key)
{
    return key == "titleDisplacement" || key == "legendDisplacement";
}

// Builds an annotation pinned to the anchor layer, with the content's anchor point matching the
// chosen rectangle anchor. It registers the annotation through addAnnotation and returns it so the
// caller can keep a handle for later removal.
std::shared_ptr<ChartLayerAnnotation> ChartGraph::makeAnnotation(const std::shared_ptr<ChartLayer>& anchor,
                                                                 const std::shared_ptr<ChartLayer>& content,
                                                                 CGPoint displacement, ChartRectAnchor rectAnchor)
{
    auto annotation = std::make_shared<ChartLayerAnnotation>(anchor);
    annotation->setContentLayer(content);
    annotation->setDisplacement(displacement);
    annotation->setRectAnchor(rectAnchor);
    annotation->setContentAnchorPoint(contentAnchorForRectAnchor(rectAnchor));
    addAnnotation(annotation);
    return annotation;
}

// The title is pinned to the plot area frame rather than to the graph, using the current
// displacement and anchor.
void ChartGraph::installTitleLayer(const std::shared_ptr<ChartLayer>& content)
{
    titleAnnotation_ = makeAnnotation(plotAreaFrame_, content, titleDisplacement_, titlePlotAreaFrameAnchor_);
}

void ChartGraph::removeTitleAnnotation()
{
    if (!titleAnnotation_) return;
    removeAnnotation(titleAnnotation_);
    titleAnnotation_ = nullptr;
}

// Returns early only when the title is the same and there is no attributed title. Setting the same
// plain title over an attributed one still drops the attributed text and resets the layer. A null
// title removes the annotation. An existing annotation whose content is not a ChartTextLayer keeps
// its content.
void ChartGraph::setTitle(std::optional<std::string> newTitle)
{
    if (newTitle == title_ && !attributedTitle_) return;
    title_ = std::move(newTitle);
    attributedTitle_ = nullptr;
    if (!title_) {
        removeTitleAnnotation();
        return;
    }
    if (!titleAnnotation_) {
        installTitleLayer(std::make_shared<ChartTextLayer>(title_, titleTextStyle_));
    } else if (auto* text = dynamic_cast<ChartTextLayer*>(titleAnnotation_->contentLayer().get())) {
        text->setText(title_);
    }
}

// Stores a private copy of the attributed string. A null string clears the style, the plain title
// and the annotation. Otherwise the text style is rebuilt from the attributes of the first
// character, and the plain title becomes the string's characters.
void ChartGraph::setAttributedTitle(const std::shared_ptr<const NSAttributedString>& newTitle)
{
    if (newTitle == attributedTitle_) return;
    attributedTitle_ = newTitle ? std::make_shared<const NSAttributedString>(*newTitle) : nullptr;
    if (!attributedTitle_) {
        titleTextStyle_ = nullptr;
        title_.reset();
        removeTitleAnnotation();
        return;
    }
    titleTextStyle_ = ChartPlatformSpecificTextStyleExtensions::textStyleWithAttributes(attributedTitle_->attributesAtIndex(0));
    title_ = attributedTitle_->string();
    if (!titleAnnotation_) {
        installTitleLayer(std::make_shared<ChartTextLayer>(*attributedTitle_));
    } else if (auto* text = dynamic_cast<ChartTextLayer*>(titleAnnotation_->contentLayer().get())) {
        text->setAttributedText(attributedTitle_);
    }
}

// Stores a copy of the style and drops any attributed title. The plain title is kept, and an
// existing text layer is restyled.
void ChartGraph::setTitleTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle)
{
    if (newStyle == titleTextStyle_) return;
    titleTextStyle_ = newStyle ? newStyle->copy() : nullptr;
    attributedTitle_ = nullptr;
    if (auto* text = titleAnnotation_ ? dynamic_cast<ChartTextLayer*>(titleAnnotation_->contentLayer().get()) : nullptr)
        text->setTextStyle(titleTextStyle_);
}

void ChartGraph::setTitleDisplacement(CGPoint newDisplacement)
{
    if (newDisplacement == titleDisplacement_) return;
    titleDisplacement_ = newDisplacement;
    if (titleAnnotation_) titleAnnotation_->setDisplacement(newDisplacement);
}

void ChartGraph::setTitlePlotAreaFrameAnchor(ChartRectAnchor newAnchor)
{
    if (newAnchor == titlePlotAreaFrameAnchor_) return;
    titlePlotAreaFrameAnchor_ = newAnchor;
    if (titleAnnotation_) {
        titleAnnotation_->setRectAnchor(newAnchor);
        titleAnnotation_->setContentAnchorPoint(contentAnchorForRectAnchor(newAnchor));
    }
}

// The legend is pinned to the graph itself, unlike the title. Replacing one legend with another
// reuses the existing annotation and swaps its content. The old legend's graph link is not cleared
// here.
void ChartGraph::setLegend(const std::shared_ptr<ChartLegend>& newLegend)
{
    if (newLegend == legend_) return;
    legend_ = newLegend;
    if (legend_) {
        legend_->setGraph(std::static_pointer_cast<ChartGraph>(sharedLayer()));
        if (!legendAnnotation_) {
            legendAnnotation_ =
                makeAnnotation(std::static_pointer_cast<ChartLayer>(sharedLayer()), legend_, legendDisplacement_, legendAnchor_);
        } else {
            legendAnnotation_->setContentLayer(legend_);
        }
    } else if (legendAnnotation_) {
        removeAnnotation(legendAnnotation_);
        legendAnnotation_ = nullptr;
    }
}

void ChartGraph::setLegendAnchor(ChartRectAnchor newAnchor)
{
    if (newAnchor == legendAnchor_) return;
    legendAnchor_ = newAnchor;
    if (legendAnnotation_) {
        legendAnnotation_->setRectAnchor(newAnchor);
        legendAnnotation_->setContentAnchorPoint(contentAnchorForRectAnchor(newAnchor));
    }
}

void ChartGraph::setLegendDisplacement(CGPoint newDisplacement)
{
    if (newDisplacement == legendDisplacement_) return;
    legendDisplacement_ = newDisplacement;
    if (legendAnnotation_) legendAnnotation_->setDisplacement(newDisplacement);
}

// --- Events ------------------------------------------------------------------------------------

template <class Offer>
bool ChartGraph::dispatch(Offer&& offer)
{
    // Offers the event to the plots in reverse order, last added first, and the first plot that
    // handles it ends the search. The same applies to the axis set, the frame and the legend in
    // turn. Every plot space is always offered the event, even after one has handled it, because
    // the offer is evaluated before the ||.
    const PlotList plots = plots_;   // a handler may change the graph
    for (auto plot = plots.rbegin(); plot != plots.rend(); ++plot) {
        if (offer(static_cast<ChartResponder&>(**plot))) return true;
    }
    if (auto set = axisSet(); set && offer(static_cast<ChartResponder&>(*set))) return true;
    if (plotAreaFrame_ && offer(static_cast<ChartResponder&>(*plotAreaFrame_))) return true;
    if (legend_ && offer(static_cast<ChartResponder&>(*legend_))) return true;
    bool handledBySpace = false;
    for (const auto& space : PlotSpaceList(plotSpaces_)) handledBySpace = offer(static_cast<ChartResponder&>(*space)) || handledBySpace;
    return handledBySpace;
}

// The base layer sees the event only when no part of the graph handled it.
bool ChartGraph::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (dispatch([&](ChartResponder& part) { return part.pointingDeviceDownEvent(event, interactionPoint); })) return true;
    return ChartBorderedLayer::pointingDeviceDownEvent(event, interactionPoint);
}

bool ChartGraph::pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (dispatch([&](ChartResponder& part) { return part.pointingDeviceUpEvent(event, interactionPoint); })) return true;
    return ChartBorderedLayer::pointingDeviceUpEvent(event, interactionPoint);
}

bool ChartGraph::pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (dispatch([&](ChartResponder& part) { return part.pointingDeviceDraggedEvent(event, interactionPoint); })) return true;
    return ChartBorderedLayer::pointingDeviceDraggedEvent(event, interactionPoint);
}

bool ChartGraph::pointingDeviceCancelledEvent(UIEvent* event)
{
    if (dispatch([&](ChartResponder& part) { return part.pointingDeviceCancelledEvent(event); })) return true;
    return ChartBorderedLayer::pointingDeviceCancelledEvent(event);
}

// --- Drawing -----------------------------------------------------------------------------------

void ChartGraph::layoutAndRenderInContext(const CGContextRef& context)
{
    // Reloads pending data and relabels every axis before rendering, so the frame drawn reflects
    // the current data and ranges. The axis list is copied before iterating.
    reloadDataIfNeeded();
    if (auto set = axisSet()) {
        for (const auto& axis : ChartAxisSet::AxisList(set->axes())) axis->relabel();
    }
    ChartBorderedLayer::layoutAndRenderInContext(context);
}

// --- Archiving ---------------------------------------------------------------------------------

void ChartGraph::encodeWithCoder(NSCoder& coder) const
{
    ChartBorderedLayer::encodeWithCoder(coder);
    // "ChartGraph.hostingView" is written only when the archive holds the view anyway; views are never
    // archived here, so the key is left out.
    coder.encodeObject(plotAreaFrame_, "ChartGraph.plotAreaFrame");
    coder.encodeArrayOfObjects(plots_, "ChartGraph.plots");
    coder.encodeArrayOfObjects(plotSpaces_, "ChartGraph.plotSpaces");
    // A missing title writes no key at all.
    if (title_) coder.encodeString(*title_, "ChartGraph.title");
    // The cast only adapts to the encoder's non-const parameter.
    coder.encodeObject(std::const_pointer_cast<NSAttributedString>(attributedTitle_), "ChartGraph.attributedTitle");
    coder.encodeObject(titleTextStyle_, "ChartGraph.titleTextStyle");
    // Anchors are stored as plain integers and range-checked when decoded.
    coder.encodeInteger(titlePlotAreaFrameAnchor_, "ChartGraph.titlePlotAreaFrameAnchor");
    ChartExtensions::encodeChartPoint(coder, titleDisplacement_, "ChartGraph.titleDisplacement");
    coder.encodeObject(titleAnnotation_, "ChartGraph.titleAnnotation");
    coder.encodeObject(legend_, "ChartGraph.legend");
    coder.encodeObject(legendAnnotation_, "ChartGraph.legendAnnotation");
    coder.encodeInteger(legendAnchor_, "ChartGraph.legendAnchor");
    ChartExtensions::encodeChartPoint(coder, legendDisplacement_, "ChartGraph.legendDisplacement");
}

void ChartGraph::initWithCoder(NSCoder& coder)
{
    ChartBorderedLayer::initWithCoder(coder);
    // Only the fields are restored here. Back-pointers to the graph and mapping-change observers
    // for the decoded plot spaces are not set up by this method.
    plotAreaFrame_ = coder.decodeObjectOfClass<ChartPlotAreaFrame>("ChartGraph.plotAreaFrame");
    // Null entries in the archived arrays are dropped, so the lists hold only real objects.
    plots_ = ChartExtensions::decodeObjectsWithoutNulls<ChartPlot>(coder, "ChartGraph.plots");
    plotSpaces_ = ChartExtensions::decodeObjectsWithoutNulls<ChartPlotSpace>(coder, "ChartGraph.plotSpaces");
    title_ = coder.decodeStringForKey("ChartGraph.title");
    auto attributed = coder.decodeObjectOfClass<NSAttributedString>("ChartGraph.attributedTitle");
    // The attributed title and the text style are copied, so the graph owns private instances just
    // as its setters do.
    attributedTitle_ = attributed ? std::make_shared<const NSAttributedString>(*attributed) : nullptr;
    auto style = coder.decodeObjectOfClass<ChartTextStyle>("ChartGraph.titleTextStyle");
    titleTextStyle_ = style ? style->copy() : nullptr;
    // Archived anchor values are limited to the range BottomLeft through Center.
    titlePlotAreaFrameAnchor_ = decodeEnumeratorForKey(coder, "ChartGraph.titlePlotAreaFrameAnchor", ChartRectAnchorBottomLeft, ChartRectAnchorCenter);
    titleDisplacement_ = ChartExtensions::decodeChartPointForKey(coder, "ChartGraph.titleDisplacement");
    titleAnnotation_ = coder.decodeObjectOfClass<ChartLayerAnnotation>("ChartGraph.titleAnnotation");
    legend_ = coder.decodeObjectOfClass<ChartLegend>("ChartGraph.legend");
    legendAnnotation_ = coder.decodeObjectOfClass<ChartLayerAnnotation>("ChartGraph.legendAnnotation");
    legendAnchor_ = decodeEnumeratorForKey(coder, "ChartGraph.legendAnchor", ChartRectAnchorBottomLeft, ChartRectAnchorCenter);
    legendDisplacement_ = ChartExtensions::decodeChartPointForKey(coder, "ChartGraph.legendDisplacement");
}
