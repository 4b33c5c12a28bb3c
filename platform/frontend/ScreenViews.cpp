/*
 * Gathers what the screen shows from UIWindow::windows and UIWindowSnapshot, in window order and
 * then drawing order, and answers lookups over it by point, by text or by cover. Each call builds
 * its lists anew from the live windows; nothing is cached.
 */
#include "platform/frontend/ScreenViews.h"

#include "platform/ui/UIWindow.h"

namespace ScreenViews {

CGPoint Entry::screenCenter() const
{
    const CGRect onScreen = CGRectOffset(view.visibleFrame, window->frame().origin.x, window->frame().origin.y);
    return CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen));
}

std::vector<UIWindow*> shownWindows()
{
    std::vector<UIWindow*> shown;
    for (UIWindow* w : UIWindow::windows())
        if (!w->isHidden() && w->alpha() >= 0.01) shown.push_back(w);
    return shown;
}

UIWindow* windowAtPoint(CGPoint screenPoint)
{
    const auto shown = shownWindows();
    // The search runs from the top window down, so where windows overlap, the top one takes the
    // point.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (CGRectContainsPoint((*it)->frame(), screenPoint)) return *it;
    return nullptr;
}

std::vector<Entry> visibleViews()
{
    std::vector<Entry> all;
    for (UIWindow* w : shownWindows())
        for (auto& v : UIWindowSnapshot::visibleViews(*w)) all.push_back(Entry{w, std::move(v)});
    return all;
}

bool shows(const Entry& entry, const std::string& text)
{
    // An empty text is shown by no view.
    return !text.empty() && entry.view.text.find(text) != std::string::npos;
}

std::optional<Entry> frontmostShowing(const std::string& text)
{
    std::optional<Entry> exact, containing;
    for (const Entry& e : visibleViews()) {
        // Later entries replace earlier ones, so each match kept is the front-most; an exact match
        // wins over a containing one wherever it lies.
        if (e.view.text == text) exact = e;
        else if (shows(e, text)) containing = e;
    }
    return exact ? exact : containing;
}

std::optional<Cover> coverOf(const Entry& entry)
{
    const CGPoint point = entry.screenCenter();
    UIWindow* window = windowAtPoint(point);
    if (!window) return std::nullopt;
    const CGPoint inWindow = CGPointMake(point.x - window->frame().origin.x, point.y - window->frame().origin.y);
    UIView* target = entry.view.view;
    UIView* hit = window->hitTest(inWindow, nullptr);
    // The view's own window taking no touches at all covers nothing.
    if (!hit && target->isDescendantOfView(window)) return std::nullopt;
    // A hit on the target itself, on a view inside it, or on an ancestor taking touches for it
    // means the touch reaches the view.
    if (hit && (hit->isDescendantOfView(target) || target->isDescendantOfView(hit))) return std::nullopt;

    // The outermost view of what covers it: up from the hit view while the next one up is none of the
    // target's ancestors; in a window above the target's, up to the window's own subview.
    UIView* cover = hit ? hit : window;
    while (UIView* up = cover->superview()) {
        if (target->isDescendantOfView(up) || up == window) break;
        cover = up;
    }
    Cover found{cover, {}};
    for (const Entry& e : visibleViews())
        if (!e.view.text.empty() && e.view.view->isDescendantOfView(cover)) {
            found.text = e.view.text;
            break;
        }
    return found;
}

std::string describe()
{
    std::string text;
    const auto shown = shownWindows();
    for (UIWindow* w : shown) text += UIWindowSnapshot::describeVisibleViews(*w);
    return text;
}

}  // namespace ScreenViews
