#pragma once
// ChartColorSpace: wraps a drawing colour space, and supplies the one shared RGB space in which every
// chart colour made from components lives.

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGColor.h"

class ChartColorSpace : public NSCoding {
public:
    explicit ChartColorSpace(CGColorSpaceRef colorSpace) : cgColorSpace_(std::move(colorSpace)) {}
    // Colour spaces are not archived: a decoded one is device RGB.
    explicit ChartColorSpace(NSCoder& coder);

    // The shared space: the device RGB space, made on first request and kept for the process.
    static const std::shared_ptr<ChartColorSpace>& genericRGBSpace();

    const CGColorSpaceRef& cgColorSpace() const { return cgColorSpace_; }
    void setCGColorSpace(CGColorSpaceRef colorSpace);

    std::string classForCoder() const override { return "ChartColorSpace"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    CGColorSpaceRef cgColorSpace_;
};
