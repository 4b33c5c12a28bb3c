/*
 * Keeps the first responder as a single process-wide weak reference, so it never keeps a responder
 * alive and reads null once that responder is destroyed. becomeFirstResponder hands over by asking
 * the current holder to resign before storing the new one. The default touch handlers forward each
 * phase to nextResponder unchanged.
 */
#include "platform/ui/UIResponder.h"

#include "platform/foundation/Environment.h"

namespace {

std::weak_ptr<UIResponder>& firstResponder()
{
    static std::weak_ptr<UIResponder> responder;
    // On first use, registers a reset hook with Environment that clears the reference.
    static const bool registered = [] {
        Environment::registerReset("UIResponder", [] { responder.reset(); });
        return true;
    }();
    (void)registered;
    return responder;
}

}  // namespace

UIResponder::~UIResponder() = default;

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return firstResponder().lock(); }

bool UIResponder::becomeFirstResponder()
{
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    std::weak_ptr<UIResponder> self = weak_from_this();
    // weak_from_this is empty for a responder not owned by a shared_ptr, so such a responder
    // cannot become first responder.
    if (self.expired()) return false;
    if (auto current = currentFirstResponder()) {
        // A current responder that refuses to resign blocks the change and keeps its place.
        if (!current->resignFirstResponder()) return false;
    }
    firstResponder() = self;
    return true;
}

bool UIResponder::resignFirstResponder()
{
    if (!isFirstResponder()) return false;
    if (!canResignFirstResponder()) return false;
    firstResponder().reset();
    return true;
}

bool UIResponder::isFirstResponder() const
{
    auto current = firstResponder().lock();
    // The comparison is by address, so a destroyed responder never matches.
    return current && current.get() == this;
}

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}
