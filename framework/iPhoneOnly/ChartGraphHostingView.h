#pragma once
// ChartGraphHostingView: the view that puts one chart on screen. It owns one graph (ChartGraph.h) and
// shows it in one of two modes:
//   - layered (the default): the graph is a sublayer of the view's backing layer, whose sublayer
//     transform flips y, so that chart coordinates grow upward while the view's grow downward;
//   - collapsed: the graph is in no layer tree of the view; the view draws it in drawRect and redraws
//     whenever the graph posts ChartGraphNeedsRedrawNotification (observed in this mode only).
// The graph's frame follows the view's bounds. Touches become the graph's pointing-device events (a
// second finger gives no down event); a two-finger pinch scales every plot space that allows user
// interaction, about the pinch's point in the plot area.
//
// The graph keeps a non-owning reference back to the view (its hostingView), which the view clears when
// it lets the graph go or goes itself. Made with std::make_shared (the graph refers to it through a
// weak pointer); the view's list of gesture recognizers owns the pinch recognizer. Main thread only.

#include <memory>
#include <string>

#include "framework/Source/ChartGraph.h"
#include "platform/foundation/NSCoding.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"

class NSNotificationCenter;
class UIPinchGestureRecognizer;

class ChartGraphHostingView : public UIView, public NSCoding {
public:
    // init / initWithFrame: -- no graph, layered, pinch scaling on, the flip installed, a clear background.
    ChartGraphHostingView() : ChartGraphHostingView(CGRectZero) {}
    explicit ChartGraphHostingView(CGRect frame);
    ~ChartGraphHostingView() override;

    const std::shared_ptr<ChartGraph>& hostedGraph() const { return hostedGraph_; }
    // Takes the graph (null: none) in place of the current one, which loses its hosting view and leaves
    // the layer tree. The graph gets the main screen's scale and this view as its hosting view; in layered
    // mode it becomes a sublayer framed to the view's bounds, in collapsed mode the view redraws. The same
    // graph again changes nothing. Must be called once the view is owned by a shared pointer.
    void setHostedGraph(const std::shared_ptr<ChartGraph>& newGraph);

    bool collapsesLayers() const { return collapsesLayers_; }
    // Moves the graph between the layer tree and the view's own drawing (see above).
    void setCollapsesLayers(bool flag);

    bool allowPinchScaling() const { return allowPinchScaling_; }
    // On: installs a pinch recognizer on the view; off: removes it.
    void setAllowPinchScaling(bool flag);
    // Null while pinch scaling is off.
    std::shared_ptr<UIPinchGestureRecognizer> pinchGestureRecognizer() const { return pinchGestureRecognizer_.lock(); }
    void setPinchGestureRecognizer(const std::shared_ptr<UIPinchGestureRecognizer>& recognizer)
    {
        pinchGestureRecognizer_ = recognizer;
    }

    // --- Platform hooks ---
    // Each hands the event and its point in the graph's coordinates to the graph (after laying it out
    // in the view's bounds); the graph's answer is not passed on. A touch-down while more than one finger
    // is on the screen is dropped.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // The pinch recognizer's action: scales the interactive plot spaces by the recognizer's scale, then
    // sets that scale back to 1 (so each call carries the change since the last).
    void handlePinchGesture(UIPinchGestureRecognizer* recognizer);
    // Collapsed mode only: draws the graph, flipped, into the current context.
    void drawRect(CGRect rect) override;
    // Marks the whole view for display.
    void graphNeedsRedraw();
    // Observes the graph's redraw notification only in collapsed mode with a graph.
    void updateNotifications();
    // The platform's setters, then the graph lays out again and follows the new geometry.
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

    // --- Archiving: "ChartGraphHostingView.collapsesLayers", ".hostedGraph", ".allowPinchScaling".
    // An archive without the pinch key gives pinch scaling on. ---
    std::string classForCoder() const override { return "ChartGraphHostingView"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder);

    // A point in the view's coordinates as a point in the graph layer's, by the flip of the current mode
    // (collapsed: y from the bottom of the frame; layered: through the backing layer's flip). Without a
    // graph, the point in the view's layer. Inline: plot spaces use it without linking the view.
    CGPoint graphPointForViewPoint(CGPoint viewPoint) const
    {
        if (collapsesLayers_) return {viewPoint.x, frame().size.height - viewPoint.y};
        if (!hostedGraph_) return viewPoint;
        return layer()->convertPointToLayer(viewPoint, hostedGraph_.get());
    }
    // Where one of the event's touches of this view is, in the view's coordinates; the zero point when the
    // event has none for this view.
    CGPoint locationOfEvent(UIEvent* event) const
    {
        const UITouchSet touches = event ? event->touchesForView(this) : UITouchSet{};
        return touches.empty() ? CGPointZero : touches.front()->locationInView(this);
    }

private:
    // Lays the graph out in the view's bounds; returns the point of the event's touch in the graph.
    CGPoint prepareGraphForTouch(UIEvent* event);
    void stopObserving();

    std::shared_ptr<ChartGraph> hostedGraph_;
    bool collapsesLayers_ = false;
    bool allowPinchScaling_ = false;
    std::weak_ptr<UIPinchGestureRecognizer> pinchGestureRecognizer_;
    // The centre this view observes, so that it leaves the right one when it goes.
    std::weak_ptr<NSNotificationCenter> observedCenter_;
};
