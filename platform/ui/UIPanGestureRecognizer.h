#pragma once
// UIPanGestureRecognizer: fingers dragging. It begins once their centroid has moved 10 points from where
// they went down, changes with every move, and ends when the last finger lifts. The translation counts
// from where the fingers went down (or from the last setTranslation).

#include "platform/ui/UIGestureRecognizer.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    // The movement of the fingers in the view's coordinate space (null: the window's).
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    // Points per second of the last move, in the view's coordinate space.
    CGPoint velocityInView(const UIView* view) const;
    uint64_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(uint64_t n) { minimumTouches_ = n < 1 ? 1 : n; }
    uint64_t maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(uint64_t n) { maximumTouches_ = n; }

protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    CGPoint centroid() const;   // window coordinates
    CGVector inView(CGPoint from, CGPoint to, const UIView* view) const;

    CGPoint start_;      // window coordinates the translation counts from
    CGPoint current_;
    CGPoint previous_;
    double previousTime_ = 0, currentTime_ = 0;
    uint64_t minimumTouches_ = 1;
    uint64_t maximumTouches_ = UINT64_MAX;
    bool started_ = false;
};
