// The chart classes that decode themselves, through the keyed unarchiver: colour, colour space,
// gradient, image, fill, line style, text style, shadow and line cap (a graph's theme and a saved
// chart hand these over as archives).
//
// Properties: an archive gives an object or nothing with an error (code set); a decoded object draws,
// measures and copies as a constructed one does, without a sanitizer report; and it can be archived
// again and decodes once more.

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartColorSpace.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartImage.h"
#include "framework/Source/ChartLineCap.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableShadow.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/NSStringExtensions.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

namespace {

// A 16 by 16 bitmap with 8 bits per component and its own memory (null data, bytes per row chosen
// by the library), in 32-bit little-endian premultiplied alpha-first pixels.
CGContextRef smallBitmap()
{
    return CGBitmapContextCreate(nullptr, 16, 16, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

// With 12 by 12 pixels at (2, 2), the area reaches (14, 14) and leaves a two-pixel margin inside
// the bitmap.
const CGRect kArea = CGRectMake(2, 2, 12, 12);

// A closed triangle through (2, 2), (14, 9) and (4, 14). Filling or stroking uses up the current
// path, so it is added again before each call that draws a path.
void pathInto(const CGContextRef& context)
{
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, 2, 2);
    CGContextAddLineToPoint(context, 14, 9);
    CGContextAddLineToPoint(context, 4, 14);
    CGContextClosePath(context);
}

// Uses the object as a layer would; each class in its own way.
void use(const NSCoding& object)
{
    // Each call draws into a fresh bitmap, so no drawing state carries over from one object to the
    // next.
    const CGContextRef context = smallBitmap();
    // An object of none of the listed classes is not drawn here; the caller still archives and
    // decodes it again.
    if (const auto* color = dynamic_cast<const ChartColor*>(&object)) {
        (void)color->isOpaque();
        (void)color->colorWithAlphaComponent(0.5);
        CGContextSetFillColorWithColor(context, color->cgColor());
        CGContextFillRect(context, kArea);
    } else if (const auto* space = dynamic_cast<const ChartColorSpace*>(&object)) {
        (void)space->cgColorSpace();
    } else if (const auto* gradient = dynamic_cast<const ChartGradient*>(&object)) {
        // The rectangle fill comes first and needs no path; the path fill after it uses the
        // triangle added just before.
        gradient->fillRect(kArea, context);
        pathInto(context);
        gradient->fillPathInContext(context);
        (void)gradient->isOpaque();
        (void)gradient->hash();
        (void)gradient->newColorAtPosition(0.5);
        (void)gradient->copy();
    } else if (const auto* image = dynamic_cast<const ChartImage*>(&object)) {
        image->drawInRect(kArea, context);
        (void)image->isOpaque();
        (void)image->hash();
        (void)image->copy();
    } else if (const auto* fill = dynamic_cast<const ChartFill*>(&object)) {
        fill->fillRect(kArea, context);
        pathInto(context);
        fill->fillPathInContext(context);
        (void)fill->isOpaque();
        (void)fill->copy();
    } else if (const auto* lineStyle = dynamic_cast<const ChartLineStyle*>(&object)) {
        // The style is applied to the context first, then the triangle is stroked, and then the
        // rectangle is stroked.
        lineStyle->setLineStyleInContext(context);
        pathInto(context);
        lineStyle->strokePathInContext(context);
        lineStyle->strokeRect(kArea, context);
        (void)lineStyle->isOpaque();
        (void)lineStyle->mutableCopy();
    } else if (const auto* textStyle = dynamic_cast<const ChartTextStyle*>(&object)) {
        (void)ChartTextStyleExtensions::sizeWithTextStyle("Week 1", textStyle);
        // The same text is measured and then drawn into the area with the decoded style.
        ChartTextStyleExtensions::drawInRect("Week 1", kArea, textStyle, context);
        (void)ChartPlatformSpecificTextStyleExtensions::attributes(*textStyle);
        (void)textStyle->mutableCopy();
    } else if (const auto* shadow = dynamic_cast<const ChartShadow*>(&object)) {
        // The shadow is set before the fill so the rectangle is drawn with the decoded shadow.
        shadow->setShadowInContext(context);
        CGContextFillRect(context, kArea);
        (void)shadow->mutableCopy();
    } else if (const auto* cap = dynamic_cast<const ChartLineCap*>(&object)) {
        // The cap is drawn at the bitmap's centre (8, 8), pointing along (1, 1).
        cap->renderAsVectorInContext(context, CGPointMake(8, 8), CGPointMake(1, 1));
        (void)cap->copy();
    }
}

// A constructed object that cannot be archived stops seeding, with its class and the archiver's
// reason in the message.
std::string archiveOf(const std::shared_ptr<NSCoding>& object)
{
    NSError error;
    const auto data = NSKeyedArchiver::archivedDataWithRootObject(object, &error);
    if (!data) FuzzSupport::fail("cannot archive a " + object->classForCoder() + ": " + error.localizedDescription());
    return std::string(data->begin(), data->end());
}

// An archive of each class, as the library writes them: plain and styled objects, and the fills and
// caps that hold other objects.
std::vector<std::pair<std::string, std::string>> seeds()
{
    // Alpha 0.75 makes the colour translucent; it is reused by the dashed line, the text style and
    // a fill, so those archives carry a nested colour.
    auto blue = ChartColor::colorWithComponentRed(0.1, 0.3, 0.9, 0.75);
    auto rainbow = ChartGradient::rainbowGradient();
    auto radial = ChartGradient::gradientWithBeginningColor(*ChartColor::redColor(), *ChartColor::blueColor());
    // The seed named radial sets gradient type 1 and moves the start anchor to (0.25, 0.75).
    radial->setGradientType(1);
    radial->setStartAnchor(CGPointMake(0.25, 0.75));
    // The image comes from the bundle folder given at build time; if it cannot be read, seeding
    // stops.
    auto image = ChartImage::imageForPNGFile(std::string(TRX_FUZZ_BUNDLE_DIR) + "/images/check@2x.png");
    if (!image) FuzzSupport::fail("the bundle's check@2x.png cannot be read");
    image->setTiled(true);

    auto dashed = ChartMutableLineStyle::lineStyle();
    dashed->setLineWidth(2.5);
    dashed->setLineColor(blue);
    // Dashes of 4 on and 2 off, started 1 into the pattern by the phase below.
    dashed->setDashPattern(std::vector<std::shared_ptr<NSNumber>>{NSNumber::numberWithDouble(4), NSNumber::numberWithDouble(2)});
    dashed->setPatternPhase(1);
    auto gradientLine = ChartMutableLineStyle::lineStyle();
    // This style holds both a gradient and a fill, so its archive nests two other objects.
    gradientLine->setLineGradient(rainbow);
    gradientLine->setLineFill(ChartFill::fillWithColor(ChartColor::greenColor()));

    auto text = ChartMutableTextStyle::textStyle();
    text->setFontName("DejaVuSans-Bold");
    text->setFontSize(17);
    text->setColor(blue);
    text->setTextAlignment(1);

    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset(CGSizeMake(2, -3));
    shadow->setShadowBlurRadius(4);
    shadow->setShadowColor(ChartColor::blackColor());

    // The arrow nests a gradient fill and the dashed style, which itself holds a colour, so this
    // is the deepest nested seed.
    auto arrow = ChartLineCap::solidArrowPlotLineCap();
    arrow->setFill(ChartFill::fillWithGradient(rainbow));
    arrow->setLineStyle(dashed);
    // A custom cap path made of a line, a cubic curve and a closing segment, so all three kinds of
    // path element are archived.
    CGMutablePathRef customPath = CGPathCreateMutable();
    CGPathMoveToPoint(customPath, nullptr, 0, 0);
    CGPathAddLineToPoint(customPath, nullptr, 3, 4);
    CGPathAddCurveToPoint(customPath, nullptr, 1, 2, 5, 6, 0, 8);
    CGPathCloseSubpath(customPath);
    auto custom = ChartLineCap::customLineCapWithPath(customPath);

    return {
        {"color-red", archiveOf(ChartColor::redColor())},
        {"color-translucent", archiveOf(blue)},
        {"colorspace-rgb", archiveOf(ChartColorSpace::genericRGBSpace())},
        {"gradient-rainbow", archiveOf(rainbow)},
        {"gradient-radial", archiveOf(radial)},
        {"gradient-aqua", archiveOf(ChartGradient::aquaSelectedGradient())},
        {"image-tiled", archiveOf(image)},
        {"fill-color", archiveOf(ChartFill::fillWithColor(blue))},
        {"fill-gradient", archiveOf(ChartFill::fillWithGradient(rainbow))},
        {"fill-image", archiveOf(ChartFill::fillWithImage(image))},
        {"linestyle-default", archiveOf(ChartLineStyle::lineStyle())},
        {"linestyle-dashed", archiveOf(dashed)},
        {"linestyle-gradient", archiveOf(gradientLine)},
        {"textstyle-default", archiveOf(ChartTextStyle::textStyle())},
        {"textstyle-bold", archiveOf(text)},
        {"shadow-default", archiveOf(ChartShadow::shadow())},
        {"shadow-offset", archiveOf(shadow)},
        {"linecap-arrow", archiveOf(arrow)},
        {"linecap-snow", archiveOf(ChartLineCap::snowPlotLineCap())},
        {"linecap-custom", archiveOf(custom)},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSError error;
    // The input bytes are decoded as they are, as a keyed archive with any root object.
    const auto root = NSKeyedUnarchiver::unarchiveObjectWithData(FuzzSupport::bytes(data, size), &error);
    if (!root) {
        // Without an error only an archive whose root is absent or nil.
        FUZZ_CHECK(error.code != 0 || NSKeyedUnarchiver::forReadingFromData(FuzzSupport::bytes(data, size)) != nullptr,
                   "bytes that are no archive come with an error");
        return 0;
    }
    // Only a decoded root reaches drawing; its class picks what is done with it.
    use(*root);

    // A separate error, so the archiving message is not mixed with the decoding one.
    NSError archiveError;
    const auto archived = NSKeyedArchiver::archivedDataWithRootObject(root, &archiveError);
    FUZZ_CHECK(archived.has_value(), "a decoded object can be archived again: " + archiveError.localizedDescription());
    // The earlier error is reused, since the first decode succeeded by this point.
    const auto again = NSKeyedUnarchiver::unarchiveObjectWithData(*archived, &error);
    // Only that the object decodes again is checked, not that it equals the first decode.
    FUZZ_CHECK(again != nullptr, "an archived " + root->classForCoder() + " decodes again: " + error.localizedDescription());
    return 0;
}
