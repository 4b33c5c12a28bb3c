/*
 * Shows the chosen image in one of two ways: in the scale-to-fill and redraw modes, or with no
 * image, displayLayer makes the image, tinted if a template, the layer's contents; in any other
 * content mode it clears those contents and drawRect draws the image where rectForImage places it.
 * Setters skip the redraw when nothing they set changed.
 */
#include "platform/ui/UIImageView.h"

#include <algorithm>

#include "platform/ui/UIImageRendering.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
    // The image is placed when drawn, so a new size always needs a new drawing.
    layer()->setNeedsDisplayOnBoundsChange(true);
}

UIImageView::UIImageView(std::shared_ptr<UIImage> image) : UIImageView(CGRectZero)
{
    // Sized before the image is set; a null image keeps the zero frame.
    if (image) setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    setImage(std::move(image));
}

void UIImageView::setImage(std::shared_ptr<UIImage> image)
{
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image)
{
    if (image == highlightedImage_) return;
    highlightedImage_ = std::move(image);
    // The highlighted image shows only while highlighted, so otherwise no redraw is needed.
    if (highlighted_) setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted)
{
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UIImageView::setContentMode(UIViewContentMode mode)
{
    UIView::setContentMode(mode);
    // Redraw on resize stays on for every mode, as rectForImage depends on the bounds.
    layer()->setNeedsDisplayOnBoundsChange(true);
    setNeedsDisplay();
}

CGSize UIImageView::sizeThatFits(CGSize) const
{
    auto image = shownImage();
    return image ? image->size() : CGSizeZero;
}

std::shared_ptr<UIImage> UIImageView::shownImage() const
{
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

void UIImageView::tintColorDidChange()
{
    // Only a template changes with the tint, so other images skip the redraw.
    if (UIImageRendering::renderingMode(shownImage()) == UIImageRenderingModeAlwaysTemplate) setNeedsDisplay();
}

CGRect UIImageView::rectForImage(CGSize s, CGRect b, UIViewContentMode mode)
{
    const CGFloat x0 = b.origin.x, y0 = b.origin.y, w = b.size.width, h = b.size.height;
    switch (mode) {
    case UIViewContentModeScaleToFill:
    case UIViewContentModeRedraw: return b;
    case UIViewContentModeScaleAspectFit:
    case UIViewContentModeScaleAspectFill: {
        // A zero or negative image size would divide by zero, so the image fills the bounds.
        if (s.width <= 0 || s.height <= 0) return b;
        const CGFloat fx = w / s.width, fy = h / s.height;
        // Fit takes the smaller factor, fill the larger: a 100 x 50 image in 200 x 200 bounds
        // gives 2 and 4, so fit lands 200 x 100 at y 50, fill 400 x 200 at x -100.
        const CGFloat f = mode == UIViewContentModeScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        const CGFloat iw = s.width * f, ih = s.height * f;
        return CGRectMake(x0 + (w - iw) / 2, y0 + (h - ih) / 2, iw, ih);
    }
    // Unscaled modes keep the image's size, so a larger image gets negative offsets and overflows
    // the bounds.
    case UIViewContentModeCenter: return CGRectMake(x0 + (w - s.width) / 2, y0 + (h - s.height) / 2, s.width, s.height);
    case UIViewContentModeTop: return CGRectMake(x0 + (w - s.width) / 2, y0, s.width, s.height);
    case UIViewContentModeBottom: return CGRectMake(x0 + (w - s.width) / 2, y0 + h - s.height, s.width, s.height);
    case UIViewContentModeLeft: return CGRectMake(x0, y0 + (h - s.height) / 2, s.width, s.height);
    case UIViewContentModeRight: return CGRectMake(x0 + w - s.width, y0 + (h - s.height) / 2, s.width, s.height);
    case UIViewContentModeTopLeft: return CGRectMake(x0, y0, s.width, s.height);
    case UIViewContentModeTopRight: return CGRectMake(x0 + w - s.width, y0, s.width, s.height);
    case UIViewContentModeBottomLeft: return CGRectMake(x0, y0 + h - s.height, s.width, s.height);
    case UIViewContentModeBottomRight: return CGRectMake(x0 + w - s.width, y0 + h - s.height, s.width, s.height);
    }
    return b;
}

bool UIImageView::displayLayer(CALayer* layer)
{
    auto image = UIImageRendering::imageForDisplay(shownImage(), tintColor());
    // Both modes stretch the image over the whole bounds, which layer contents can show without
    // drawing.
    const bool stretched = contentMode() == UIViewContentModeScaleToFill || contentMode() == UIViewContentModeRedraw;
    if (image && !stretched) {
        // Drawn by drawRect: an image shown stretched before must not cover the drawing.
        if (layer->contents()) layer->setContents(nullptr);
        return false;
    }
    // Without an image the contents end up empty.
    layer->setContents(image ? image->CGImage() : nullptr);
    return true;
}

void UIImageView::drawRect(CGRect)
{
    auto image = UIImageRendering::imageForDisplay(shownImage(), tintColor());
    if (!image) return;
    image->drawInRect(rectForImage(image->size(), bounds(), contentMode()));
}
