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
    // Whether a layer was marked since the last commit.
    static bool needsCommit();
    // Used by CALayer when it is marked.
    static void layerWasMarked();
    // The layout pass (layoutIfNeeded from the root down), then the display pass (displayIfNeeded
    // over the whole tree, mask layers included). Layers marked for display during layout are drawn
    // in the same commit; marks made while drawing wait for the next one.
    static void commit(CALayer& root);
};
