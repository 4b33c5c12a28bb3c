#pragma once
// The chart library's shared free functions: decimal conversions and arithmetic, comparisons, and the
// geometry helpers every layer, plot space and axis uses.
//
// Decimals are the platform's NSDecimal, passed and returned by value. All chart arithmetic goes through
// these functions, so every part of the library rounds the same way: bankers' rounding, 38 digits; the
// calculation error is dropped (an overflow or a division by zero gives not-a-number, an underflow zero).

#include <cstdint>

#include "platform/foundation/NSDecimal.h"

// A plot coordinate: 0 x, 1 y.
enum ChartCoordinate : int32_t {
    ChartCoordinateX = 0,
    ChartCoordinateY = 1,
};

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
double ChartDecimalCGFloatValue(NSDecimal decimalNumber);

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
NSDecimal ChartDecimalFromCGFloat(double aCGFloat);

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

// --- Coordinates ---
// 1 (y) for 0 (x), and 0 (x) for any other value.
ChartCoordinate ChartOrthogonalCoordinate(ChartCoordinate coord);

// For tests: whether the small-value cache holds the decimal of `value` (0 to 3).
bool ChartDecimalCacheIsFilled(int value);
