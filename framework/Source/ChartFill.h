#pragma once
// ChartFill: how the chart library paints an area -- a layer background, a plot area, a bar, a symbol,
// a line cap, or a stroke turned into an outline. Callers only see ChartFill; one of three private kinds
// paints with a colour, a gradient or an image (fillWithColor, fillWithGradient, fillWithImage).
//
// A plain ChartFill paints nothing and is not opaque: it is what an archive holding none of the three
// kinds decodes to. Archives of every kind carry the class name "ChartFill".

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGContext.h"

class ChartColor;
class ChartGradient;
class ChartImage;

class ChartFill : public NSCoding {
public:
    ChartFill() = default;
    // Defined beside the cluster's archive registration, so that every program using fills links it.
    ~ChartFill() override;

    // The fill keeps the object given (no copy). These also stand for initWithColor:, initWithGradient:
    // and initWithImage:, which answer an object of the private kind.
    static std::shared_ptr<ChartFill> fillWithColor(std::shared_ptr<ChartColor> color);
    static std::shared_ptr<ChartFill> fillWithGradient(std::shared_ptr<ChartGradient> gradient);
    static std::shared_ptr<ChartFill> fillWithImage(std::shared_ptr<ChartImage> image);

    // Whether the fill covers what it paints completely.
    virtual bool isOpaque() const { return false; }
    // Paints the rectangle. The context's graphics state is as it was afterwards.
    virtual void fillRect(CGRect rect, const CGContextRef& context) const {}
    // Paints the context's current path (non-zero winding) and consumes it. The graphics state is as it
    // was afterwards.
    virtual void fillPathInContext(const CGContextRef& context) const {}
    // A fill of the same kind with a copy of its colour, gradient or image; null for a plain ChartFill.
    virtual std::shared_ptr<ChartFill> copy() const { return nullptr; }

    std::string classForCoder() const final { return "ChartFill"; }
    // A plain ChartFill writes nothing.
    void encodeWithCoder(NSCoder& coder) const override {}
};
