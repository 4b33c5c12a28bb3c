/*
 * Checks ChartLineStyle and its mutable subclass: defaults, copies, opacity, archiving, rectangle
 * alignment, and how a style is applied to a context and strokes paths and rectangles. Gradient
 * strokes are painted as passes that narrow by two device pixels each. Widths beyond
 * kWidestDevicePixels draw like that widest line, and widths that are NaN or not above zero draw
 * nothing. Dash patterns that would cut a path into too many dashes stroke solid, yet the context
 * keeps the dash for later paths. The fixture supplies a zig-zag path and a horizontal line, plus
 * strokeWithEveryPass, which gives the expected pixels for gradient strokes. Two tests compare
 * full drawings with stored reference images.
 */
#include "framework/Source/ChartLineStyle.h"

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/NSNumberExtensions.h"
#include "platform/foundation/NSLog.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

// Wraps each length in an NSNumber; an empty list gives an empty pattern that is still present,
// unlike a missing one.
ChartLineStyle::DashPattern pattern(std::initializer_list<CGFloat> lengths)
{
    std::vector<std::shared_ptr<NSNumber>> numbers;
    for (CGFloat length : lengths) numbers.push_back(ChartExtensions::numberWithCGFloat(length));
    return numbers;
}

// The widest line any surface can show, in device pixels (ChartLineStyle.h).
constexpr CGFloat kWidestDevicePixels = 131072;

class ChartLineStyleTest : public ChartStyleTest {
protected:
    // A zig-zag with a curve at its end: caps, joins and a curve for the style to stroke.
    static void addZigzag(const CGContextRef& context, CGPoint origin)
    {
        // Clears any leftover path, then adds two straight segments and a curve ending at (44, 12)
        // from the origin: caps at both ends, a sharp join and a curved stretch.
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, origin.x, origin.y);
        CGContextAddLineToPoint(context, origin.x + 10, origin.y + 14);
        CGContextAddLineToPoint(context, origin.x + 18, origin.y + 2);
        CGContextAddCurveToPoint(context, origin.x + 26, origin.y + 30, origin.x + 34, origin.y - 6, origin.x + 44, origin.y + 12);
    }

    // The gradient stroke as it always painted: passes from the full width down by two device pixels,
    // with nothing to bound them.
    static void strokeWithEveryPass(const ChartLineStyle& style, const CGContextRef& context)
    {
        // The device height of a unit square is the scale, so at scale 2 a step of two device
        // pixels is 1 unit.
        const CGFloat step = 2.0 / CGContextConvertRectToDeviceSpace(context, CGRectMake(0, 0, 1, 1)).size.height;
        // The path is copied and then cleared because each stroke consumes it; every pass adds the
        // same copy back.
        CGPathRef path = CGContextCopyPath(context);
        CGContextBeginPath(context);
        const CGFloat width = style.lineWidth();
        // For a width of 4 at scale 2 the passes have widths 4, 3, 2 and 1; a width of 0 or less
        // paints no pass.
        for (CGFloat w = width; w > 0.0; w -= step) {
            CGContextSetLineWidth(context, w);
            // The full-width pass takes the gradient's start colour and each narrower pass moves
            // further along: at width 4 the positions are 0, 0.25, 0.5 and 0.75, so the line's
            // centre shows the later colours.
            CGContextSetStrokeColorWithColor(context, style.lineGradient()->newColorAtPosition(1.0 - w / width));
            CGContextAddPath(context, path);
            CGContextStrokePath(context);
        }
    }

    // A horizontal line across the bitmap at height y, stroked with the style.
    static void strokeLine(const ChartLineStyle& style, const CGContextRef& context, CGFloat x0, CGFloat x1, CGFloat y)
    {
        // The style is applied before the path is built, just as callers are expected to do.
        style.setLineStyleInContext(context);
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, x0, y);
        CGContextAddLineToPoint(context, x1, y);
        style.strokePathInContext(context);
    }
};

TEST_F(ChartLineStyleTest, ANewStyleIsAThinBlackSolidOpaqueLine)
{
    auto style = ChartLineStyle::lineStyle();
    EXPECT_EQ(style->lineWidth(), 1.0);
    EXPECT_EQ(style->miterLimit(), 10.0);
    EXPECT_EQ(style->lineColor(), ChartColor::blackColor());
    EXPECT_EQ(style->lineCap(), kCGLineCapButt);
    EXPECT_EQ(style->lineJoin(), kCGLineJoinMiter);
    EXPECT_FALSE(style->dashPattern());
    EXPECT_EQ(style->patternPhase(), 0.0);
    EXPECT_FALSE(style->lineFill());
    EXPECT_FALSE(style->lineGradient());
    EXPECT_TRUE(style->isOpaque());
    // The mutable class's factory must return the mutable type itself, not the base type.
    EXPECT_EQ(typeid(*ChartMutableLineStyle::lineStyle()), typeid(ChartMutableLineStyle));
}

TEST_F(ChartLineStyleTest, CopiesAreImmutableAndMutableCopiesAreIndependent)
{
    auto source = ChartMutableLineStyle::lineStyle();
    source->setLineWidth(3);
    source->setLineCap(kCGLineCapRound);
    source->setDashPattern(pattern({4, 2}));
    source->setLineFill(ChartFill::fillWithColor(ChartColor::redColor()));
    source->setLineGradient(redToBlue());

    // copy() of a mutable style gives a plain, immutable ChartLineStyle.
    std::shared_ptr<ChartLineStyle> copy = source->copy();
    EXPECT_EQ(typeid(*copy), typeid(ChartLineStyle));
    EXPECT_EQ(copy->lineWidth(), 3);
    EXPECT_EQ(copy->lineCap(), kCGLineCapRound);
    ASSERT_TRUE(copy->dashPattern());
    EXPECT_EQ(copy->dashPattern()->size(), 2u);
    // The gradient is a new object with equal contents, so changes to the source's gradient cannot
    // reach the copy.
    EXPECT_NE(copy->lineGradient(), source->lineGradient());
    EXPECT_TRUE(copy->lineGradient()->isEqual(source->lineGradient().get()));
    EXPECT_TRUE(copy->lineFill());

    auto mutableCopy = copy->mutableCopy();
    EXPECT_EQ(typeid(*mutableCopy), typeid(ChartMutableLineStyle));
    mutableCopy->setLineWidth(7);
    mutableCopy->setLineColor(nullptr);
    // Changes to the mutable copy and later changes to the source both leave the immutable copy as
    // it was.
    EXPECT_EQ(copy->lineWidth(), 3);
    EXPECT_TRUE(copy->lineColor());
    source->setLineWidth(9);
    EXPECT_EQ(copy->lineWidth(), 3);
}

TEST_F(ChartLineStyleTest, OpacityComesFromTheDashAndThenGradientFillOrColour)
{
    // A pattern with two or more entries has gaps and so is never opaque; one entry or none counts
    // as solid. Otherwise the gradient decides if there is one, then the fill, then the colour,
    // and a style with no colour at all is not opaque.
    struct {
        const char* name;
        std::function<void(ChartMutableLineStyle&)> setUp;
        bool opaque;
    } cases[] = {
        {"two dash entries", [](auto& s) { s.setDashPattern(pattern({2, 2})); }, false},
        {"one dash entry", [](auto& s) { s.setDashPattern(pattern({2})); }, true},
        {"an empty pattern", [](auto& s) { s.setDashPattern(pattern({})); }, true},
        {"a translucent colour", [](auto& s) { s.setLineColor(ChartColor::redColor()->colorWithAlphaComponent(0.5)); }, false},
        {"no colour", [](auto& s) { s.setLineColor(nullptr); }, false},
        {"a translucent fill over an opaque colour",
         [](auto& s) { s.setLineFill(ChartFill::fillWithColor(ChartColor::clearColor())); }, false},
        {"an opaque fill without colour",
         [](auto& s) {
             s.setLineColor(nullptr);
             s.setLineFill(ChartFill::fillWithColor(ChartColor::redColor()));
         },
         true},
        {"an opaque gradient over a translucent fill",
         [](auto& s) {
             s.setLineFill(ChartFill::fillWithColor(ChartColor::clearColor()));
             s.setLineGradient(redToBlue());
         },
         true},
    };
    for (const auto& c : cases) {
        auto style = ChartMutableLineStyle::lineStyle();
        c.setUp(*style);
        EXPECT_EQ(style->isOpaque(), c.opaque) << c.name;
    }
}

TEST_F(ChartLineStyleTest, AGradientStrokePaintsNarrowingPassesTwoDevicePixelsApart)
{
    // Width 4 at scale 2: passes of width 4, 3, 2 and 1 in the colours at 0, 0.25, 0.5 and 0.75.
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    style->setLineGradient(redToBlue());
    style->setLineFill(ChartFill::fillWithColor(ChartColor::greenColor()));   // the gradient wins
    // A 10 x 10 bitmap at scale 2 has 20 x 20 device pixels; the line at y 5 sits on device row
    // 10, and a width of 4 covers 8 device rows.
    CGContextRef context = bitmap(10, 10, 2);
    strokeLine(*style, context, 0, 10, 5);
    // Stroking consumes the path, as CGContextStrokePath does.
    EXPECT_TRUE(CGContextIsPathEmpty(context));
    // Device rows 6 to 13 are covered; each pass paints one more row on either side.
    const CGFloat expected[] = {1.0, 0.75, 0.5, 0.25};   // red of the pass seen at rows 6, 7, 8, 9
    for (int i = 0; i < 4; ++i) {
        // Rows 6 and 13 are reached only by the widest pass (pure red), and rows 9 and 10 are last
        // painted by the narrowest pass, at position 0.75 of red to blue.
        EXPECT_TRUE(nearPixel(devicePixel(context, 10, size_t(6 + i)), pixelOf(expected[i], 0, 1 - expected[i]))) << i;
        EXPECT_TRUE(nearPixel(devicePixel(context, 10, size_t(13 - i)), pixelOf(expected[i], 0, 1 - expected[i]))) << i;
    }
    // Rows 5 and 14 lie just outside the 8 covered rows.
    EXPECT_EQ(devicePixel(context, 10, 5), CGPixel{});
    EXPECT_EQ(devicePixel(context, 10, 14), CGPixel{});

    // A width not above 0 draws nothing.
    style->setLineWidth(0);
    context = bitmap(10, 10, 2);
    // With width 0 no pass is painted.
    strokeLine(*style, context, 0, 10, 5);
    EXPECT_EQ(devicePixel(context, 10, 10), CGPixel{});

    // A width so large that taking two pixels off leaves it as it was: the stroke still comes to an end.
    style->setLineWidth(1e17);
    // Guards the premise: at 1e17 subtracting 2 gives the same double, so a loop that only
    // subtracts a step would never reach zero.
    ASSERT_EQ(style->lineWidth() - 2.0, style->lineWidth());
    context = bitmap(10, 10);
    strokeLine(*style, context, 0, 10, 5);
    // The path is consumed, so the stroke finished.
    EXPECT_TRUE(CGContextIsPathEmpty(context));
}

TEST_F(ChartLineStyleTest, GradientStrokesOfTheWidthsChartsUseKeepEveryPassOfTwoDevicePixels)
{
    auto opaque = redToBlue();
    auto translucent = ChartGradient::gradientWithBeginningColor(*ChartColor::colorWithComponentRed(0.9, 0.2, 0.1, 0.3),
                                                                 *ChartColor::colorWithComponentRed(0.1, 0.3, 0.9, 0.8));
    struct {
        const char* name;
        CGFloat width, scale;
        std::shared_ptr<ChartGradient> gradient;
        CGLineCap cap;
        CGLineJoin join;
        std::vector<CGFloat> dashes;
        CGPoint origin;   // of the zig-zag
    } cases[] = {
        {"hairline", 0.5, 1, opaque, kCGLineCapButt, kCGLineJoinMiter, {}, {8, 10}},
        {"thin at scale 2", 1, 2, opaque, kCGLineCapButt, kCGLineJoinMiter, {}, {8, 10}},
        {"odd width at scale 3", 2.5, 3, translucent, kCGLineCapRound, kCGLineJoinRound, {}, {8, 10}},
        {"translucent, 4 wide", 4, 2, translucent, kCGLineCapButt, kCGLineJoinBevel, {}, {8, 10}},
        {"dashed", 6, 2, translucent, kCGLineCapSquare, kCGLineJoinMiter, {5, 3}, {8, 10}},
        {"a tube", 12, 1, opaque, kCGLineCapRound, kCGLineJoinRound, {}, {8, 10}},
        {"wider than the bitmap", 90, 2, translucent, kCGLineCapButt, kCGLineJoinRound, {}, {8, 10}},
        {"path far outside, reaching in", 150, 1, translucent, kCGLineCapRound, kCGLineJoinRound, {}, {-110, -60}},
        {"widest with steps of two pixels, scale 2", 256, 2, translucent, kCGLineCapButt, kCGLineJoinMiter, {}, {8, 10}},
        {"widest with steps of two pixels, scale 3", 170, 3, opaque, kCGLineCapRound, kCGLineJoinMiter, {}, {8, 10}},
    };
    for (const auto& c : cases) {
        auto style = ChartMutableLineStyle::lineStyle();
        style->setLineWidth(c.width);
        style->setLineGradient(c.gradient);
        style->setLineCap(c.cap);
        style->setLineJoin(c.join);
        // Only the first two entries are read; every case has either no dashes or exactly two.
        if (!c.dashes.empty()) style->setDashPattern(pattern({c.dashes[0], c.dashes[1]}));

        // Both bitmaps get the same size, scale, style and path, so any difference can only come
        // from the stroke itself.
        CGContextRef drawn = whiteBitmap(60, 40, c.scale);
        style->setLineStyleInContext(drawn);
        addZigzag(drawn, c.origin);
        style->strokePathInContext(drawn);

        CGContextRef expected = whiteBitmap(60, 40, c.scale);
        style->setLineStyleInContext(expected);
        addZigzag(expected, c.origin);
        strokeWithEveryPass(*style, expected);
        EXPECT_TRUE(samePixels(drawn, expected)) << "case " << c.name;
    }
}

TEST_F(ChartLineStyleTest, LinesWiderThanAnySurfaceShowsDrawAsTheWidestAndEnd)
{
    auto translucent = ChartGradient::gradientWithBeginningColor(*ChartColor::colorWithComponentRed(0.9, 0.2, 0.1, 0.3),
                                                                 *ChartColor::colorWithComponentRed(0.1, 0.3, 0.9, 0.8));
    struct {
        const char* name;
        std::function<void(ChartMutableLineStyle&)> paint;
        CGLineJoin join;
    } kinds[] = {
        {"gradient", [&](auto& s) { s.setLineGradient(translucent); }, kCGLineJoinMiter},
        {"colour, round joins", [](auto& s) { s.setLineColor(ChartColor::blueColor()); }, kCGLineJoinRound},
        {"fill, round joins", [](auto& s) { s.setLineFill(ChartFill::fillWithColor(ChartColor::greenColor())); }, kCGLineJoinRound},
    };
    // 4.3e10 is the width an archive came with (a gradient's passes never ended); cairo's pen took
    // seconds at 1e13 and drew nothing at 3e7 or an infinite width.
    const CGFloat widths[] = {42949922816.0, 1e13, 3e7, 1e300, INFINITY};
    for (const auto& kind : kinds) {
        for (CGFloat scale : {1.0, 2.0}) {
            auto style = ChartMutableLineStyle::lineStyle();
            kind.paint(*style);
            style->setLineJoin(kind.join);
            // Each width is drawn into a fresh bitmap; the zig-zag starts at (-2, 2), just outside
            // the left edge.
            auto draw = [&](CGFloat width) {
                style->setLineWidth(width);
                CGContextRef context = bitmap(30, 20, scale);
                style->setLineStyleInContext(context);
                addZigzag(context, {-2, 2});
                style->strokePathInContext(context);
                return context;
            };
            // The widest line in user units is kWidestDevicePixels divided by the scale.
            CGContextRef widest = draw(kWidestDevicePixels / scale);
            // Makes sure the comparisons below are not between two empty images.
            EXPECT_TRUE(anyPixelPainted(widest)) << kind.name << " at scale " << scale;
            for (CGFloat width : widths)
                EXPECT_TRUE(samePixels(draw(width), widest)) << kind.name << " of width " << width << " at scale " << scale;
            for (CGFloat width : {CGFloat(NAN), CGFloat(0), CGFloat(-5)})
                EXPECT_FALSE(anyPixelPainted(draw(width))) << kind.name << " of width " << width << " at scale " << scale;
        }
    }

    // On a PDF page the gradient's passes are strokes of the document: the widest line's and no more.
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineGradient(translucent);
    // The size of the PDF data stands in for how many strokes were written, so equal sizes show
    // that the huge width wrote no more passes than the widest.
    auto document = [&](CGFloat width) {
        style->setLineWidth(width);
        auto data = CGDataConsumerCreateWithData();
        const CGRect box = CGRectMake(0, 0, 60, 40);
        CGContextRef pdf = CGPDFContextCreate(data, &box, nullptr);
        CGContextBeginPage(pdf, &box);
        style->setLineStyleInContext(pdf);
        addZigzag(pdf, {8, 10});
        style->strokePathInContext(pdf);
        CGContextEndPage(pdf);
        CGPDFContextClose(pdf);
        return data->size();
    };
    EXPECT_EQ(document(42949922816.0), document(kWidestDevicePixels));
}

TEST_F(ChartLineStyleTest, StrokesThatWouldCutTheirPathIntoTooManyDashesStrokeSolid)
{
    // A line 4 wide at scale 2 (four gradient passes), dashed every half unit (a device pixel), along a
    // straight path or a rectangle 10 high that run from the bitmap far out to the right: a path `length`
    // long is cut into 2 * length dashes a pass.
    struct {
        const char* name;
        std::function<void(ChartMutableLineStyle&)> paint;
        // The most dashes a single pass may have before the stroke turns solid; for the gradient
        // the 2^20 are shared among its four passes.
        double mostPerPass;
    } kinds[] = {
        {"colour", [](auto& s) { s.setLineColor(ChartColor::blueColor()); }, 1 << 20},
        {"fill", [](auto& s) { s.setLineFill(ChartFill::fillWithColor(ChartColor::greenColor())); }, 1 << 16},
        {"gradient", [this](auto& s) { s.setLineGradient(redToBlue()); }, (1 << 20) / 4},
    };
    for (const auto& kind : kinds) {
        for (bool rectangle : {false, true}) {
            auto style = ChartMutableLineStyle::lineStyle();
            kind.paint(*style);
            style->setLineWidth(4);
            auto draw = [&](CGFloat length) {
                CGContextRef context = bitmap(60, 30, 2);
                style->setLineStyleInContext(context);
                if (rectangle) {
                    // The rectangle is length / 2 - 10 wide and 10 high, so its perimeter is 2 ·
                    // (length / 2 - 10) + 20 = length, the same as the straight line's.
                    style->strokeRect(CGRectMake(5, 10, length / 2 - 10, 10), context);
                } else {
                    CGContextBeginPath(context);
                    CGContextMoveToPoint(context, 5, 15);
                    CGContextAddLineToPoint(context, 5 + length, 15);
                    style->strokePathInContext(context);
                }
                return context;
            };
            // A path this long is cut into exactly mostPerPass dashes; for colour that is 524288
            // long for 2^20 dashes.
            const CGFloat atMost = kind.mostPerPass / 2;
            for (CGFloat length : {CGFloat(100), atMost, atMost + 1}) {
                // At atMost the stroke is still dashed, and one unit more makes it solid.
                const bool dashed = length <= atMost;
                style->setDashPattern(std::nullopt);
                CGContextRef solid = draw(length);
                style->setDashPattern(pattern({0.5, 0.5}));
                // A dashed stroke must differ from the solid one, and a stroke over the limit must
                // match it pixel for pixel.
                EXPECT_EQ(!samePixels(draw(length), solid), dashed)
                    << kind.name << (rectangle ? " rectangle " : " line ") << length << " long";
            }
            // Dashes far finer than a pixel (1e-7 made a filled line never end).
            style->setDashPattern(std::nullopt);
            CGContextRef solid = draw(100);
            // 100 units cut into 2e-7 pieces is about 5e8 dashes, far over every limit, so the
            // stroke is solid.
            style->setDashPattern(pattern({1e-7, 1e-7}));
            EXPECT_TRUE(samePixels(draw(100), solid)) << kind.name << (rectangle ? " rectangle" : " line") << " of 1e-7 dashes";
        }
    }

    // The context's dash is left as the style set it, for the next path.
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    style->setDashPattern(pattern({0.5, 0.5}));
    CGContextRef context = bitmap(60, 30, 2);
    style->setLineStyleInContext(context);
    // A line reaching to 1e6 would need about 2e6 dashes, so this stroke comes out solid.
    strokeLine(*style, context, 5, 1e6, 25);
    // Device row 50 is y 25 at scale 2; adjacent pixels 20 and 21 are both black, which no
    // half-unit dash would give.
    EXPECT_TRUE(nearPixel(devicePixel(context, 20, 50), pixelOf(0, 0, 0))) << "solid";
    EXPECT_TRUE(nearPixel(devicePixel(context, 21, 50), pixelOf(0, 0, 0))) << "solid";
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, 5, 10);
    CGContextAddLineToPoint(context, 55, 10);
    // A plain stroke after the style's stroke still uses the dash that setLineStyleInContext set.
    CGContextStrokePath(context);
    EXPECT_NE(devicePixel(context, 20, 20), devicePixel(context, 21, 20)) << "dashed every device pixel";
}

TEST_F(ChartLineStyleTest, ApplyingAStyleSetsTheStrokeButNotTheFillColour)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(2);
    style->setLineColor(ChartColor::blueColor());
    // An empty pattern counts as a solid line.
    style->setDashPattern(pattern({}));   // solid
    CGContextRef context = bitmap(20, 10);
    CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    strokeLine(*style, context, 0, 20, 5);
    for (CGFloat x : {0.5, 5.5, 10.5, 19.5}) EXPECT_EQ(pixelAt(context, x, 5), pixelOf(0, 0, 1)) << x;
    CGContextFillRect(context, CGRectMake(0, 0, 20, 2));
    EXPECT_EQ(pixelAt(context, 10, 1), pixelOf(0, 1, 0));

    // A dash pattern with a phase: dashes of 4 and gaps of 2, starting 1 into the first dash.
    style->setDashPattern(pattern({4, 2}));
    style->setPatternPhase(1);
    context = bitmap(20, 10);
    strokeLine(*style, context, 0, 20, 5);
    const bool painted[] = {true, true, true, false, false, true, true, true, true, false, false, true};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(pixelAt(context, x + 0.5, 5).a != 0, painted[x]) << x;
}

TEST_F(ChartLineStyleTest, RectanglesAreStrokedWithTheColourTheFillOrTheGradient)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(2);
    style->setLineColor(ChartColor::blueColor());
    CGContextRef context = bitmap(20, 20);
    style->setLineStyleInContext(context);
    style->strokeRect(CGRectMake(4, 4, 12, 12), context);
    // The left edge at x 4 is blue while the centre stays empty: only the outline is drawn.
    EXPECT_EQ(pixelAt(context, 4, 10), pixelOf(0, 0, 1));
    EXPECT_EQ(pixelAt(context, 10, 10), CGPixel{});

    // A fill, once set, is used instead of the colour.
    style->setLineFill(ChartFill::fillWithColor(ChartColor::redColor()));
    style->strokeRect(CGRectMake(4, 4, 12, 12), context);
    EXPECT_EQ(pixelAt(context, 4, 10), pixelOf(1, 0, 0));
    EXPECT_EQ(pixelAt(context, 10, 10), CGPixel{});

    // A gradient is used instead of the fill; running green to green, every one of its passes is
    // green.
    style->setLineGradient(ChartGradient::gradientWithBeginningColor(*ChartColor::greenColor(), *ChartColor::greenColor()));
    style->strokeRect(CGRectMake(4, 4, 12, 12), context);
    EXPECT_EQ(pixelAt(context, 4, 10), pixelOf(0, 1, 0));
    EXPECT_EQ(pixelAt(context, 10, 10), CGPixel{});
}

TEST_F(ChartLineStyleTest, RectanglesForAStyleAlignToPixelCornersOnlyForWholeWidthsOnScaledContexts)
{
    // The cases show integral alignment only on a scaled context, with a width that is a whole
    // number above zero and a rectangle whose height is not zero.
    const CGRect rect = CGRectMake(1.2, 1.2, 5.3, 5.3);
    struct {
        CGFloat scale, width, height;
        bool integral;
    } cases[] = {
        {2, 1, 5.3, true},  {2, 2, 5.3, true},    {1, 1, 5.3, false}, {2, 0, 5.3, false},
        {2, 0.5, 5.3, false}, {2, 1.5, 5.3, false}, {2, 1, 0, false},
    };
    for (const auto& c : cases) {
        CGContextRef context = bitmap(10, 10, c.scale);
        auto style = ChartMutableLineStyle::lineStyle();
        style->setLineWidth(c.width);
        CGRect r = rect;
        r.size.height = c.height;
        const CGRect expected = c.integral ? ChartAlignIntegralRectToUserSpace(context, r) : ChartAlignRectToUserSpace(context, r);
        EXPECT_EQ(ChartAlignRectToUserSpaceForLineStyle(context, r, style.get()), expected)
            << "scale " << c.scale << " width " << c.width << " height " << c.height;
    }
    CGContextRef scaled = bitmap(10, 10, 2);
    // Without a style, the rectangle gets the plain alignment.
    EXPECT_EQ(ChartAlignRectToUserSpaceForLineStyle(scaled, rect, nullptr), ChartAlignRectToUserSpace(scaled, rect));

    // The device height is the height of the rectangle's box in device space. Under this shear a 2 x 1
    // rectangle's box is 3 high, though its size vector comes out (2, 1): the context counts as scaled.
    CGContextRef sheared = bitmap(10, 10);
    // This matrix maps (x, y) to (x, x - y), so the 2 x 1 rectangle's corners reach device y
    // values from -1 to 2.
    CGContextConcatCTM(sheared, CGAffineTransformMake(1, 1, 0, -1, 0, 0));
    const CGRect small = CGRectMake(1.2, 1.2, 2, 1);
    // Makes sure the two alignments differ here, so that the next check can tell which one was
    // chosen.
    ASSERT_NE(ChartAlignIntegralRectToUserSpace(sheared, small), ChartAlignRectToUserSpace(sheared, small));
    EXPECT_EQ(ChartAlignRectToUserSpaceForLineStyle(sheared, small, ChartLineStyle::lineStyle().get()),
              ChartAlignIntegralRectToUserSpace(sheared, small));
}

TEST_F(ChartLineStyleTest, ArchivesKeepEveryFieldAndMissingKeysReadAsZero)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineCap(kCGLineCapSquare);
    style->setLineJoin(kCGLineJoinBevel);
    style->setMiterLimit(4);
    style->setLineWidth(2.5);
    style->setDashPattern(pattern({3, 1.5}));
    style->setPatternPhase(0.5);
    style->setLineColor(ChartColor::orangeColor());
    style->setLineFill(ChartFill::fillWithColor(ChartColor::redColor()));
    style->setLineGradient(redToBlue());

    Value archive = archiveOf(style);
    // The root object is recorded under the mutable subclass's name, and decoding brings back that
    // type.
    EXPECT_EQ(*rootEntries(archive).get("$class")->asString(), "ChartMutableLineStyle");
    auto copy = decoded<ChartLineStyle>(archive);
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(ChartMutableLineStyle));
    EXPECT_EQ(copy->lineCap(), kCGLineCapSquare);
    EXPECT_EQ(copy->lineJoin(), kCGLineJoinBevel);
    EXPECT_EQ(copy->miterLimit(), 4);
    EXPECT_EQ(copy->lineWidth(), 2.5);
    ASSERT_TRUE(copy->dashPattern());
    ASSERT_EQ(copy->dashPattern()->size(), 2u);
    EXPECT_EQ(ChartExtensions::cgFloatValue(*(*copy->dashPattern())[1]), 1.5);
    EXPECT_EQ(copy->patternPhase(), 0.5);
    EXPECT_TRUE(copy->lineColor()->isEqual(ChartColor::orangeColor().get()));
    EXPECT_TRUE(copy->lineFill()->isOpaque());
    EXPECT_TRUE(copy->lineGradient()->isEqual(style->lineGradient().get()));

    // An immutable style decodes as the base class, with no dash pattern.
    auto plain = archivedAndDecoded<ChartLineStyle>(ChartLineStyle::lineStyle());
    ASSERT_TRUE(plain);
    EXPECT_EQ(typeid(*plain), typeid(ChartLineStyle));
    EXPECT_FALSE(plain->dashPattern()) << "nil stays nil";

    Value& entries = rootEntries(archive);
    // With these keys gone, decoding gives zero or nil for each field rather than the defaults of
    // 10, 1 and black.
    for (const char* key : {"ChartLineStyle.miterLimit", "ChartLineStyle.lineWidth", "ChartLineStyle.lineColor",
                            "ChartLineStyle.dashPattern"})
        entries.asDictionary()->erase(key);
    auto bare = decoded<ChartLineStyle>(archive);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->miterLimit(), 0);
    EXPECT_EQ(bare->lineWidth(), 0);
    EXPECT_FALSE(bare->lineColor());
    EXPECT_FALSE(bare->dashPattern());
}

TEST_F(ChartLineStyleTest, LinesDrawAsTheReference)
{
    CGContextRef context = whiteBitmap(120, 72);
    auto style = ChartMutableLineStyle::lineStyle();

    // Solid, dashed with round caps, and a dash-dot pattern with a phase.
    style->setLineWidth(3);
    style->setLineColor(ChartColor::darkGrayColor());
    // Three horizontal lines at y 64, 54 and 44: solid grey, blue dashes with round caps, and a
    // red dash-dot pattern starting 4 into its cycle.
    strokeLine(*style, context, 6, 54, 64);
    style->setLineCap(kCGLineCapRound);
    style->setDashPattern(pattern({6, 6}));
    style->setLineColor(ChartColor::blueColor());
    strokeLine(*style, context, 6, 54, 54);
    style->setLineCap(kCGLineCapButt);
    style->setLineWidth(2);
    style->setDashPattern(pattern({8, 3, 2, 3}));
    style->setPatternPhase(4);
    style->setLineColor(ChartColor::redColor());
    strokeLine(*style, context, 6, 54, 44);

    // A zig-zag with round joins stroked through a gradient fill of its outline.
    style->setDashPattern(std::nullopt);
    style->setLineWidth(5);
    style->setLineJoin(kCGLineJoinRound);
    // The stroke uses the gradient that comes back from addColorStop, with yellow added halfway
    // between red and blue, turned to run vertically.
    auto vertical = redToBlue()->addColorStop(*ChartColor::yellowColor(), 0.5);
    vertical->setAngle(90);
    style->setLineFill(ChartFill::fillWithGradient(vertical));
    // The style is applied again so that the context picks up the new width, join and fill.
    style->setLineStyleInContext(context);
    const CGPoint zigzag[] = {{8, 8}, {20, 32}, {32, 8}, {44, 32}, {54, 12}};
    CGContextAddLines(context, zigzag, 5);
    style->strokePathInContext(context);

    // Gradient strokes: a thick curve from a white edge to a dark centre, and a dashed one.
    auto tube = ChartGradient::gradientWithBeginningColor(*ChartColor::whiteColor(), *ChartColor::purpleColor());
    auto tubeStyle = ChartMutableLineStyle::lineStyle();
    tubeStyle->setLineWidth(12);
    tubeStyle->setLineCap(kCGLineCapRound);
    tubeStyle->setLineGradient(tube);
    // Each gradient style is applied to the context before its path is built, just as for a colour
    // or fill.
    tubeStyle->setLineStyleInContext(context);
    CGContextMoveToPoint(context, 70, 14);
    CGContextAddCurveToPoint(context, 80, 70, 100, -10, 112, 40);
    tubeStyle->strokePathInContext(context);
    tubeStyle->setLineWidth(6);
    tubeStyle->setLineCap(kCGLineCapButt);
    tubeStyle->setDashPattern(pattern({10, 4}));
    tubeStyle->setLineGradient(ChartGradient::gradientWithBeginningColor(*ChartColor::blackColor(), *ChartColor::greenColor()));
    tubeStyle->setLineStyleInContext(context);
    CGContextMoveToPoint(context, 66, 62);
    CGContextAddLineToPoint(context, 114, 62);
    tubeStyle->strokePathInContext(context);

    // The whole drawing must match the stored reference image.
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/linestyles.png"));
}

}  // namespace
