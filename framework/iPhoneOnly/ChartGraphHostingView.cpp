/*
 * Hosts one chart graph in a view, either as a sublayer under a flipped sublayer transform or
 * drawn by the view itself in drawRect. setHostedGraph and setCollapsesLayers move the graph
 * between those two places and then call updateNotifications, which keeps a redraw observer only
 * while the view draws the graph itself. Geometry setters, touches and pinches reframe the graph
 * to the view's bounds, and touch points are mapped into graph coordinates with
 * graphPointForViewPoint. Both the destructor and graph replacement clear the graph's back
 * reference to the view.
 */
#include "framework/iPhoneOnly/ChartGraphHostingView.h"

#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotSpace.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"

namespace {

// Registers the class under its archive name so that a coder can make it when decoding.
const NSCodingRegistrar<ChartGraphHostingView> registrarOfChartGraphHostingView("ChartGraphHostingView");

}  // namespace

ChartGraphHostingView::ChartGraphHostingView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setAllowPinchScaling(true);
    // drawRect applies this same flip by hand in collapsed mode, where the graph is not a
    // sublayer.
    layer()->setSublayerTransform(CATransform3DMakeScale(1.0, -1.0, 1.0));
}

ChartGraphHostingView::~ChartGraphHostingView()
{
    // The observer block captures this, so it is removed before the view is destroyed.
    stopObserving();
    // The graph may outlive the view: it must not keep pointing at it.
    if (hostedGraph_) {
        hostedGraph_->setHostingView(nullptr);
        hostedGraph_->removeFromSuperlayer();
    }
}

// --- The graph --------------------------------------------------------------------------------------

void ChartGraphHostingView::setHostedGraph(const std::shared_ptr<ChartGraph>& newGraph)
{
    // Returning early keeps the same graph from being pulled out of the layer tree and added
    // again.
    if (newGraph == hostedGraph_) return;
    if (hostedGraph_) {
        hostedGraph_->removeFromSuperlayer();
        hostedGraph_->setHostingView(nullptr);
    }
    hostedGraph_ = newGraph;
    if (hostedGraph_) {
        hostedGraph_->setContentsScale(UIScreen::mainScreen()->scale());
        hostedGraph_->setHostingView(std::static_pointer_cast<ChartGraphHostingView>(sharedView()));
    }
    // In collapsed mode the graph is not added as a sublayer; the next drawRect frames and renders
    // it.
    if (collapsesLayers_) {
        setNeedsDisplay();
    } else if (hostedGraph_) {
        hostedGraph_->setFrame(layer()->bounds());
        layer()->addSublayer(hostedGraph_);
    }
    // Registers the observer for the new graph, or drops it when there is no graph or the mode is
    // layered.
    updateNotifications();
}

void ChartGraphHostingView::setCollapsesLayers(bool flag)
{
    if (flag == collapsesLayers_) return;
    collapsesLayers_ = flag;
    if (collapsesLayers_) {
        if (hostedGraph_) hostedGraph_->removeFromSuperlayer();
        setNeedsDisplay();
    } else if (hostedGraph_) {
        layer()->addSublayer(hostedGraph_);
    }
    updateNotifications();
}

void ChartGraphHostingView::updateNotifications()
{
    // Any previous registration is dropped first, so toggling the mode or swapping graphs never
    // leaves two observers, or one for an old graph.
    stopObserving();
    if (!collapsesLayers_ || !hostedGraph_) return;
    auto center = NSNotificationCenter::defaultCenter();
    // Removed again when the mode or the graph changes and when the view goes.
    center->addObserver(this, [this](const NSNotification&) { graphNeedsRedraw(); }, ChartGraphNeedsRedrawNotification,
                        static_cast<const ChartLayer*>(hostedGraph_.get()));
    observedCenter_ = center;
}

void ChartGraphHostingView::stopObserving()
{
    // If the centre is already gone, there is nothing to remove.
    if (auto center = observedCenter_.lock()) center->removeObserver(this);
    observedCenter_.reset();
}

void ChartGraphHostingView::graphNeedsRedraw()
{
    setNeedsDisplay();
}

// --- Drawing and geometry ---------------------------------------------------------------------------

void ChartGraphHostingView::drawRect(CGRect rect)
{
    // In layered mode the graph draws itself as a sublayer, so the view draws only what UIView
    // draws.
    if (!collapsesLayers_ || !hostedGraph_) {
        UIView::drawRect(rect);
        return;
    }
    CGContextRef context = UIGraphicsGetCurrentContext();
    // Moves the origin to the bottom and flips y. With a height of 200, view point y 0 maps to 200
    // and y 200 maps to 0.
    CGContextTranslateCTM(context, 0.0, bounds().size.height);
    CGContextScaleCTM(context, 1.0, -1.0);
    // The graph is framed on every draw, because in collapsed mode geometry changes only mark the
    // view for display.
    hostedGraph_->setFrame(bounds());
    hostedGraph_->layoutAndRenderInContext(context);
}

void ChartGraphHostingView::setFrame(CGRect frame)
{
    UIView::setFrame(frame);
    if (!hostedGraph_) return;
    // Layout is marked on each change so that the graph recomputes for the new size.
    hostedGraph_->setNeedsLayout();
    if (collapsesLayers_) setNeedsDisplay();
    else hostedGraph_->setFrame(bounds());
}

void ChartGraphHostingView::setBounds(CGRect newBounds)
{
    UIView::setBounds(newBounds);
    if (!hostedGraph_) return;
    hostedGraph_->setNeedsLayout();
    if (collapsesLayers_) setNeedsDisplay();
    else hostedGraph_->setFrame(newBounds);
}

// --- Touches ----------------------------------------------------------------------------------------

CGPoint ChartGraphHostingView::prepareGraphForTouch(UIEvent* event)
{
    // Framing and laying out before converting makes the point match the graph's current geometry.
    hostedGraph_->setFrame(bounds());
    hostedGraph_->layoutIfNeeded();
    return graphPointForViewPoint(locationOfEvent(event));
}

void ChartGraphHostingView::touchesBegan(const UITouchSet&, UIEvent* event)
{
    // Only the down event is skipped for several touches; moves, ends and cancels are still passed
    // on.
    if (!hostedGraph_ || !event || event->allTouches().size() > 1) return;
    (void)hostedGraph_->pointingDeviceDownEvent(event, prepareGraphForTouch(event));
}

void ChartGraphHostingView::touchesMoved(const UITouchSet&, UIEvent* event)
{
    if (!hostedGraph_) return;
    (void)hostedGraph_->pointingDeviceDraggedEvent(event, prepareGraphForTouch(event));
}

void ChartGraphHostingView::touchesEnded(const UITouchSet&, UIEvent* event)
{
    if (!hostedGraph_) return;
    (void)hostedGraph_->pointingDeviceUpEvent(event, prepareGraphForTouch(event));
}

void ChartGraphHostingView::touchesCancelled(const UITouchSet&, UIEvent* event)
{
    // A cancel carries no point, so the graph is neither framed nor laid out here.
    if (!hostedGraph_) return;
    (void)hostedGraph_->pointingDeviceCancelledEvent(event);
}

// --- Pinch ------------------------------------------------------------------------------------------

void ChartGraphHostingView::setAllowPinchScaling(bool flag)
{
    // Ignoring an unchanged value keeps a second recognizer from being added. The constructor's
    // call turns pinch scaling on from the false default, which installs the first one.
    if (flag == allowPinchScaling_) return;
    allowPinchScaling_ = flag;
    if (allowPinchScaling_) {
        // The view's list keeps the recognizer alive; the member holds it only weakly.
        auto recognizer = std::make_shared<UIPinchGestureRecognizer>(
            // The view's list owns the recognizer, so the view outlives every call of this action.
            [this](UIGestureRecognizer* sender) { handlePinchGesture(static_cast<UIPinchGestureRecognizer*>(sender)); });
        pinchGestureRecognizer_ = recognizer;
        addGestureRecognizer(recognizer);
    } else if (auto recognizer = pinchGestureRecognizer_.lock()) {
        removeGestureRecognizer(recognizer);
        pinchGestureRecognizer_.reset();
    }
}

void ChartGraphHostingView::handlePinchGesture(UIPinchGestureRecognizer* recognizer)
{
    // Locked once, so reading the scale and resetting it to 1 act on the stored recognizer rather
    // than the sender.
    auto pinch = pinchGestureRecognizer_.lock();
    if (hostedGraph_ && recognizer) {
        const CGPoint viewPoint = recognizer->locationInView(this);
        hostedGraph_->setFrame(bounds());
        hostedGraph_->layoutIfNeeded();
        CGPoint point = graphPointForViewPoint(viewPoint);
        const auto& frame = hostedGraph_->plotAreaFrame();
        // When there is a plot area, the point is moved into its coordinates before scaling;
        // otherwise it stays in graph coordinates.
        if (const auto plotArea = frame ? frame->plotArea() : nullptr)
            point = hostedGraph_->convertPointToLayer(point, plotArea.get());
        const CGFloat scale = pinch ? pinch->scale() : 1.0;
        // Every interactive space is scaled by the same factor about the same point.
        for (const auto& space : hostedGraph_->allPlotSpaces())
            if (space->allowsUserInteraction()) space->scaleBy(scale, point);
    }
    // Resetting makes each call's scale relative to the last. A pinch reaching 1.5 and then 1.8
    // gives calls with 1.5 and then 1.2.
    if (pinch) pinch->setScale(1.0);
}

// --- Archiving --------------------------------------------------------------------------------------

void ChartGraphHostingView::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeBool(collapsesLayers_, "ChartGraphHostingView.collapsesLayers");
    coder.encodeObject(hostedGraph_, "ChartGraphHostingView.hostedGraph");
    coder.encodeBool(allowPinchScaling_, "ChartGraphHostingView.allowPinchScaling");
}

void ChartGraphHostingView::initWithCoder(NSCoder& coder)
{
    // The mode is set directly, before the graph, so that setHostedGraph places the decoded graph
    // in the archived mode and registers the observer to match.
    collapsesLayers_ = coder.decodeBoolForKey("ChartGraphHostingView.collapsesLayers");
    setHostedGraph(coder.decodeObjectOfClass<ChartGraph>("ChartGraphHostingView.hostedGraph"));
    if (coder.containsValueForKey("ChartGraphHostingView.allowPinchScaling"))
        setAllowPinchScaling(coder.decodeBoolForKey("ChartGraphHostingView.allowPinchScaling"));
}
