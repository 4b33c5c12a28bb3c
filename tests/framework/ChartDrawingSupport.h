#pragma once
// Helpers for the chart style tests: their fixture, small unflipped bitmaps (y up, as chart layers draw),
// pixels read in those user coordinates, colour comparisons, decimals from text, and an archive round
// trip.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGContext.h"
#include "tests/support/TestSupport.h"

inline std::ostream& operator<<(std::ostream& out, const CGPixel& p)
{
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

inline std::ostream& operator<<(std::ostream& out, const ChartRGBAColor& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

// The fixture of the style tests: the log is kept quiet (colour archives log that colour spaces are
// not archived).
class ChartStyleTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        previousSink_ = NSLogSetSink([](const std::string&) {});
    }
    void TearDown() override
    {
        NSLogSetSink(previousSink_);
        TrxTest::TearDown();
    }

    static std::shared_ptr<ChartGradient> redToBlue()
    {
        return ChartGradient::gradientWithBeginningColor(*ChartColor::redColor(), *ChartColor::blueColor());
    }

private:
    NSLogSink previousSink_;
};

namespace chart_test {

// A transparent bitmap of width x height points at `scale` pixels per point, origin bottom-left.
inline CGContextRef bitmap(size_t width, size_t height, CGFloat scale = 1.0)
{
    CGContextRef context = CGBitmapContextCreate(nullptr, size_t(double(width) * scale), size_t(double(height) * scale), 8,
                                                 0, CGColorSpaceCreateDeviceRGB(),
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextScaleCTM(context, scale, scale);
    return context;
}

// The same, painted white.
inline CGContextRef whiteBitmap(size_t width, size_t height, CGFloat scale = 1.0)
{
    CGContextRef context = bitmap(width, height, scale);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)));
    return context;
}

// The device pixel whose lower-left corner is at device (x, y) of an unflipped bitmap, y counted up.
inline CGPixel devicePixel(const CGContextRef& context, size_t x, size_t y)
{
    CGImageRef image = CGBitmapContextCreateImage(context);
    return CGImageGetPixel(image, x, CGImageGetHeight(image) - 1 - y);
}

// The pixel covering the user-space point (scale 1 bitmaps).
inline CGPixel pixelAt(const CGContextRef& context, CGFloat x, CGFloat y)
{
    return devicePixel(context, size_t(std::floor(x)), size_t(std::floor(y)));
}

inline CGPixel pixelOf(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1.0)
{
    auto byte = [](CGFloat v) { return uint8_t(std::lround(v * 255.0)); };
    return {byte(r), byte(g), byte(b), byte(a)};
}

// Every channel within `tolerance` (0-255).
inline ::testing::AssertionResult nearPixel(const CGPixel& actual, const CGPixel& expected, int tolerance = 3)
{
    auto close = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual << " is not " << expected;
}

inline ::testing::AssertionResult nearColor(const CGColorRef& actual, const ChartRGBAColor& expected, double tolerance = 1e-9)
{
    const ChartRGBAColor c = ChartRGBAColorFromCGColor(actual);
    if (std::fabs(c.red - expected.red) <= tolerance && std::fabs(c.green - expected.green) <= tolerance &&
        std::fabs(c.blue - expected.blue) <= tolerance && std::fabs(c.alpha - expected.alpha) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << c << " is not " << expected;
}

inline CGImageRef imageOf(const CGContextRef& context) { return CGBitmapContextCreateImage(context); }

// Whether two bitmaps hold the same pixels, naming the first that differs.
inline ::testing::AssertionResult samePixels(const CGContextRef& actual, const CGContextRef& expected)
{
    CGImageRef a = imageOf(actual), b = imageOf(expected);
    if (CGImageGetWidth(a) != CGImageGetWidth(b) || CGImageGetHeight(a) != CGImageGetHeight(b))
        return ::testing::AssertionFailure() << "the sizes differ";
    for (size_t y = 0; y < CGImageGetHeight(a); ++y)
        for (size_t x = 0; x < CGImageGetWidth(a); ++x)
            if (CGImageGetPixel(a, x, y) != CGImageGetPixel(b, x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") from the top is "
                                                     << CGImageGetPixel(a, x, y) << ", not " << CGImageGetPixel(b, x, y);
    return ::testing::AssertionSuccess();
}

// Whether any pixel of the bitmap is painted (not wholly transparent).
inline bool anyPixelPainted(const CGContextRef& context)
{
    CGImageRef image = imageOf(context);
    for (size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (size_t x = 0; x < CGImageGetWidth(image); ++x)
            if (CGImageGetPixel(image, x, y).a != 0) return true;
    return false;
}

// A decimal from its text ("NaN" for not-a-number), and the text of a decimal.
inline NSDecimal D(const char* text)
{
    if (std::string(text) == "NaN") return NSDecimalNotANumber();
    NSDecimal d;
    EXPECT_TRUE(NSDecimalFromString(text, &d)) << text;
    return d;
}

inline std::string S(const NSDecimal& d) { return NSDecimalString(&d); }

inline Value archiveOf(const std::shared_ptr<NSCoding>& object)
{
    return NSKeyedArchiver::archivedPropertyListWithRootObject(object);
}

template <class T>
std::shared_ptr<T> decoded(const Value& archive, NSError* error = nullptr)
{
    return NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<T>(archive, error);
}

template <class T>
std::shared_ptr<T> archivedAndDecoded(const std::shared_ptr<NSCoding>& object, NSError* error = nullptr)
{
    return decoded<T>(archiveOf(object), error);
}

// The entries of the archive's root object.
inline Value& rootEntries(Value& archive)
{
    const int64_t uid = *archive.get("$top")->get("root")->get("CF$UID")->asInteger();
    return (*archive.get("$objects")->asArray())[size_t(uid)];
}

}  // namespace chart_test
