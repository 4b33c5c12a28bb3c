#pragma once
// UIImageView: shows an image (or its highlighted image while highlighted), placed by the content mode
// (scaled to fill by default). A template image (UIImageRendering.h) shows in the tint colour. Does not
// take touches unless user interaction is turned on. Scaled to fill, the image is its layer's contents,
// stretched over the view when the screen is composed: such a view, and one without an image, keeps no
// drawn surface of its own.

#include <memory>

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"

class UIImageView : public UIView {
public:
    UIImageView() : UIImageView(CGRectZero) {}
    explicit UIImageView(CGRect frame);
    // Framed at (0, 0) with the image's size.
    explicit UIImageView(std::shared_ptr<UIImage> image);

    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    void setContentMode(UIViewContentMode mode) override;
    // The image's size.
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    void tintColorDidChange() override;
    // The image as the layer's contents, when nothing needs drawing (see above).
    bool displayLayer(CALayer* layer) override;

    // Where an image of `imageSize` lands in `bounds` for a content mode.
    static CGRect rectForImage(CGSize imageSize, CGRect bounds, UIViewContentMode mode);

private:
    std::shared_ptr<UIImage> shownImage() const;

    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> highlightedImage_;
    bool highlighted_ = false;
};
