/*
 * Runs property animations from one shared engine. animate binds an operation to an object's
 * getter and setter and queues it on a later run-loop turn. A repeating main-loop timer then calls
 * update every frame interval on a clock of its own. Each tick steps every queued operation: it
 * waits for its start, starts (superseding an older run of the same property and reading a missing
 * start value), hands the tweened value to the setter and expires at its end. Expired operations
 * leave the lists at the tick's end, the timer stops once the queue is empty, and delegate
 * messages are always deferred with delegates held weakly.
 */
#include "framework/Source/ChartAnimation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>

#include "framework/Source/ChartAnimatable.h"
#include "framework/Source/ChartAnimationDelegate.h"
#include "framework/Source/ChartAnimationOperation.h"
#include "framework/Source/ChartAnimationPeriod.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"

namespace {

// The timing functions by curve value - 1.
constexpr ChartAnimationTimingFunction kTimingFunctions[] = {
    ChartAnimationTimingFunctionLinear,
    ChartAnimationTimingFunctionBackIn,
    ChartAnimationTimingFunctionBackOut,
    ChartAnimationTimingFunctionBackInOut,
    ChartAnimationTimingFunctionBounceIn,
    ChartAnimationTimingFunctionBounceOut,
    ChartAnimationTimingFunctionBounceInOut,
    ChartAnimationTimingFunctionCircularIn,
    ChartAnimationTimingFunctionCircularOut,
    ChartAnimationTimingFunctionCircularInOut,
    ChartAnimationTimingFunctionElasticIn,
    ChartAnimationTimingFunctionElasticOut,
    ChartAnimationTimingFunctionElasticInOut,
    ChartAnimationTimingFunctionExponentialIn,
    ChartAnimationTimingFunctionExponentialOut,
    ChartAnimationTimingFunctionExponentialInOut,
    ChartAnimationTimingFunctionSinusoidalIn,
    ChartAnimationTimingFunctionSinusoidalOut,
    ChartAnimationTimingFunctionSinusoidalInOut,
    ChartAnimationTimingFunctionCubicIn,
    ChartAnimationTimingFunctionCubicOut,
    ChartAnimationTimingFunctionCubicInOut,
    ChartAnimationTimingFunctionQuadraticIn,
    ChartAnimationTimingFunctionQuadraticOut,
    ChartAnimationTimingFunctionQuadraticInOut,
    ChartAnimationTimingFunctionQuarticIn,
    ChartAnimationTimingFunctionQuarticOut,
    ChartAnimationTimingFunctionQuarticInOut,
    ChartAnimationTimingFunctionQuinticIn,
    ChartAnimationTimingFunctionQuinticOut,
    ChartAnimationTimingFunctionQuinticInOut,
};
// Curves are numbered from 1 up to ChartAnimationCurveQuinticInOut, so the table must have exactly
// that many entries; curve 1 reads index 0.
static_assert(std::size(kTimingFunctions) == ChartAnimationCurveQuinticInOut);

std::shared_ptr<ChartAnimation>& sharedEngine()
{
    // Lives for the process; reset moves the engine out, and sharedInstance makes the next one.
    static std::shared_ptr<ChartAnimation> shared;
    return shared;
}

bool contains(const std::vector<std::shared_ptr<ChartAnimationOperation>>& list,
              const std::shared_ptr<ChartAnimationOperation>& operation)
{
    return std::find(list.begin(), list.end(), operation) != list.end();
}

}  // namespace

std::shared_ptr<ChartAnimation> ChartAnimation::sharedInstance()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // The main run loop registers its own reset first, so that ours runs before it: the messages
        // a dropped engine still sends then go to the old loop and leave with it.
        NSRunLoop::mainRunLoop();
        Environment::registerReset("ChartAnimation.sharedInstance", [] {
            // The old engine dies when this lambda ends, unless a running tick still holds it; its
            // destructor sends the cancellations.
            std::shared_ptr<ChartAnimation> old = std::move(sharedEngine());
        });
    });
    auto& shared = sharedEngine();
    if (!shared) shared = std::make_shared<ChartAnimation>();
    return shared;
}

ChartAnimation::~ChartAnimation()
{
    // weak_from_this is already expired in a destructor, so a delegate that throws on these
    // messages finds no engine to remove from.
    for (const auto& operation : animationOperations_) sendDeferred(operation, &ChartAnimationDelegate::animationCancelled);
    if (timer_) timer_->invalidate();
}

std::shared_ptr<ChartAnimationOperation> ChartAnimation::animate(
    const std::shared_ptr<ChartAnimatable>& object, const std::string& property,
    const std::shared_ptr<ChartAnimationPeriod>& period, ChartAnimationCurve animationCurve,
    const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    auto operation = std::make_shared<ChartAnimationOperation>();
    operation->setPeriod(period);
    operation->setAnimationCurve(animationCurve);
    operation->setDelegate(delegate);
    if (object) {
        const std::string setter = setterFromProperty(property);
        // Bound only when the object answers both names; an unbound operation fails canRun and is
        // cancelled when it is queued.
        if (object->respondsToSelector(property) && object->respondsToSelector(setter)) {
            operation->setBoundObject(object);
            operation->setBoundGetter(property);
            operation->setBoundSetter(setter);
        }
    }
    // Queued on a later run-loop turn, so the caller can still configure the returned operation;
    // the block holds the engine current at this call, even across a reset.
    NSRunLoop::currentRunLoop()->performAfterDelay(0, [engine = sharedInstance(), operation] {
        (void)engine->addAnimationOperation(operation);
    });
    return operation;
}

std::string ChartAnimation::setterFromProperty(const std::string& property)
{
    // "xRange" gives "X", then "set" + "XRange" + ":" = "setXRange:".
    const std::string first = NSString::capitalizedString(NSString::substringToIndex(property, 1));
    return NSString::format("set%@:", first + NSString::substringFromIndex(property, 1));
}

bool ChartAnimation::canRun(const ChartAnimationOperation& operation) const
{
    // A default curve is checked through defaultAnimationCurve_, so an out-of-range default makes
    // every default-curve operation unrunnable.
    return operation.boundObject() && operation.period() &&
           timingFunctionForAnimationCurve(operation.animationCurve()) != nullptr;
}

std::shared_ptr<ChartAnimationOperation> ChartAnimation::addAnimationOperation(
    const std::shared_ptr<ChartAnimationOperation>& animationOperation)
{
    if (!animationOperation) return animationOperation;
    // An operation that can never start would stay queued for good and keep the timer running.
    if (!canRun(*animationOperation)) {
        sendDeferred(animationOperation, &ChartAnimationDelegate::animationCancelled);
        return animationOperation;
    }
    // Without a delegate, an animation from a value to an equal value changes nothing and has no
    // one to tell, so it is dropped without a message; a missing start value keeps the operation,
    // since that value is read at start.
    if (animationOperation->weakDelegate().expired()) {
        const auto& period = *animationOperation->period();
        if (period.startValue() && period.endValue() &&
            ChartAnimationValueIsEqual(*period.startValue(), *period.endValue()))
            return animationOperation;
    }
    animationOperations_.push_back(animationOperation);
    if (!timer_) {
        std::weak_ptr<ChartAnimation> weak = weak_from_this();
        // Made on the first queued operation; it captures the engine weakly, so it never keeps the
        // engine alive.
        timer_ = NSTimer::timerWithTimeInterval(ChartAnimationFrameInterval, true, [weak](NSTimer&) {
            if (auto self = weak.lock()) self->update();
        });
        NSRunLoop::mainRunLoop()->addTimer(timer_, NSDefaultRunLoopMode);
    }
    return animationOperation;
}

void ChartAnimation::removeAnimationOperation(const std::shared_ptr<ChartAnimationOperation>& animationOperation)
{
    // Unknown operations are ignored, so a second removal sends no second cancellation.
    if (!animationOperation || !contains(animationOperations_, animationOperation)) return;
    // Expired as well as erased, so that the tick's end also takes it off the running list.
    expire(animationOperation);
    std::erase(animationOperations_, animationOperation);
    sendDeferred(animationOperation, &ChartAnimationDelegate::animationCancelled);
}

void ChartAnimation::removeAllAnimationOperations()
{
    for (const auto& operation : animationOperations_) sendDeferred(operation, &ChartAnimationDelegate::animationCancelled);
    // Each operation is also expired, so the next tick's cleanup clears it from the running list.
    for (const auto& operation : animationOperations_) expire(operation);
    animationOperations_.clear();
}

std::shared_ptr<ChartAnimationOperation> ChartAnimation::operationWithIdentifier(const Value& identifier) const
{
    for (const auto& operation : animationOperations_)
        if (!operation->identifier().isNull() && operation->identifier() == identifier) return operation;
    return nullptr;
}

void ChartAnimation::update()
{
    // A delegate or setter may drop the shared instance; this tick still runs to its end.
    auto self = shared_from_this();
    // A fixed step per tick, not wall time: after three ticks now is three frame intervals.
    // Stopping the timer does not reset it.
    timeOffset_ += ChartAnimationFrameInterval;
    const double now = timeOffset_;
    // A copy: setters may queue or remove operations while the tick walks the queue.
    const auto queue = animationOperations_;
    for (const auto& operation : queue)
        if (contains(animationOperations_, operation)) stepOperation(operation, now);
    dropExpiredOperations();
    // Once the queue is empty the timer goes; the next queued operation makes a new one.
    if (animationOperations_.empty() && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void ChartAnimation::stepOperation(const std::shared_ptr<ChartAnimationOperation>& operation, double now)
{
    // Changed after it was queued so that it can never run: it would wait for good.
    if (!canRun(*operation)) {
        removeAnimationOperation(operation);
        return;
    }
    const std::shared_ptr<ChartAnimationPeriod> period = operation->period();
    const std::shared_ptr<ChartAnimatable> object = operation->boundObject();
    const double duration = period->duration();
    const double offset = period->startOffset();
    // With startOffset 2 and delay 0.5, the operation starts on the first tick at or after 2.5.
    double start = offset + period->delay();
    if (std::isnan(period->delay())) {
        // Waits until the object's value lies between the period's start and end.
        start = std::numeric_limits<double>::quiet_NaN();
        if (period->canStartWithValueFromObject(*object, operation->boundGetter())) {
            // Fixing the delay makes later ticks compute the same start: offset 1, value in range
            // at now 3, delay becomes 2 and start stays 3.
            period->setDelay(now - offset);
            start = now;
        }
    }
    if (std::isnan(start) || now < start) return;

    const ChartAnimationTimingFunction timingFunction = timingFunctionForAnimationCurve(operation->animationCurve());
    if (!contains(runningAnimationOperations_, operation)) startOperation(operation);
    // An operation superseded or finished earlier stays queued until the tick ends, but it applies
    // nothing more.
    if (contains(expiredAnimationOperations_, operation)) return;

    // Once its time is up an operation ends on its end value. Every curve gives 1 there anyway, except
    // for a zero duration that starts at this very tick (a waiting one), where no time has passed.
    const bool finished = now >= start + duration;
    // Start 2.5 with duration 0 finishes on its first tick with progress 1; with duration 2, a
    // tick at 3.5 passes elapsed 1 of 2 to the curve.
    const CGFloat progress = finished ? 1.0 : timingFunction(now - start, duration);
    applyValue(operation, period->tweenedValueForProgress(progress), finished);
}

void ChartAnimation::startOperation(const std::shared_ptr<ChartAnimationOperation>& operation)
{
    // A newer animation of the same property supersedes the older one, silently.
    for (const auto& running : runningAnimationOperations_) {
        // Same object by pointer and the same getter and setter names; the older one is expired
        // with no message to its delegate.
        if (running->boundObject() == operation->boundObject() && running->boundGetter() == operation->boundGetter() &&
            running->boundSetter() == operation->boundSetter())
            expire(running);
    }
    runningAnimationOperations_.push_back(operation);
    sendDeferred(operation, &ChartAnimationDelegate::animationDidStart);
    const auto& period = operation->period();
    // Without a start value the tween begins at the object's current value, read once at start.
    if (!period->startValue()) period->setStartValueFromObject(*operation->boundObject(), operation->boundGetter());
}

void ChartAnimation::applyValue(const std::shared_ptr<ChartAnimationOperation>& operation,
                                const ChartAnimationValue& value, bool finished)
{
    try {
        sendDeferred(operation, &ChartAnimationDelegate::animationWillUpdate);
        // performSetter also raises for a value of the wrong kind, which ends the operation as
        // cancelled below.
        operation->boundObject()->performSetter(operation->boundSetter(), value);
        sendDeferred(operation, &ChartAnimationDelegate::animationDidUpdate);
        if (finished) {
            // The operation leaves the queue and the running list at the tick's end.
            expire(operation);
            sendDeferred(operation, &ChartAnimationDelegate::animationDidFinish);
        }
    } catch (const std::exception&) {
        // A failing setter ends its own operation only; the tick goes on with the others.
        expire(operation);
        sendDeferred(operation, &ChartAnimationDelegate::animationCancelled);
    }
}

void ChartAnimation::expire(const std::shared_ptr<ChartAnimationOperation>& operation)
{
    // Keeps the list free of duplicates, so expiring an operation twice is harmless.
    if (!contains(expiredAnimationOperations_, operation)) expiredAnimationOperations_.push_back(operation);
}

void ChartAnimation::dropExpiredOperations()
{
    for (const auto& operation : expiredAnimationOperations_) {
        std::erase(runningAnimationOperations_, operation);
        std::erase(animationOperations_, operation);
    }
    expiredAnimationOperations_.clear();
}

void ChartAnimation::sendDeferred(const std::shared_ptr<ChartAnimationOperation>& operation, Message message)
{
    std::weak_ptr<ChartAnimationDelegate> delegate = operation->weakDelegate();
    // Nothing is scheduled when there is no delegate or it is already gone.
    if (delegate.expired()) return;
    std::weak_ptr<ChartAnimation> engine = weak_from_this();
    // With zero delay on the current run loop, messages arrive after the current call or tick
    // returns, in sending order. The operation is held strongly until then, the delegate and the
    // engine only weakly.
    NSRunLoop::currentRunLoop()->performAfterDelay(0, [delegate, engine, operation, message] {
        const std::shared_ptr<ChartAnimationDelegate> target = delegate.lock();
        if (!target) return;
        try {
            (target.get()->*message)(operation);
        } catch (const std::exception&) {
            // A failing delegate ends its own operation only (nothing happens if it already ended).
            if (auto self = engine.lock()) self->removeAnimationOperation(operation);
        }
    });
}

ChartAnimationTimingFunction ChartAnimation::timingFunctionForAnimationCurve(ChartAnimationCurve animationCurve) const
{
    // ChartAnimationCurveDefault resolves to the engine's default curve.
    const int32_t curve = animationCurve == ChartAnimationCurveDefault ? defaultAnimationCurve_ : animationCurve;
    // Unsigned subtraction: curve 0 or a negative value wraps to a huge index and fails the bounds
    // check, as does any curve above ChartAnimationCurveQuinticInOut.
    const uint32_t index = uint32_t(curve) - 1;
    if (index >= std::size(kTimingFunctions)) return nullptr;
    return kTimingFunctions[index];
}

std::string ChartAnimation::description() const
{
    // Counts the queued operations, not the running list.
    return NSString::format("<%@ timeOffset: %g; %u active and %u expired operations>",
                            NSObjectDescription(typeid(*this), this), timeOffset_, animationOperations_.size(),
                            expiredAnimationOperations_.size());
}
