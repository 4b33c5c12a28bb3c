/*
 * Wraps a drawing colour space for archiving, and holds the shared RGB space that ChartColor's
 * component constructors build on.
 */
#include "framework/Source/ChartColorSpace.h"

#include "framework/Source/NSCoderExtensions.h"

namespace {

const NSCodingRegistrar<ChartColorSpace> registrarOfChartColorSpace("ChartColorSpace");

}  // namespace

ChartColorSpace::ChartColorSpace(NSCoder& coder)
    : cgColorSpace_(ChartExtensions::newCGColorSpaceDecodeForKey(coder, "ChartColorSpace.cgColorSpace"))
{
}

const std::shared_ptr<ChartColorSpace>& ChartColorSpace::genericRGBSpace()
{
    // Made once on the first call and kept for the process; every caller gets the same object.
    static const std::shared_ptr<ChartColorSpace> space = std::make_shared<ChartColorSpace>(CGColorSpaceCreateDeviceRGB());
    return space;
}

void ChartColorSpace::setCGColorSpace(CGColorSpaceRef colorSpace)
{
    // Setting the space already held leaves the member untouched.
    if (colorSpace != cgColorSpace_) cgColorSpace_ = std::move(colorSpace);
}

void ChartColorSpace::encodeWithCoder(NSCoder& coder) const
{
    ChartExtensions::encodeCGColorSpace(coder, cgColorSpace_, "ChartColorSpace.cgColorSpace");
}
