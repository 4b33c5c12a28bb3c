/*
 * Renders a window into an image or a PNG file, and lists the views that are actually visible.
 * Both first flush the window's pending layout and display. visibleViews walks the view tree
 * depth-first from the window and passes down a clip rectangle that narrows at each clipping view.
 * describeVisibleViews formats that list as indented lines, two spaces per depth.
 */
#include "platform/ui/UIWindowSnapshot.h"

#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIWindow.h"

namespace UIWindowSnapshot {

std::shared_ptr<UIImage> imageOfWindow(UIWindow& window, CGFloat scale)
{
    // A zero or negative scale means the main screen's scale.
    if (scale <= 0) scale = MainScreen::scale();
    window.layoutAndDisplayIfNeeded();
    const CGRect bounds = window.bounds();
    UIGraphicsBeginImageContextWithOptions(bounds.size, true, scale);
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    // Shifts by the bounds origin, so bounds starting at (10, 20) render that point at the image's
    // top-left.
    CGContextTranslateCTM(ctx, -bounds.origin.x, -bounds.origin.y);
    window.layer()->renderInContext(ctx);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

bool writePNG(UIWindow& window, const std::filesystem::path& path, CGFloat scale)
{
    auto image = imageOfWindow(window, scale);
    // False when no image was made or the write failed.
    return image && CGImageWritePNGToFile(image->CGImage(), path);
}

namespace {

void collect(UIView& view, UIWindow& window, CGRect clip, int depth, std::vector<VisibleView>& out)
{
    // Hidden or nearly transparent views (alpha below 0.01) are skipped along with their whole
    // subtree.
    if (view.isHidden() || view.alpha() < 0.01) return;
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    const CGRect visible = CGRectIntersection(frame, clip);
    if (CGRectIsNull(visible) || CGRectIsEmpty(visible)) {
        // Subviews may stick out of an unclipped view that is itself out of sight.
        if (view.clipsToBounds()) return;
    } else {
        out.push_back(VisibleView{&view, view.className(), frame, visible, view.displayedText(), depth});
    }
    // A clipping view narrows the clip for its subviews to its own visible part. For example, a
    // clip of (0,0,100,100) and a clipping view at (50,50,100,100) give its subviews
    // (50,50,50,50).
    const CGRect inner = view.clipsToBounds() ? (CGRectIsNull(visible) ? CGRectZero : visible) : clip;
    for (const auto& sub : view.subviews()) collect(*sub, window, inner, depth + 1, out);
}

}  // namespace

std::vector<VisibleView> visibleViews(UIWindow& window)
{
    window.layoutAndDisplayIfNeeded();
    std::vector<VisibleView> out;
    // The window itself enters at depth 0, with its bounds as the clip.
    collect(window, window, window.bounds(), 0, out);
    return out;
}

std::string describeVisibleViews(UIWindow& window)
{
    std::string text;
    for (const VisibleView& v : visibleViews(window)) {
        text += std::string(size_t(v.depth) * 2, ' ') + v.className + " " + NSStringFromCGRect(v.frame);
        if (!v.text.empty()) text += " \"" + v.text + "\"";
        text += "\n";
    }
    return text;
}

}  // namespace UIWindowSnapshot
