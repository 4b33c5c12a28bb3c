#include "social/SNPresenter.h"

#include "platform/foundation/Dispatch.h"
#include "platform/ui/UIViewController.h"

namespace {

constexpr double kRetryDelay = 0.3;

}  // namespace

void SNPresenter::presentOverFrontMost(const std::shared_ptr<UIViewController>& host,
                                       const std::shared_ptr<UIViewController>& controller)
{
    // A null host or controller presents nothing and schedules no retry.
    if (!host || !controller) return;
    // A container presents for its children.
    std::shared_ptr<UIViewController> front = host;
    while (auto parent = front->parentViewController()) front = parent;
    // Walks the presented chain to its last screen; each step tests the next screen first.
    while (auto next = front->presentedViewController()) {
        if (next->isBeingPresented() || next->isBeingDismissed()) {
            // The retry starts again from the host, so a chain that changed during the wait is
            // walked afresh.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(kRetryDelay * NSEC_PER_SEC)), dispatch_get_main_queue(),
                           [host, controller] { presentOverFrontMost(host, controller); });
            return;
        }
        front = next;
    }
    front->presentViewController(controller, true);
}
