/*
 * Checks how a ChartLineCap builds, caches, draws, copies and archives its shape. Each cap's path
 * is built in its own coordinates around the origin from its size and type. It is then turned
 * towards a direction and drawn at a point, filled with its fill and stroked with its line style
 * as the type allows. The fixture's helpers make bitmaps and read back their pixels. The last test
 * renders all thirteen types against a stored reference image.
 */
#include "framework/Source/ChartLineCap.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "platform/foundation/NSLog.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

// Adds nothing to ChartStyleTest; it only groups these tests under their own fixture name.
class ChartLineCapTest : public ChartStyleTest {};

// A star-like arrow head in its own coordinates, bounding box (0, 0, 1, 1).
CGPathRef arrowPath()
{
    // Left base corner, tip, right base corner, then a notch at 0.35 up the middle, closed back to
    // the start; x and y each span 0 to 1.
    CGMutablePathRef path = CGPathCreateMutable();
    const CGPoint points[] = {{0, 0}, {0.5, 1}, {1, 0}, {0.5, 0.35}};
    CGPathAddLines(path, nullptr, points, 4);
    CGPathCloseSubpath(path);
    return path;
}

// Any non-zero alpha counts as painted; where a colour matters, the tests check it separately.
bool isPainted(const CGPixel& p) { return p.a != 0; }

TEST_F(ChartLineCapTest, ShapesAreBuiltFromTheSizeInTheCapsCoordinates)
{
    // At size 8 x 16 the tip sits at the origin and the base corners at half the width either side
    // and the full height below: (-4, -8) and (4, -8).
    auto swept = ChartLineCap::sweptArrowPlotLineCap();
    swept->setSize({8, 16});
    std::vector<CGPoint> points;
    CGPathApplyWithBlock(swept->newLineCapPath(), [&](const CGPathElement& e) {
        // Close-subpath elements carry no point, so only the four line and move points are
        // gathered.
        if (e.type != kCGPathElementCloseSubpath) points.push_back(e.points[0]);
    });
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], (CGPoint{-4, -8}));
    EXPECT_EQ(points[1], (CGPoint{0, 0}));
    EXPECT_EQ(points[2], (CGPoint{4, -8}));
    EXPECT_EQ(points[3], (CGPoint{0, -6})) << "the notch lies between the tip and the base corners";

    // The default type and an out-of-range type such as 13 both give an empty path rather than
    // failing.
    EXPECT_TRUE(CGPathIsEmpty(ChartLineCap::lineCap()->newLineCapPath()));
    auto unknown = ChartLineCap::lineCap();
    unknown->setLineCapType(13);
    EXPECT_TRUE(CGPathIsEmpty(unknown->newLineCapPath()));
    // At the default size of 5 the hexagon has radius 2.5 and vertices at top and bottom, so it is
    // 5 high and 2 · 2.5 · cos 30° wide.
    EXPECT_EQ(CGPathGetBoundingBox(ChartLineCap::hexagonPlotLineCap()->newLineCapPath()),
              CGRectMake(-0.86602540378 * 2.5, -2.5, 2 * 0.86602540378 * 2.5, 5));

    // A custom path is scaled from its own origin to the cap's size; a flat path keeps a scale of 1
    // along its zero extent instead of dividing by zero.
    auto custom = ChartLineCap::customLineCapWithPath(arrowPath());
    custom->setSize({10, 20});
    // arrowPath's unit box is stretched to 10 x 20 and shifted so it is centred on the origin,
    // running from -5 to 5 and from -10 to 10.
    EXPECT_EQ(CGPathGetBoundingBox(custom->newLineCapPath()), CGRectMake(-5, -10, 10, 20));
    CGMutablePathRef flat = CGPathCreateMutable();
    CGPathMoveToPoint(flat, nullptr, 0, 0);
    CGPathAddLineToPoint(flat, nullptr, 4, 0);
    custom->setCustomLineCapPath(flat);
    // The flat path is 4 wide and 0 high: x is scaled by 10 / 4 to a width of 10, y keeps a scale
    // of 1 so the height stays 0, and the shift to (-5, -10) still applies.
    EXPECT_EQ(CGPathGetBoundingBox(custom->newLineCapPath()), CGRectMake(-5, -10, 10, 0));
    CGMutablePathRef dot = CGPathCreateMutable();
    CGPathMoveToPoint(dot, nullptr, 0, 0);
    CGPathAddLineToPoint(dot, nullptr, 0, 0);
    custom->setCustomLineCapPath(dot);
    // With both extents zero, only the shift remains, leaving a zero-sized box at (-5, -10).
    EXPECT_EQ(CGPathGetBoundingBox(custom->newLineCapPath()), CGRectMake(-5, -10, 0, 0));
}

TEST_F(ChartLineCapTest, TheCachedShapeIsRebuiltOnlyWhenItsShapeChanges)
{
    auto cap = ChartLineCap::solidArrowPlotLineCap();
    CGPathRef first = cap->cachedLineCapPath();
    // Asking twice without any change returns the very same path object.
    EXPECT_EQ(cap->cachedLineCapPath(), first);
    cap->setLineStyle(ChartMutableLineStyle::lineStyle());
    cap->setFill(ChartFill::fillWithColor(ChartColor::redColor()));
    cap->setSize({5, 5});
    // Neither the line style, nor the fill, nor setting the default size of 5 x 5 again counts as
    // a change of shape.
    EXPECT_EQ(cap->cachedLineCapPath(), first) << "the same size again";
    cap->setSize({6, 6});
    CGPathRef second = cap->cachedLineCapPath();
    EXPECT_NE(second, first);
    // Like the swept arrow, the solid arrow reaches from its tip at y 0 down half of the 6 it is
    // given, to y -3.
    EXPECT_EQ(CGPathGetBoundingBox(second), CGRectMake(-3, -3, 6, 3));
    cap->setLineCapType(4);
    // Changing the type alone rebuilds the path; type 4 fills the whole 6 x 6 box around the
    // origin.
    EXPECT_EQ(CGPathGetBoundingBox(cap->cachedLineCapPath()), CGRectMake(-3, -3, 6, 6));
    cap->setLineCapType(12);
    cap->setCustomLineCapPath(arrowPath());
    // The custom path is scaled to the cap's current 6 x 6 size and not to its own unit box.
    EXPECT_EQ(CGPathGetBoundingBox(cap->cachedLineCapPath()), CGRectMake(-3, -3, 6, 6));
}

TEST_F(ChartLineCapTest, WhatIsFilledAndStrokedDependsOnTheType)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineColor(ChartColor::blueColor());
    auto fill = ChartFill::fillWithColor(ChartColor::redColor());
    // Caps of 16 x 16 pointing up at (20, 20): the arrow's inside is around (20, 15).
    auto draw = [&](const std::shared_ptr<ChartLineCap>& cap, bool withStyle, bool withFill) {
        cap->setSize({16, 16});
        cap->setLineStyle(withStyle ? style : nullptr);
        cap->setFill(withFill ? fill : nullptr);
        CGContextRef context = bitmap(40, 40);
        cap->renderAsVectorInContext(context, {20, 20}, {0, 1});
        return context;
    };

    CGContextRef context = draw(ChartLineCap::lineCap(), true, true);
    CGImageRef image = imageOf(context);
    // Every pixel is scanned, because a default cap must leave the whole bitmap blank.
    for (size_t y = 0; y < 40; ++y)
        for (size_t x = 0; x < 40; ++x) ASSERT_FALSE(isPainted(CGImageGetPixel(image, x, y))) << "a default cap draws nothing";

    context = draw(ChartLineCap::openArrowPlotLineCap(), true, true);
    EXPECT_FALSE(isPainted(pixelAt(context, 20, 15))) << "an open arrow is not filled";
    // (16, 16) lies on the arrow's left side; a red channel of 0 shows the paint comes from the
    // blue outline and not from the red fill.
    const CGPixel edge = pixelAt(context, 16, 16);   // on the outline, which is blue
    EXPECT_TRUE(isPainted(edge));
    EXPECT_EQ(edge.r, 0);
    context = draw(ChartLineCap::solidArrowPlotLineCap(), true, false);
    EXPECT_FALSE(isPainted(pixelAt(context, 20, 15))) << "a solid arrow without fill is an outline";
    context = draw(ChartLineCap::solidArrowPlotLineCap(), false, true);
    // With the fill alone, the inside is pure red and carries no trace of an outline.
    EXPECT_EQ(pixelAt(context, 20, 15), pixelOf(1, 0, 0));
    // The tip is at y 20, so y 23 lies past the end of the cap.
    EXPECT_FALSE(isPainted(pixelAt(context, 20, 23))) << "nothing beyond the tip";

    // A custom cap without a path fills its whole rectangle; its outline strokes nothing.
    auto custom = ChartLineCap::lineCap();
    // Type 12 is the custom type; with no path set it covers its whole 16 x 16 rectangle, which
    // runs from 12 to 28 on both axes around (20, 20).
    custom->setLineCapType(12);
    context = draw(custom, true, true);
    EXPECT_EQ(pixelAt(context, 12.5, 12.5), pixelOf(1, 0, 0));
    EXPECT_EQ(pixelAt(context, 27.5, 27.5), pixelOf(1, 0, 0));
    // A blue stroke along the rectangle's edge at x 12 would reach x 11, so a blank pixel there
    // shows that the outline is not stroked.
    EXPECT_FALSE(isPainted(pixelAt(context, 11, 20)));
}

TEST_F(ChartLineCapTest, CapsTurnTowardsTheDirection)
{
    auto cap = ChartLineCap::solidArrowPlotLineCap();
    cap->setSize({10, 10});
    cap->setFill(ChartFill::fillWithColor(ChartColor::redColor()));
    cap->setLineStyle(nullptr);
    struct {
        CGPoint direction;
        CGPoint inside, outside;
    } cases[] = {
        {{0, 1}, {20, 17}, {20, 23}},
        {{1, 0}, {17, 20}, {23, 20}},    // turned by -90 degrees: the tip points to +x
        {{-3, 0}, {23, 20}, {17, 20}},
        {{0, -0.5}, {20, 23}, {20, 17}},
    };
    for (const auto& c : cases) {
        CGContextRef context = bitmap(40, 40);
        cap->renderAsVectorInContext(context, {20, 20}, c.direction);
        EXPECT_TRUE(isPainted(pixelAt(context, c.inside.x, c.inside.y))) << c.direction.x << ", " << c.direction.y;
        EXPECT_FALSE(isPainted(pixelAt(context, c.outside.x, c.outside.y))) << c.direction.x << ", " << c.direction.y;
    }
}

TEST_F(ChartLineCapTest, CopiesAndArchivesKeepTheCap)
{
    auto cap = ChartLineCap::customLineCapWithPath(arrowPath());
    cap->setSize({7, 9});
    cap->setUsesEvenOddClipRule(true);
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(2);
    cap->setLineStyle(style);
    cap->setFill(ChartFill::fillWithColor(ChartColor::greenColor()));

    // The copy is deep: style, fill and custom path are new objects with the same contents.
    auto copy = cap->copy();
    EXPECT_EQ(copy->size(), CGSizeMake(7, 9));
    EXPECT_EQ(copy->lineCapType(), 12);
    EXPECT_TRUE(copy->usesEvenOddClipRule());
    EXPECT_NE(copy->lineStyle(), cap->lineStyle());
    EXPECT_EQ(copy->lineStyle()->lineWidth(), 2);
    EXPECT_NE(copy->fill(), cap->fill());
    EXPECT_NE(copy->customLineCapPath(), cap->customLineCapPath());
    EXPECT_TRUE(CGPathEqualToPath(copy->customLineCapPath(), cap->customLineCapPath()));

    // The cap goes through an archive and back using the test support helpers.
    auto decodedCap = archivedAndDecoded<ChartLineCap>(cap);
    ASSERT_TRUE(decodedCap);
    EXPECT_EQ(decodedCap->size(), CGSizeMake(7, 9));
    EXPECT_EQ(decodedCap->lineCapType(), 12);
    EXPECT_TRUE(decodedCap->usesEvenOddClipRule());
    EXPECT_EQ(decodedCap->lineStyle()->lineWidth(), 2);
    EXPECT_TRUE(decodedCap->fill()->isOpaque());
    EXPECT_TRUE(CGPathEqualToPath(decodedCap->customLineCapPath(), cap->customLineCapPath()));
    // The cached path that the decoded cap rebuilds from its decoded fields matches the
    // original's.
    EXPECT_TRUE(CGPathEqualToPath(decodedCap->cachedLineCapPath(), cap->cachedLineCapPath()));
}

TEST_F(ChartLineCapTest, EveryCapDrawsAsTheReference)
{
    // The thirteen types in a row of seven and a row of six, each at the end of a short line pointing
    // up, right, down or at an angle.
    CGContextRef context = whiteBitmap(196, 72);
    auto outline = ChartMutableLineStyle::lineStyle();
    outline->setLineWidth(1.5);
    outline->setLineColor(ChartColor::blackColor());
    auto gradient = ChartGradient::gradientWithBeginningColor(*ChartColor::yellowColor(), *ChartColor::redColor());
    gradient->setAngle(90);
    const std::shared_ptr<ChartFill> fills[] = {ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.2, 0.5, 0.9, 1)),
                                                ChartFill::fillWithGradient(gradient)};
    const CGPoint directions[] = {{0, 1}, {1, 0}, {1, 1}, {0, -1}};

    for (int32_t type = 0; type <= 12; ++type) {
        const int column = type % 7, row = type / 7;
        // For example, type 9 lands in column 2 of row 1, centred at (70, 18).
        const CGPoint centre = {14.0 + column * 28.0, 54.0 - row * 36.0};
        const CGPoint direction = directions[type % 4];
        // Dividing by the length makes the diagonal (1, 1) lines as long as the straight ones:
        // they start 10 behind the centre and end 8 past it.
        const CGFloat length = std::hypot(direction.x, direction.y);
        const CGPoint end = {centre.x + 8 * direction.x / length, centre.y + 8 * direction.y / length};
        const CGPoint start = {centre.x - 10 * direction.x / length, centre.y - 10 * direction.y / length};
        // The line is stroked first so that the cap is drawn over its end.
        outline->setLineStyleInContext(context);
        CGContextMoveToPoint(context, start.x, start.y);
        CGContextAddLineToPoint(context, end.x, end.y);
        outline->strokePathInContext(context);

        // Only type 12 needs a path; every other type starts as a default cap whose type is then
        // set.
        auto cap = type == 12 ? ChartLineCap::customLineCapWithPath(arrowPath()) : ChartLineCap::lineCap();
        cap->setLineCapType(type);
        cap->setSize({14, 14});
        cap->setLineStyle(outline);
        // Even types get the flat blue fill and odd types get the vertical yellow-to-red gradient.
        cap->setFill(fills[type % 2]);
        cap->renderAsVectorInContext(context, end, direction);
    }
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/linecaps.png"));
}

}  // namespace
