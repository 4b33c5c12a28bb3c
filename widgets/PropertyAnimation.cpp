/*
 * Hands each begun animation to the shared PropertyAnimationManager, takes it out again on cancel,
 * and supplies the easing curves.
 */
#include "widgets/PropertyAnimation.h"

#include "platform/foundation/Clock.h"
#include "widgets/PropertyAnimationManager.h"

std::shared_ptr<PropertyAnimation> PropertyAnimation::propertyAnimationWithKeyPath(const std::string& keyPath)
{
    return std::make_shared<PropertyAnimation>(keyPath);
}

std::vector<std::shared_ptr<PropertyAnimation>> PropertyAnimation::allPropertyAnimationsForTarget(
    const NSKeyValueCoding* target)
{
    return PropertyAnimationManager::manager()->allPropertyAnimationsForTarget(target);
}

void PropertyAnimation::begin()
{
    startTime_ = Clock::now().secondsSinceReferenceDate;
    // The from-value is fixed now, not when a start delay has passed.
    if (fromValue_.isNull() && target_) fromValue_ = target_->valueForKeyPath(keyPath_);
    // shared_from_this needs the animation to be owned by a shared_ptr already; otherwise it
    // throws std::bad_weak_ptr.
    PropertyAnimationManager::manager()->addAnimation(shared_from_this());
}

void PropertyAnimation::beginWithTarget(std::shared_ptr<NSKeyValueCoding> target)
{
    target_ = std::move(target);
    begin();
}

void PropertyAnimation::cancel()
{
    PropertyAnimationManager::manager()->removeAnimation(shared_from_this());
}

// At t = 0.5 ease-in gives 0.25 and ease-out 0.75; ease-in-out gives 0.125 at 0.25 and 0.875 at
// 0.75, both halves meeting at 0.5.
double PropertyAnimation::easedValue(int32_t timing, double t)
{
    switch (timing) {
    case PropertyAnimationTimingEaseIn:
        return t * t;
    case PropertyAnimationTimingEaseOut:
        return 1 - (t - 1) * (t - 1);
    case PropertyAnimationTimingEaseInOut:
        if (t < 0.5) return 2 * t * t;
        return 0.5 * (1 - (2 * t - 2) * (2 * t - 2)) + 0.5;
    default:
        return t;
    }
}
