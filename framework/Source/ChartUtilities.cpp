/*
 * Implements the library's decimal helpers and drawing geometry as thin layers over the platform's
 * decimal, colour, path and context calls. Integer-to-decimal conversion formats the value as text
 * and parses it back. The decimals of 0 to 3 are kept in one mutex-guarded table, which an
 * environment reset empties. Floating-point conversion takes the same text route without the
 * table. Arithmetic and comparisons wrap the platform calls, min, max and abs are built from the
 * comparisons, and the pixel-alignment helpers convert to device space, round there and convert
 * back.
 */
#include "framework/Source/ChartUtilities.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>

#include "framework/Source/ChartLineStyle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIGraphics.h"

namespace {

// The small-value cache: the decimals of 0 to 3, each made on first use. Every integer format writes
// these four values the same way, so one table serves all the integer conversions.
struct SmallValueCache {
    // Guards both arrays, since the table is shared by every thread that converts an integer.
    std::mutex mutex;
    // filled[i] says whether values[i] holds the decimal of i; values[i] is read only when it
    // does.
    bool filled[4] = {};
    NSDecimal values[4];
};

SmallValueCache& smallValueCache()
{
    // A function-local static is built on its first call, so the table exists before any use, the
    // reset hook's included, whatever the order of static initialisation.
    static SmallValueCache cache;
    return cache;
}

// Registers the reset hook once, during static initialisation; the bool only gives the lambda a
// place to run.
const bool cacheResetRegistered = [] {
    Environment::registerReset("ChartDecimalSmallValueCache", [] {
        SmallValueCache& cache = smallValueCache();
        std::lock_guard lock(cache.mutex);
        // Only the flags are cleared. The next conversion of each small value formats it and
        // stores it again, overwriting the old decimal.
        for (bool& f : cache.filled) f = false;
    });
    return true;
}();

NSDecimal decimalFromText(const std::string& text)
{
    // The result starts as not-a-number, which is what comes back if the parse leaves it
    // untouched.
    NSDecimal result = NSDecimalNotANumber();
    NSDecimalFromString(text, &result);
    return result;
}

template <class T>
NSDecimal decimalFromInteger(T value, const char* format)
{
    // The unsigned view of the value decides, so every negative value bypasses the cache.
    using Unsigned = std::make_unsigned_t<T>;
    // Example: an int8_t of -1 becomes 255 here and takes the text route with "%hhd", giving -1. A
    // uint64_t of 2 becomes index 2.
    const Unsigned asUnsigned = Unsigned(value);
    if (asUnsigned > 3) return decimalFromText(NSString::format(format, value));
    SmallValueCache& cache = smallValueCache();
    // The lock is held across the formatting, so two threads converting the same small value store
    // it only once.
    std::lock_guard lock(cache.mutex);
    // asUnsigned is 0 to 3 here, so the index falls inside both arrays.
    const size_t index = size_t(asUnsigned);
    if (!cache.filled[index]) {
        cache.values[index] = decimalFromText(NSString::format(format, value));
        cache.filled[index] = true;
    }
    return cache.values[index];
}

NSDecimal decimalFromDouble(double value)
{
    // "%f" of a not-a-number or an infinity reads as no decimal at all.
    if (!std::isfinite(value)) return NSDecimalNotANumber();
    // Example: 2.5 is written as "2.500000" and read back as 2.5.
    return decimalFromText(NSString::format("%f", value));
}

}  // namespace

// Each accessor builds a temporary decimal number object around the value and reads it back
// through the matching accessor.
int8_t ChartDecimalInt8Value(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).charValue(); }
int16_t ChartDecimalInt16Value(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).shortValue(); }
// The 32-bit forms go through long and unsigned long and are then narrowed to 32 bits.
int32_t ChartDecimalInt32Value(NSDecimal decimalNumber) { return int32_t(NSDecimalNumber(decimalNumber).longValue()); }
int64_t ChartDecimalInt64Value(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).longLongValue(); }
uint8_t ChartDecimalUInt8Value(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).unsignedCharValue(); }
uint16_t ChartDecimalUInt16Value(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).unsignedShortValue(); }
uint32_t ChartDecimalUInt32Value(NSDecimal decimalNumber)
{
    return uint32_t(NSDecimalNumber(decimalNumber).unsignedLongValue());
}
uint64_t ChartDecimalUInt64Value(NSDecimal decimalNumber)
{
    return NSDecimalNumber(decimalNumber).unsignedLongLongValue();
}
float ChartDecimalFloatValue(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).floatValue(); }
double ChartDecimalDoubleValue(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).doubleValue(); }
CGFloat ChartDecimalCGFloatValue(NSDecimal decimalNumber) { return NSDecimalNumber(decimalNumber).doubleValue(); }

NSDecimal ChartDecimalFromInt8(int8_t anInt) { return decimalFromInteger(anInt, "%hhd"); }
NSDecimal ChartDecimalFromInt16(int16_t anInt) { return decimalFromInteger(anInt, "%hd"); }
// ChartDecimalFromInt and ChartDecimalFromInt32 share the "%d" format. All the integer forms,
// signed or not, share the small-value table.
NSDecimal ChartDecimalFromInt32(int32_t anInt) { return decimalFromInteger(anInt, "%d"); }
NSDecimal ChartDecimalFromInt64(int64_t anInt) { return decimalFromInteger(anInt, "%lld"); }
NSDecimal ChartDecimalFromInt(int anInt) { return decimalFromInteger(anInt, "%d"); }
NSDecimal ChartDecimalFromInteger(int64_t anInt) { return decimalFromInteger(anInt, "%ld"); }
NSDecimal ChartDecimalFromUInt8(uint8_t anInt) { return decimalFromInteger(anInt, "%hhu"); }
NSDecimal ChartDecimalFromUInt16(uint16_t anInt) { return decimalFromInteger(anInt, "%hu"); }
NSDecimal ChartDecimalFromUInt32(uint32_t anInt) { return decimalFromInteger(anInt, "%u"); }
NSDecimal ChartDecimalFromUInt64(uint64_t anInt) { return decimalFromInteger(anInt, "%llu"); }
NSDecimal ChartDecimalFromUnsignedInteger(uint64_t anInt) { return decimalFromInteger(anInt, "%lu"); }
NSDecimal ChartDecimalFromFloat(float aFloat) { return decimalFromDouble(double(aFloat)); }
NSDecimal ChartDecimalFromDouble(double aDouble) { return decimalFromDouble(aDouble); }
NSDecimal ChartDecimalFromCGFloat(CGFloat aCGFloat) { return decimalFromDouble(aCGFloat); }

NSDecimal ChartDecimalAdd(NSDecimal leftOperand, NSDecimal rightOperand)
{
    // Written by the call. The operands are copies passed by value, so taking their addresses
    // leaves the caller's decimals alone.
    NSDecimal result;
    NSDecimalAdd(&result, &leftOperand, &rightOperand, NSRoundBankers);
    return result;
}

NSDecimal ChartDecimalSubtract(NSDecimal leftOperand, NSDecimal rightOperand)
{
    NSDecimal result;
    NSDecimalSubtract(&result, &leftOperand, &rightOperand, NSRoundBankers);
    return result;
}

NSDecimal ChartDecimalMultiply(NSDecimal leftOperand, NSDecimal rightOperand)
{
    NSDecimal result;
    NSDecimalMultiply(&result, &leftOperand, &rightOperand, NSRoundBankers);
    return result;
}

NSDecimal ChartDecimalDivide(NSDecimal numerator, NSDecimal denominator)
{
    NSDecimal result;
    NSDecimalDivide(&result, &numerator, &denominator, NSRoundBankers);
    return result;
}

bool ChartDecimalGreaterThan(NSDecimal leftOperand, NSDecimal rightOperand)
{
    // Each comparison maps the three-way result to a bool; the "or equal" forms test that the
    // result is not the opposite order.
    return NSDecimalCompare(&leftOperand, &rightOperand) == NSOrderedDescending;
}

bool ChartDecimalGreaterThanOrEqualTo(NSDecimal leftOperand, NSDecimal rightOperand)
{
    return NSDecimalCompare(&leftOperand, &rightOperand) != NSOrderedAscending;
}

bool ChartDecimalLessThan(NSDecimal leftOperand, NSDecimal rightOperand)
{
    return NSDecimalCompare(&leftOperand, &rightOperand) == NSOrderedAscending;
}

bool ChartDecimalLessThanOrEqualTo(NSDecimal leftOperand, NSDecimal rightOperand)
{
    return NSDecimalCompare(&leftOperand, &rightOperand) != NSOrderedDescending;
}

bool ChartDecimalEquals(NSDecimal leftOperand, NSDecimal rightOperand)
{
    return NSDecimalCompare(&leftOperand, &rightOperand) == NSOrderedSame;
}

NSDecimal ChartDecimalNaN() { return NSDecimalNumber::notANumber()->decimalValue(); }

NSDecimal ChartDecimalMin(NSDecimal leftOperand, NSDecimal rightOperand)
{
    // Example: Min(3, 3) returns the second 3, and Min(2, 5) returns 2.
    return ChartDecimalLessThan(leftOperand, rightOperand) ? leftOperand : rightOperand;
}

NSDecimal ChartDecimalMax(NSDecimal leftOperand, NSDecimal rightOperand)
{
    return ChartDecimalGreaterThan(leftOperand, rightOperand) ? leftOperand : rightOperand;
}

NSDecimal ChartDecimalAbs(NSDecimal value)
{
    // Example: -2.5 is below zero, so it is multiplied by -1 to give 2.5; 0 and positive values
    // come back unchanged.
    if (ChartDecimalGreaterThanOrEqualTo(value, ChartDecimalFromInteger(0))) return value;
    return ChartDecimalMultiply(value, ChartDecimalFromInteger(-1));
}

ChartRGBAColor ChartRGBAColorFromCGColor(const CGColorRef& color)
{
    const size_t count = CGColorGetNumberOfComponents(color);
    const CGFloat* components = CGColorGetComponents(color);
    ChartRGBAColor rgba;
    // Example: gray 0.5 with alpha 1 gives (0.5, 0.5, 0.5, 1).
    if (count == 2) {
        rgba.red = rgba.green = rgba.blue = components[0];
        rgba.alpha = components[1];
        return rgba;
    }
    // Pointers to the four fields let one loop copy the components in the order red, green, blue,
    // alpha.
    CGFloat* fields[] = {&rgba.red, &rgba.green, &rgba.blue, &rgba.alpha};
    // Both bounds are needed: count limits the reads from the colour's components, and 4 limits
    // the writes to the fields. A three-component colour fills red, green and blue; a
    // five-component one gives its first four.
    for (size_t i = 0; i < 4 && i < count; ++i) *fields[i] = components[i];
    return rgba;
}

ChartCoordinate ChartOrthogonalCoordinate(ChartCoordinate coord)
{
    return coord == ChartCoordinateX ? ChartCoordinateY : ChartCoordinateX;
}

std::string ChartStringFromPoint(ChartPoint point) { return NSString::format("{%g, %g}", point.x, point.y); }

std::string ChartStringFromRect(ChartRect rect)
{
    return NSString::format("{{%g, %g}, {%g, %g}}", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

CGFloat ChartSquareOfDistanceBetweenPoints(ChartPoint point1, ChartPoint point2)
{
    const CGFloat dx = point1.x - point2.x;
    const CGFloat dy = point1.y - point2.y;
    return dx * dx + dy * dy;
}

ChartPoint ChartAlignPointToUserSpace(const CGContextRef& context, ChartPoint point)
{
    // Example: device x 3.2 gives round(2.7) + 0.5 = 3.5, and 3.0 gives round(2.5) + 0.5 = 3.5,
    // since halves round away from zero.
    point = CGContextConvertPointToDeviceSpace(context, point);
    point.x = std::round(point.x - 0.5) + 0.5;
    point.y = std::round(point.y - 0.5) + 0.5;
    return CGContextConvertPointToUserSpace(context, point);
}

ChartRect ChartAlignRectToUserSpace(const CGContextRef& context, ChartRect rect)
{
    rect = CGContextConvertRectToDeviceSpace(context, rect);
    // Each edge is rounded on its own and the width is taken from the two edges, so rectangles
    // that share an edge still share it after alignment. Example: x 3.2 and width 10 give x0 3 and
    // x1 13, so origin 3.5 and width 10.
    const CGFloat x0 = std::round(rect.origin.x - 0.5);
    const CGFloat x1 = std::round(rect.origin.x + rect.size.width - 0.5);
    const CGFloat y0 = std::round(rect.origin.y - 0.5);
    const CGFloat y1 = std::round(rect.origin.y + rect.size.height - 0.5);
    rect = CGRectMake(x0 + 0.5, y0 + 0.5, x1 - x0, y1 - y0);
    return CGContextConvertRectToUserSpace(context, rect);
}

ChartPoint ChartAlignIntegralPointToUserSpace(const CGContextRef& context, ChartPoint point)
{
    point = CGContextConvertPointToDeviceSpace(context, point);
    // Example: device x 3.6 becomes 4, and 3.5 also becomes 4.
    point.x = std::round(point.x);
    point.y = std::round(point.y);
    return CGContextConvertPointToUserSpace(context, point);
}

ChartRect ChartAlignIntegralRectToUserSpace(const CGContextRef& context, ChartRect rect)
{
    rect = CGContextConvertRectToDeviceSpace(context, rect);
    // Example: x 2.4 and width 5.2 give x0 2 and x1 round(7.6) = 8, so origin 2 and width 6.
    const CGFloat x0 = std::round(rect.origin.x);
    const CGFloat x1 = std::round(rect.origin.x + rect.size.width);
    const CGFloat y0 = std::round(rect.origin.y);
    const CGFloat y1 = std::round(rect.origin.y + rect.size.height);
    rect = CGRectMake(x0, y0, x1 - x0, y1 - y0);
    return CGContextConvertRectToUserSpace(context, rect);
}

ChartRect ChartAlignRectToUserSpaceForLineStyle(const CGContextRef& context, ChartRect rect,
                                                const ChartLineStyle* lineStyle)
{
    const CGFloat userHeight = rect.size.height;
    // The height of the rectangle's box in device space, as converting the rectangle gives it, but
    // measured at the origin: the context's translation would only add rounding errors that make an
    // unscaled context look scaled.
    CGAffineTransform linear = CGContextGetCTM(context);
    linear.tx = linear.ty = 0;
    // Example: a context scaled by 2 turns a height of 10 into 20, a ratio of 2. With a line width
    // of 1 the rectangle goes to pixel corners; with a width of 1.5, or in an unscaled context, it
    // goes to pixel centres.
    const CGFloat deviceHeight = CGRectApplyAffineTransform(CGRectMake(0, 0, rect.size.width, userHeight), linear).size.height;
    const CGFloat lineWidth = lineStyle ? lineStyle->lineWidth() : 0.0;
    // userHeight is tested first, so the division never runs with a zero divisor.
    if (userHeight != 0.0 && deviceHeight / userHeight != 1.0 && lineWidth > 0.0 && lineWidth == std::round(lineWidth))
        return ChartAlignIntegralRectToUserSpace(context, rect);
    return ChartAlignRectToUserSpace(context, rect);
}

CGMutablePathRef ChartCreateRoundedRectPath(ChartRect rect, CGFloat cornerRadius)
{
    const CGFloat minX = CGRectGetMinX(rect), midX = CGRectGetMidX(rect), maxX = CGRectGetMaxX(rect);
    const CGFloat minY = CGRectGetMinY(rect), midY = CGRectGetMidY(rect), maxY = CGRectGetMaxY(rect);
    CGMutablePathRef path = CGPathCreateMutable();
    // Written as !(r > 0) so that a not-a-number radius also takes the plain rectangle.
    if (!(cornerRadius > 0)) {
        CGPathAddRect(path, nullptr, rect);
        return path;
    }
    // Example: a 10 by 4 rectangle with radius 5 gets radius 2, which makes its short sides fully
    // round.
    const CGFloat radius = std::min({cornerRadius, rect.size.width * 0.5, rect.size.height * 0.5});
    // The path starts at the middle of the left side. Each arc-to-point call adds a line to the
    // corner's tangent point and the arc around that corner, aiming at the middle of the next
    // side; closing joins the last arc back to the start.
    CGPathMoveToPoint(path, nullptr, minX, midY);
    CGPathAddArcToPoint(path, nullptr, minX, minY, midX, minY, radius);
    CGPathAddArcToPoint(path, nullptr, maxX, minY, maxX, midY, radius);
    CGPathAddArcToPoint(path, nullptr, maxX, maxY, midX, maxY, radius);
    CGPathAddArcToPoint(path, nullptr, minX, maxY, minX, midY, radius);
    CGPathCloseSubpath(path);
    return path;
}

void ChartAddRoundedRectPath(const CGContextRef& context, ChartRect rect, CGFloat cornerRadius)
{
    CGContextAddPath(context, ChartCreateRoundedRectPath(rect, cornerRadius));
}

// Pushes and pops form a stack, so each push needs a matching pop once the drawing that uses it is
// done.
void ChartPushGraphicsContext(const CGContextRef& context) { UIGraphicsPushContext(context); }

void ChartPopGraphicsContext() { UIGraphicsPopContext(); }

bool ChartDecimalCacheIsFilled(int value)
{
    // Checked before indexing, so any value outside 0 to 3 answers false without touching the
    // table.
    if (value < 0 || value > 3) return false;
    SmallValueCache& cache = smallValueCache();
    std::lock_guard lock(cache.mutex);
    return cache.filled[value];
}
