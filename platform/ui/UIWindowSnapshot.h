#pragma once
// What a window shows, for people and for front ends without a screen: the window's view tree laid
// out, drawn and rendered into an image (written as PNG), and the list of the views that can be seen,
// each with its frame in window coordinates and the text it shows, so that a driver can find a view by
// its text and tap it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

class UIView;
class UIWindow;

namespace UIWindowSnapshot {

// The window's bounds at `scale` pixels per point (0: the main screen's), laid out and drawn first.
// Hidden windows show black.
std::shared_ptr<UIImage> imageOfWindow(UIWindow& window, CGFloat scale = 0);
// The same image as a PNG file; false when it cannot be written.
bool writePNG(UIWindow& window, const std::filesystem::path& path, CGFloat scale = 0);

struct VisibleView {
    UIView* view;             // valid while the tree is unchanged
    std::string className;    // "UIButton", "UILabel"...
    CGRect frame;             // the view's bounds in window coordinates
    CGRect visibleFrame;      // the part not clipped away by the window or clipping superviews
    std::string text;         // UIView::displayedText
    int depth;                // 0 for the window
};

// The views of the window that can be seen (not hidden, not faded out, not clipped away), in drawing
// order (a view before its subviews), laid out first.
std::vector<VisibleView> visibleViews(UIWindow& window);
// One line a view: two blanks of indent per depth, the class name, the frame as "{{x, y}, {w, h}}"
// and the text in double quotes when there is one.
std::string describeVisibleViews(UIWindow& window);

}  // namespace UIWindowSnapshot
