#pragma once
// What the screen shows, across the windows that are up: the visible views of every shown window,
// bottom window first, each in drawing order, so that the last entry is the front-most. Front ends
// find views here by the text they show, and the window that a point of the screen belongs to.
//
// Entries point into the live view trees: use them before anything runs that may change the trees.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIWindowSnapshot.h"

class UIView;
class UIWindow;

namespace ScreenViews {

struct Entry {
    UIWindow* window;
    UIWindowSnapshot::VisibleView view;   // frames in the window's coordinates
    // The view's middle on the screen (the visible part's middle).
    CGPoint screenCenter() const;
};

// The windows that are shown (not hidden), bottom first.
std::vector<UIWindow*> shownWindows();
// The window that takes a touch at a screen point: the top shown window that contains it.
UIWindow* windowAtPoint(CGPoint screenPoint);

// The visible views of the shown windows (laid out first), back to front.
std::vector<Entry> visibleViews();

// Whether a view shows `text`: its text is `text` or contains it.
bool shows(const Entry& entry, const std::string& text);
// The front-most visible view whose whole text is `text`; failing that, the front-most that contains it.
std::optional<Entry> frontmostShowing(const std::string& text);

// What lies over the middle of a view (Entry::screenCenter) and takes a touch there in its place.
struct Cover {
    UIView* view;       // the outermost view of what covers it, below the views the two share (an
                        // alert's dimming view, a presented screen's view); in a window above the
                        // view's, that window's subview, or the window when nothing in it takes touches
    std::string text;   // the first text it shows, in drawing order (an alert's title); empty if none
};
// Decided by the hit test a touch takes there: nothing covers the view when the touch reaches the view,
// a view inside it, or one of its ancestors (that takes touches for a view that does not, as a cell
// for its label or a button for its title). Nothing covers it either when no shown window lies there.
std::optional<Cover> coverOf(const Entry& entry);

// The front-most visible view of class T (or a subclass); null when none.
template <class T>
T* frontmost()
{
    T* found = nullptr;
    for (const Entry& e : visibleViews())
        if (auto* v = dynamic_cast<T*>(e.view.view)) found = v;
    return found;
}

// One line a view, window by window: the window listing of UIWindowSnapshot::describeVisibleViews.
std::string describe();

}  // namespace ScreenViews
