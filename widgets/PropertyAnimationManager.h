#pragma once
// PropertyAnimationManager: drives every running PropertyAnimation from one frame ticker, a display
// link on the main run loop in the default mode (so steps pause while the loop runs in another mode).
// The ticker runs exactly while some animation runs.
//
// One shared instance at a time: made by the first manager() call and dropped as soon as its list runs
// empty; the next manager() call makes a fresh one. Environment::resetAll() drops it too. Main thread
// only.

#include <memory>
#include <vector>

#include "widgets/PropertyAnimation.h"

class CADisplayLink;

class PropertyAnimationManager : public std::enable_shared_from_this<PropertyAnimationManager> {
public:
    static std::shared_ptr<PropertyAnimationManager> manager();

    PropertyAnimationManager() = default;
    // Invalidates the ticker when one runs.
    ~PropertyAnimationManager();
    PropertyAnimationManager(const PropertyAnimationManager&) = delete;
    PropertyAnimationManager& operator=(const PropertyAnimationManager&) = delete;

    // Appends the animation (no check for duplicates) and starts the ticker when none runs.
    void addAnimation(const std::shared_ptr<PropertyAnimation>& animation);
    // Removes the animation; when the list is then empty, stops the ticker and drops the shared
    // instance.
    void removeAnimation(const std::shared_ptr<PropertyAnimation>& animation);
    // The running animations whose target is that very object, in list order.
    std::vector<std::shared_ptr<PropertyAnimation>> allPropertyAnimationsForTarget(const NSKeyValueCoding* target) const;

    // One step of every running animation at the current time (the ticker's action).
    void update();

    const std::vector<std::shared_ptr<PropertyAnimation>>& animations() const { return animations_; }
    // The ticker; null while none runs.
    const std::shared_ptr<CADisplayLink>& timer() const { return timer_; }

private:
    void stepAnimation(const std::shared_ptr<PropertyAnimation>& animation, double now);

    std::vector<std::shared_ptr<PropertyAnimation>> animations_;
    std::shared_ptr<CADisplayLink> timer_;
};
