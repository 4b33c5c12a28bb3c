#pragma once
// ChartFillImage: the fill kind that paints with an image, stretched or tiled as the image says.
// Private to the fill cluster (ChartFill.h).

#include <memory>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartImage.h"

class ChartFillImage : public ChartFill {
public:
    // Keeps the image given.
    explicit ChartFillImage(std::shared_ptr<ChartImage> image) : fillImage_(std::move(image)) {}

    const std::shared_ptr<ChartImage>& fillImage() const { return fillImage_; }
    // Stores a copy.
    void setFillImage(const std::shared_ptr<ChartImage>& image);

    bool isOpaque() const override;
    void fillRect(CGRect rect, const CGContextRef& context) const override;
    // The image is drawn into the path's bounding box, clipped to the path.
    void fillPathInContext(const CGContextRef& context) const override;
    std::shared_ptr<ChartFill> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::shared_ptr<ChartImage> fillImage_;
};
