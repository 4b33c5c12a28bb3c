#pragma once
// UITapGestureRecognizer: recognizes when the required number of fingers lift after touching down
// without moving more than 10 points, on the required tap of a series (2 for a double tap).

#include "platform/ui/UIGestureRecognizer.h"

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    uint64_t numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(uint64_t taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    uint64_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(uint64_t touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    uint64_t tapsRequired_ = 1;
    uint64_t touchesRequired_ = 1;
    uint64_t touchesSeen_ = 0;
    CGPoint start_;   // window coordinates of the first finger
};
