#pragma once
// The chart library's shared free functions: decimal conversions and arithmetic, comparisons, and the
// geometry helpers every layer, plot space and axis uses (colour components, text forms, distances,
// pixel alignment, rounded rectangles, the current graphics context).
//
// Decimals are the platform's NSDecimal, passed and returned by value. All chart arithmetic goes through
// these functions, so every part of the library rounds the same way: bankers' rounding, 38 digits; the
// calculation error is dropped (an overflow or a division by zero gives not-a-number, an underflow zero).

#include <cstdint>
#include <string>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

class ChartLineStyle;

// --- Decimal to C number ---
// Through the decimal-number object's accessors: the fraction is dropped, not-a-number gives 0, values
// beyond 64 bits saturate, and the narrower results keep the low bits of the 64-bit value.
int8_t ChartDecimalInt8Value(NSDecimal decimalNumber);
int16_t ChartDecimalInt16Value(NSDecimal decimalNumber);
int32_t ChartDecimalInt32Value(NSDecimal decimalNumber);
int64_t ChartDecimalInt64Value(NSDecimal decimalNumber);
uint8_t ChartDecimalUInt8Value(NSDecimal decimalNumber);
uint16_t ChartDecimalUInt16Value(NSDecimal decimalNumber);
uint32_t ChartDecimalUInt32Value(NSDecimal decimalNumber);
uint64_t ChartDecimalUInt64Value(NSDecimal decimalNumber);
float ChartDecimalFloatValue(NSDecimal decimalNumber);
double ChartDecimalDoubleValue(NSDecimal decimalNumber);
CGFloat ChartDecimalCGFloatValue(NSDecimal decimalNumber);

// --- C number to decimal ---
// Integers are written as text and read back; 0 to 3 come from a process-wide cache of ready decimals
// (guarded, so any thread may convert).
NSDecimal ChartDecimalFromInt8(int8_t anInt);
NSDecimal ChartDecimalFromInt16(int16_t anInt);
NSDecimal ChartDecimalFromInt32(int32_t anInt);
NSDecimal ChartDecimalFromInt64(int64_t anInt);
NSDecimal ChartDecimalFromInt(int anInt);
NSDecimal ChartDecimalFromInteger(int64_t anInt);
NSDecimal ChartDecimalFromUInt8(uint8_t anInt);
NSDecimal ChartDecimalFromUInt16(uint16_t anInt);
NSDecimal ChartDecimalFromUInt32(uint32_t anInt);
NSDecimal ChartDecimalFromUInt64(uint64_t anInt);
NSDecimal ChartDecimalFromUnsignedInteger(uint64_t anInt);
// Floating-point values are written with "%f", so they keep six fraction digits (0.1234567 gives
// 0.123457, 1e-7 gives 0). Not-a-number and infinities give the decimal not-a-number.
NSDecimal ChartDecimalFromFloat(float aFloat);
NSDecimal ChartDecimalFromDouble(double aDouble);
NSDecimal ChartDecimalFromCGFloat(CGFloat aCGFloat);

// --- Decimal arithmetic (bankers' rounding) ---
NSDecimal ChartDecimalAdd(NSDecimal leftOperand, NSDecimal rightOperand);
NSDecimal ChartDecimalSubtract(NSDecimal leftOperand, NSDecimal rightOperand);
NSDecimal ChartDecimalMultiply(NSDecimal leftOperand, NSDecimal rightOperand);
NSDecimal ChartDecimalDivide(NSDecimal numerator, NSDecimal denominator);

// --- Comparisons (not-a-number orders before every number, NSDecimal.h) ---
bool ChartDecimalGreaterThan(NSDecimal leftOperand, NSDecimal rightOperand);
bool ChartDecimalGreaterThanOrEqualTo(NSDecimal leftOperand, NSDecimal rightOperand);
bool ChartDecimalLessThan(NSDecimal leftOperand, NSDecimal rightOperand);
bool ChartDecimalLessThanOrEqualTo(NSDecimal leftOperand, NSDecimal rightOperand);
bool ChartDecimalEquals(NSDecimal leftOperand, NSDecimal rightOperand);

NSDecimal ChartDecimalNaN();
// On equality both answer the second argument.
NSDecimal ChartDecimalMin(NSDecimal leftOperand, NSDecimal rightOperand);
NSDecimal ChartDecimalMax(NSDecimal leftOperand, NSDecimal rightOperand);
NSDecimal ChartDecimalAbs(NSDecimal value);

// --- Colour, coordinate, text and distance ---
// A two-component colour (gray, alpha) gives gray for red, green and blue; any other its first four
// components. Components a colour does not have read as 0.
ChartRGBAColor ChartRGBAColorFromCGColor(const CGColorRef& color);
// 1 (y) for 0 (x), and 0 (x) for any other value.
ChartCoordinate ChartOrthogonalCoordinate(ChartCoordinate coord);
// "{%g, %g}" and "{{%g, %g}, {%g, %g}}".
std::string ChartStringFromPoint(ChartPoint point);
std::string ChartStringFromRect(ChartRect rect);
// (x1 - x2)^2 + (y1 - y2)^2: nearest-point searches compare these and never take the root.
CGFloat ChartSquareOfDistanceBetweenPoints(ChartPoint point1, ChartPoint point2);

// --- Pixel alignment, through the context's device space ---
// round() below rounds halves away from zero.
// Each device coordinate v becomes round(v - 0.5) + 0.5: the centre of a device pixel.
ChartPoint ChartAlignPointToUserSpace(const CGContextRef& context, ChartPoint point);
// Edges on pixel centres: x0 = round(x - 0.5), x1 = round(x + width - 0.5), origin x0 + 0.5,
// width x1 - x0; the same vertically.
ChartRect ChartAlignRectToUserSpace(const CGContextRef& context, ChartRect rect);
// Each device coordinate becomes round(v): a device pixel corner.
ChartPoint ChartAlignIntegralPointToUserSpace(const CGContextRef& context, ChartPoint point);
// Edges on pixel corners: x0 = round(x), x1 = round(x + width), origin x0, width x1 - x0.
ChartRect ChartAlignIntegralRectToUserSpace(const CGContextRef& context, ChartRect rect);
// For a rectangle to be stroked with the line style (null: no style, width 0): edges on pixel corners
// when the rectangle has a height, the context is scaled (the height of the rectangle's box in device
// space divided by its user height is not 1) and the line width is a positive whole number, so that
// such a line covers whole pixels on a high-resolution screen; edges on pixel centres otherwise.
ChartRect ChartAlignRectToUserSpaceForLineStyle(const CGContextRef& context, ChartRect rect,
                                                const ChartLineStyle* lineStyle);

// --- Rounded rectangles ---
// A new path of the rectangle with corners of radius min(cornerRadius, width / 2, height / 2); the
// plain rectangle when the radius is not above 0.
CGMutablePathRef ChartCreateRoundedRectPath(ChartRect rect, CGFloat cornerRadius);
// Adds that path to the context's current path.
void ChartAddRoundedRectPath(const CGContextRef& context, ChartRect rect, CGFloat cornerRadius);

// --- The current graphics context, which text and image drawing use ---
void ChartPushGraphicsContext(const CGContextRef& context);
void ChartPopGraphicsContext();

// For tests: whether the small-value cache holds the decimal of `value` (0 to 3).
bool ChartDecimalCacheIsFilled(int value);
