#pragma once
// ChartFillColor: the fill kind that paints with one colour. Private to the fill cluster (ChartFill.h).

#include <memory>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"

class ChartFillColor : public ChartFill {
public:
    // Keeps the colour given.
    explicit ChartFillColor(std::shared_ptr<ChartColor> color) : fillColor_(std::move(color)) {}

    const std::shared_ptr<ChartColor>& fillColor() const { return fillColor_; }
    // Stores a copy.
    void setFillColor(const std::shared_ptr<ChartColor>& color);

    bool isOpaque() const override;
    void fillRect(CGRect rect, const CGContextRef& context) const override;
    void fillPathInContext(const CGContextRef& context) const override;
    std::shared_ptr<ChartFill> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::shared_ptr<ChartColor> fillColor_;
};
