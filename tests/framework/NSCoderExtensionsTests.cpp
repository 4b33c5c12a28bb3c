/*
 * Checks the ChartExtensions helpers that write points, sizes, rectangles, floats, paths,
 * decimals, colour spaces and images into a keyed archiver as flat entries under derived keys, and
 * read them back. Each test inspects the "$top" dictionary the archiver produced, then decodes
 * through an unarchiver made from the same property list. Corrupt or inconsistent input is made by
 * editing that dictionary and placing it in an otherwise empty archive. The fixture sends NSLog
 * output into a vector for the length of each test and restores the earlier sink afterwards.
 */
#include "framework/Source/NSCoderExtensions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ChartExtensions;

class NSCoderExtensions : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // Swapped in SetUp and put back in TearDown, so log lines of one test never reach another
        // test's vector or the usual output.
        previousSink_ = NSLogSetSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override
    {
        NSLogSetSink(previousSink_);
        TrxTest::TearDown();
    }

    // The top-level entries of what the archiver wrote.
    static Value::Dictionary entriesOf(NSKeyedArchiver& archiver)
    {
        // Entries encoded at the root, keyed exactly as the helpers named them.
        return *archiver.encodedPropertyList().get("$top")->asDictionary();
    }
    static std::unique_ptr<NSKeyedUnarchiver> readerOf(NSKeyedArchiver& archiver)
    {
        return NSKeyedUnarchiver::forReadingWithPropertyList(archiver.encodedPropertyList());
    }
    // Takes the property list of an archiver that wrote nothing and puts the given entries under
    // "$top", so hand-made or corrupted entries can be decoded as if they had been archived.
    static std::unique_ptr<NSKeyedUnarchiver> readerOf(Value::Dictionary top)
    {
        NSKeyedArchiver empty;
        Value archive = empty.encodedPropertyList();
        archive.set("$top", Value(std::move(top)));
        return NSKeyedUnarchiver::forReadingWithPropertyList(archive);
    }

    std::vector<std::string> log;

private:
    NSLogSink previousSink_;
};

TEST_F(NSCoderExtensions, PointsSizesAndRectanglesBecomeDerivedDoubleEntries)
{
    NSKeyedArchiver archiver;
    // Each value becomes plain double entries under keys derived from the given one, as the
    // expected dictionary lists.
    encodeChartPoint(archiver, CGPointMake(1.5, -2), "k");
    encodeChartRect(archiver, CGRectMake(1, 2, 3, 4), "r");
    encodeChartSize(archiver, CGSizeMake(5, 6), "s");
    encodeCGFloat(archiver, 0.25, "f");
    Value::Dictionary entries = entriesOf(archiver);
    EXPECT_EQ(entries, (Value::Dictionary{
                           {"k.x", Value(1.5)}, {"k.y", Value(-2.0)},
                           {"r.origin.x", Value(1.0)}, {"r.origin.y", Value(2.0)},
                           {"r.size.width", Value(3.0)}, {"r.size.height", Value(4.0)},
                           {"s.width", Value(5.0)}, {"s.height", Value(6.0)},
                           {"f", Value(0.25)},
                       }));
    auto reader = readerOf(archiver);
    EXPECT_EQ(decodeChartPointForKey(*reader, "k"), CGPointMake(1.5, -2));
    EXPECT_EQ(decodeChartRectForKey(*reader, "r"), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(decodeChartSizeForKey(*reader, "s"), CGSizeMake(5, 6));
    EXPECT_EQ(decodeCGFloatForKey(*reader, "f"), 0.25);
    // A missing key decodes as the zero point rather than failing.
    EXPECT_EQ(decodeChartPointForKey(*reader, "missing"), CGPointMake(0, 0));
}

TEST_F(NSCoderExtensions, AClosedTrianglePathRoundTrips)
{
    CGMutablePathRef triangle = CGPathCreateMutable();
    CGPathMoveToPoint(triangle, nullptr, 0, 0);
    CGPathAddLineToPoint(triangle, nullptr, 10, 0);
    CGPathAddLineToPoint(triangle, nullptr, 5, 8);
    CGPathCloseSubpath(triangle);

    NSKeyedArchiver archiver;
    encodeCGPath(archiver, triangle, "p");
    Value::Dictionary entries = entriesOf(archiver);
    // Four elements: the move, two lines and the close. Types are stored by their
    // CGPathElementType values: 0 move, 1 line, 4 close.
    EXPECT_EQ(entries["p.count"], Value(4));
    EXPECT_EQ(entries["p[0].type"], Value(0));
    EXPECT_EQ(entries["p[1].type"], Value(1));
    EXPECT_EQ(entries["p[2].type"], Value(1));
    EXPECT_EQ(entries["p[3].type"], Value(4));
    EXPECT_EQ(entries["p[2].point1.x"], Value(5.0));
    EXPECT_EQ(entries["p[2].point1.y"], Value(8.0));
    // A close has no point, and a line only point1, so no entries are written for the points an
    // element does not use.
    EXPECT_FALSE(entries.contains("p[3].point1.x"));
    EXPECT_FALSE(entries.contains("p[1].point2.x"));

    auto reader = readerOf(archiver);
    EXPECT_TRUE(CGPathEqualToPath(newCGPathDecodeForKey(*reader, "p"), triangle));
    // A missing key gives an empty path, not a null one.
    EXPECT_TRUE(CGPathIsEmpty(newCGPathDecodeForKey(*reader, "missing")));
}

TEST_F(NSCoderExtensions, CurvesKeepAllTheirPoints)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, 1, 1);
    CGPathAddCurveToPoint(path, nullptr, 2, 3, 4, 5, 6, 7);
    CGPathAddQuadCurveToPoint(path, nullptr, 8, 9, 10, 11);

    NSKeyedArchiver archiver;
    encodeCGPath(archiver, path, "p");
    Value::Dictionary entries = entriesOf(archiver);
    // Type 3 is a cubic curve, stored with all three points.
    EXPECT_EQ(entries["p[1].type"], Value(3));
    EXPECT_EQ(entries["p[1].point1.x"], Value(2.0));
    EXPECT_EQ(entries["p[1].point2.y"], Value(5.0));
    EXPECT_EQ(entries["p[1].point3.x"], Value(6.0));
    // Element 2 is a quadratic curve (type 2), which has two points and so no point3.
    EXPECT_FALSE(entries.contains("p[2].point3.x"));
    auto reader = readerOf(archiver);
    EXPECT_TRUE(CGPathEqualToPath(newCGPathDecodeForKey(*reader, "p"), path));
}

TEST_F(NSCoderExtensions, APathCountBeyondItsElementsFailsTheDecoding)
{
    // A count of 2^40 with a single element present.
    Value::Dictionary top{{"p.count", Value(int64_t(1) << 40)}, {"p[0].type", Value(0)}};
    auto reader = readerOf(top);
    EXPECT_THROW(newCGPathDecodeForKey(*reader, "p"), NSException);
    // Besides throwing, the reader records the failure as a corrupt-read error.
    ASSERT_TRUE(reader->error());
    EXPECT_EQ(reader->error()->code, NSCoderReadCorruptError);

    // A negative count is refused the same way.
    auto negative = readerOf(Value::Dictionary{{"p.count", Value(-1)}});
    EXPECT_THROW(newCGPathDecodeForKey(*negative, "p"), NSException);
}

TEST_F(NSCoderExtensions, DecimalsAreNumberObjects)
{
    NSDecimal value;
    NSDecimalFromString("-12.345678901234567890123456789012345678", &value);
    NSKeyedArchiver archiver;
    encodeDecimal(archiver, value, "d");
    encodeDecimal(archiver, NSDecimalNotANumber(), "nan");
    archiver.encodeObject(NSNumber::numberWithDouble(2.5), "double");
    archiver.encodeString("2.5", "text");
    auto reader = readerOf(archiver);
    NSDecimal decoded = decodeDecimalForKey(*reader, "d");
    EXPECT_EQ(NSDecimalCompare(&decoded, &value), NSOrderedSame);
    // All 38 significant digits come back, so the value is stored in decimal form rather than
    // through a double.
    EXPECT_EQ(NSDecimalString(&decoded), "-12.345678901234567890123456789012345678");
    // An entry encoded as an NSNumber holding a double is also accepted and converted: 2.5 becomes
    // the decimal 2.5.
    NSDecimal fromDouble = decodeDecimalForKey(*reader, "double");
    EXPECT_EQ(NSDecimalString(&fromDouble), "2.5");
    // A NaN decimal, an entry that is a string and a missing key all decode as NaN.
    for (const char* key : {"nan", "text", "missing"}) {
        NSDecimal d = decodeDecimalForKey(*reader, key);
        EXPECT_TRUE(NSDecimalIsNotANumber(&d)) << key;
    }
}

TEST_F(NSCoderExtensions, ColourSpacesAreNotArchived)
{
    NSKeyedArchiver archiver;
    encodeCGColorSpace(archiver, CGColorSpaceCreateDeviceGray(), "space");
    // Encoding writes no entry at all and only logs.
    EXPECT_TRUE(entriesOf(archiver).empty());
    auto reader = readerOf(archiver);
    CGColorSpaceRef space = newCGColorSpaceDecodeForKey(*reader, "space");
    // Decoding gives an RGB space whatever was passed to the encoder, here a gray one.
    EXPECT_EQ(CGColorSpaceGetModel(space), kCGColorSpaceModelRGB);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Color space encoding is not supported on iOS. Decoding will return a generic RGB color space.",
                       "Color space decoding is not supported on iOS. Using generic RGB color space."}));
}

// Builds a 2 x 2 image at 8 bits per component and 32 per pixel, so a row is 2 * 4 = 8 bytes. The
// decode array is passed through as given; interpolation is off.
CGImageRef smallImage(const CGFloat* decode)
{
    // 2 x 2 pixels, premultiplied ARGB in little-endian words.
    std::vector<uint8_t> bytes = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 10, 20, 30, 40};
    return CGImageCreate(2, 2, 8, 32, 8, CGColorSpaceCreateDeviceRGB(),
                         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                         CGDataProviderCreateWithData(bytes), decode, false, kCGRenderingIntentPerceptual);
}

TEST_F(NSCoderExtensions, ImagesRoundTripWithTheirBytesAndFields)
{
    CGImageRef image = smallImage(nullptr);
    ASSERT_TRUE(image);
    NSKeyedArchiver archiver;
    encodeCGImage(archiver, image, "i");
    Value::Dictionary entries = entriesOf(archiver);
    // With no decode array, no component count is written.
    EXPECT_FALSE(entries.contains("i.numberOfComponents"));
    EXPECT_EQ(entries["i.bytesPerRow"], Value(8));

    auto reader = readerOf(archiver);
    CGImageRef decoded = newCGImageDecodeForKey(*reader, "i");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(CGImageGetWidth(decoded), 2u);
    EXPECT_EQ(CGImageGetBitmapInfo(decoded), CGImageGetBitmapInfo(image));
    EXPECT_EQ(CGImageGetShouldInterpolate(decoded), false);
    EXPECT_EQ(CGImageGetRenderingIntent(decoded), kCGRenderingIntentPerceptual);
    // No decode array on the way in gives none on the way out.
    EXPECT_EQ(CGImageGetDecode(decoded), nullptr);
    EXPECT_EQ(CGDataProviderCopyData(CGImageGetDataProvider(decoded)),
              CGDataProviderCopyData(CGImageGetDataProvider(image)));
}

TEST_F(NSCoderExtensions, ADecodeArrayMustMatchTheColourSpace)
{
    // One lower and upper pair per component, six values for the three RGB components.
    const CGFloat decode[] = {0, 1, 0.5, 1, 1, 0};
    CGImageRef image = smallImage(decode);
    ASSERT_TRUE(image);
    NSKeyedArchiver archiver;
    encodeCGImage(archiver, image, "i");
    Value::Dictionary entries = entriesOf(archiver);
    EXPECT_EQ(entries["i.numberOfComponents"], Value(3));
    // Pair 1 is values 2 and 3 of the array, so its lower bound is 0.5; pair 2's upper bound is
    // the last value, 0.
    EXPECT_EQ(entries["i.decode[1].lower"], Value(0.5));
    EXPECT_EQ(entries["i.decode[2].upper"], Value(0.0));
    CGImageRef decoded = newCGImageDecodeForKey(*readerOf(archiver), "i");
    ASSERT_TRUE(decoded);
    ASSERT_NE(CGImageGetDecode(decoded), nullptr);
    EXPECT_EQ(std::vector<CGFloat>(CGImageGetDecode(decoded), CGImageGetDecode(decoded) + 6),
              std::vector<CGFloat>(decode, decode + 6));

    // A count that the device RGB space cannot back fails the decoding instead of reading past it.
    for (int64_t count : {int64_t(1), int64_t(4), int64_t(1) << 40, int64_t(-3)}) {
        entries["i.numberOfComponents"] = Value(count);
        auto reader = readerOf(entries);
        EXPECT_THROW(newCGImageDecodeForKey(*reader, "i"), NSException) << count;
    }
    entries["i.numberOfComponents"] = Value(3);
    // With a valid count restored, a negative width alone still fails the decoding.
    entries["i.width"] = Value(-2);
    EXPECT_THROW(newCGImageDecodeForKey(*readerOf(entries), "i"), NSException);
}

TEST_F(NSCoderExtensions, InconsistentImageEntriesGiveNoImage)
{
    NSKeyedArchiver archiver;
    encodeCGImage(archiver, smallImage(nullptr), "i");
    Value::Dictionary entries = entriesOf(archiver);
    // Two rows of 8 bytes need 16, and only 3 are given.
    entries["i.provider"] = Value(Value::Data{1, 2, 3});   // fewer bytes than two rows
    // Inconsistent entries give a null image rather than an exception; a missing key does the
    // same.
    EXPECT_EQ(newCGImageDecodeForKey(*readerOf(entries), "i"), nullptr);
    EXPECT_EQ(newCGImageDecodeForKey(*readerOf(entries), "missing"), nullptr);
}

}  // namespace
