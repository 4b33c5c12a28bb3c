/*
 * Tests ChartBorderedLayer: how a border line style insets sublayer layout and sizes the masking
 * paths, and how opacity follows from fill, border and corner radius. It also checks what happens
 * when masksToBorder is turned on: a ChartBorderLayer takes the layer's slot in its superlayer and
 * takes over the layer's geometry, transform and hidden flag, then hands them back when the flag
 * is turned off. Further tests cover removal, geometry given before any superlayer exists, what
 * the ChartMaskLayer paints, and presentation copies and keyed archives. Layers come from layerAt
 * in the shared ChartStyleTest support; lineOf and isRoundedRect are local helpers.
 */
#include "framework/Source/ChartBorderedLayer.h"

#include <numbers>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartBorderLayer.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartMaskLayer.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableShadow.h"
#include "framework/Source/ChartUtilities.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartBorderedLayerTest : public ChartStyleTest {};

// Builds a mutable line style of the given width, black unless a colour is given; the colour
// pointer is moved into the style.
std::shared_ptr<ChartLineStyle> lineOf(CGFloat width, std::shared_ptr<ChartColor> color = ChartColor::blackColor())
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(std::move(color));
    return style;
}

// A superlayer that leaves its sublayers' frames alone (no automatic layout).
std::shared_ptr<CALayer> plainParent(CGRect frame)
{
    auto parent = CALayer::layer();
    parent->setFrame(frame);
    return parent;
}

// The path as the rounded rectangle it was made as: the elements of ChartCreateRoundedRectPath.
bool isRoundedRect(const CGPathRef& path, CGRect rect, CGFloat radius)
{
    // A null path never matches; otherwise the path must equal, element by element, a freshly
    // built rounded rectangle, so both the rect and the radius have to agree exactly.
    return path && CGPathEqualToPath(path, ChartCreateRoundedRectPath(rect, radius));
}

TEST_F(ChartBorderedLayerTest, TheBorderWidthNarrowsTheLayoutAndShapesThePaths)
{
    auto layer = layerAt<ChartBorderedLayer>(CGRectMake(0, 0, 100, 50));
    EXPECT_TRUE(layer->needsDisplayOnBoundsChange());
    EXPECT_FALSE(layer->borderLineStyle());
    EXPECT_FALSE(layer->fill());
    layer->setBorderLineStyle(lineOf(2));
    auto sublayer = layerAt(CGRectZero);
    layer->addSublayer(sublayer);
    layer->layoutIfNeeded();
    // A 2-point border takes half its width from each edge, so a 100x50 layer lays its sublayer
    // out at (1,1) with size 98x48.
    EXPECT_EQ(sublayer->frame(), CGRectMake(1, 1, 98, 48));

    layer->setCornerRadius(5);
    // Setting a corner radius alone builds neither path; each appears only once its masking flag
    // is on.
    EXPECT_FALSE(layer->maskingPath());
    EXPECT_FALSE(layer->sublayerMaskingPath());
    layer->setMasksToBounds(true);
    // With corner radius 5 and border width 2, the outer masking path runs on the full bounds with
    // radius 7.
    EXPECT_TRUE(isRoundedRect(layer->maskingPath(), CGRectMake(0, 0, 100, 50), 7));
    layer->setMasksToBorder(true);
    // The sublayer path is inset by the full border width of 2 on every side, so 96x46, with
    // radius 4.
    EXPECT_TRUE(isRoundedRect(layer->sublayerMaskingPath(), CGRectMake(2, 2, 96, 46), 4));

    // A style of the same width keeps the paths and asks for no layout; another width drops them.
    layer->layoutIfNeeded();
    CGPathRef outer = layer->outerBorderPath();
    layer->setBorderLineStyle(lineOf(2, ChartColor::redColor()));
    // Compared by pointer: the same path object is kept, not a rebuilt equal one.
    EXPECT_EQ(layer->outerBorderPath(), outer);
    EXPECT_FALSE(layer->needsLayout());
    layer->setBorderLineStyle(lineOf(3));
    EXPECT_FALSE(layer->outerBorderPath());
    EXPECT_FALSE(layer->innerBorderPath());
    EXPECT_TRUE(layer->needsLayout());
    layer->setBorderLineStyle(nullptr);
    // With no border, the sublayer masking path falls back to the whole bounds and the plain
    // corner radius of 5.
    EXPECT_TRUE(isRoundedRect(layer->sublayerMaskingPath(), CGRectMake(0, 0, 100, 50), 5));
}

TEST_F(ChartBorderedLayerTest, OpacityFollowsFillBorderAndCorners)
{
    struct Case {
        const char* name;
        std::shared_ptr<ChartFill> fill;
        std::shared_ptr<ChartLineStyle> border;
        CGFloat radius;
        bool opaque;
    };
    auto opaqueFill = ChartFill::fillWithColor(ChartColor::whiteColor());
    auto translucent = ChartColor::colorWithComponentRed(0, 0, 0, 0.5);
    // Only an opaque fill with square corners, and any border opaque too, gives an opaque layer; a
    // rounded corner, a translucent border or fill, or no fill each turn opacity off.
    const Case cases[] = {
        {"opaque fill, square", opaqueFill, nullptr, 0, true},
        {"opaque fill, rounded", opaqueFill, nullptr, 1, false},
        {"opaque fill and border", opaqueFill, lineOf(1), 0, true},
        {"translucent border", opaqueFill, lineOf(1, translucent), 0, false},
        {"translucent fill", ChartFill::fillWithColor(translucent), nullptr, 0, false},
        {"no fill", nullptr, lineOf(1), 0, false},
    };
    for (const Case& c : cases) {
        // A fresh layer for each case, so one case's fill or radius cannot carry into the next.
        auto layer = layerAt<ChartBorderedLayer>(CGRectMake(0, 0, 10, 10));
        layer->setFill(c.fill);
        layer->setBorderLineStyle(c.border);
        layer->setCornerRadius(c.radius);
        EXPECT_EQ(layer->isOpaque(), c.opaque) << "case " << c.name;
    }
}

TEST_F(ChartBorderedLayerTest, MaskingToTheBorderPutsABorderLayerInTheLayersPlace)
{
    auto parent = plainParent(CGRectMake(0, 0, 200, 200));
    auto before = layerAt(CGRectZero), after = layerAt(CGRectZero);
    auto layer = layerAt<ChartBorderedLayer>(CGRectMake(20, 30, 100, 50));
    // Sublayers on both sides make it possible to check that the border layer takes exactly the
    // middle slot.
    parent->setSublayers({before, layer, after});
    // A rotation of pi/6 about z makes the frame a bounding box that differs from the bounds,
    // which shows whether the transform moved to the border layer.
    const CATransform3D turn = CATransform3DMakeRotation(std::numbers::pi / 6, 0, 0, 1);
    layer->setTransform(turn);
    const CGRect frameBefore = layer->frame();

    layer->setMasksToBorder(true);
    ASSERT_EQ(parent->sublayers().size(), 3u);
    auto border = std::dynamic_pointer_cast<ChartBorderLayer>(parent->sublayers()[1]);
    ASSERT_TRUE(border);
    EXPECT_EQ(border->maskedLayer(), layer);
    ASSERT_EQ(border->sublayers().size(), 1u);
    EXPECT_EQ(border->sublayers()[0], layer);
    EXPECT_EQ(border->transform(), turn);
    // The layer's own transform is reset to identity, so the rotation is not applied twice.
    EXPECT_EQ(layer->transform(), CATransform3DIdentity);
    EXPECT_TRUE(std::dynamic_pointer_cast<ChartMaskLayer>(layer->mask()));
    EXPECT_EQ(layer->borderLayer(), border.get());
    // The border layer stands where the layer stood, turned as it was.
    EXPECT_EQ(border->frame(), frameBefore);
    EXPECT_EQ(border->bounds(), CGRectMake(0, 0, 100, 50));
    // The layer fills the border layer once that lays out.
    parent->layoutIfNeeded();
    // The layer's frame is only set to the border layer's bounds when the superlayer lays out.
    EXPECT_EQ(layer->frame(), CGRectMake(0, 0, 100, 50));

    // Geometry now goes to the border layer; the layer keeps filling it.
    layer->setPosition({100, 100});
    layer->setBounds(CGRectMake(0, 0, 60, 40));
    // Position and bounds set on the layer are passed to the border layer, not applied to the
    // layer itself.
    EXPECT_EQ(border->position(), CGPointMake(100, 100));
    EXPECT_EQ(border->bounds(), CGRectMake(0, 0, 60, 40));
    parent->layoutIfNeeded();
    EXPECT_EQ(layer->frame(), CGRectMake(0, 0, 60, 40));
    layer->setHidden(true);
    EXPECT_TRUE(border->isHidden());
    // Hiding goes to the border layer; the layer stays visible inside it.
    EXPECT_FALSE(layer->isHidden());
    // Visibility is restored before turning masking off, so the hand-back below starts from a
    // shown layer.
    layer->setHidden(false);

    // Turned off: the layer is back in its place with the border layer's geometry and rotation.
    layer->setMasksToBorder(false);
    ASSERT_EQ(parent->sublayers().size(), 3u);
    EXPECT_EQ(parent->sublayers()[1], layer);
    EXPECT_EQ(layer->superlayer(), parent.get());
    EXPECT_EQ(layer->transform(), turn);
    EXPECT_EQ(layer->position(), CGPointMake(100, 100));
    EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 60, 40));
    EXPECT_FALSE(layer->mask());
    // Without a border layer, borderLayer() returns the layer itself.
    EXPECT_EQ(layer->borderLayer(), layer.get());
}

TEST_F(ChartBorderedLayerTest, RemovingTheLayerTakesItsBorderLayerAlong)
{
    auto parent = layerAt(CGRectMake(0, 0, 50, 50));
    auto layer = layerAt<ChartBorderedLayer>(CGRectMake(0, 0, 10, 10));
    parent->addSublayer(layer);
    layer->setMasksToBorder(true);
    ASSERT_TRUE(dynamic_cast<ChartBorderLayer*>(layer->superlayer()));
    // Removing the layer also removes the border layer that wraps it, leaving the parent empty and
    // the layer without a superlayer.
    layer->removeFromSuperlayer();
    EXPECT_TRUE(parent->sublayers().empty());
    EXPECT_FALSE(layer->superlayer());
}

// Mend: with masksToBorder on and no superlayer, geometry is kept by the layer (it used to be
// dropped) until the border layer exists and takes it over.
TEST_F(ChartBorderedLayerTest, GeometryGivenBeforeTheBorderLayerExistsIsKept)
{
    auto layer = layerAt<ChartBorderedLayer>(CGRectZero);
    layer->setMasksToBorder(true);
    // With no superlayer yet, no border layer can be made, so the layer has to keep the geometry
    // itself.
    EXPECT_FALSE(layer->borderLayer());
    const CATransform3D turn = CATransform3DMakeRotation(0.25, 0, 0, 1);
    layer->setBounds(CGRectMake(0, 0, 80, 40));
    layer->setAnchorPoint({0, 0});
    layer->setPosition({10, 20});
    layer->setTransform(turn);
    layer->setHidden(true);
    EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 80, 40));
    EXPECT_EQ(layer->anchorPoint(), CGPointMake(0, 0));
    EXPECT_EQ(layer->position(), CGPointMake(10, 20));
    EXPECT_EQ(layer->transform(), turn);
    EXPECT_TRUE(layer->isHidden());

    auto parent = layerAt(CGRectMake(0, 0, 200, 200));
    // Adding the layer to a superlayer creates the border layer, which takes over all five values
    // given above.
    parent->addSublayer(layer);
    auto* border = dynamic_cast<ChartBorderLayer*>(layer->borderLayer());
    ASSERT_TRUE(border);
    EXPECT_EQ(border->bounds(), CGRectMake(0, 0, 80, 40));
    EXPECT_EQ(border->anchorPoint(), CGPointMake(0, 0));
    EXPECT_EQ(border->position(), CGPointMake(10, 20));
    EXPECT_EQ(border->transform(), turn);
    EXPECT_TRUE(border->isHidden());
    // After the hand-over, the layer's own hidden flag and transform are reset so they do not
    // apply a second time inside the border layer.
    EXPECT_FALSE(layer->isHidden());
    EXPECT_EQ(layer->transform(), CATransform3DIdentity);
    // Showing the layer shows the border layer that carries it.
    layer->setHidden(false);
    EXPECT_FALSE(border->isHidden());
}

TEST_F(ChartBorderedLayerTest, TheMaskPaintsTheInnerBorderPathOrNothing)
{
    auto layer = layerAt<ChartBorderedLayer>(CGRectMake(0, 0, 20, 20));
    auto mask = std::make_shared<ChartMaskLayer>(CGRectMake(0, 0, 20, 20));
    // A ChartMaskLayer over a bordered layer whose masksToBorder is off paints nothing, so even
    // the centre pixel stays all zero.
    layer->setMask(mask);   // masksToBorder off: no inner path
    CGContextRef context = bitmap(20, 20);
    mask->renderAsVectorInContext(context);
    EXPECT_EQ(pixelAt(context, 10, 10), CGPixel{});

    // The border width is set before masking is turned on, so the installed mask paints the inner
    // path of a 4-point border.
    layer->setBorderLineStyle(lineOf(4));
    layer->setMasksToBorder(true);   // installs its own mask
    auto installed = std::dynamic_pointer_cast<ChartMaskLayer>(layer->mask());
    ASSERT_TRUE(installed);
    EXPECT_TRUE(installed->needsDisplayOnBoundsChange());
    context = bitmap(20, 20);
    installed->renderAsVectorInContext(context);
    // The centre, inside the inner border path, is painted.
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 10), pixelOf(0, 0, 0)));
    EXPECT_EQ(pixelAt(context, 1, 10), CGPixel{});   // inside the border width

    // Over a layer that is not a chart layer, the mask paints its bounds.
    auto plain = CALayer::layer();
    auto plainMask = std::make_shared<ChartMaskLayer>(CGRectMake(0, 0, 5, 5));
    plain->setMask(plainMask);
    context = bitmap(20, 20);
    plainMask->renderAsVectorInContext(context);
    EXPECT_TRUE(nearPixel(pixelAt(context, 2, 2), pixelOf(0, 0, 0)));
    EXPECT_EQ(pixelAt(context, 7, 7), CGPixel{});
}

TEST_F(ChartBorderedLayerTest, PresentationCopiesAndArchivesKeepTheStyles)
{
    auto parent = plainParent(CGRectMake(0, 0, 100, 100));
    auto layer = layerAt<ChartBorderedLayer>(CGRectMake(10, 10, 50, 40));
    layer->setBorderLineStyle(lineOf(3, ChartColor::redColor()));
    layer->setFill(ChartFill::fillWithColor(ChartColor::blueColor()));
    // inLayout is set only to see that the presentation copy carries it; it is cleared again
    // before archiving.
    layer->setInLayout(true);
    ChartBorderedLayer copy(*layer, CALayer::InitWithLayer{});
    // The copy shares the same style and fill objects, compared by pointer.
    EXPECT_EQ(copy.borderLineStyle(), layer->borderLineStyle());
    EXPECT_EQ(copy.fill(), layer->fill());
    EXPECT_TRUE(copy.inLayout());
    layer->setInLayout(false);

    parent->addSublayer(layer);
    layer->setMasksToBorder(true);
    parent->layoutIfNeeded();
    // Archiving the whole parent decodes the border layer and the masked layer together, so their
    // link can be checked.
    auto decodedParent = archivedAndDecoded<CALayer>(parent);
    ASSERT_TRUE(decodedParent);
    ASSERT_EQ(decodedParent->sublayers().size(), 1u);
    auto border = std::dynamic_pointer_cast<ChartBorderLayer>(decodedParent->sublayers()[0]);
    ASSERT_TRUE(border);
    auto decoded = border->maskedLayer();
    ASSERT_TRUE(decoded);
    // The decoded layer sits inside the decoded border layer, and that border layer holds it as
    // its masked layer.
    EXPECT_EQ(decoded->superlayer(), border.get());
    EXPECT_TRUE(decoded->masksToBorder());
    EXPECT_TRUE(std::dynamic_pointer_cast<ChartMaskLayer>(decoded->mask()));
    EXPECT_FALSE(decoded->inLayout());
    ASSERT_TRUE(decoded->borderLineStyle());
    EXPECT_EQ(decoded->borderLineStyle()->lineWidth(), 3);
    EXPECT_TRUE(decoded->borderLineStyle()->lineColor()->isEqual(ChartColor::redColor().get()));
    ASSERT_TRUE(decoded->fill());
    EXPECT_TRUE(decoded->fill()->isOpaque());
    // The parent lays out nothing on its own, so the border layer keeps the layer's original frame
    // through the round trip.
    EXPECT_EQ(border->frame(), CGRectMake(10, 10, 50, 40));
}

}  // namespace
