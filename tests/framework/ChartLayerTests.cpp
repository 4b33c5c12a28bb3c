/*
 * Checks ChartLayer's geometry, padding layout, shadow margins, cached paths, notifications, pixel
 * alignment, contents scale, descriptions, presentation copies, recursive rendering, PDF and image
 * output and archiving. Each test builds fresh layers through layerAt or PaintedLayer from the
 * shared support header. Table-driven tests loop over a local Case struct and tag every failure
 * with the case name. Notifications are observed through NotificationCounter, which counts only
 * while it lives, so the brace scopes in the redraw test decide what is counted.
 */
#include "framework/Source/ChartLayer.h"

#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableShadow.h"
#include "framework/Source/ChartShadow.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartLayerTest : public ChartStyleTest {};

// Builds a black shadow from an offset and a blur radius; the margin checks below depend on those
// two values.
std::shared_ptr<ChartShadow> shadowOf(CGSize offset, CGFloat blur)
{
    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset(offset);
    shadow->setShadowBlurRadius(blur);
    shadow->setShadowColor(ChartColor::blackColor());
    return shadow;
}

// Compares each component within 1e-9, so rectangles that pass through anchor or margin arithmetic
// still match; name tags the failing case in the output.
void expectRectNear(CGRect actual, CGRect expected, const std::string& name = "")
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << "case " << name;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << "case " << name;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << "case " << name;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << "case " << name;
}

TEST_F(ChartLayerTest, ANewLayerIsPlainTransparentAndUnpadded)
{
    // The frame keeps its origin, while bounds start at zero with the frame's size.
    auto layer = layerAt(CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(layer->frame(), CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 30, 40));
    EXPECT_EQ(layer->paddingLeft() + layer->paddingTop() + layer->paddingRight() + layer->paddingBottom(), 0.0);
    EXPECT_FALSE(layer->shadow());
    EXPECT_FALSE(layer->isOpaque());
    EXPECT_FALSE(layer->masksToBounds());
    EXPECT_FALSE(layer->needsDisplayOnBoundsChange());
    EXPECT_FALSE(layer->masksToBorder());
    EXPECT_FALSE(layer->graph());
    EXPECT_TRUE(layer->identifier().isNull());
    // A default-constructed layer has zero bounds.
    EXPECT_EQ(std::make_shared<ChartLayer>()->bounds(), CGRectZero);

    // The base handles no event.
    EXPECT_FALSE(layer->pointingDeviceDownEvent(nullptr, {1, 1}));
    // Each event method of the base returns false, so a caller would keep looking for another
    // handler.
    EXPECT_FALSE(layer->pointingDeviceUpEvent(nullptr, {1, 1}));
    EXPECT_FALSE(layer->pointingDeviceDraggedEvent(nullptr, {1, 1}));
    EXPECT_FALSE(layer->pointingDeviceCancelledEvent(nullptr));
}

TEST_F(ChartLayerTest, LayoutFitsChartSublayersIntoThePaddedBounds)
{
    struct Case {
        const char* name;
        CGSize size;
        CGFloat left, top, right, bottom;
        CGRect expected;
    };
    // Each expected rect has origin (left, bottom), since y points up, and size (width − left −
    // right, height − top − bottom): 200 − 10 − 30 = 160 and 100 − 20 − 40 = 40. The too-small
    // case clamps −10 and −30 to zero but keeps the origin. In the halves case 0.5 and 1.5 round
    // away from zero to 1 and 2, and 50 − 1.5 = 48.5 becomes 49.
    const Case cases[] = {
        {"paddings 10, 20, 30, 40", {200, 100}, 10, 20, 30, 40, CGRectMake(10, 40, 160, 40)},
        {"too small: zero size", {30, 30}, 10, 20, 30, 40, CGRectMake(10, 40, 0, 0)},
        {"halves away from zero", {100.5, 50}, 0.5, 0, 0, 1.5, CGRectMake(1, 2, 100, 49)},
        {"no padding", {64, 48}, 0, 0, 0, 0, CGRectMake(0, 0, 64, 48)},
    };
    for (const Case& c : cases) {
        auto layer = layerAt(CGRectMake(0, 0, c.size.width, c.size.height));
        layer->setPaddingLeft(c.left);
        layer->setPaddingTop(c.top);
        layer->setPaddingRight(c.right);
        layer->setPaddingBottom(c.bottom);
        auto chartSublayer = layerAt(CGRectMake(1, 2, 3, 4));
        // A plain CALayer is left where it was put: layout only places ChartLayer sublayers.
        auto plainSublayer = CALayer::layer();
        plainSublayer->setFrame(CGRectMake(1, 2, 3, 4));
        layer->addSublayer(chartSublayer);
        layer->addSublayer(plainSublayer);
        layer->layoutIfNeeded();
        EXPECT_EQ(chartSublayer->frame(), c.expected) << "case " << c.name;
        EXPECT_EQ(plainSublayer->frame(), CGRectMake(1, 2, 3, 4)) << "case " << c.name;
    }
}

TEST_F(ChartLayerTest, PaddingSettersAskForLayoutOnlyWhenTheValueChanges)
{
    auto layer = layerAt(CGRectMake(0, 0, 10, 10));
    // Laid out first so needsLayout starts false; setting a padding to its current value of zero
    // must not mark the layer again.
    layer->layoutIfNeeded();
    layer->setPaddingLeft(0);
    layer->setPaddingBottom(0);
    EXPECT_FALSE(layer->needsLayout());
    layer->setPaddingTop(2);
    EXPECT_TRUE(layer->needsLayout());
}

TEST_F(ChartLayerTest, AShadowKeepsRoomAroundTheInnerBounds)
{
    auto layer = layerAt(CGRectMake(0, 0, 10, 10));
    layer->setShadow(shadowOf({3, -4}, 2));
    // The margin is the offset's size plus the blur on each axis: 3 + 2 = 5 and 4 + 2 = 6. The
    // platform bounds then grow by twice the margin around the inner bounds: 100 + 10 = 110, 50 +
    // 12 = 62, origin (−5, −6).
    EXPECT_EQ(layer->shadowMargin(), CGSizeMake(5, 6));
    layer->setBounds(CGRectMake(0, 0, 100, 50));
    EXPECT_EQ(layer->CALayer::bounds(), CGRectMake(-5, -6, 110, 62));
    EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 100, 50));

    // The anchor point is given and read against the inner bounds.
    struct Case {
        CGPoint anchor;
        CGPoint platform;
    };
    // The platform anchor is (margin + anchor × inner size) / outer size on each axis: anchor 0
    // gives 5 / 110 and 6 / 62, anchor 1 gives (5 + 100) / 110 and (6 + 50) / 62.
    for (const Case& c : {Case{{0.5, 0.5}, {0.5, 0.5}}, Case{{0, 0}, {5.0 / 110, 6.0 / 62}}, Case{{1, 1}, {105.0 / 110, 56.0 / 62}}}) {
        layer->setAnchorPoint(c.anchor);
        EXPECT_NEAR(layer->CALayer::anchorPoint().x, c.platform.x, 1e-12) << "case anchor " << c.anchor.x;
        EXPECT_NEAR(layer->CALayer::anchorPoint().y, c.platform.y, 1e-12) << "case anchor " << c.anchor.x;
        EXPECT_NEAR(layer->anchorPoint().x, c.anchor.x, 1e-12) << "case anchor " << c.anchor.x;
        EXPECT_NEAR(layer->anchorPoint().y, c.anchor.y, 1e-12) << "case anchor " << c.anchor.x;
    }

    // A frame puts the inner rectangle where it is asked, whatever the anchor.
    layer->setAnchorPoint({0, 1});
    // setFrame takes the inner rectangle, but frame() reads back the outer one, grown by the
    // margin on every side: 20 − 5, 30 − 6, 40 + 10, 50 + 12.
    layer->setFrame(CGRectMake(20, 30, 40, 50));
    EXPECT_EQ(layer->bounds().size, CGSizeMake(40, 50));
    expectRectNear(layer->frame(), CGRectMake(15, 24, 50, 62));

    // Without a shadow nothing is converted.
    auto plain = layerAt(CGRectMake(0, 0, 100, 50));
    plain->setAnchorPoint({0.25, 0.75});
    EXPECT_EQ(plain->CALayer::anchorPoint(), CGPointMake(0.25, 0.75));
    EXPECT_EQ(ChartLayer().shadowMargin(), CGSizeZero);
}

TEST_F(ChartLayerTest, BoundsChangesAreAnnouncedOnceAndDropTheCachedPaths)
{
    auto layer = layerAt(CGRectMake(0, 0, 10, 10));
    layer->setMasksToBounds(true);
    layer->setCornerRadius(2);
    // Counts only the bounds notifications whose sender is this layer, passed as a const
    // ChartLayer pointer.
    NotificationCounter changes(ChartLayerBoundsDidChangeNotification, static_cast<const ChartLayer*>(layer.get()));
    CGPathRef first = layer->maskingPath();
    ASSERT_TRUE(first);
    EXPECT_EQ(layer->maskingPath(), first);   // cached
    // The second call repeats the same rectangle, so it posts nothing and the count stays at one.
    layer->setBounds(CGRectMake(0, 0, 20, 10));
    layer->setBounds(CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(changes.count, 1);
    // The bounds change dropped the cached outer border path; the masking path asked for next is
    // rebuilt at the new 20 × 10 size, and that rebuild is why the outer border path exists again
    // after the unchanged radius.
    EXPECT_FALSE(layer->outerBorderPath());
    expectRectNear(CGPathGetPathBoundingBox(layer->maskingPath()), CGRectMake(0, 0, 20, 10));
    layer->setCornerRadius(2);   // unchanged: the cache stays
    EXPECT_TRUE(layer->outerBorderPath());
    // A different radius drops the cached path again.
    layer->setCornerRadius(3);
    EXPECT_FALSE(layer->outerBorderPath());

    layer->setMasksToBounds(false);
    EXPECT_FALSE(layer->maskingPath());
    EXPECT_FALSE(layer->sublayerMaskingPath());   // the base never makes one
}

TEST_F(ChartLayerTest, RedrawIsAnnouncedToTheGraphWhileItLives)
{
    auto layer = layerAt(CGRectMake(0, 0, 10, 10));
    auto graph = std::make_shared<ChartGraph>(CGRectMake(0, 0, 10, 10));
    {
        // With no graph set, neither call posts a redraw notification.
        NotificationCounter redraws(ChartGraphNeedsRedrawNotification, nullptr);
        layer->setNeedsDisplay();
        layer->setNeedsLayout();
        EXPECT_EQ(redraws.count, 0);
    }
    layer->setGraph(graph);
    EXPECT_EQ(layer->graph(), graph);
    {
        // With the graph set, setNeedsDisplay and setNeedsLayout each post one notification from
        // the graph, hence two.
        NotificationCounter redraws(ChartGraphNeedsRedrawNotification, static_cast<const ChartLayer*>(graph.get()));
        layer->setNeedsDisplay();
        layer->setNeedsLayout();
        EXPECT_EQ(redraws.count, 2);
    }
    // Once the test's pointer is released, graph() returns null: the layer does not keep its graph
    // alive and no longer posts redraws.
    graph.reset();
    {
        NotificationCounter redraws(ChartGraphNeedsRedrawNotification, nullptr);
        layer->setNeedsDisplay();
        EXPECT_EQ(redraws.count, 0);
        EXPECT_FALSE(layer->graph());
    }
}

TEST_F(ChartLayerTest, PixelAlignmentPutsTheBoundsOnDevicePixels)
{
    struct Case {
        const char* name;
        CGFloat scale;
        CGSize size;
        CGPoint anchor;
        CATransform3D transform;
        CGPoint position;
        CGPoint expected;
    };
    const CATransform3D quarterTurn = CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1);
    // The position moves so that the bounds' origin, position minus the rotated anchor offset,
    // lands on a multiple of 1 / scale. Size 11 at 20.3: 20.3 − 5.5 = 14.8 → 15, position 20.5.
    // Size 10 at 20.5: 15.5 rounds down to 15, position 20. A quarter turn swaps the (2.5, 10)
    // offset to (10, 2.5), so at scale 1 y keeps its .5 (7.5), while at scale 2 4.7 rounds to 4.5,
    // giving 7. The 0.3 turn rounds the position itself to half points.
    const Case cases[] = {
        {"scale 2, odd size", 2, {11, 11}, {0.5, 0.5}, CATransform3DIdentity, {20.3, 20.3}, {20.5, 20.5}},
        {"scale 1, odd size", 1, {11, 11}, {0.5, 0.5}, CATransform3DIdentity, {20.3, 20.9}, {20.5, 20.5}},
        {"scale 1, halves go down", 1, {10, 10}, {0.5, 0.5}, CATransform3DIdentity, {20.5, 21.5}, {20, 21}},
        {"scale 1, corner anchor", 1, {10, 10}, {0, 0}, CATransform3DIdentity, {3.7, -3.7}, {4, -4}},
        {"quarter turn swaps the anchor offset", 1, {10, 20}, {0.25, 0.5}, quarterTurn, {7.2, 7.2}, {7, 7.5}},
        {"quarter turn at scale 2", 2, {10, 20}, {0.25, 0.5}, quarterTurn, {7.2, 7.2}, {7, 7}},
        {"another turn rounds the position", 2, {10, 20}, {0.5, 0.5}, CATransform3DMakeRotation(0.3, 0, 0, 1), {7.3, 7.2},
         {7.5, 7}},
    };
    for (const Case& c : cases) {
        auto layer = layerAt(CGRectMake(0, 0, c.size.width, c.size.height));
        layer->setContentsScale(c.scale);
        layer->setAnchorPoint(c.anchor);
        layer->setTransform(c.transform);
        layer->setPosition(c.position);
        layer->pixelAlign();
        EXPECT_NEAR(layer->position().x, c.expected.x, 1e-9) << "case " << c.name;
        EXPECT_NEAR(layer->position().y, c.expected.y, 1e-9) << "case " << c.name;
    }
}

TEST_F(ChartLayerTest, ContentsScaleMustBePositiveAndPassesDownTheTree)
{
    auto root = layerAt(CGRectMake(0, 0, 10, 10));
    auto child = layerAt(CGRectMake(0, 0, 5, 5));
    auto grandchild = layerAt(CGRectMake(0, 0, 2, 2));
    auto plain = CALayer::layer();
    child->addSublayer(grandchild);
    root->addSublayer(child);
    root->addSublayer(plain);
    root->setContentsScale(2);
    EXPECT_EQ(child->contentsScale(), 2);
    EXPECT_EQ(grandchild->contentsScale(), 2);
    // The plain CALayer keeps scale 1; only ChartLayers down the tree take the new scale, and they
    // are marked for display.
    EXPECT_EQ(plain->contentsScale(), 1);
    EXPECT_TRUE(grandchild->needsDisplay());

    // Every way of adding hands the scale to a chart layer.
    auto added = {layerAt(CGRectZero), layerAt(CGRectZero), layerAt(CGRectZero), layerAt(CGRectZero), layerAt(CGRectZero)};
    auto it = added.begin();
    root->insertSublayer(*it++, 0);
    root->insertSublayerBelow(*it++, child.get());
    root->insertSublayerAbove(*it++, child.get());
    root->replaceSublayer(plain.get(), *it++);
    root->setSublayers({*it});
    for (const auto& layer : added) EXPECT_EQ(layer->contentsScale(), 2);

    // Layout and display are cleared first, so the next check shows that setting the same scale
    // again marks nothing.
    root->layoutIfNeeded();
    root->displayIfNeeded();
    ASSERT_FALSE(root->needsDisplay());
    root->setContentsScale(2);
    EXPECT_FALSE(root->needsDisplay());
    // Zero and negative scales both throw the precondition exception, and the stored scale stays
    // at 2 afterwards.
    for (CGFloat bad : {0.0, -1.0}) {
        try {
            root->setContentsScale(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newContentsScale > 0.0");
        }
    }
    EXPECT_EQ(root->contentsScale(), 2);
}

TEST_F(ChartLayerTest, ShowingAHiddenLayerRedisplaysIt)
{
    auto layer = layerAt(CGRectMake(0, 0, 10, 10));
    layer->setHidden(true);
    EXPECT_TRUE(layer->isHidden());
    // Hiding does not mark the layer for display; showing it again does.
    EXPECT_FALSE(layer->needsDisplay());
    layer->setHidden(false);
    EXPECT_TRUE(layer->needsDisplay());
}

TEST_F(ChartLayerTest, DescriptionsNameTheBoundsAndTheTree)
{
    auto layer = layerAt(CGRectMake(0, 0, 30, 20));
    // The description holds the class name, a hex address and the bounds as {{x, y}, {width,
    // height}}.
    EXPECT_TRUE(std::regex_match(layer->description(),
                                 std::regex(R"(<<ChartLayer: 0x[0-9a-f]+> bounds: \{\{0, 0\}, \{30, 20\}\}>)")))
        << layer->description();

    auto plainA = CALayer::layer(), plainB = CALayer::layer();
    layer->addSublayer(plainA);
    layer->addSublayer(plainB);
    // Plain CALayer sublayers are listed on their own lines with no indent; ChartLayer sublayers
    // are indented with ".   " for each level of depth, as the next tree shows.
    EXPECT_EQ(layer->subLayersAtIndex(0), layer->description() + "\n" + plainA->description() + "\n" + plainB->description());

    auto chartSublayer = layerAt(CGRectMake(0, 0, 1, 1));
    auto deeper = layerAt(CGRectMake(0, 0, 2, 2));
    chartSublayer->addSublayer(deeper);
    layer->setSublayers({chartSublayer});
    const std::string tree = layer->description() + "\n.   " + chartSublayer->description() + "\n.   .   " + deeper->description();
    EXPECT_EQ(layer->subLayersAtIndex(0), tree);

    std::string logged;
    // The sink collects NSLog output, so the logged tree can be searched for under its "Layer
    // tree:" heading.
    NSLogSetSink([&](const std::string& line) { logged += line; });
    layer->logLayers();
    EXPECT_NE(logged.find("Layer tree:\n" + tree), std::string::npos) << logged;
}

TEST_F(ChartLayerTest, APresentationCopyTakesTheChartFields)
{
    auto graph = std::make_shared<ChartGraph>();
    auto layer = layerAt(CGRectMake(5, 6, 70, 80));
    layer->setPaddingLeft(1);
    layer->setPaddingTop(2);
    layer->setPaddingRight(3);
    layer->setPaddingBottom(4);
    layer->setMasksToBorder(true);
    layer->setShadow(shadowOf({1, 1}, 0));
    layer->setGraph(graph);
    layer->setIdentifier(Value("plot"));
    layer->setRenderingRecursively(true);
    layer->setUseFastRendering(true);
    layer->setMasksToBounds(true);
    CGPathRef path = layer->maskingPath();

    // The InitWithLayer tag selects the presentation-copy constructor.
    ChartLayer copy(*layer, CALayer::InitWithLayer{});
    EXPECT_EQ(copy.frame(), layer->frame());
    EXPECT_EQ(copy.bounds(), layer->bounds());
    EXPECT_EQ(copy.paddingLeft(), 1);
    EXPECT_EQ(copy.paddingTop(), 2);
    EXPECT_EQ(copy.paddingRight(), 3);
    EXPECT_EQ(copy.paddingBottom(), 4);
    EXPECT_TRUE(copy.masksToBorder());
    EXPECT_EQ(copy.shadow(), layer->shadow());   // the same object
    EXPECT_EQ(copy.graph(), graph);
    EXPECT_EQ(copy.identifier(), Value("plot"));
    EXPECT_TRUE(copy.isRenderingRecursively());
    // The fast-rendering flag is not carried over. The path cached by the earlier maskingPath call
    // comes back as the copy's outer border path, and no sublayers are copied.
    EXPECT_FALSE(copy.useFastRendering());
    EXPECT_EQ(copy.outerBorderPath(), path);
    EXPECT_TRUE(copy.sublayers().empty());
}

TEST_F(ChartLayerTest, RecursiveRenderingDrawsTheVisibleTreeInPlace)
{
    auto root = std::make_shared<PaintedLayer>(CGRectMake(0, 0, 40, 30), CGColorCreateGenericRGB(1, 1, 1, 1));
    auto blue = std::make_shared<PaintedLayer>(CGRectMake(5, 5, 10, 10), CGColorCreateGenericRGB(0, 0, 1, 1));
    auto hidden = std::make_shared<PaintedLayer>(CGRectMake(20, 5, 10, 10), CGColorCreateGenericRGB(1, 0, 0, 1));
    auto underHidden = std::make_shared<PaintedLayer>(CGRectMake(0, 0, 5, 5), CGColorCreateGenericRGB(0, 1, 0, 1));
    hidden->addSublayer(underHidden);
    hidden->setHidden(true);
    root->addSublayer(blue);
    root->addSublayer(hidden);
    // Half outside its parent, which masks to its bounds.
    auto spill = std::make_shared<PaintedLayer>(CGRectMake(5, -5, 5, 10), CGColorCreateGenericRGB(0, 1, 0, 1));
    blue->setMasksToBounds(true);
    blue->addSublayer(spill);

    CGContextRef context = bitmap(40, 30);
    root->recursivelyRenderInContext(context);
    // Points are in the root's coordinates, y up. Blue covers 5–15 on both axes; spill covers x
    // 10–15 and y 0–10, but blue clips it to y 5 and above.
    EXPECT_TRUE(nearPixel(pixelAt(context, 1, 1), pixelOf(1, 1, 1)));
    EXPECT_TRUE(nearPixel(pixelAt(context, 7, 12), pixelOf(0, 0, 1)));
    EXPECT_TRUE(nearPixel(pixelAt(context, 12, 7), pixelOf(0, 1, 0)));   // spill inside blue
    EXPECT_TRUE(nearPixel(pixelAt(context, 12, 2), pixelOf(1, 1, 1)));   // spill clipped away
    EXPECT_TRUE(nearPixel(pixelAt(context, 22, 7), pixelOf(1, 1, 1)));   // hidden, sublayer and all
    // The hidden layer's sublayer is never drawn at all: the whole hidden subtree is skipped, not
    // only covered.
    EXPECT_EQ(underHidden->renders, 0);
    // The recursive-rendering flag is clear again after the render.
    EXPECT_FALSE(root->isRenderingRecursively());
}

TEST_F(ChartLayerTest, RecursiveRenderingAppliesTransformsAboutTheAnchorPoint)
{
    auto root = std::make_shared<PaintedLayer>(CGRectMake(0, 0, 40, 40), CGColorCreateGenericRGB(1, 1, 1, 1));
    auto bar = std::make_shared<PaintedLayer>(CGRectMake(10, 18, 20, 4), CGColorCreateGenericRGB(0, 0, 1, 1));
    bar->setTransform(CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1));
    root->addSublayer(bar);
    CGContextRef context = bitmap(40, 40);
    root->recursivelyRenderInContext(context);
    // Turned about its centre (20, 20): now upright from y 10 to 30.
    EXPECT_TRUE(nearPixel(pixelAt(context, 20, 12), pixelOf(0, 0, 1)));
    EXPECT_TRUE(nearPixel(pixelAt(context, 20, 28), pixelOf(0, 0, 1)));
    // (12, 20) lay on the unturned bar, so white there shows it was turned and not also drawn in
    // place.
    EXPECT_TRUE(nearPixel(pixelAt(context, 12, 20), pixelOf(1, 1, 1)));
}

TEST_F(ChartLayerTest, PDFAndImageShowTheLayerUpright)
{
    auto root = std::make_shared<PaintedLayer>(CGRectMake(0, 0, 20, 10), CGColorCreateGenericRGB(1, 1, 1, 1));
    // Laid out into the lower half (y up) by the padding.
    root->setPaddingTop(5);
    root->addSublayer(std::make_shared<PaintedLayer>(CGRectZero, CGColorCreateGenericRGB(0, 0, 1, 1)));
    const std::vector<uint8_t> pdf = root->dataForPDFRepresentationOfLayer();
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");

    std::shared_ptr<UIImage> image = ChartPlatformSpecificLayerExtensions::imageOfLayer(*root);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(20, 10));
    const CGImageRef& pixels = image->CGImage();
    // The image scale turns point rows into pixel rows; with y down in the image, row 8 of 10 is
    // near the bottom, where the blue lower half of the layer lands.
    const size_t scale = size_t(image->scale());
    // The layer's bottom half (y up) is blue: the lower rows of the image.
    EXPECT_TRUE(nearPixel(CGImageGetPixel(pixels, 2, 8 * scale), pixelOf(0, 0, 1)));
    EXPECT_TRUE(nearPixel(CGImageGetPixel(pixels, 2, 2 * scale), pixelOf(1, 1, 1)));
}

TEST_F(ChartLayerTest, ArchivesKeepTheChartFieldsAndTheGraphOnlyWithIt)
{
    auto graph = std::make_shared<ChartGraph>(CGRectMake(0, 0, 100, 100));
    auto layer = layerAt(CGRectMake(1, 2, 30, 40));
    layer->setPaddingLeft(1.5);
    layer->setPaddingTop(2.5);
    layer->setPaddingRight(3.5);
    layer->setPaddingBottom(4.5);
    layer->setMasksToBorder(true);
    layer->setShadow(shadowOf({2, -2}, 1));
    layer->setIdentifier(Value("scatter"));
    layer->setGraph(graph);
    // The layer is tied to the graph both as its graph and as its sublayer, so the two archives
    // below differ.
    graph->addSublayer(layer);

    // Alone, the layer does not take its graph along.
    auto alone = archivedAndDecoded<ChartLayer>(layer);
    ASSERT_TRUE(alone);
    EXPECT_EQ(typeid(*alone), typeid(ChartLayer));
    EXPECT_FALSE(alone->graph());
    EXPECT_EQ(alone->paddingLeft(), 1.5);
    EXPECT_EQ(alone->paddingTop(), 2.5);
    EXPECT_EQ(alone->paddingRight(), 3.5);
    EXPECT_EQ(alone->paddingBottom(), 4.5);
    EXPECT_TRUE(alone->masksToBorder());
    ASSERT_TRUE(alone->shadow());
    EXPECT_EQ(alone->shadow()->shadowOffset(), CGSizeMake(2, -2));
    EXPECT_EQ(alone->identifier(), Value("scatter"));
    EXPECT_EQ(alone->frame(), layer->frame());
    EXPECT_EQ(alone->bounds(), layer->bounds());
    // Transient state is not archived: the recursion flag is off and no border path is cached.
    EXPECT_FALSE(alone->isRenderingRecursively());
    EXPECT_FALSE(alone->outerBorderPath());

    // Within the graph's archive, the layer points at the decoded graph, which owns it.
    auto decodedGraph = archivedAndDecoded<ChartGraph>(graph);
    ASSERT_TRUE(decodedGraph);
    ASSERT_EQ(decodedGraph->sublayers().size(), 1u);
    auto decodedLayer = std::dynamic_pointer_cast<ChartLayer>(decodedGraph->sublayers()[0]);
    ASSERT_TRUE(decodedLayer);
    EXPECT_EQ(decodedLayer->graph(), decodedGraph);
    EXPECT_EQ(decodedLayer->superlayer(), decodedGraph.get());
}

}  // namespace
