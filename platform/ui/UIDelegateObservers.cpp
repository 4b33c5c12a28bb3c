/*
 * Observers are weak pointers to callbacks whose token, owned by the caller, keeps each one alive,
 * so dropping the token unsubscribes.
 */
#include "platform/ui/UIDelegateObservers.h"

#include <algorithm>

std::shared_ptr<void> UIDelegateObservers::observe(std::function<void()> changed)
{
    auto token = std::make_shared<std::function<void()>>(std::move(changed));
    observers_.push_back(token);
    return token;
}

void UIDelegateObservers::notify()
{
    std::erase_if(observers_, [](const auto& observer) { return observer.expired(); });
    // Iterates a copy, so a callback may observe again while it runs.
    const auto current = observers_;
    for (const auto& observer : current) {
        if (auto alive = observer.lock()) (*alive)();
    }
}
