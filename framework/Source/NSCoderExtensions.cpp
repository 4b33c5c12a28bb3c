/*
 * Archives chart geometry, paths, images and decimals into an NSCoder as flat entries under keys
 * derived from a base key, and rebuilds them from those entries. Compound values are built by
 * nesting: a rectangle encodes a point and a size under suffixed keys, and each of those encodes
 * two CGFloats as doubles. A path is first flattened into PathElement records by CGPathApply with
 * ChartCollectPathElement and then written element by element; decoding replays the elements into
 * a new mutable path. Decoders that read an impossible count stop through failDecoding, which
 * reports a read-corrupt error on the coder.
 */
#include "framework/Source/NSCoderExtensions.h"

#include <vector>

#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace {

// One path element with up to three points; only the points its type uses are filled, and the rest
// keep their default values.
struct PathElement {
    int32_t type = 0;
    ChartPoint point1, point2, point3;
};

// CGPathApply's callback: gathers each element with the points its type has.
void ChartCollectPathElement(void* info, const CGPathElement* element)
{
    // info is the vector that encodeCGPath passes to CGPathApply, so this callback is only valid
    // with that argument.
    auto* elements = static_cast<std::vector<PathElement>*>(info);
    PathElement e;
    e.type = element->type;
    // The cases fall through, so a cubic curve takes points 3, 2 and 1, a quadratic takes 2 and 1,
    // a move or line takes point 1, and a close subpath takes none.
    switch (element->type) {
    case kCGPathElementAddCurveToPoint:
        e.point3 = element->points[2];
        [[fallthrough]];
    case kCGPathElementAddQuadCurveToPoint:
        e.point2 = element->points[1];
        [[fallthrough]];
    case kCGPathElementMoveToPoint:
    case kCGPathElementAddLineToPoint:
        e.point1 = element->points[0];
        break;
    default:
        break;
    }
    // Every element is kept, including those without points, so the count encodeCGPath writes
    // equals the path's element count.
    elements->push_back(e);
}

std::string elementKey(const std::string& key, uint64_t index, const char* part)
{
    // For key "line", index 2 and part "type" this gives "line[2].type".
    return NSString::format("%@[%lu].%s", key, index, part);
}

// Declared noreturn, so code after a call to it is treated as unreachable; the error is
// NSCoderReadCorruptError in the Cocoa domain, with the reason as its description.
[[noreturn]] void failDecoding(NSCoder& coder, const std::string& reason)
{
    coder.failWithError(NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                                 {{NSLocalizedDescriptionKey, Value(reason)}}));
}

}  // namespace

namespace ChartExtensions {

// A CGFloat is always stored as a double, whatever its native width.
void encodeCGFloat(NSCoder& coder, CGFloat number, const std::string& key) { coder.encodeDouble(number, key); }

CGFloat decodeCGFloatForKey(NSCoder& coder, const std::string& key) { return coder.decodeDoubleForKey(key); }

void encodeChartPoint(NSCoder& coder, ChartPoint point, const std::string& key)
{
    // For key "frame.origin" this writes "frame.origin.x" and "frame.origin.y".
    encodeCGFloat(coder, point.x, key + ".x");
    encodeCGFloat(coder, point.y, key + ".y");
}

ChartPoint decodeChartPointForKey(NSCoder& coder, const std::string& key)
{
    return ChartPoint{decodeCGFloatForKey(coder, key + ".x"), decodeCGFloatForKey(coder, key + ".y")};
}

void encodeChartSize(NSCoder& coder, ChartSize size, const std::string& key)
{
    encodeCGFloat(coder, size.width, key + ".width");
    encodeCGFloat(coder, size.height, key + ".height");
}

ChartSize decodeChartSizeForKey(NSCoder& coder, const std::string& key)
{
    return ChartSize{decodeCGFloatForKey(coder, key + ".width"), decodeCGFloatForKey(coder, key + ".height")};
}

void encodeChartRect(NSCoder& coder, ChartRect rect, const std::string& key)
{
    // Nesting gives four entries for key "r": "r.origin.x", "r.origin.y", "r.size.width" and
    // "r.size.height".
    encodeChartPoint(coder, rect.origin, key + ".origin");
    encodeChartSize(coder, rect.size, key + ".size");
}

ChartRect decodeChartRectForKey(NSCoder& coder, const std::string& key)
{
    return ChartRect{decodeChartPointForKey(coder, key + ".origin"), decodeChartSizeForKey(coder, key + ".size")};
}

void encodeCGColorSpace(NSCoder& coder, const CGColorSpaceRef& colorSpace, const std::string& key)
{
    NSLog("Color space encoding is not supported on iOS. Decoding will return a generic RGB color space.");
}

CGColorSpaceRef newCGColorSpaceDecodeForKey(NSCoder& coder, const std::string& key)
{
    NSLog("Color space decoding is not supported on iOS. Using generic RGB color space.");
    // Every decode returns a new device RGB space, whatever the key, and under CoreGraphics'
    // create rule the caller releases it.
    return CGColorSpaceCreateDeviceRGB();
}

void encodeCGPath(NSCoder& coder, const CGPathRef& path, const std::string& key)
{
    std::vector<PathElement> elements;
    // CGPathApply calls ChartCollectPathElement once per element, so the vector holds the whole
    // path in order before any entry is written.
    CGPathApply(path, &elements, ChartCollectPathElement);

    // The count is written first so that decoding knows how many element entries to look for.
    coder.encodeInteger(int64_t(elements.size()), key + ".count");
    for (size_t i = 0; i < elements.size(); ++i) {
        const PathElement& e = elements[i];
        coder.encodeInt32(e.type, elementKey(key, i, "type"));
        // Points are written with the same fall-through as in the collector, so an element's
        // entries match what decoding reads for its type.
        switch (e.type) {
        case kCGPathElementAddCurveToPoint:
            encodeChartPoint(coder, e.point3, elementKey(key, i, "point3"));
            [[fallthrough]];
        case kCGPathElementAddQuadCurveToPoint:
            encodeChartPoint(coder, e.point2, elementKey(key, i, "point2"));
            [[fallthrough]];
        case kCGPathElementMoveToPoint:
        case kCGPathElementAddLineToPoint:
            encodeChartPoint(coder, e.point1, elementKey(key, i, "point1"));
            break;
        default:
            break;
        }
    }
}

CGMutablePathRef newCGPathDecodeForKey(NSCoder& coder, const std::string& key)
{
    CGMutablePathRef path = CGPathCreateMutable();
    const int64_t count = coder.decodeIntegerForKey(key + ".count");
    // A negative count cannot come from encodeCGPath, which writes a vector size, so it is
    // reported as corrupt.
    if (count < 0) failDecoding(coder, NSString::format("path '%@' has a negative element count", key));
    // The encoder writes a type for every element: a count beyond them describes elements that are not
    // in the archive, and the decoding stops there rather than invent them.
    for (int64_t i = 0; i < count; ++i) {
        const std::string typeKey = elementKey(key, uint64_t(i), "type");
        if (!coder.containsValueForKey(typeKey))
            failDecoding(coder, NSString::format("path '%@' has %lld elements but no entry for element %lld", key, count, i));
        const int32_t type = coder.decodeInt32ForKey(typeKey);
        ChartPoint point1, point2, point3;
        // The first switch reads only the points this type uses; the unused points keep their
        // defaults.
        switch (type) {
        case kCGPathElementAddCurveToPoint:
            point3 = decodeChartPointForKey(coder, elementKey(key, uint64_t(i), "point3"));
            [[fallthrough]];
        case kCGPathElementAddQuadCurveToPoint:
            point2 = decodeChartPointForKey(coder, elementKey(key, uint64_t(i), "point2"));
            [[fallthrough]];
        case kCGPathElementMoveToPoint:
        case kCGPathElementAddLineToPoint:
            point1 = decodeChartPointForKey(coder, elementKey(key, uint64_t(i), "point1"));
            break;
        default:
            break;
        }
        // The second switch appends the element; the curve calls take the control points first and
        // the end point last, the same order CGPathApply gives them in points[0] to points[2].
        switch (type) {
        case kCGPathElementMoveToPoint: CGPathMoveToPoint(path, nullptr, point1.x, point1.y); break;
        case kCGPathElementAddLineToPoint: CGPathAddLineToPoint(path, nullptr, point1.x, point1.y); break;
        case kCGPathElementAddQuadCurveToPoint:
            CGPathAddQuadCurveToPoint(path, nullptr, point1.x, point1.y, point2.x, point2.y);
            break;
        case kCGPathElementAddCurveToPoint:
            CGPathAddCurveToPoint(path, nullptr, point1.x, point1.y, point2.x, point2.y, point3.x, point3.y);
            break;
        case kCGPathElementCloseSubpath: CGPathCloseSubpath(path); break;
        // An element of an unknown type is skipped, so the path ends up with fewer elements than
        // the count.
        default: break;
        }
    }
    return path;
}

void encodeCGImage(NSCoder& coder, const CGImageRef& image, const std::string& key)
{
    // Geometry is written as 64-bit integers so that size_t values keep their full range in the
    // archive.
    coder.encodeInt64(int64_t(CGImageGetWidth(image)), key + ".width");
    coder.encodeInt64(int64_t(CGImageGetHeight(image)), key + ".height");
    coder.encodeInt64(int64_t(CGImageGetBitsPerComponent(image)), key + ".bitsPerComponent");
    coder.encodeInt64(int64_t(CGImageGetBitsPerPixel(image)), key + ".bitsPerPixel");
    coder.encodeInt64(int64_t(CGImageGetBytesPerRow(image)), key + ".bytesPerRow");

    const CGColorSpaceRef colorSpace = CGImageGetColorSpace(image);
    encodeCGColorSpace(coder, colorSpace, key + ".colorSpace");
    coder.encodeInt32(int32_t(CGImageGetBitmapInfo(image)), key + ".bitmapInfo");

    // The provider's bytes are copied in full, so the archive holds the pixel data itself.
    const std::vector<uint8_t> bytes = CGDataProviderCopyData(CGImageGetDataProvider(image));
    coder.encodeData(bytes, key + ".provider");

    // A decode array holds a lower and an upper bound for each colour component, so a 3-component
    // RGB space writes decode[0] to decode[2], six values in all; an image without one writes no
    // numberOfComponents entry.
    if (const CGFloat* decode = CGImageGetDecode(image)) {
        const size_t numberOfComponents = CGColorSpaceGetNumberOfComponents(colorSpace);
        coder.encodeInt64(int64_t(numberOfComponents), key + ".numberOfComponents");
        for (size_t j = 0; j < numberOfComponents; ++j) {
            encodeCGFloat(coder, decode[2 * j], NSString::format("%@.decode[%zu].lower", key, j));
            encodeCGFloat(coder, decode[2 * j + 1], NSString::format("%@.decode[%zu].upper", key, j));
        }
    }

    coder.encodeBool(CGImageGetShouldInterpolate(image), key + ".shouldInterpolate");
    coder.encodeInt32(int32_t(CGImageGetRenderingIntent(image)), key + ".renderingIntent");
}

CGImageRef newCGImageDecodeForKey(NSCoder& coder, const std::string& key)
{
    const int64_t width = coder.decodeInt64ForKey(key + ".width");
    const int64_t height = coder.decodeInt64ForKey(key + ".height");
    const int64_t bitsPerComponent = coder.decodeInt64ForKey(key + ".bitsPerComponent");
    const int64_t bitsPerPixel = coder.decodeInt64ForKey(key + ".bitsPerPixel");
    const int64_t bytesPerRow = coder.decodeInt64ForKey(key + ".bytesPerRow");
    // Negative values cannot come from encodeCGImage, which writes size_t values, and they would
    // turn into huge sizes when cast to size_t below.
    if (width < 0 || height < 0 || bitsPerComponent < 0 || bitsPerPixel < 0 || bytesPerRow < 0)
        failDecoding(coder, NSString::format("image '%@' has a negative size", key));
    // Colour spaces are not archived, so this is the device RGB space, and the decode-array check
    // below compares against its component count.
    const CGColorSpaceRef colorSpace = newCGColorSpaceDecodeForKey(coder, key + ".colorSpace");
    const CGBitmapInfo bitmapInfo = CGBitmapInfo(coder.decodeInt32ForKey(key + ".bitmapInfo"));

    const CGDataProviderRef provider =
        CGDataProviderCreateWithData(coder.decodeDataForKey(key + ".provider").value_or(Value::Data{}));

    // Image creation reads two decode values per component of the colour space, so an archived count
    // that is not the space's own would have it read past the values the archive holds.
    std::vector<CGFloat> decode;
    const int64_t numberOfComponents = coder.decodeInt64ForKey(key + ".numberOfComponents");
    // Zero means no decode array was written, so the image gets a null decode pointer.
    if (numberOfComponents != 0) {
        if (numberOfComponents != int64_t(CGColorSpaceGetNumberOfComponents(colorSpace)))
            failDecoding(coder, NSString::format("image '%@' has a decode array of %lld components for a colour space of %zu",
                                                 key, numberOfComponents, CGColorSpaceGetNumberOfComponents(colorSpace)));
        // Two slots per component: index 2j holds the lower bound and 2j+1 the upper, as
        // encodeCGImage wrote them.
        decode.resize(2 * size_t(numberOfComponents));
        for (size_t j = 0; j < size_t(numberOfComponents); ++j) {
            decode[2 * j] = decodeCGFloatForKey(coder, NSString::format("%@.decode[%zu].lower", key, j));
            decode[2 * j + 1] = decodeCGFloatForKey(coder, NSString::format("%@.decode[%zu].upper", key, j));
        }
    }

    const bool shouldInterpolate = coder.decodeBoolForKey(key + ".shouldInterpolate");
    // The intent is read through decodeEnumeratorForKey, with kCGRenderingIntentDefault and
    // kCGRenderingIntentSaturation as its bounds, instead of being cast directly from the stored
    // integer.
    const auto intent = decodeEnumeratorForKey(coder, key + ".renderingIntent", kCGRenderingIntentDefault, kCGRenderingIntentSaturation);

    // The sizes are cast back to size_t only after the negative check above.
    return CGImageCreate(size_t(width), size_t(height), size_t(bitsPerComponent), size_t(bitsPerPixel),
                         size_t(bytesPerRow), colorSpace, bitmapInfo, provider, decode.empty() ? nullptr : decode.data(),
                         shouldInterpolate, intent);
}

void encodeDecimal(NSCoder& coder, NSDecimal number, const std::string& key)
{
    // The decimal is wrapped in an NSDecimalNumber so that the coder archives it as an object
    // under the key itself.
    coder.encodeObject(NSDecimalNumber::decimalNumberWithDecimal(number), key);
}

NSDecimal decodeDecimalForKey(NSCoder& coder, const std::string& key)
{
    // Any NSNumber is accepted, not only an NSDecimalNumber, and it is converted through
    // decimalValue; another class or no object gives the not-a-number decimal.
    if (auto number = std::dynamic_pointer_cast<NSNumber>(coder.decodeObjectForKey(key))) return number->decimalValue();
    return ChartDecimalNaN();
}

}  // namespace ChartExtensions
