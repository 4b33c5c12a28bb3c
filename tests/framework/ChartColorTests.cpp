/*
 * Tests ChartColor: the shared named colours and their RGBA components, components stored without
 * clamping, alpha variants, equality, hash and copy, conversion to the platform interface colour,
 * keyed-archive round trips (null, gray and corrupt component counts), and the shared RGB colour
 * space. The fixture swaps the NSLog sink in SetUp so tests can count logged lines, and puts the
 * previous sink back in TearDown.
 */
#include "framework/Source/ChartColor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColorSpace.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "tests/support/TestSupport.h"

namespace {

// Reads the components back out of the colour's CGColor, so tests compare what is actually stored.
ChartRGBAColor rgba(const ChartColor& color) { return ChartRGBAColorFromCGColor(color.cgColor()); }

class ChartColorTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // The sink appends each line to this fixture's log; it captures this, so TearDown has to
        // restore the previous sink before the fixture goes away.
        previousSink_ = NSLogSetSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override
    {
        NSLogSetSink(previousSink_);
        TrxTest::TearDown();
    }

    // Lines logged during the current test; a new fixture is built for each test, so it starts
    // empty.
    std::vector<std::string> log;

private:
    NSLogSink previousSink_;
};

TEST_F(ChartColorTest, NamedColoursAreSharedWithTheirComponents)
{
    // Each accessor returns a reference to a shared pointer, so calling it twice and comparing
    // pointers shows there is one object per name.
    struct {
        const char* name;
        const std::shared_ptr<ChartColor>& (*color)();
        ChartRGBAColor components;
    } cases[] = {
        {"clear", &ChartColor::clearColor, {0, 0, 0, 0}},
        {"white", &ChartColor::whiteColor, {1, 1, 1, 1}},
        {"lightGray", &ChartColor::lightGrayColor, {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}},
        {"gray", &ChartColor::grayColor, {0.5, 0.5, 0.5, 1}},
        {"darkGray", &ChartColor::darkGrayColor, {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}},
        {"black", &ChartColor::blackColor, {0, 0, 0, 1}},
        {"red", &ChartColor::redColor, {1, 0, 0, 1}},
        {"green", &ChartColor::greenColor, {0, 1, 0, 1}},
        {"blue", &ChartColor::blueColor, {0, 0, 1, 1}},
        {"cyan", &ChartColor::cyanColor, {0, 1, 1, 1}},
        {"yellow", &ChartColor::yellowColor, {1, 1, 0, 1}},
        {"magenta", &ChartColor::magentaColor, {1, 0, 1, 1}},
        {"orange", &ChartColor::orangeColor, {1, 0.5, 0, 1}},
        {"purple", &ChartColor::purpleColor, {0.5, 0, 0.5, 1}},
        {"brown", &ChartColor::brownColor, {0.6, 0.4, 0.2, 1}},
    };
    for (const auto& c : cases) {
        const auto& color = c.color();
        EXPECT_EQ(rgba(*color), c.components) << c.name;
        EXPECT_EQ(c.color(), color) << c.name << ": one object";
        EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(color->cgColor())), kCGColorSpaceModelRGB) << c.name;
        // Only clear, with alpha 0, is not opaque.
        EXPECT_EQ(color->isOpaque(), std::string(c.name) != "clear") << c.name;
    }
}

TEST_F(ChartColorTest, ComponentsAreStoredAsGiven)
{
    // 1.5 and -0.25 are kept as given, not clamped, and alpha 0.75 makes the colour non-opaque.
    auto color = ChartColor::colorWithComponentRed(1.5, -0.25, 0.5, 0.75);
    EXPECT_EQ(rgba(*color), (ChartRGBAColor{1.5, -0.25, 0.5, 0.75}));
    EXPECT_FALSE(color->isOpaque());
    EXPECT_EQ(rgba(*ChartColor::colorWithGenericGray(0.3)), (ChartRGBAColor{0.3, 0.3, 0.3, 1}));
}

TEST_F(ChartColorTest, AlphaVariantsAreNewColours)
{
    auto halfRed = ChartColor::redColor()->colorWithAlphaComponent(0.5);
    EXPECT_EQ(rgba(*halfRed), (ChartRGBAColor{1, 0, 0, 0.5}));
    EXPECT_EQ(rgba(*ChartColor::redColor()), (ChartRGBAColor{1, 0, 0, 1}));
    // The variant is a new object, and red itself keeps alpha 1.
    EXPECT_NE(halfRed, ChartColor::redColor());
}

TEST_F(ChartColorTest, EqualityAndHash)
{
    auto red = ChartColor::redColor();
    EXPECT_TRUE(red->isEqual(red.get()));
    EXPECT_TRUE(red->isEqual(ChartColor::colorWithComponentRed(1, 0, 0, 1).get()));
    EXPECT_FALSE(red->isEqual(ChartColor::colorWithComponentRed(1, 0, 0, 0.5).get()));
    auto number = NSNumber::numberWithInt(1);
    // An object of another class and a null pointer are never equal to a colour.
    EXPECT_FALSE(red->isEqual(number.get()));
    EXPECT_FALSE(red->isEqual(nullptr));
    // The same components in another space are another colour.
    EXPECT_FALSE(ChartColor::colorWithCGColor(CGColorCreateGenericGray(1, 1))->isEqual(ChartColor::whiteColor().get()));

    EXPECT_EQ(ChartColor::blackColor()->hash(), 4294967296u);   // alpha 1 x 256^4
    EXPECT_EQ(ChartColor::clearColor()->hash(), 0u);
    // Red 1 with alpha 0 hashes to 256, so red carries weight 256 where alpha carries 256^4.
    EXPECT_EQ(ChartColor::colorWithComponentRed(1, 0, 0, 0)->hash(), 256u);
    // A colour with no CGColor hashes to 0.
    EXPECT_EQ(ChartColor::colorWithCGColor(nullptr)->hash(), 0u);

    auto copy = red->copy();
    // The copy is a separate object that still compares equal.
    EXPECT_NE(copy, red);
    EXPECT_TRUE(copy->isEqual(red.get()));
    // Copying a colour with no CGColor keeps it null.
    EXPECT_EQ(ChartColor::colorWithCGColor(nullptr)->copy()->cgColor(), nullptr);
}

TEST_F(ChartColorTest, TheInterfaceColourHasTheSameComponents)
{
    auto color = ChartColor::colorWithComponentRed(0.1, 0.2, 0.3, 0.4);
    auto ui = ChartPlatformSpecificColorExtensions::uiColor(*color);
    EXPECT_TRUE(CGColorEqualToColor(ui->CGColor(), color->cgColor()));
}

// Archives the object to a property list and decodes it as T, passing the optional error through
// to the unarchiver.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<NSCoding>& object, NSError* error = nullptr)
{
    return NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<T>(
        NSKeyedArchiver::archivedPropertyListWithRootObject(object), error);
}

TEST_F(ChartColorTest, DecodedColoursEqualTheEncodedOnes)
{
    auto color = ChartColor::colorWithComponentRed(0.1, 0.2, 0.3, 0.4);
    auto decoded = roundTrip<ChartColor>(color);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(color.get()));
    EXPECT_EQ(log.size(), 2u);   // the colour space is logged as not archived, both ways

    // A colour with no CGColor round-trips as a colour whose CGColor is still null.
    auto none = roundTrip<ChartColor>(ChartColor::colorWithCGColor(nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->cgColor(), nullptr);

    // A gray colour comes back as the same gray in the RGB space archives are read into.
    auto gray = roundTrip<ChartColor>(ChartColor::colorWithCGColor(CGColorCreateGenericGray(0.3, 0.5)));
    ASSERT_TRUE(gray);
    EXPECT_EQ(rgba(*gray), (ChartRGBAColor{0.3, 0.3, 0.3, 0.5}));
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(gray->cgColor())), kCGColorSpaceModelRGB);
}

TEST_F(ChartColorTest, ComponentCountsTheColourSpaceCannotTakeFailTheDecoding)
{
    // $objects index 1 holds the encoded colour's entries, where the stored component count is
    // overwritten below.
    Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(ChartColor::blackColor());
    Value& object = (*archive.get("$objects")->asArray())[1];
    // Each of these counts, in turn, replaces the archived one; every one must give a null result
    // and NSCoderReadCorruptError.
    for (int64_t count : {int64_t(1), int64_t(3), int64_t(5), int64_t(1) << 40, int64_t(-4)}) {
        object.set("ChartColor.numberOfComponents", Value(count));
        // A new error for each count, so a code left over from the previous pass cannot satisfy
        // the check.
        NSError error;
        EXPECT_EQ(NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<ChartColor>(archive, &error), nullptr)
            << count;
        EXPECT_EQ(error.code, NSCoderReadCorruptError) << count;
    }
}

TEST_F(ChartColorTest, TheSharedColourSpaceIsDeviceRGB)
{
    const auto& space = ChartColorSpace::genericRGBSpace();
    // A second call returns the same shared object.
    EXPECT_EQ(ChartColorSpace::genericRGBSpace(), space);
    EXPECT_EQ(CGColorSpaceGetModel(space->cgColorSpace()), kCGColorSpaceModelRGB);

    ChartColorSpace gray(CGColorSpaceCreateDeviceGray());
    auto decoded = roundTrip<ChartColorSpace>(std::make_shared<ChartColorSpace>(CGColorSpaceCreateDeviceGray()));
    ASSERT_TRUE(decoded);
    // Whatever space was archived, the decoded space is RGB.
    EXPECT_EQ(CGColorSpaceGetModel(decoded->cgColorSpace()), kCGColorSpaceModelRGB);
    // The setter replaces the wrapped space outright, so a gray wrapper can be switched to RGB.
    gray.setCGColorSpace(CGColorSpaceCreateDeviceRGB());
    EXPECT_EQ(CGColorSpaceGetModel(gray.cgColorSpace()), kCGColorSpaceModelRGB);
}

}  // namespace
