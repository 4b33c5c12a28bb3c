#pragma once
// ChartAnimationDelegate: what the animation engine (ChartAnimation.h) tells about one animation
// operation. Every message is optional (the defaults do nothing) and arrives on a later pass of the
// main run loop than the tick it reports, so animationWillUpdate arrives after the value it announces
// has been set. The engine holds its delegates weakly: a message due to a delegate that is gone is
// dropped. A message that raises cancels that operation (if it still runs) and nothing else.

#include <memory>

class ChartAnimationOperation;

class ChartAnimationDelegate {
public:
    virtual ~ChartAnimationDelegate() = default;

    // The operation took its first step.
    virtual void animationDidStart(const std::shared_ptr<ChartAnimationOperation>& operation) {}
    // Around each value the operation set.
    virtual void animationWillUpdate(const std::shared_ptr<ChartAnimationOperation>& operation) {}
    virtual void animationDidUpdate(const std::shared_ptr<ChartAnimationOperation>& operation) {}
    // The operation set its end value.
    virtual void animationDidFinish(const std::shared_ptr<ChartAnimationOperation>& operation) {}
    // The operation was removed, or refused because it could never run, or its setter raised.
    virtual void animationCancelled(const std::shared_ptr<ChartAnimationOperation>& operation) {}
};
