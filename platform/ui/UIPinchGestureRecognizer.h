#pragma once
// UIPinchGestureRecognizer: two fingers moving apart or together. It begins when the distance between
// them first changes; `scale` is the distance now over the distance then, times the scale it had (so a
// handler that sets it back to 1 each time gets the change since its last call). It ends when a finger
// lifts.

#include "platform/ui/UIGestureRecognizer.h"

class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale) { scale_ = scale; }
    // Scale change per second of the last move.
    CGFloat velocity() const { return velocity_; }

protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    CGFloat distance() const;

    CGFloat scale_ = 1;
    CGFloat velocity_ = 0;
    CGFloat lastDistance_ = 0;
    double lastTime_ = 0;
};
