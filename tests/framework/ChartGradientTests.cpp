/*
 * Exercises ChartGradient through its public calls: the colour picked at a position under each
 * blending mode, hard edges made by stops sharing a position, stop edits that return new gradients
 * and raise range exceptions, opacity, equality and hash, the named gradients, keyed archiving,
 * and drawing. Colour checks read each result back as RGBA and compare it within a tolerance.
 * Archive checks go through the archiveOf, rootEntries and decoded helpers. Drawing checks render
 * into small bitmaps and then test single pixels or compare the whole image with a stored
 * reference.
 */
#include "framework/Source/ChartGradient.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartColorSpace.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/RaisesException.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartGradientTest : public ChartStyleTest {};

TEST_F(ChartGradientTest, ColoursBetweenStopsFollowTheBlendingMode)
{
    // Shortens the repeated generic-gray constructor used by the gray rows below.
    auto gray = [](CGFloat g) { return ChartColor::colorWithGenericGray(g); };
    // Each row pairs a gradient and a position with the RGBA expected there; the row's name goes
    // into the failure message. Hue rows work on the hue wheel: red is hue 0 and blue is 240, so
    // ascending meets 120 (green) midway, while descending runs 360 down to 240 and meets 300
    // (magenta). Linear rows blend each channel directly: a quarter of the way from red to blue
    // gives 0.75 red and 0.25 blue. The row with blending mode 7 expects every component, alpha
    // included, to be zero.
    struct {
        const char* name;
        std::shared_ptr<ChartGradient> gradient;
        CGFloat position;
        ChartRGBAColor expected;
    } cases[] = {
        {"no stops: opaque white", std::make_shared<ChartGradient>(), 0.3, {1, 1, 1, 1}},
        {"linear midway", redToBlue(), 0.5, {0.5, 0, 0.5, 1}},
        {"linear a quarter", redToBlue(), 0.25, {0.75, 0, 0.25, 1}},
        {"below the first stop", redToBlue()->removeColorStopAtPosition(0.0)->addColorStop(*ChartColor::redColor(), 0.2),
         0.1, {1, 0, 0, 1}},
        {"above the last stop", redToBlue()->removeColorStopAtPosition(1.0)->addColorStop(*ChartColor::blueColor(), 0.6),
         0.9, {0, 0, 1, 1}},
        {"hue ascending passes green", redToBlue()->gradientWithBlendingMode(1), 0.5, {0, 1, 0, 1}},
        {"hue descending passes magenta", redToBlue()->gradientWithBlendingMode(2), 0.5, {1, 0, 1, 1}},
        // Gray has no hue and takes red's: saturation 0 -> 1, value 0.5 -> 1, so hsv(0, 0.5, 0.75).
        {"a gray takes the other stop's hue",
         ChartGradient::gradientWithBeginningColor(*gray(0.5), *ChartColor::redColor())->gradientWithBlendingMode(1), 0.5,
         {0.75, 0.375, 0.375, 1}},
        {"two grays blend in value",
         ChartGradient::gradientWithBeginningColor(*gray(0.2), *gray(0.8))->gradientWithBlendingMode(2), 0.5,
         {0.5, 0.5, 0.5, 1}},
        {"an unknown blending mode", redToBlue()->gradientWithBlendingMode(7), 0.5, {0, 0, 0, 0}},
        {"alpha blends too", redToBlue()->gradientWithAlphaComponent(0.5), 0.5, {0.5, 0, 0.5, 0.5}},
    };
    // nearColor is used with its default tolerance here; only later checks pass a tighter or
    // looser one.
    for (const auto& c : cases) EXPECT_TRUE(nearColor(c.gradient->newColorAtPosition(c.position), c.expected)) << c.name;
}

TEST_F(ChartGradientTest, StopsAtOnePositionMakeAHardEdgeInTheOrderAdded)
{
    auto aqua = ChartGradient::aquaNormalGradient();   // 0.95, 0.83 | 0.95, 0.92
    // At exactly the shared position the lookup answers the stop that was added first at that
    // position.
    EXPECT_TRUE(nearColor(aqua->newColorAtPosition(0.5), {0.83, 0.83, 0.83, 1}));
    // A step of 1e-7 past the edge already gives the later stop's colour, so this check uses the
    // tighter 1e-5 tolerance.
    EXPECT_TRUE(nearColor(aqua->newColorAtPosition(0.5000001), {0.95, 0.95, 0.95, 1}, 1e-5));

    // Green and then white are both added at 0.5, and they keep that order as indices 1 and 2.
    auto gradient = redToBlue()->addColorStop(*ChartColor::greenColor(), 0.5)->addColorStop(*ChartColor::whiteColor(), 0.5);
    EXPECT_TRUE(nearColor(gradient->newColorStopAtIndex(1), {0, 1, 0, 1}));
    EXPECT_TRUE(nearColor(gradient->newColorStopAtIndex(2), {1, 1, 1, 1}));
    EXPECT_TRUE(nearColor(gradient->newColorAtPosition(0.5), {0, 1, 0, 1}));
    // Past the edge the blend runs from white (1,1,1) to blue (0,0,1); halfway there, at 0.75,
    // that gives (0.5, 0.5, 1).
    EXPECT_TRUE(nearColor(gradient->newColorAtPosition(0.75), {0.5, 0.5, 1, 1}));
}

TEST_F(ChartGradientTest, ChangingStopsAnswersCopiesAndRaisesForMissingStops)
{
    auto gradient = redToBlue()->addColorStop(*ChartColor::greenColor(), 0.5);
    auto withoutMiddle = gradient->removeColorStopAtPosition(0.5);
    // Removing the added middle stop leaves a gradient equal to a fresh red-to-blue.
    EXPECT_TRUE(withoutMiddle->isEqual(redToBlue().get()));
    EXPECT_TRUE(nearColor(gradient->newColorAtPosition(0.5), {0, 1, 0, 1})) << "the receiver keeps its stops";
    EXPECT_TRUE(gradient->removeColorStopAtIndex(1)->isEqual(withoutMiddle.get()));
    // Dropping index 0 shifts green, which sat at 0.5, down to index 0.
    EXPECT_TRUE(nearColor(gradient->removeColorStopAtIndex(0)->newColorStopAtIndex(0), {0, 1, 0, 1}));

    // Each failing edit must raise NSRangeException with exactly this reason text, selector name
    // and value included.
    auto expectRange = [](const std::function<void()>& operation, const std::string& reason) {
        EXPECT_TRUE(raisesException(operation, NSRangeException, reason));
    };
    expectRange([&] { gradient->removeColorStopAtIndex(3); },
                "-[ChartGradient removeColorStopAtIndex:]: index (3) beyond bounds");
    expectRange([&] { gradient->removeColorStopAtPosition(0.25); },
                "-[ChartGradient removeColorStopAtPosition:]: no such colorStop at position (0.25)");
    // The reason names colorStopAtIndex:, even though the call made here is newColorStopAtIndex.
    expectRange([&] { (void)gradient->newColorStopAtIndex(3); },
                "-[ChartGradient colorStopAtIndex:]: index (3) beyond bounds");
    // Stops are removed from the last index down, so each index is still in range when it is used;
    // the gradient with no stops left hashes to 0.
    EXPECT_EQ(gradient->removeColorStopAtIndex(2)->removeColorStopAtIndex(1)->removeColorStopAtIndex(0)->hash(), 0u);
}

TEST_F(ChartGradientTest, OpacityEqualityAndHash)
{
    // A gradient with no stops counts as opaque.
    EXPECT_TRUE(std::make_shared<ChartGradient>()->isOpaque());
    EXPECT_TRUE(redToBlue()->isOpaque());
    // One clear stop is enough to make the whole gradient non-opaque.
    EXPECT_FALSE(redToBlue()->addColorStop(*ChartColor::clearColor(), 0.5)->isOpaque());

    auto radial = redToBlue();
    radial->setGradientType(1);
    auto moved = radial->copy();
    moved->setStartAnchor({0.1, 0.9});
    moved->setColorspace(std::make_shared<ChartColorSpace>(CGColorSpaceCreateDeviceGray()));
    // setStartAnchor and setColorspace are called on the copy and not on radial, so the equality
    // below depends on neither being compared.
    EXPECT_TRUE(radial->isEqual(moved.get())) << "anchors and colour space are not compared";
    EXPECT_FALSE(radial->isEqual(redToBlue().get())) << "type";
    EXPECT_FALSE(redToBlue()->isEqual(redToBlue()->gradientWithBlendingMode(1).get()));
    auto turned = redToBlue();
    turned->setAngle(30);
    EXPECT_FALSE(redToBlue()->isEqual(turned.get()));
    EXPECT_FALSE(redToBlue()->isEqual(redToBlue()->addColorStop(*ChartColor::redColor(), 1.0).get()));
    EXPECT_FALSE(redToBlue()->isEqual(ChartColor::redColor().get()));

    // The hash is checked against fixed values, so any change in how it combines fields breaks
    // these two checks.
    EXPECT_EQ(redToBlue()->hash(), 256u + 4294967296u);
    auto empty = std::make_shared<ChartGradient>();
    empty->setGradientType(1);
    EXPECT_EQ(empty->gradientWithBlendingMode(2)->hash(), 3u);

    // A copy keeps stops, geometry and anchors, but lives in the shared RGB space.
    EXPECT_EQ(moved->copy()->startAnchor(), (CGPoint{0.1, 0.9}));
    // EXPECT_EQ on shared pointers compares identity: the copy holds the very object that
    // genericRGBSpace returns, not the moved gradient's gray space.
    EXPECT_EQ(moved->copy()->colorspace(), ChartColorSpace::genericRGBSpace());
    // An alpha variant starts from the default anchors.
    EXPECT_EQ(moved->gradientWithAlphaComponent(1)->startAnchor(), (CGPoint{0.5, 0.5}));
    // The alpha variant gets default anchors but keeps the radial type.
    EXPECT_EQ(moved->gradientWithAlphaComponent(1)->gradientType(), 1);
}

TEST_F(ChartGradientTest, NamedGradients)
{
    EXPECT_TRUE(nearColor(ChartGradient::aquaSelectedGradient()->newColorStopAtIndex(2), {0.64, 0.80, 0.94, 1}));
    EXPECT_TRUE(nearColor(ChartGradient::unifiedDarkGradient()->newColorAtPosition(1), {0.83, 0.83, 0.83, 1}));
    EXPECT_TRUE(nearColor(ChartGradient::sourceListSelectedGradient()->newColorAtPosition(0), {0.06, 0.37, 0.85, 1}));
    auto rainbow = ChartGradient::rainbowGradient();
    EXPECT_EQ(rainbow->blendingMode(), 1);
    EXPECT_TRUE(nearColor(rainbow->newColorAtPosition(0.5), {0, 1, 0.27, 1}, 0.001));   // hue 0 -> 272.4, midway 136.2

    // The hydrogen spectrum: twelve stops, each line bright at its centre and dark beside it.
    auto spectrum = ChartGradient::hydrogenSpectrumGradient();
    EXPECT_TRUE(nearColor(spectrum->newColorStopAtIndex(11), {0.001 * (275.54 / 60 - 4), 0, 0.001, 1}, 1e-5));
    // The hydrogen gradient has twelve stops, so index 12 is out of range and raises.
    EXPECT_THROW((void)spectrum->newColorStopAtIndex(12), NSException);
    EXPECT_TRUE(nearColor(spectrum->newColorAtPosition(0.71), {0, 2.0 / 3.0, 1, 1}, 1e-9));   // hue 200
    // Midway along the spectrum the blue channel stays almost dark.
    EXPECT_LT(ChartRGBAColorFromCGColor(spectrum->newColorAtPosition(0.5)).blue, 0.002);
}

TEST_F(ChartGradientTest, ArchivesKeepStopsGeometryAndAnchors)
{
    // The third stop is half-transparent green, which also checks that stop alpha survives
    // archiving.
    auto gradient = redToBlue()->addColorStop(*ChartColor::greenColor()->colorWithAlphaComponent(0.5), 0.3);
    gradient->setGradientType(1);
    gradient->setAngle(33);
    gradient->setStartAnchor({0.25, 0.75});
    gradient->setEndAnchor({0.6, 0.4});
    // gradientWithBlendingMode answers a new gradient and the variable is rebound to it; the
    // decoded anchors checked below show the new gradient keeps them.
    gradient = gradient->gradientWithBlendingMode(2);

    Value archive = archiveOf(gradient);
    const Value& entries = rootEntries(archive);
    // The element count stored is the number of stops, here three.
    EXPECT_EQ(*entries.get("ChartGradient.elementCount")->asInteger(), 3);
    EXPECT_TRUE(entries.get("ChartPlotSymbol.startAnchor.x")) << "stored archives carry the anchors under this prefix";
    // Three stops at five values each make fifteen archived values, keyed $0 through $14; so $14
    // exists and $15 must not.
    EXPECT_TRUE(entries.get("$14")) << "five values per stop";
    EXPECT_FALSE(entries.get("$15"));

    auto copy = decoded<ChartGradient>(archive);
    ASSERT_TRUE(copy);
    // isEqual ignores anchors, so the anchors are compared separately on the next two lines.
    EXPECT_TRUE(copy->isEqual(gradient.get()));
    EXPECT_EQ(copy->startAnchor(), (CGPoint{0.25, 0.75}));
    EXPECT_EQ(copy->endAnchor(), (CGPoint{0.6, 0.4}));
    EXPECT_TRUE(nearColor(copy->newColorAtPosition(0.3), {0, 1, 0, 0.5}));
}

TEST_F(ChartGradientTest, AStopCountThatDoesNotMatchTheStoredStopsFailsTheDecoding)
{
    Value archive = archiveOf(redToBlue());
    // The archive holds two stops, and none of these counts equals two: negative, zero, too few,
    // too many, and a count far beyond any real length. Each must make decoding answer null with
    // NSCoderReadCorruptError.
    for (int64_t count : {int64_t(-1), int64_t(0), int64_t(1), int64_t(3), int64_t(1) << 40}) {
        rootEntries(archive).set("ChartGradient.elementCount", Value(count));
        NSError error;
        EXPECT_EQ(decoded<ChartGradient>(archive, &error), nullptr) << count;
        EXPECT_EQ(error.code, NSCoderReadCorruptError) << count;
    }
    // A gradient with no stops archives a count of zero, decodes, and then gives the no-stops
    // colour, opaque white.
    Value empty = archiveOf(std::make_shared<ChartGradient>());
    auto none = decoded<ChartGradient>(empty);
    ASSERT_TRUE(none);
    EXPECT_TRUE(nearColor(none->newColorAtPosition(0.5), {1, 1, 1, 1}));
}

TEST_F(ChartGradientTest, OnlyKeyedCodersMayEncode)
{
    NSCoder unkeyed;   // the base coder codes by key no more than the platform's sequential archiver
    try {
        redToBlue()->encodeWithCoder(unkeyed);
        // This line runs only if encodeWithCoder returned without raising.
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSInvalidArchiveOperationException);
        EXPECT_EQ(e.reason(), "Only supports NSKeyedArchiver coders");
    }
}

TEST_F(ChartGradientTest, AxialGradientsRunCornerToCornerAndRadialOnesFillTheRectangle)
{
    // 45 degrees over a square: lower-left is the first colour, upper-right the last.
    auto diagonal = redToBlue();
    // At 45 degrees over a 40 by 40 square the axis runs from the lower-left corner (red) to the
    // upper-right one (blue).
    diagonal->setAngle(45);
    CGContextRef context = bitmap(40, 40);
    diagonal->fillRect(CGRectMake(0, 0, 40, 40), context);
    EXPECT_TRUE(nearPixel(pixelAt(context, 0, 0), pixelOf(1, 0, 0), 8));
    EXPECT_TRUE(nearPixel(pixelAt(context, 39, 39), pixelOf(0, 0, 1), 8));
    // The two off-axis corners lie on the same perpendicular through the midpoint, so they must
    // match each other within 2 and both be near the midway purple.
    EXPECT_TRUE(nearPixel(pixelAt(context, 0, 39), pixelAt(context, 39, 0), 2)) << "the other corners meet midway";
    EXPECT_TRUE(nearPixel(pixelAt(context, 0, 39), pixelOf(0.5, 0, 0.5), 8));

    // Radial over a rectangle wider than high: the ellipse's horizontal radius is half the width.
    auto radial = redToBlue();
    // Gradient type 1 is the radial fill checked here: red at the centre and the last colour at
    // the rectangle's edges.
    radial->setGradientType(1);
    context = bitmap(80, 20);
    radial->fillRect(CGRectMake(0, 0, 80, 20), context);
    EXPECT_TRUE(nearPixel(pixelAt(context, 40, 10), pixelOf(1, 0, 0), 24));   // a pixel's width from the centre
    // With an 80 by 20 rectangle the ellipse has radii 40 and 10, so half a pixel in from the left
    // edge and half a pixel in from the top edge both reach blue.
    EXPECT_TRUE(nearPixel(pixelAt(context, 0.5, 10), pixelOf(0, 0, 1), 12));
    EXPECT_TRUE(nearPixel(pixelAt(context, 40, 0.5), pixelOf(0, 0, 1), 12));
}

TEST_F(ChartGradientTest, GradientsDrawAsTheReference)
{
    CGContextRef context = whiteBitmap(176, 88);
    // Tiles are 38 pixels square on a 43-pixel column pitch; row 0 sits at y 48 and row 1 at y 4.
    // Column 3 starts at x 4 + 129 = 133 and ends at 171, inside the 176-pixel width.
    auto tile = [](int column, int row) { return CGRectMake(4 + column * 43, 48 - row * 44, 38, 38); };
    auto red = ChartColor::redColor(), blue = ChartColor::blueColor(), yellow = ChartColor::yellowColor();

    // One tile per angle, so each axial direction appears once in the reference.
    const CGFloat angles[] = {0, 90, 45, 160};
    for (int i = 0; i < 4; ++i) {
        auto gradient = redToBlue()->addColorStop(*yellow, 0.5);
        gradient->setAngle(angles[i]);
        gradient->fillRect(tile(i, 0), context);
    }

    auto rainbow = ChartGradient::rainbowGradient();
    rainbow->setAngle(90);
    rainbow->fillRect(tile(0, 1), context);
    auto descending = redToBlue()->gradientWithBlendingMode(2);
    descending->fillRect(tile(1, 1), context);

    // Radial, off-centre, in a tall rectangle; and radial filling a circular path.
    auto radial = ChartGradient::gradientWithBeginningColor(*ChartColor::whiteColor(), *ChartColor::blackColor());
    radial->setGradientType(1);
    radial->setStartAnchor({0.3, 0.7});
    CGRect tall = tile(2, 1);
    // The radial fill is narrowed to 22 by 38 inside the tile, which tests an off-centre ellipse
    // in a tall rectangle.
    radial->fillRect(CGRectMake(tall.origin.x + 8, tall.origin.y, 22, 38), context);
    auto ring = redToBlue()->addColorStop(*yellow, 0.7);
    ring->setGradientType(1);
    CGContextAddEllipseInRect(context, tile(3, 1));
    // The ellipse added to the context's path is what gets filled; the next check expects the fill
    // to use up that path.
    ring->fillPathInContext(context);
    EXPECT_TRUE(CGContextIsPathEmpty(context));

    // The whole bitmap must match the stored reference image.
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/gradients.png"));
}

}  // namespace
