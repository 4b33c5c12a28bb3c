#pragma once
// The frame's commit of layer changes. Marking a layer for layout or display (CALayer::setNeedsLayout,
// setNeedsDisplay) does no work at once; the interface's run loop runs commit() once per frame, which
// lays out and then redraws the marked layers of a tree. No property change is animated.
//
// Main thread only. Reset by Environment::resetAll().

#include <functional>

class CALayer;

class CATransaction {
public:
    // Called when the first layer is marked after a commit, so that the run loop can schedule a
    // frame. Null: nobody is told.
    static void setNeedsCommitHandler(std::function<void()> handler);
    // Whether a layer was marked since the last commit (and asked for a frame).
    static bool needsCommit();
    // Used by CALayer when it is marked.
    static void layerWasMarked(const CALayer& layer);
    // The layout pass (layoutIfNeeded from the root down), then the display pass (displayIfNeeded
    // over the whole tree, mask layers included). Marks made in the tree while it lays out are this
    // commit's: layers marked for display are drawn in it, and a layer marked for layout after it was
    // laid out (a view that adds subviews to itself while laying out) is laid out again, in up to four
    // passes; what a layout still marks after that stays marked but asks for no frame, so a layout
    // that always marks itself cannot keep frames coming. Marks outside the tree during the commit,
    // and marks made while drawing, ask for the next frame.
    // Without drawing (see setDrawsOnCommit), only the layout pass runs.
    static void commit(CALayer& root);
    // Whether commit() draws the marked layers (the default). A front end that shows no frames (the
    // headless mode) turns it off: marked layers then stay marked and are drawn when something renders
    // them (CALayer::renderInContext, a screenshot), showing the state of that moment. Kept across
    // Environment::resetAll(), as it belongs to the front end, not to the application.
    static void setDrawsOnCommit(bool draws);
    static bool drawsOnCommit();
};
