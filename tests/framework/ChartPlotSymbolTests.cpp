/*
 * Tests plot symbols: the shape paths built from type and size, which types are filled or
 * outlined, where the anchor point puts the box, the cached stamp layer (its size, its alignment
 * to whole pixels, and the fall back to vector drawing when it would be too large), which changes
 * drop which cache, copies and archives, and a reference image that vector and stamped drawing
 * must both match. The small helpers build symbols, line styles, fills and rectangle paths.
 * Drawing goes into bitmaps from the drawing support, and single pixels are read back to check
 * what was painted.
 */
#include "framework/Source/ChartPlotSymbol.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableShadow.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

class ChartPlotSymbolTest : public ChartStyleTest {};

// Any pixel with non-zero alpha counts as painted, including half-covered edge pixels.
bool isSymbolPainted(const CGPixel& p) { return p.a != 0; }

::testing::AssertionResult nearRect(CGRect actual, CGRect expected)
{
    // Path boxes come from rounded trigonometric factors, so they are compared within a small
    // tolerance instead of exactly.
    const double tolerance = 1e-9;
    if (std::fabs(actual.origin.x - expected.origin.x) <= tolerance && std::fabs(actual.origin.y - expected.origin.y) <= tolerance &&
        std::fabs(actual.size.width - expected.size.width) <= tolerance &&
        std::fabs(actual.size.height - expected.size.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ChartStringFromRect(actual) << " is not " << ChartStringFromRect(expected);
}

CGMutablePathRef rectanglePath(CGRect rect)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, rect);
    return path;
}

// The type is taken as a plain number, so values with no shape, such as 13, can be tried.
std::shared_ptr<ChartPlotSymbol> symbolOfType(int32_t type, CGSize size)
{
    auto symbol = ChartPlotSymbol::plotSymbol();
    symbol->setSymbolType(type);
    symbol->setSize(size);
    return symbol;
}

std::shared_ptr<ChartMutableLineStyle> lineStyle(const std::shared_ptr<ChartColor>& color, CGFloat width)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineColor(color);
    style->setLineWidth(width);
    return style;
}

std::shared_ptr<ChartFill> redFill() { return ChartFill::fillWithColor(ChartColor::redColor()); }

TEST_F(ChartPlotSymbolTest, ShapesAreBuiltFromTheSize)
{
    auto plain = ChartPlotSymbol::plotSymbol();
    EXPECT_EQ(plain->size(), (CGSize{5, 5}));
    EXPECT_EQ(plain->anchorPoint(), (CGPoint{0.5, 0.5}));
    EXPECT_EQ(plain->symbolType(), 0);
    EXPECT_TRUE(plain->lineStyle());
    EXPECT_FALSE(plain->fill());
    // Type 0 has no shape, so its path is empty.
    EXPECT_TRUE(CGPathIsEmpty(plain->newSymbolPath()));

    // Boxes of 10 x 20 symbols (hw 5, hh 10).
    const double c = 0.86602540378 * 5;
    const struct {
        const char* name;
        std::shared_ptr<ChartPlotSymbol> symbol;
        CGRect box;
    } cases[] = {
        {"rectangle", ChartPlotSymbol::rectanglePlotSymbol(), {{-5, -10}, {10, 20}}},
        {"ellipse", ChartPlotSymbol::ellipsePlotSymbol(), {{-5, -10}, {10, 20}}},
        {"diamond", ChartPlotSymbol::diamondPlotSymbol(), {{-5, -10}, {10, 20}}},
        {"triangle", ChartPlotSymbol::trianglePlotSymbol(), {{-c, -5}, {2 * c, 15}}},
        {"star", ChartPlotSymbol::starPlotSymbol(), {{-0.9510565163 * 5, -0.80901699437 * 10}, {2 * 0.9510565163 * 5, 10 + 0.80901699437 * 10}}},
        {"pentagon", ChartPlotSymbol::pentagonPlotSymbol(), {{-0.9510565163 * 5, -0.80901699437 * 10}, {2 * 0.9510565163 * 5, 10 + 0.80901699437 * 10}}},
        {"hexagon", ChartPlotSymbol::hexagonPlotSymbol(), {{-c, -10}, {2 * c, 20}}},
        {"cross", ChartPlotSymbol::crossPlotSymbol(), {{-5, -10}, {10, 20}}},
        {"plus", ChartPlotSymbol::plusPlotSymbol(), {{-5, -10}, {10, 20}}},
        {"dash", ChartPlotSymbol::dashPlotSymbol(), {{-5, 0}, {10, 0}}},
        {"snow", ChartPlotSymbol::snowPlotSymbol(), {{-c, -10}, {2 * c, 20}}},
        // The custom path's box is moved to the origin, then scaled to the symbol and centred.
        {"custom", ChartPlotSymbol::customPlotSymbolWithPath(rectanglePath({{10, 10}, {20, 40}})), {{-5, -10}, {10, 20}}},
    };
    // The size is set after each symbol is made, so every path is rebuilt for 10 x 20. The
    // triangle, for example, spans y from -5 up to 10.
    for (const auto& c : cases) {
        c.symbol->setSize({10, 20});
        EXPECT_TRUE(nearRect(CGPathGetBoundingBox(c.symbol->cachedSymbolPath()), c.box)) << "case " << c.name;
    }

    // The star runs through its ten points with the inner ones between the outer.
    std::vector<CGPoint> star;
    // Only the first point of each element is kept, and close elements are skipped. That leaves
    // the ten corners in drawing order.
    CGPathApplyWithBlock(cases[4].symbol->cachedSymbolPath(), [&](const CGPathElement& e) {
        if (e.type != kCGPathElementCloseSubpath) star.push_back(e.points[0]);
    });
    ASSERT_EQ(star.size(), 10u);
    EXPECT_EQ(star[1], (CGPoint{0.22451398829 * 5, 0.30901699437 * 10}));
    EXPECT_EQ(star[3], (CGPoint{0.363271264 * 5, -0.11803398875 * 10}));
    EXPECT_EQ(star[5], (CGPoint{0, -0.38196601125 * 10}));

    // The custom edge cases: a box off the origin lands centred; no extent keeps a scale of 1.
    auto custom = ChartPlotSymbol::customPlotSymbolWithPath(rectanglePath({{10, 10}, {20, 40}}));
    // The box {10, 10, 20, 40} scales by 5/20 and 10/40, both 0.25, to 5 x 10. Centred on the
    // origin, it becomes {-2.5, -5, 5, 10}.
    custom->setSize({5, 10});
    EXPECT_TRUE(nearRect(CGPathGetBoundingBox(custom->cachedSymbolPath()), {{-2.5, -5}, {5, 10}}));
    // A horizontal line has width 4 and height 0. The width scales to 5, while the height stays 0
    // at y -5.
    CGMutablePathRef flat = CGPathCreateMutable();
    CGPathMoveToPoint(flat, nullptr, 3, 7);
    CGPathAddLineToPoint(flat, nullptr, 7, 7);
    custom->setCustomSymbolPath(flat);
    EXPECT_TRUE(nearRect(CGPathGetBoundingBox(custom->cachedSymbolPath()), {{-2.5, -5}, {5, 0}}));
    custom->setCustomSymbolPath(nullptr);
    // With no custom path, the symbol's path is empty.
    EXPECT_TRUE(CGPathIsEmpty(custom->cachedSymbolPath()));
    EXPECT_TRUE(CGPathIsEmpty(symbolOfType(13, {5, 5})->newSymbolPath()));
}

TEST_F(ChartPlotSymbolTest, WhatIsFilledAndOutlinedDependsOnTheType)
{
    // Symbols of 16 x 16 at (20, 20), outlined in blue 2 points wide, filled red.
    auto draw = [](int32_t type, bool withStyle, bool withFill, CGPathRef customPath = nullptr) {
        auto symbol = symbolOfType(type, {16, 16});
        symbol->setLineStyle(withStyle ? lineStyle(ChartColor::blueColor(), 2) : nullptr);
        symbol->setFill(withFill ? redFill() : nullptr);
        symbol->setCustomSymbolPath(std::move(customPath));
        CGContextRef context = bitmap(40, 40);
        symbol->renderAsVectorInContext(context, {20, 20}, 1.0);
        return context;
    };
    // Type 0 and out-of-range type 13 paint nothing, even with a style and a fill.
    EXPECT_FALSE(anyPixelPainted(draw(0, true, true))) << "type 0";
    EXPECT_FALSE(anyPixelPainted(draw(13, true, true))) << "a type out of range";
    EXPECT_FALSE(anyPixelPainted(draw(1, false, false))) << "neither style nor fill";

    // Type 10 draws a blue line through the centre. A point 4 below it is inside the 16-point box,
    // yet stays unpainted.
    CGContextRef dash = draw(10, true, true);
    EXPECT_EQ(pixelAt(dash, 20.5, 20.5), pixelOf(0, 0, 1)) << "a dash draws its line";
    EXPECT_FALSE(isSymbolPainted(pixelAt(dash, 20.5, 24.5))) << "and no fill";
    // A 16-point square at 20 spans 12 to 28, so 12.5 is red and 11.5 is outside.
    CGContextRef rectangle = draw(1, false, true);
    EXPECT_EQ(pixelAt(rectangle, 12.5, 12.5), pixelOf(1, 0, 0)) << "a rectangle without outline is filled to its edge";
    EXPECT_FALSE(isSymbolPainted(pixelAt(rectangle, 11.5, 20.5)));
    CGContextRef outlined = draw(1, true, true);
    // The 2-point outline is centred on the edge at 12, covering 11 to 13. It paints 12.5 blue,
    // while the centre keeps the red fill.
    EXPECT_EQ(pixelAt(outlined, 12.5, 20.5), pixelOf(0, 0, 1)) << "the outline lies over the fill";
    EXPECT_EQ(pixelAt(outlined, 20.5, 20.5), pixelOf(1, 0, 0));

    // A custom symbol without a path fills its whole rectangle and outlines nothing.
    CGContextRef pathless = draw(12, true, true);
    EXPECT_EQ(pixelAt(pathless, 12.5, 12.5), pixelOf(1, 0, 0));
    EXPECT_EQ(pixelAt(pathless, 27.5, 27.5), pixelOf(1, 0, 0));
    // Without an outline, nothing is drawn beyond the box edge at 12.
    EXPECT_FALSE(isSymbolPainted(pixelAt(pathless, 11.5, 20.5)));

    // Two nested squares drawn the same way round: the even-odd rule leaves the inner one out.
    CGMutablePathRef nested = rectanglePath({{0, 0}, {4, 4}});
    CGPathAddRect(nested, nullptr, {{1, 1}, {2, 2}});
    auto frame = symbolOfType(12, {16, 16});
    frame->setCustomSymbolPath(nested);
    // Only the fill is drawn, so each pixel shows the clip rule alone.
    frame->setLineStyle(nullptr);
    frame->setFill(redFill());
    CGContextRef nonZero = bitmap(40, 40);
    frame->renderAsVectorInContext(nonZero, {20, 20}, 1.0);
    // Under the non-zero rule, the inner square is filled too.
    EXPECT_EQ(pixelAt(nonZero, 20.5, 20.5), pixelOf(1, 0, 0));
    frame->setUsesEvenOddClipRule(true);
    CGContextRef evenOdd = bitmap(40, 40);
    frame->renderAsVectorInContext(evenOdd, {20, 20}, 1.0);
    EXPECT_FALSE(isSymbolPainted(pixelAt(evenOdd, 20.5, 20.5)));
    // 13.5 lies in the ring between 12 and 16, which both rules fill.
    EXPECT_EQ(pixelAt(evenOdd, 13.5, 20.5), pixelOf(1, 0, 0));
}

// The anchor point of the box lies on the drawing point, whichever way the symbol is drawn.
TEST_F(ChartPlotSymbolTest, TheAnchorPointLiesOnThePointInBothWaysOfDrawing)
{
    // Worked cases for a 10-point square drawn at 20. Anchor {0, 0} puts the box at 20 to 30, so
    // 29.5 is inside and 19.5 outside. Anchor {1, 1} puts it at 10 to 20.
    const struct {
        const char* name;
        CGPoint anchor;
        CGPoint inside, outside;
    } cases[] = {
        {"centre", {0.5, 0.5}, {15.5, 15.5}, {26.5, 26.5}},
        {"lower left", {0, 0}, {29.5, 29.5}, {19.5, 19.5}},
        {"upper right", {1, 1}, {10.5, 10.5}, {20.5, 20.5}},
        {"right middle", {1, 0.5}, {10.5, 15.5}, {20.5, 20.5}},
    };
    for (const auto& c : cases) {
        auto symbol = symbolOfType(1, {10, 10});
        symbol->setLineStyle(nullptr);
        symbol->setFill(redFill());
        symbol->setAnchorPoint(c.anchor);
        CGContextRef vector = bitmap(40, 40);
        symbol->renderAsVectorInContext(vector, {20, 20}, 1.0);
        CGContextRef stamped = bitmap(40, 40);
        // The stamped path with pixel alignment on, to be compared with the vector drawing.
        symbol->renderInContext(stamped, {20, 20}, 1.0, true);
        for (const CGContextRef& context : {vector, stamped}) {
            const char* how = context == vector ? "vector" : "stamped";
            EXPECT_EQ(pixelAt(context, c.inside.x, c.inside.y), pixelOf(1, 0, 0)) << "case " << c.name << ", " << how;
            EXPECT_FALSE(isSymbolPainted(pixelAt(context, c.outside.x, c.outside.y))) << "case " << c.name << ", " << how;
        }
    }
}

TEST_F(ChartPlotSymbolTest, TheStampIsSizedForOutlineShadowAndAPixelAndPlacedOnWholePixels)
{
    auto symbol = ChartPlotSymbol::ellipsePlotSymbol();
    symbol->setFill(redFill());
    CGContextRef context = bitmap(20, 20, 2.0);
    symbol->renderInContext(context, {10, 10}, 2.0, true);
    EXPECT_EQ(CGLayerGetSize(symbol->cachedLayer()), (CGSize{14, 14})) << "(5 + 1) x 2 + 2 pixels";
    // The scale the stamp was made for is kept with it.
    EXPECT_EQ(symbol->cachedScale(), 2.0);

    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset({2, -1});
    shadow->setShadowBlurRadius(1.5);
    shadow->setShadowColor(ChartColor::blackColor());
    symbol->setShadow(shadow);
    symbol->renderInContext(context, {10, 10}, 2.0, true);
    // An offset of (2, -1) and a blur of 1.5 add 2 x (2 + 1.5) = 7 points across and 2 x (1 + 1.5)
    // = 5 up. That gives (5 + 1 + 7) x 2 + 2 = 28 by (5 + 1 + 5) x 2 + 2 = 24 pixels.
    EXPECT_EQ(CGLayerGetSize(symbol->cachedLayer()), (CGSize{(5 + 1 + 2 * 3.5) * 2 + 2, (5 + 1 + 2 * 2.5) * 2 + 2}));

    // A filled square of 5 points at scale 2 stamped at (10.3, 10.3): its stamp of 6 points starts at
    // 7.3, aligned to 7.5, so the square covers device pixels 16 to 25 whole.
    auto square = symbolOfType(1, {5, 5});
    square->setLineStyle(nullptr);
    square->setFill(redFill());
    CGContextRef aligned = bitmap(20, 20, 2.0);
    square->renderInContext(aligned, {10.3, 10.3}, 2.0, true);
    EXPECT_EQ(devicePixel(aligned, 16, 20), pixelOf(1, 0, 0));
    EXPECT_EQ(devicePixel(aligned, 25, 20), pixelOf(1, 0, 0));
    EXPECT_FALSE(isSymbolPainted(devicePixel(aligned, 15, 20)));
    EXPECT_FALSE(isSymbolPainted(devicePixel(aligned, 26, 20)));
    // Without alignment, the stamp starts part way into a pixel. Pixel 15 is then partly covered
    // and blended, not pure red.
    CGContextRef unaligned = bitmap(20, 20, 2.0);
    square->renderInContext(unaligned, {10.3, 10.3}, 2.0, false);
    EXPECT_TRUE(isSymbolPainted(devicePixel(unaligned, 15, 20))) << "a stamp off the pixels covers part of one more";
    EXPECT_NE(devicePixel(unaligned, 15, 20), pixelOf(1, 0, 0));

    CGContextRef nothing = bitmap(20, 20);
    // A scale of 0 paints nothing.
    square->renderInContext(nothing, {10, 10}, 0.0, false);
    EXPECT_FALSE(isSymbolPainted(pixelAt(nothing, 10, 10))) << "a scale of 0 stamps nothing";
}

TEST_F(ChartPlotSymbolTest, SymbolsTooLargeToStampAreDrawnAsVectors)
{
    auto hugeShadow = ChartMutableShadow::shadow();
    hugeShadow->setShadowBlurRadius(1e6);
    hugeShadow->setShadowColor(ChartColor::blackColor());
    // Sizes, outlines and shadows an archive may hold: each made a layer 32767 pixels a side and drew
    // all of it. At scale 2 a symbol of 2047 points without outline is the largest stamp, 4096 pixels
    // a side.
    const struct {
        const char* name;
        CGSize size;
        std::shared_ptr<ChartLineStyle> outline;
        std::shared_ptr<ChartShadow> shadow;
        bool stamped;
    } cases[] = {
        {"a million points", {1e6, 1e6}, nullptr, nullptr, false},
        {"an outline 4.3e10 wide", {5, 5}, lineStyle(ChartColor::blueColor(), 42949922816.0), nullptr, false},
        {"a shadow blurred by a million", {5, 5}, nullptr, hugeShadow, false},
        {"just too large", {2047.5, 10}, nullptr, nullptr, false},
        {"the largest stamp", {2047, 2047}, nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        auto symbol = symbolOfType(1, c.size);
        symbol->setFill(redFill());
        symbol->setLineStyle(c.outline);
        symbol->setShadow(c.shadow);
        CGContextRef stamped = bitmap(20, 20, 2.0);
        // An attempt to stamp. No layer is cached when the stamp would be too large.
        symbol->renderInContext(stamped, {10, 10}, 2.0, true);
        EXPECT_EQ(symbol->cachedLayer() != nullptr, c.stamped) << "case " << c.name;
        if (c.stamped) continue;
        CGContextRef vector = bitmap(20, 20, 2.0);
        // The vector drawing to compare against. It uses scale 1 because the bitmap itself already
        // doubles the scale.
        symbol->renderAsVectorInContext(vector, {10, 10}, 1.0);
        // The fall back still paints the centre pixel, and its result is the same as drawing as
        // vectors.
        EXPECT_TRUE(isSymbolPainted(devicePixel(stamped, 20, 20))) << "case " << c.name;
        EXPECT_TRUE(samePixels(stamped, vector)) << "case " << c.name;
    }
}

TEST_F(ChartPlotSymbolTest, EachCacheIsDroppedOnlyByWhatShowsInIt)
{
    const struct {
        const char* name;
        std::function<void(ChartPlotSymbol&)> change;
        // Whether each change keeps the cached path and the cached layer.
        bool keepsPath, keepsLayer;
    } cases[] = {
        {"the same size", [](ChartPlotSymbol& s) { s.setSize({6, 6}); }, true, true},
        {"the anchor", [](ChartPlotSymbol& s) { s.setAnchorPoint({0, 0}); }, true, true},
        {"the fill", [](ChartPlotSymbol& s) { s.setFill(ChartFill::fillWithColor(ChartColor::blueColor())); }, true, false},
        {"the line style", [](ChartPlotSymbol& s) { s.setLineStyle(nullptr); }, true, false},
        {"the clip rule", [](ChartPlotSymbol& s) { s.setUsesEvenOddClipRule(true); }, true, false},
        {"the size", [](ChartPlotSymbol& s) { s.setSize({7, 6}); }, false, false},
        {"the type", [](ChartPlotSymbol& s) { s.setSymbolType(3); }, false, false},
        {"the shadow", [](ChartPlotSymbol& s) { s.setShadow(ChartMutableShadow::shadow()); }, false, false},
        {"the custom path", [](ChartPlotSymbol& s) { s.setCustomSymbolPath(rectanglePath({{0, 0}, {1, 1}})); }, false, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a filled symbol whose path and layer are already cached.
        auto symbol = symbolOfType(2, {6, 6});
        symbol->setFill(redFill());
        CGContextRef context = bitmap(20, 20, 2.0);
        symbol->renderInContext(context, {10, 10}, 2.0, false);
        const CGPathRef path = symbol->cachedSymbolPath();
        const CGLayerRef layer = symbol->cachedLayer();
        ASSERT_TRUE(layer);
        // Drawing at another point reuses the same stamp.
        symbol->renderInContext(context, {5, 5}, 2.0, false);
        EXPECT_EQ(symbol->cachedLayer(), layer) << "case " << c.name << ": the stamp serves every point";

        // The cached pointers are compared before and after the change.
        c.change(*symbol);
        EXPECT_EQ(symbol->cachedSymbolPath() == path, c.keepsPath) << "case " << c.name;
        EXPECT_EQ(symbol->cachedLayer() == layer, c.keepsLayer) << "case " << c.name;
        // After any change, the next render builds a layer again.
        symbol->renderInContext(context, {10, 10}, 2.0, false);
        EXPECT_TRUE(symbol->cachedLayer()) << "case " << c.name;
    }
    auto symbol = symbolOfType(2, {6, 6});
    CGContextRef context = bitmap(20, 20, 2.0);
    symbol->renderInContext(context, {10, 10}, 2.0, false);
    const CGLayerRef atTwo = symbol->cachedLayer();
    symbol->renderInContext(context, {10, 10}, 1.0, false);
    EXPECT_NE(symbol->cachedLayer(), atTwo) << "another scale renders again";
    // At scale 1, (6 + 1) x 1 + 2 = 9 pixels, the same sum as at scale 2.
    EXPECT_EQ(CGLayerGetSize(symbol->cachedLayer()), (CGSize{9, 9}));
}

// Every property is set away from its default, so any value lost in a copy or archive would show
// in the drawing.
std::shared_ptr<ChartPlotSymbol> fullyStyledSymbol()
{
    CGMutablePathRef path = rectanglePath({{0, 0}, {4, 4}});
    CGPathAddRect(path, nullptr, {{1, 1}, {2, 2}});
    auto symbol = ChartPlotSymbol::customPlotSymbolWithPath(path);
    symbol->setSize({12, 8});
    symbol->setAnchorPoint({0.25, 1});
    symbol->setUsesEvenOddClipRule(true);
    symbol->setLineStyle(lineStyle(ChartColor::blueColor(), 1.5));
    symbol->setFill(redFill());
    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset({1, -1});
    shadow->setShadowColor(ChartColor::grayColor());
    symbol->setShadow(shadow);
    return symbol;
}

TEST_F(ChartPlotSymbolTest, CopiesAndArchivesKeepEveryValueAndStartWithoutCaches)
{
    auto original = fullyStyledSymbol();
    CGContextRef drawnOriginal = bitmap(30, 30, 2.0);
    // The original is drawn first, so it holds a cached layer. A copy must not carry that layer
    // over.
    original->renderInContext(drawnOriginal, {15, 15}, 2.0, true);

    auto expectAlike = [&](const std::shared_ptr<ChartPlotSymbol>& other, const char* how) {
        ASSERT_TRUE(other) << how;
        EXPECT_EQ(other->size(), original->size()) << how;
        EXPECT_EQ(other->anchorPoint(), original->anchorPoint()) << how;
        // 12 is the type that symbols made from a custom path have.
        EXPECT_EQ(other->symbolType(), 12) << how;
        EXPECT_TRUE(other->usesEvenOddClipRule()) << how;
        EXPECT_TRUE(CGPathEqualToPath(other->customSymbolPath(), original->customSymbolPath())) << how;
        EXPECT_FALSE(other->cachedLayer()) << how;
        CGContextRef drawn = bitmap(30, 30, 2.0);
        other->renderInContext(drawn, {15, 15}, 2.0, true);
        // This assertion ends only the lambda, not the whole test.
        ASSERT_TRUE(samePixels(drawn, drawnOriginal)) << how;
    };

    auto copied = original->copy();
    expectAlike(copied, "copy");
    // A copy gets its own line style, fill, shadow and path objects, not shared pointers.
    EXPECT_NE(copied->lineStyle(), original->lineStyle());
    EXPECT_NE(copied->fill(), original->fill());
    EXPECT_NE(copied->shadow(), original->shadow());
    EXPECT_NE(copied->customSymbolPath(), original->customSymbolPath());

    expectAlike(archivedAndDecoded<ChartPlotSymbol>(original), "archive");
    // A default symbol decodes with no custom path, shadow or fill.
    auto plain = archivedAndDecoded<ChartPlotSymbol>(ChartPlotSymbol::plotSymbol());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->customSymbolPath());
    EXPECT_FALSE(plain->shadow());
    EXPECT_FALSE(plain->fill());
}

// The thirteen shapes, the clip rules, a gradient, shadows and transparency, and non-centred anchors
// (each marked with a cross at its drawing point), drawn at scale 2 once as vectors and once stamped.
CGContextRef symbolScene(bool stamped)
{
    const CGFloat scale = 2.0;
    // A 192 x 72 bitmap holds three rows at y 60, 36 and 12. Each row has eight symbols, 24 apart
    // from x 12 to 180.
    CGContextRef context = whiteBitmap(192, 72, scale);
    auto outline = lineStyle(ChartColor::colorWithComponentRed(0.1, 0.2, 0.5, 1), 1);
    auto orange = ChartFill::fillWithColor(ChartColor::orangeColor());
    auto draw = [&](const std::shared_ptr<ChartPlotSymbol>& symbol, CGPoint point) {
        if (stamped)
            symbol->renderInContext(context, point, scale, true);
        else
            symbol->renderAsVectorInContext(context, point, 1.0);
    };
    auto styled = [&](std::shared_ptr<ChartPlotSymbol> symbol, CGSize size) {
        symbol->setSize(size);
        symbol->setLineStyle(outline);
        symbol->setFill(orange);
        return symbol;
    };

    const std::vector<std::shared_ptr<ChartPlotSymbol>> firstRow = {
        ChartPlotSymbol::rectanglePlotSymbol(), ChartPlotSymbol::ellipsePlotSymbol(), ChartPlotSymbol::diamondPlotSymbol(),
        ChartPlotSymbol::trianglePlotSymbol(),  ChartPlotSymbol::starPlotSymbol(),    ChartPlotSymbol::pentagonPlotSymbol(),
        ChartPlotSymbol::hexagonPlotSymbol(),   ChartPlotSymbol::crossPlotSymbol(),
    };
    // The first eight shapes, outlined and orange, each 14 points.
    for (size_t i = 0; i < firstRow.size(); ++i) draw(styled(firstRow[i], {14, 14}), {12 + 24.0 * double(i), 60});

    CGMutablePathRef nested = rectanglePath({{0, 0}, {4, 4}});
    CGPathAddRect(nested, nullptr, {{1, 1}, {2, 2}});
    auto evenOdd = styled(ChartPlotSymbol::customPlotSymbolWithPath(nested), {14, 14});
    evenOdd->setUsesEvenOddClipRule(true);
    auto gradientStar = styled(ChartPlotSymbol::starPlotSymbol(), {16, 16});
    // A red-to-blue gradient replaces the orange fill.
    gradientStar->setFill(ChartFill::fillWithGradient(ChartGradient::gradientWithBeginningColor(*ChartColor::redColor(), *ChartColor::blueColor())));
    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset({2, -2});
    shadow->setShadowBlurRadius(1);
    shadow->setShadowColor(ChartColor::colorWithComponentRed(0, 0, 0, 0.6));
    auto shadowed = styled(ChartPlotSymbol::ellipsePlotSymbol(), {14, 14});
    shadowed->setShadow(shadow);
    auto translucent = styled(ChartPlotSymbol::hexagonPlotSymbol(), {14, 14});
    translucent->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0, 0, 0.5)));
    translucent->setShadow(shadow);
    // The nested squares appear twice, once with the default rule and once with the even-odd rule,
    // so the two fills sit side by side.
    const std::vector<std::shared_ptr<ChartPlotSymbol>> secondRow = {
        styled(ChartPlotSymbol::plusPlotSymbol(), {14, 14}),
        styled(ChartPlotSymbol::dashPlotSymbol(), {14, 14}),
        styled(ChartPlotSymbol::snowPlotSymbol(), {14, 14}),
        styled(ChartPlotSymbol::customPlotSymbolWithPath(CGPathCreateCopy(nested)), {14, 14}),
        evenOdd, gradientStar, shadowed, translucent,
    };
    for (size_t i = 0; i < secondRow.size(); ++i) draw(secondRow[i], {12 + 24.0 * double(i), 36});

    const CGPoint anchors[] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0.5, 0}, {0.25, 0.75}, {0.5, 0.5}, {1, 0.5}};
    for (size_t i = 0; i < std::size(anchors); ++i) {
        // Rectangles and ellipses alternate, each placed by a different anchor.
        auto symbol = styled(i % 2 ? ChartPlotSymbol::ellipsePlotSymbol() : ChartPlotSymbol::rectanglePlotSymbol(), {10, 8});
        symbol->setAnchorPoint(anchors[i]);
        const CGPoint point{12 + 24.0 * double(i), 12};
        draw(symbol, point);
        // The green cross is drawn after the symbol, so it marks the drawing point on top.
        CGContextSetRGBStrokeColor(context, 0, 0.6, 0, 1);
        CGContextSetLineWidth(context, 0.5);
        const CGPoint cross[] = {{point.x - 3, point.y}, {point.x + 3, point.y}, {point.x, point.y - 3}, {point.x, point.y + 3}};
        CGContextStrokeLineSegments(context, cross, 4);
    }
    return context;
}

TEST_F(ChartPlotSymbolTest, SymbolsLookAlikeDrawnAsVectorsAndStamped)
{
    // Both drawings are checked against the same reference image, so vector and stamped drawing
    // must agree.
    EXPECT_TRUE(matchesReferenceImage(imageOf(symbolScene(false)), "framework/plotsymbols.png"));
    EXPECT_TRUE(matchesReferenceImage(imageOf(symbolScene(true)), "framework/plotsymbols.png"));
}

}  // namespace
