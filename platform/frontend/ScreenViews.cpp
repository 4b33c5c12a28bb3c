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
    return !text.empty() && entry.view.text.find(text) != std::string::npos;
}

std::optional<Entry> frontmostShowing(const std::string& text)
{
    std::optional<Entry> exact, containing;
    for (const Entry& e : visibleViews()) {
        if (e.view.text == text) exact = e;
        else if (shows(e, text)) containing = e;
    }
    return exact ? exact : containing;
}

std::string describe()
{
    std::string text;
    const auto shown = shownWindows();
    for (UIWindow* w : shown) text += UIWindowSnapshot::describeVisibleViews(*w);
    return text;
}

}  // namespace ScreenViews
