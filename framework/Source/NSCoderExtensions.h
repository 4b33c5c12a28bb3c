#pragma once
// How chart archives store compound values: each becomes plain entries under keys derived from the key
// it is stored under (k):
//
//   CGFloat     k: a double
//   point       "k.x", "k.y": CGFloat each
//   size        "k.width", "k.height": CGFloat each
//   rectangle   "k.origin": a point, "k.size": a size
//   decimal     k: an NSDecimalNumber object
//   colour space  nothing (colour spaces are not archived; decoding gives device RGB)
//   path        "k.count": integer n; per element i: "k[i].type" (32-bit integer: 0 move, 1 line,
//               2 quadratic, 3 cubic, 4 close) and its points "k[i].point1" to "k[i].point3"
//   image       "k.width", "k.height", "k.bitsPerComponent", "k.bitsPerPixel", "k.bytesPerRow"
//               (64-bit integers), "k.bitmapInfo" (32-bit), "k.provider" (the raw bytes),
//               "k.numberOfComponents" and "k.decode[j].lower" / ".upper" when the image has a decode
//               array, "k.shouldInterpolate" (boolean), "k.renderingIntent" (32-bit)
//
// This key scheme is the archive format of these values. Missing entries read as the coder's defaults:
// a missing point is (0, 0), a missing path is empty, a missing decimal is not-a-number.
//
// Decoding checks the counts it reads against the archive: a path whose count runs past its element
// entries, or an image whose decode array does not match its colour space, fails the decoding
// (NSCoder::failWithError) instead of building from entries that are not there.

#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"

namespace ChartExtensions {

void encodeCGFloat(NSCoder& coder, CGFloat number, const std::string& key);
CGFloat decodeCGFloatForKey(NSCoder& coder, const std::string& key);

void encodeChartPoint(NSCoder& coder, ChartPoint point, const std::string& key);
ChartPoint decodeChartPointForKey(NSCoder& coder, const std::string& key);

void encodeChartSize(NSCoder& coder, ChartSize size, const std::string& key);
ChartSize decodeChartSizeForKey(NSCoder& coder, const std::string& key);

void encodeChartRect(NSCoder& coder, ChartRect rect, const std::string& key);
ChartRect decodeChartRectForKey(NSCoder& coder, const std::string& key);

// Writes nothing; both directions log that colour spaces are not archived.
void encodeCGColorSpace(NSCoder& coder, const CGColorSpaceRef& colorSpace, const std::string& key);
// A new device RGB colour space.
CGColorSpaceRef newCGColorSpaceDecodeForKey(NSCoder& coder, const std::string& key);

void encodeCGPath(NSCoder& coder, const CGPathRef& path, const std::string& key);
// A new mutable path (empty when the key holds none).
CGMutablePathRef newCGPathDecodeForKey(NSCoder& coder, const std::string& key);

void encodeCGImage(NSCoder& coder, const CGImageRef& image, const std::string& key);
// A new image; null when the entries do not make an image.
CGImageRef newCGImageDecodeForKey(NSCoder& coder, const std::string& key);

void encodeDecimal(NSCoder& coder, NSDecimal number, const std::string& key);
// Not-a-number when the key holds no number object.
NSDecimal decodeDecimalForKey(NSCoder& coder, const std::string& key);

// The objects of the array under the key, in order, without null elements; empty when the key holds
// no array. An element of another class fails the decoding as decodeArrayOfObjectsOfClass does.
template <class T>
std::vector<std::shared_ptr<T>> decodeObjectsWithoutNulls(NSCoder& coder, const std::string& key)
{
    std::vector<std::shared_ptr<T>> objects;
    if (auto decoded = coder.decodeArrayOfObjectsOfClass<T>(key)) {
        for (auto& object : *decoded) {
            if (object) objects.push_back(std::move(object));
        }
    }
    return objects;
}

}  // namespace ChartExtensions
