#pragma once
// ChartFillGradient: the fill kind that paints with a gradient. Private to the fill cluster (ChartFill.h).

#include <memory>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"

class ChartFillGradient : public ChartFill {
public:
    // Keeps the gradient given.
    explicit ChartFillGradient(std::shared_ptr<ChartGradient> gradient) : fillGradient_(std::move(gradient)) {}

    const std::shared_ptr<ChartGradient>& fillGradient() const { return fillGradient_; }
    // Stores a copy.
    void setFillGradient(const std::shared_ptr<ChartGradient>& gradient);

    // Opaque only when the gradient is.
    bool isOpaque() const override;
    void fillRect(CGRect rect, const CGContextRef& context) const override;
    void fillPathInContext(const CGContextRef& context) const override;
    std::shared_ptr<ChartFill> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::shared_ptr<ChartGradient> fillGradient_;
};
