/*
 * Forwards each navigation and tab bar delegate message to the earlier delegate that a subclass
 * supplies through its accessors, after logging it with the subclass's prefix. Every forward runs
 * inside passOn, which hands any exception to PulseUtil instead of letting it reach the
 * controller. Page views are counted on did-show and did-select, and only when the forward did not
 * throw.
 */
#include "analytics/PulsePageViewProxy.h"

#include "analytics/PulseImpl.h"
#include "analytics/PulseUtil.h"

namespace {

// Two controllers give "(<UIViewController: p1>, <UIViewController: p2>)", where p1 and p2 are
// their addresses.
std::string describeControllers(const UITabBarControllerDelegate::Controllers& controllers)
{
    std::vector<std::string> parts;
    for (const auto& controller : controllers) parts.push_back(PulsePageViewProxy::describe(controller.get(), "UIViewController"));
    return "(" + NSString::componentsJoinedByString(parts, ", ") + ")";
}

}  // namespace

std::string PulsePageViewProxy::describe(const void* object, const char* kind)
{
    // A null object gives "(null)"; any other gives its kind and address, as in "<delegate: p>".
    if (!object) return "(null)";
    return NSString::format("<%s: %p>", kind, object);
}

// Answers true when the forward returns and false when it throws; a missing earlier delegate
// counts as passed. It is a template defined in this file, so only this file can instantiate it.
template <class F>
bool PulsePageViewProxy::passOn(F&& pass)
{
    try {
        pass();
        return true;
    } catch (...) {
        PulseUtil::handleCurrentException();
        return false;
    }
}

// PulseImpl decides through maybeIncrementPageView whether the page view is actually counted.
void PulsePageViewProxy::countPageView() { PulseImpl::instance()->maybeIncrementPageView(); }

void PulsePageViewProxy::navigationControllerWillShowViewController(UINavigationController& navigationController,
                                                                    UIViewController& viewController, bool animated)
{
    PulseUtil::log(2, logPrefix_ + " navigation controller [%@], view controller [%@], animated [%d]",
                   describe(&navigationController, "UINavigationController"), describe(&viewController, "UIViewController"),
                   animated);
    passOn([&] {
        if (auto earlier = earlierNavigationDelegate())
            earlier->navigationControllerWillShowViewController(navigationController, viewController, animated);
    });
}

void PulsePageViewProxy::navigationControllerDidShowViewController(UINavigationController& navigationController,
                                                                   UIViewController& viewController, bool animated)
{
    const bool passed = passOn([&] {
        if (auto earlier = earlierNavigationDelegate())
            earlier->navigationControllerDidShowViewController(navigationController, viewController, animated);
    });
    // An earlier delegate that throws suppresses the count; with no earlier delegate the page view
    // is still counted.
    if (!passed) return;
    PulseUtil::log(2, logPrefix_ + " Navigation View [%@], incremented pageViewCount",
                   describe(&navigationController, "UINavigationController"));
    countPageView();
}

std::optional<bool> PulsePageViewProxy::tabBarControllerShouldSelectViewController(UITabBarController& tabBarController,
                                                                                   UIViewController& viewController)
{
    PulseUtil::log(2, logPrefix_ + " tabbar controller [%@] view controller [%@]", describe(&tabBarController, "UITabBarController"),
                   describe(&viewController, "UIViewController"));
    // Stays empty when there is no earlier delegate or it threw, and value_or(true) then allows
    // the selection.
    std::optional<bool> answer;
    passOn([&] {
        if (auto earlier = earlierTabBarDelegate()) answer = earlier->tabBarControllerShouldSelectViewController(tabBarController, viewController);
    });
    return answer.value_or(true);
}

void PulsePageViewProxy::tabBarControllerDidSelectViewController(UITabBarController& tabBarController, UIViewController& viewController)
{
    PulseUtil::log(2, logPrefix_ + "  tabBarController [%@], viewController [%@], incremented pageViewCount",
                   describe(&tabBarController, "UITabBarController"), describe(&viewController, "UIViewController"));
    const bool passed = passOn([&] {
        if (auto earlier = earlierTabBarDelegate()) earlier->tabBarControllerDidSelectViewController(tabBarController, viewController);
    });
    // Counts only when the forward did not throw.
    if (passed) countPageView();
}

void PulsePageViewProxy::tabBarControllerWillBeginCustomizingViewControllers(UITabBarController& tabBarController,
                                                                             const Controllers& viewControllers)
{
    PulseUtil::log(2, logPrefix_ + " tabBarController [%@], viewController [%@]", describe(&tabBarController, "UITabBarController"),
                   describeControllers(viewControllers));
    // Customizing messages are only forwarded; they never count a page view.
    passOn([&] {
        if (auto earlier = earlierTabBarDelegate()) earlier->tabBarControllerWillBeginCustomizingViewControllers(tabBarController, viewControllers);
    });
}

void PulsePageViewProxy::tabBarControllerWillEndCustomizingViewControllers(UITabBarController& tabBarController,
                                                                           const Controllers& viewControllers, bool changed)
{
    PulseUtil::log(2, logPrefix_ + " tabBarController [%@], viewController [%@], changed [%d]",
                   describe(&tabBarController, "UITabBarController"), describeControllers(viewControllers), changed);
    passOn([&] {
        if (auto earlier = earlierTabBarDelegate())
            earlier->tabBarControllerWillEndCustomizingViewControllers(tabBarController, viewControllers, changed);
    });
}

void PulsePageViewProxy::tabBarControllerDidEndCustomizingViewControllers(UITabBarController& tabBarController,
                                                                          const Controllers& viewControllers, bool changed)
{
    PulseUtil::log(2, logPrefix_ + " tabBarController [%@], viewControllers [%@], changed [%d]",
                   describe(&tabBarController, "UITabBarController"), describeControllers(viewControllers), changed);
    passOn([&] {
        if (auto earlier = earlierTabBarDelegate())
            earlier->tabBarControllerDidEndCustomizingViewControllers(tabBarController, viewControllers, changed);
    });
}
