/*
 * Builds and archives chart colours. The component constructors go through rgbColor into the
 * shared RGB space, and each named colour is a function-local static made once. Derived colours
 * (alpha, copy) wrap a new drawing colour. encodeWithCoder writes the colour space, the component
 * count and each component under an indexed key. decodedColor reads them back and checks the count
 * against the decoded space before building the colour.
 */
#include "framework/Source/ChartColor.h"

#include <cmath>
#include <vector>

#include "framework/Source/ChartColorSpace.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSString.h"

namespace {

const NSCodingRegistrar<ChartColor> registrarOfChartColor("ChartColor");

CGColorRef rgbColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    const CGFloat components[] = {red, green, blue, alpha};
    return CGColorCreate(ChartColorSpace::genericRGBSpace()->cgColorSpace(), components);
}

// Index 0 gives "ChartColor.component[0]". encodeWithCoder and decodedColor both use this key
// format, so the two must stay in step.
std::string componentKey(size_t index) { return NSString::format("ChartColor.component[%zu]", index); }

CGColorRef decodedColor(NSCoder& coder)
{
    const CGColorSpaceRef space = ChartExtensions::newCGColorSpaceDecodeForKey(coder, "ChartColor.colorSpace");
    const int64_t count = coder.decodeInt64ForKey("ChartColor.numberOfComponents");
    if (count == 0) return nullptr;   // the archive of a colour that had none
    // One more than the space's colour components, for alpha: an RGB space gives 4.
    const int64_t spaceCount = int64_t(CGColorSpaceGetNumberOfComponents(space)) + 1;
    std::vector<CGFloat> components;
    if (count == spaceCount) {
        // The stored components, alpha last, are read in index order.
        for (size_t i = 0; i < size_t(count); ++i) components.push_back(ChartExtensions::decodeCGFloatForKey(coder, componentKey(i)));
    } else if (count == 2 && spaceCount == 4) {
        // Gray and alpha: the same colour in the RGB space the archive is read into.
        const CGFloat gray = ChartExtensions::decodeCGFloatForKey(coder, componentKey(0));
        // Worked example: an archived gray 0.5 with alpha 0.8, read into an RGB space, becomes
        // 0.5, 0.5, 0.5, 0.8.
        components = {gray, gray, gray, ChartExtensions::decodeCGFloatForKey(coder, componentKey(1))};
    } else {
        // The colour would be built from more components than the archive holds.
        coder.failWithError(NSError::errorWithDomain(
            NSCocoaErrorDomain, NSCoderReadCorruptError,
            {{NSLocalizedDescriptionKey,
              Value(NSString::format("colour of %lld components for a colour space of %lld", count, spaceCount - 1))}}));
    }
    return CGColorCreate(space, components.data());
}

}  // namespace

ChartColor::ChartColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : cgColor_(rgbColor(red, green, blue, alpha))
{
}

ChartColor::ChartColor(NSCoder& coder) : cgColor_(decodedColor(coder)) {}

std::shared_ptr<ChartColor> ChartColor::colorWithCGColor(CGColorRef color)
{
    return std::make_shared<ChartColor>(std::move(color));
}

std::shared_ptr<ChartColor> ChartColor::colorWithComponentRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return std::make_shared<ChartColor>(red, green, blue, alpha);
}

std::shared_ptr<ChartColor> ChartColor::colorWithGenericGray(CGFloat gray)
{
    // The result is an RGB colour with three equal components, not a colour in a gray space.
    return std::make_shared<ChartColor>(rgbColor(gray, gray, gray, 1.0));
}

const std::shared_ptr<ChartColor>& ChartColor::clearColor()
{
    // A function-local static, so the colour is made once, on the first call, and the same object
    // is returned after that.
    static const std::shared_ptr<ChartColor> color = [] {
        const CGFloat zeros[4] = {0, 0, 0, 0};
        return colorWithCGColor(CGColorCreate(ChartColorSpace::genericRGBSpace()->cgColorSpace(), zeros));
    }();
    return color;
}

// Each use expands to an accessor with its own static. Gray entries go through
// colorWithGenericGray, so they are RGB colours with equal components.
#define CHART_NAMED_GRAY(name, gray)                                                   \
    const std::shared_ptr<ChartColor>& ChartColor::name()                              \
    {                                                                                  \
        static const std::shared_ptr<ChartColor> color = colorWithGenericGray(gray);   \
        return color;                                                                  \
    }
#define CHART_NAMED_RGB(name, red, green, blue)                                                       \
    const std::shared_ptr<ChartColor>& ChartColor::name()                                             \
    {                                                                                                 \
        static const std::shared_ptr<ChartColor> color = std::make_shared<ChartColor>(red, green, blue, 1.0); \
        return color;                                                                                 \
    }

CHART_NAMED_GRAY(whiteColor, 1.0)
CHART_NAMED_GRAY(lightGrayColor, 2.0 / 3.0)
CHART_NAMED_GRAY(grayColor, 0.5)
CHART_NAMED_GRAY(darkGrayColor, 1.0 / 3.0)
CHART_NAMED_GRAY(blackColor, 0.0)
CHART_NAMED_RGB(redColor, 1.0, 0.0, 0.0)
CHART_NAMED_RGB(greenColor, 0.0, 1.0, 0.0)
CHART_NAMED_RGB(blueColor, 0.0, 0.0, 1.0)
CHART_NAMED_RGB(cyanColor, 0.0, 1.0, 1.0)
CHART_NAMED_RGB(yellowColor, 1.0, 1.0, 0.0)
CHART_NAMED_RGB(magentaColor, 1.0, 0.0, 1.0)
CHART_NAMED_RGB(orangeColor, 1.0, 0.5, 0.0)
CHART_NAMED_RGB(purpleColor, 0.5, 0.0, 0.5)
CHART_NAMED_RGB(brownColor, 0.6, 0.4, 0.2)

#undef CHART_NAMED_GRAY
#undef CHART_NAMED_RGB

bool ChartColor::isOpaque() const { return CGColorGetAlpha(cgColor_) >= 1.0; }

std::shared_ptr<ChartColor> ChartColor::colorWithAlphaComponent(CGFloat alpha) const
{
    // The alpha is used exactly as passed.
    return colorWithCGColor(CGColorCreateCopyWithAlpha(cgColor_, alpha));
}

bool ChartColor::isEqual(const NSCoding* object) const
{
    if (object == this) return true;
    // The dynamic_cast also accepts objects of classes derived from ChartColor.
    const auto* other = dynamic_cast<const ChartColor*>(object);
    if (!other) return false;
    return CGColorEqualToColor(cgColor_, other->cgColor_);
}

size_t ChartColor::hash() const
{
    const size_t count = CGColorGetNumberOfComponents(cgColor_);
    const CGFloat* components = CGColorGetComponents(cgColor_);
    CGFloat sum = 0;
    CGFloat weight = 256;
    // Component i is weighted by 256^(i + 1). Opaque white (1, 1, 1, 1) gives 256 + 65536 +
    // 16777216 + 4294967296 = 4311810304.
    for (size_t i = 0; i < count; ++i, weight *= 256) sum += components[i] * weight;
    // Written as a negated test so that NaN also lands here, since every comparison with NaN is
    // false. The clear colour sums to 0 and hashes to 0.
    if (!(sum >= 1)) return 0;   // negative, not a number, or below one
    // Sums of 2^64 and above are clamped, because converting a double beyond the integer's range
    // is undefined.
    if (sum >= 18446744073709551616.0) return SIZE_MAX;
    return size_t(sum);
}

std::shared_ptr<ChartColor> ChartColor::copy() const
{
    // A null colour is copied as null.
    return std::make_shared<ChartColor>(cgColor_ ? CGColorCreateCopy(cgColor_) : nullptr);
}

void ChartColor::encodeWithCoder(NSCoder& coder) const
{
    ChartExtensions::encodeCGColorSpace(coder, CGColorGetColorSpace(cgColor_), "ChartColor.colorSpace");
    const size_t count = CGColorGetNumberOfComponents(cgColor_);
    const CGFloat* components = CGColorGetComponents(cgColor_);
    // The count includes alpha, which is what decodedColor compares against spaceCount.
    coder.encodeInt64(int64_t(count), "ChartColor.numberOfComponents");
    for (size_t i = 0; i < count; ++i) ChartExtensions::encodeCGFloat(coder, components[i], componentKey(i));
}

namespace ChartPlatformSpecificColorExtensions {

// Wraps the same drawing colour, so both objects show the same colour.
std::shared_ptr<UIColor> uiColor(const ChartColor& color) { return UIColor::colorWithCGColor(color.cgColor()); }

}  // namespace ChartPlatformSpecificColorExtensions
