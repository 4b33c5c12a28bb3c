#include "widgets/PropertyAnimationManager.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/CADisplayLink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

std::shared_ptr<PropertyAnimationManager>& sharedManager()
{
    static std::shared_ptr<PropertyAnimationManager> shared;
    return shared;
}

// The platform's class name of a value, for the log of values that cannot be animated.
const char* className(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return "(null)";
    case Value::Type::Boolean:
    case Value::Type::Integer:
    case Value::Type::Real: return "NSNumber";
    case Value::Type::String: return "NSString";
    case Value::Type::Data: return "NSData";
    case Value::Type::Date: return "NSDate";
    case Value::Type::Array: return "NSArray";
    case Value::Type::Dictionary: return "NSDictionary";
    }
    return "(null)";
}

}  // namespace

std::shared_ptr<PropertyAnimationManager> PropertyAnimationManager::manager()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        Environment::registerReset("PropertyAnimationManager.manager", [] {
            std::shared_ptr<PropertyAnimationManager> old = std::move(sharedManager());
        });
    });
    auto& shared = sharedManager();
    if (!shared) shared = std::make_shared<PropertyAnimationManager>();
    return shared;
}

PropertyAnimationManager::~PropertyAnimationManager()
{
    if (timer_) timer_->invalidate();
}

void PropertyAnimationManager::addAnimation(const std::shared_ptr<PropertyAnimation>& animation)
{
    animations_.push_back(animation);
    if (timer_) return;
    // The link holds the manager only weakly: the shared instance is what keeps it, and dropping that
    // (list run empty, or a reset) ends the ticker through the destructor.
    std::weak_ptr<PropertyAnimationManager> weak = shared_from_this();
    timer_ = CADisplayLink::displayLinkWithTarget([weak](CADisplayLink&) {
        if (auto self = weak.lock()) self->update();
    });
    timer_->addToRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
}

void PropertyAnimationManager::removeAnimation(const std::shared_ptr<PropertyAnimation>& animation)
{
    std::erase(animations_, animation);
    if (!animations_.empty()) return;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    auto& shared = sharedManager();
    if (shared.get() == this) shared.reset();   // callers hold a reference for the rest of their call
}

std::vector<std::shared_ptr<PropertyAnimation>> PropertyAnimationManager::allPropertyAnimationsForTarget(
    const NSKeyValueCoding* target) const
{
    std::vector<std::shared_ptr<PropertyAnimation>> found;
    for (const auto& animation : animations_)
        if (animation->target().get() == target) found.push_back(animation);
    return found;
}

void PropertyAnimationManager::update()
{
    // A step that empties the list drops the shared instance; it still runs to its end on this one.
    auto self = shared_from_this();
    const double now = Clock::now().secondsSinceReferenceDate;
    // A snapshot, so that animations begun or removed during the step do not disturb the walk.
    const std::vector<std::shared_ptr<PropertyAnimation>> snapshot = animations_;
    for (const auto& animation : snapshot) stepAnimation(animation, now);
}

void PropertyAnimationManager::stepAnimation(const std::shared_ptr<PropertyAnimation>& a, double now)
{
    const double begin = a->startTime() + a->startDelay();
    if (now < begin) return;

    // A duration of 0 or less has nothing to run through: it ends at once with the end value (the
    // plain division would give 0 / 0 and write NaN into the property).
    double t = a->duration() > 0 ? (now - begin) / a->duration() : 1.0;
    if (t > 1) t = 1;
    const double v = PropertyAnimation::easedValue(a->timing(), t);

    if (a->fromValue().isNumber()) {
        const double from = a->fromValue().doubleValue();
        const double to = a->toValue().doubleValue();
        if (a->target()) a->target()->setValue(Value(from + v * (to - from)), a->keyPath());
    } else {
        NSLog("Unsupported property type %@", className(a->fromValue()));
    }

    if (t >= 1) {
        if (a->delegate()) a->delegate()->propertyAnimationDidFinish(a);
        // Begun before the removal, so the list never runs empty across a chain and the ticker and
        // the shared manager stay alive.
        if (a->chainedAnimation()) a->chainedAnimation()->begin();
        removeAnimation(a);
    }
}
