#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CALayer.h"
#include "platform/graphics/CATransaction.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kLayerPi = std::numbers::pi;

class Layer : public TrxTest {};

void expectPoint(CGPoint actual, CGPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

std::shared_ptr<CALayer> layerWith(CGRect frame, CGColorRef color = nullptr)
{
    auto l = CALayer::layer();
    l->setFrame(frame);
    l->setBackgroundColor(std::move(color));
    return l;
}

// Counts the delegate's drawing and layout calls, and fills the bounds when drawing.
class CountingDelegate : public CALayerDelegate {
public:
    int draws = 0, layouts = 0;
    CGAffineTransform lastCTM;
    CGColorRef fill = CGColorCreateGenericRGB(0, 0.5, 0, 1);
    std::function<void(CALayer*)> onLayout;

    void drawLayerInContext(CALayer* layer, const CGContextRef& ctx) override
    {
        ++draws;
        lastCTM = CGContextGetCTM(ctx);
        CGContextSetFillColorWithColor(ctx, fill);
        CGContextFillEllipseInRect(ctx, layer->bounds());
    }
    void layoutSublayersOfLayer(CALayer* layer) override
    {
        ++layouts;
        if (onLayout) onLayout(layer);
    }
};

TEST_F(Layer, FrameFollowsBoundsPositionAnchorAndTransform)
{
    auto l = CALayer::layer();
    l->setBounds(CGRectMake(0, 0, 100, 50));
    l->setPosition({100, 100});
    EXPECT_EQ(l->frame(), CGRectMake(50, 75, 100, 50));
    l->setAnchorPoint({0, 0});
    EXPECT_EQ(l->frame(), CGRectMake(100, 100, 100, 50));
    l->setFrame(CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(l->position(), CGPointMake(10, 20));
    EXPECT_EQ(l->bounds(), CGRectMake(0, 0, 30, 40));
    l->setAnchorPoint({0.5, 0.5});
    l->setPosition({25, 40});
    l->setTransform(CATransform3DMakeRotation(kLayerPi / 2, 0, 0, 1));
    CGRect rotated = l->frame();
    EXPECT_NEAR(rotated.size.width, 40, 1e-9);
    EXPECT_NEAR(rotated.size.height, 30, 1e-9);
    EXPECT_NEAR(rotated.origin.x, 5, 1e-9);
}

TEST_F(Layer, PointsConvertThroughNestedTransformedLayers)
{
    auto root = layerWith(CGRectMake(0, 0, 300, 300));
    auto a = layerWith(CGRectMake(50, 75, 100, 50));
    auto b = CALayer::layer();
    b->setBounds(CGRectMake(0, 0, 20, 10));
    b->setPosition({50, 25});
    b->setTransform(CATransform3DMakeRotation(kLayerPi / 2, 0, 0, 1));
    root->addSublayer(a);
    a->addSublayer(b);

    // B's corner: (-10, -5) from its anchor, turned a quarter to (5, -10), placed at (50, 25) in A,
    // which lies at (50, 75) in the root.
    expectPoint(b->convertPointToLayer({0, 0}, a.get()), {55, 15});
    expectPoint(b->convertPointToLayer({0, 0}, root.get()), {105, 90});
    expectPoint(root->convertPointToLayer({105, 90}, b.get()), {0, 0});
    expectPoint(b->convertPointFromLayer({105, 90}, nullptr), {0, 0});

    // A sublayer transform on the root (the chart's flip) turns about the root's anchor point.
    root->setSublayerTransform(CATransform3DMakeScale(1, -1, 1));
    expectPoint(b->convertPointToLayer({0, 0}, root.get()), {105, 210});
    expectPoint(b->convertPointFromLayer({105, 210}, root.get()), {0, 0});
    // Between siblings' descendants the conversion passes through the common ancestor.
    auto c = layerWith(CGRectMake(200, 200, 50, 50));
    root->addSublayer(c);
    expectPoint(c->convertPointFromLayer({0, 0}, b.get()), {-95, -110});
    CGRect r = b->convertRectToLayer(b->bounds(), a.get());
    EXPECT_NEAR(r.origin.x, 45, 1e-9);
    EXPECT_NEAR(r.origin.y, 15, 1e-9);
    EXPECT_NEAR(r.size.width, 10, 1e-9);
    EXPECT_NEAR(r.size.height, 20, 1e-9);
}

TEST_F(Layer, HitTestingFindsTheTopmostVisibleLayer)
{
    auto root = layerWith(CGRectMake(0, 0, 100, 100));
    auto clip = layerWith(CGRectMake(10, 10, 40, 40));
    clip->setMasksToBounds(true);
    auto inner = layerWith(CGRectMake(20, 20, 40, 40));   // reaches past clip's bounds
    auto top = layerWith(CGRectMake(0, 0, 30, 30));
    root->addSublayer(clip);
    clip->addSublayer(inner);
    root->addSublayer(top);

    EXPECT_EQ(root->hitTest({5, 5}), top.get());
    EXPECT_EQ(root->hitTest({45, 45}), inner.get());
    EXPECT_EQ(root->hitTest({55, 55}), root.get());   // inner is cut off outside clip
    top->setHidden(true);
    EXPECT_EQ(root->hitTest({15, 15}), clip.get());
    EXPECT_EQ(root->hitTest({150, 5}), nullptr);
    EXPECT_TRUE(inner->containsPoint({0, 0}));
    EXPECT_FALSE(inner->containsPoint({40, 0}));
}

TEST_F(Layer, SublayerListOperations)
{
    auto root = CALayer::layer();
    auto a = CALayer::layer(), b = CALayer::layer(), c = CALayer::layer(), d = CALayer::layer();
    root->addSublayer(a);
    root->addSublayer(c);
    root->insertSublayerBelow(b, c.get());
    root->insertSublayer(d, 0);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<CALayer>>{d, a, b, c}));
    root->insertSublayerAbove(d, c.get());
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<CALayer>>{a, b, c, d}));
    EXPECT_EQ(d->superlayer(), root.get());

    auto e = CALayer::layer();
    root->replaceSublayer(b.get(), e);
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<CALayer>>{a, e, c, d}));
    EXPECT_EQ(b->superlayer(), nullptr);

    // Moving a layer takes it out of its former superlayer; a cycle is refused.
    a->addSublayer(c);
    EXPECT_EQ(root->sublayers().size(), 3u);
    EXPECT_EQ(c->superlayer(), a.get());
    c->addSublayer(root);
    EXPECT_EQ(root->superlayer(), nullptr);

    // A layer owned only by its superlayer survives its own removal call.
    std::weak_ptr<CALayer> weak = e;
    e.reset();
    weak.lock()->removeFromSuperlayer();
    EXPECT_TRUE(weak.expired());

    auto mask = CALayer::layer();
    a->setMask(mask);
    EXPECT_EQ(mask->superlayer(), a.get());
    EXPECT_TRUE(a->sublayers().size() == 1);
    mask->removeFromSuperlayer();
    EXPECT_EQ(a->mask(), nullptr);
}

TEST_F(Layer, DisplayAndLayoutWaitForTheCommitAndRunOncePerMark)
{
    int scheduled = 0;
    CATransaction::setNeedsCommitHandler([&] { ++scheduled; });
    CountingDelegate delegate;
    auto root = layerWith(CGRectMake(0, 0, 40, 40));
    auto child = layerWith(CGRectMake(5, 5, 20, 10));
    child->setDelegate(&delegate);
    child->setContentsScale(2);
    root->setDelegate(&delegate);
    root->addSublayer(child);
    CATransaction::commit(*root);
    EXPECT_EQ(delegate.layouts, 2);   // the root for its new sublayer, the child for its new size
    EXPECT_EQ(delegate.draws, 0);     // nothing asked for display yet
    scheduled = 0;

    child->setNeedsDisplay();
    child->setNeedsDisplay();
    EXPECT_EQ(scheduled, 1);
    EXPECT_TRUE(CATransaction::needsCommit());
    EXPECT_EQ(delegate.draws, 0);
    CATransaction::commit(*root);
    EXPECT_EQ(delegate.draws, 1);
    EXPECT_EQ(delegate.lastCTM, CGAffineTransformMakeScale(2, 2));   // flipped, at the contents scale
    EXPECT_FALSE(CATransaction::needsCommit());

    // Rendering an unchanged tree draws the cached content without redrawing it.
    for (int frame = 0; frame < 3; ++frame) {
        UIGraphicsBeginImageContextWithOptions({40, 40}, false, 1);
        root->renderInContext(UIGraphicsGetCurrentContext());
        UIGraphicsEndImageContext();
    }
    EXPECT_EQ(delegate.draws, 1);

    // A resize redraws only when the layer asks for it.
    child->setBounds(CGRectMake(0, 0, 30, 10));
    CATransaction::commit(*root);
    EXPECT_EQ(delegate.draws, 1);
    child->setNeedsDisplayOnBoundsChange(true);
    child->setBounds(CGRectMake(0, 0, 20, 10));
    CATransaction::commit(*root);
    EXPECT_EQ(delegate.draws, 2);

    // Marks made while laying out are drawn in the same commit.
    delegate.onLayout = [&](CALayer*) { child->setNeedsDisplay(); };
    root->setNeedsLayout();
    CATransaction::commit(*root);
    EXPECT_EQ(delegate.draws, 3);
    EXPECT_FALSE(CATransaction::needsCommit());
    child->setDelegate(nullptr);
    root->setDelegate(nullptr);
}

// Two roots committed in turn in one frame, as two windows are. A layer marked for layout after it was
// laid out is laid out again in the same commit; one that marks itself on every layout is laid out a
// bounded number of times and asks for no further frame, whichever root commits first. A mark on the
// other root asks for a frame.
TEST_F(Layer, ACommitSettlesLayoutMarksOfItsOwnTree)
{
    int scheduled = 0;
    CATransaction::setNeedsCommitHandler([&] { ++scheduled; });
    CountingDelegate first, second;
    auto rootA = layerWith(CGRectMake(0, 0, 40, 40));
    auto rootB = layerWith(CGRectMake(0, 0, 40, 40));
    rootA->setDelegate(&first);
    rootB->setDelegate(&second);

    // The first layout adds a sublayer to the root itself, which marks the root again.
    first.onLayout = [](CALayer* layer) {
        if (layer->sublayers().empty()) layer->addSublayer(CALayer::layer());
    };
    rootA->setNeedsLayout();
    EXPECT_EQ(scheduled, 1);
    CATransaction::commit(*rootA);
    EXPECT_EQ(first.layouts, 2);
    EXPECT_FALSE(rootA->needsLayout());
    EXPECT_FALSE(CATransaction::needsCommit());

    // Layouts that always mark themselves: a few passes a commit, and no frame asked for.
    first.layouts = 0;
    first.onLayout = second.onLayout = [](CALayer* layer) { layer->setNeedsLayout(); };
    rootA->setNeedsLayout();
    rootB->setNeedsLayout();
    EXPECT_EQ(scheduled, 2);
    for (int frame = 1; frame <= 3; ++frame) {
        CATransaction::commit(*rootA);
        CATransaction::commit(*rootB);
        EXPECT_EQ(scheduled, 2) << "frame " << frame;
        EXPECT_FALSE(CATransaction::needsCommit());
        EXPECT_TRUE(rootA->needsLayout());
        EXPECT_EQ(first.layouts, 4 * frame);
        EXPECT_EQ(second.layouts, 4 * frame);
    }

    // The second root's layout marks the first, committed before it in this frame: a frame is due.
    first.onLayout = nullptr;
    CATransaction::commit(*rootA);
    second.onLayout = [&](CALayer*) { rootA->setNeedsDisplay(); };
    rootB->setNeedsLayout();
    scheduled = 0;
    CATransaction::commit(*rootB);
    EXPECT_EQ(scheduled, 1);
    EXPECT_TRUE(CATransaction::needsCommit());
    rootA->setDelegate(nullptr);
    rootB->setDelegate(nullptr);
}

// The green of CountingDelegate's ellipse at a layer's centre, rendered from `root`.
CGPixel centreOf(CALayer& root, CGPoint centre)
{
    UIGraphicsBeginImageContextWithOptions({40, 40}, true, 1);
    root.renderInContext(UIGraphicsGetCurrentContext());
    CGImageRef image = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    return CGImageGetPixel(image, size_t(centre.x), size_t(centre.y));
}

// Without drawing on commit (the headless front end), commits only lay out: however often a layer is
// marked, it is drawn once, when something renders it, and shows the state of that moment.
TEST_F(Layer, WithoutDrawingOnCommitAMarkedLayerIsDrawnWhenRendered)
{
    CountingDelegate delegate;
    auto root = layerWith(CGRectMake(0, 0, 40, 40));
    auto child = layerWith(CGRectMake(5, 5, 20, 10));
    child->setDelegate(&delegate);
    root->setDelegate(&delegate);
    root->addSublayer(child);
    CATransaction::setDrawsOnCommit(false);
    for (int frame = 0; frame < 20; ++frame) {
        child->setNeedsDisplay();
        root->setNeedsLayout();
        CATransaction::commit(*root);
    }
    CATransaction::setDrawsOnCommit(true);
    EXPECT_GT(delegate.layouts, 20);
    EXPECT_EQ(delegate.draws, 0);
    EXPECT_TRUE(child->needsDisplay());
    EXPECT_FALSE(CATransaction::needsCommit());

    delegate.fill = CGColorCreateGenericRGB(1, 0, 0, 1);
    const CGPixel drawn = centreOf(*root, {15, 10});
    EXPECT_EQ(delegate.draws, 1);
    EXPECT_FALSE(child->needsDisplay());
    EXPECT_GT(drawn.r, 200);   // the child's ellipse in the colour of the moment it was rendered
    EXPECT_EQ(drawn.g, 0);
    child->setDelegate(nullptr);
    root->setDelegate(nullptr);
}

// What a layer drew is kept while it stays in the tree, also when it only moves (a reorder, a new
// superlayer); one removed from the tree gives its drawing up, with its sublayers', and draws again when
// it is shown again, looking as before.
TEST_F(Layer, ARemovedLayerDrawsAgainWhenShownAMovedOneDoesNot)
{
    CountingDelegate outer, inner;
    auto root = layerWith(CGRectMake(0, 0, 40, 40));
    auto other = layerWith(CGRectMake(0, 0, 40, 40));
    auto sibling = layerWith(CGRectMake(0, 0, 4, 4));
    auto child = layerWith(CGRectMake(10, 10, 20, 20));
    auto grandchild = layerWith(CGRectMake(5, 5, 10, 10));
    child->setDelegate(&outer);
    grandchild->setDelegate(&inner);
    child->addSublayer(grandchild);
    root->addSublayer(sibling);
    root->addSublayer(child);
    root->addSublayer(other);
    child->setNeedsDisplay();
    grandchild->setNeedsDisplay();
    const CGPixel drawn = centreOf(*root, {20, 20});
    EXPECT_EQ(outer.draws, 1);
    EXPECT_EQ(inner.draws, 1);
    EXPECT_GT(drawn.g, 100);   // the ellipse, over the black of an opaque picture
    EXPECT_EQ(drawn.r, 0);

    root->insertSublayerBelow(child, sibling.get());   // a reorder
    other->addSublayer(child);                         // a new superlayer, straight from the old
    EXPECT_EQ(centreOf(*root, {20, 20}), drawn);
    EXPECT_EQ(outer.draws, 1);
    EXPECT_EQ(inner.draws, 1);

    child->removeFromSuperlayer();
    root->addSublayer(child);
    EXPECT_EQ(centreOf(*root, {20, 20}), drawn);
    EXPECT_EQ(outer.draws, 2);
    EXPECT_EQ(inner.draws, 2);

    // Replaced and set aside by a new list of sublayers alike.
    root->replaceSublayer(child.get(), CALayer::layer());
    root->setSublayers({child});
    EXPECT_EQ(centreOf(*root, {20, 20}), drawn);
    EXPECT_EQ(outer.draws, 3);
    EXPECT_EQ(inner.draws, 3);
    child->setDelegate(nullptr);
    grandchild->setDelegate(nullptr);
}

// A layer that draws by overriding drawInContext: a bar across its top.
class BarLayer : public CALayer {
public:
    void drawInContext(const CGContextRef& ctx) override
    {
        CGContextSetRGBFillColor(ctx, 0.9, 0.5, 0, 1);
        CGContextFillRect(ctx, CGRectMake(0, 0, bounds().size.width, 6));
    }
};

TEST_F(Layer, TreeRendersAsTheReference)
{
    auto root = layerWith(CGRectMake(0, 0, 120, 90), CGColorCreateGenericRGB(0.95, 0.95, 0.9, 1));

    // Rounded, clipping, bordered card with a sublayer reaching out of it.
    auto card = layerWith(CGRectMake(8, 8, 50, 40), CGColorCreateGenericRGB(0.2, 0.4, 0.8, 1));
    card->setCornerRadius(10);
    card->setMasksToBounds(true);
    card->setBorderWidth(2);
    card->setBorderColor(CGColorCreateGenericRGB(0.1, 0.1, 0.3, 1));
    card->addSublayer(layerWith(CGRectMake(30, 20, 40, 40), CGColorCreateGenericRGB(1, 0.8, 0, 1)));
    root->addSublayer(card);

    // Half-transparent overlapping pair in a faded group.
    auto group = layerWith(CGRectMake(66, 8, 46, 40));
    group->setOpacity(0.5);
    group->addSublayer(layerWith(CGRectMake(0, 0, 30, 30), CGColorCreateGenericRGB(1, 0, 0, 1)));
    group->addSublayer(layerWith(CGRectMake(16, 10, 30, 30), CGColorCreateGenericRGB(0, 0.6, 0, 1)));
    root->addSublayer(group);

    // A rotated layer with drawn content, and a hidden one.
    auto bar = std::make_shared<BarLayer>();
    bar->setFrame(CGRectMake(10, 60, 40, 20));
    bar->setBackgroundColor(CGColorCreateGenericRGB(0.3, 0.3, 0.3, 1));
    bar->setTransform(CATransform3DMakeRotation(kLayerPi / 8, 0, 0, 1));
    bar->setContentsScale(2);
    bar->setNeedsDisplay();
    root->addSublayer(bar);
    auto hidden = layerWith(CGRectMake(0, 0, 120, 90), CGColorCreateGenericRGB(1, 0, 1, 1));
    hidden->setHidden(true);
    root->addSublayer(hidden);

    // A layer masked by a circle drawn by its mask layer's delegate.
    CountingDelegate circle;
    circle.fill = CGColorCreateGenericRGB(0, 0, 0, 1);
    auto masked = layerWith(CGRectMake(70, 54, 40, 30), CGColorCreateGenericRGB(0.6, 0.1, 0.6, 1));
    auto mask = layerWith(CGRectMake(5, 0, 30, 30));
    mask->setDelegate(&circle);
    mask->setNeedsDisplay();
    masked->setMask(mask);
    root->addSublayer(masked);

    CATransaction::commit(*root);
    UIGraphicsBeginImageContextWithOptions({120, 90}, false, 2);
    root->renderInContext(UIGraphicsGetCurrentContext());
    CGImageRef image = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    mask->setDelegate(nullptr);
    EXPECT_TRUE(matchesReferenceImage(image, "platform/graphics/layers.png"));

    // The faded group composites once: its overlap is no darker than its single parts.
    CGPixel red = CGImageGetPixel(image, 2 * 70, 2 * 12);
    CGPixel overlap = CGImageGetPixel(image, 2 * 90, 2 * 25);
    EXPECT_NEAR(red.r, 255 * 0.5 + 0.95 * 255 * 0.5, 2);
    EXPECT_NEAR(overlap.g, 0.6 * 255 * 0.5 + 0.95 * 255 * 0.5, 2);
}

// A layer whose bounds and anchor point leave room around what it reports, as a chart layer with a
// shadow does: setFrame goes through its accessors and setters.
class InsetLayer : public CALayer {
public:
    static constexpr CGFloat kInset = 3;
    CGRect bounds() const override { return CGRectInset(CALayer::bounds(), kInset, kInset); }
    void setBounds(CGRect bounds) override { CALayer::setBounds(CGRectInset(bounds, -kInset, -kInset)); }
    CGPoint anchorPoint() const override
    {
        const CGSize inner = bounds().size;
        const CGPoint a = CALayer::anchorPoint();
        return {(a.x - 0.5) * (inner.width + 2 * kInset) / inner.width + 0.5, (a.y - 0.5) * (inner.height + 2 * kInset) / inner.height + 0.5};
    }
};

TEST_F(Layer, AFrameIsSetThroughTheSubclassesBoundsAndAnchorPoint)
{
    auto layer = std::make_shared<InsetLayer>();
    layer->setBounds(CGRectMake(0, 0, 10, 10));
    layer->CALayer::setAnchorPoint({0, 0});
    for (int i = 0; i < 2; ++i) {   // the same frame twice leaves the layer as it is
        layer->setFrame(CGRectMake(10, 20, 30, 40));
        EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 30, 40));
        EXPECT_EQ(layer->frame(), CGRectMake(7, 17, 36, 46));
    }
}

TEST_F(Layer, APresentationCopyTakesGeometryAndAppearanceButNoTree)
{
    auto layer = layerWith(CGRectMake(1, 2, 30, 40), CGColorCreateGenericRGB(1, 0, 0, 1));
    layer->setTransform(CATransform3DMakeRotation(0.5, 0, 0, 1));
    layer->setCornerRadius(4);
    layer->setMasksToBounds(true);
    layer->setOpacity(0.5);
    layer->setContentsScale(2);
    layer->setName("plot");
    layer->addSublayer(CALayer::layer());
    layer->setMask(CALayer::layer());
    CALayer copy(*layer, CALayer::InitWithLayer{});
    EXPECT_EQ(copy.frame(), layer->frame());
    EXPECT_EQ(copy.transform(), layer->transform());
    EXPECT_EQ(copy.cornerRadius(), 4);
    EXPECT_TRUE(copy.masksToBounds());
    EXPECT_EQ(copy.opacity(), 0.5f);
    EXPECT_EQ(copy.contentsScale(), 2);
    EXPECT_EQ(copy.name(), "plot");
    EXPECT_TRUE(copy.backgroundColor());
    EXPECT_TRUE(copy.sublayers().empty());
    EXPECT_FALSE(copy.mask());
    EXPECT_FALSE(copy.superlayer());
}

TEST_F(Layer, ArchivesKeepGeometryFlagsSublayersAndMask)
{
    auto root = layerWith(CGRectMake(5, 6, 100, 80));
    root->setAnchorPoint({0.25, 0.75});
    root->setTransform(CATransform3DMakeRotation(0.3, 0, 0, 1));
    root->setSublayerTransform(CATransform3DMakeScale(2, 2, 1));
    root->setHidden(true);
    root->setOpacity(0.75);
    root->setCornerRadius(6);
    root->setMasksToBounds(true);
    root->setContentsScale(3);
    root->setOpaque(true);
    root->setNeedsDisplayOnBoundsChange(true);
    root->setName("root");
    auto child = layerWith(CGRectMake(1, 2, 3, 4));
    root->addSublayer(child);
    root->addSublayer(layerWith(CGRectMake(7, 8, 9, 10)));
    root->setMask(layerWith(CGRectMake(0, 0, 50, 50)));

    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<CALayer>(
        NSKeyedArchiver::archivedPropertyListWithRootObject(root));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bounds(), root->bounds());
    EXPECT_EQ(decoded->position(), root->position());
    EXPECT_EQ(decoded->anchorPoint(), root->anchorPoint());
    EXPECT_EQ(decoded->transform(), root->transform());
    EXPECT_EQ(decoded->sublayerTransform(), root->sublayerTransform());
    EXPECT_TRUE(decoded->isHidden());
    EXPECT_EQ(decoded->opacity(), 0.75f);
    EXPECT_EQ(decoded->cornerRadius(), 6);
    EXPECT_TRUE(decoded->masksToBounds());
    EXPECT_EQ(decoded->contentsScale(), 3);
    EXPECT_TRUE(decoded->isOpaque());
    EXPECT_TRUE(decoded->needsDisplayOnBoundsChange());
    EXPECT_EQ(decoded->name(), "root");
    ASSERT_EQ(decoded->sublayers().size(), 2u);
    EXPECT_EQ(decoded->sublayers()[0]->frame(), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(decoded->sublayers()[1]->superlayer(), decoded.get());
    ASSERT_TRUE(decoded->mask());
    EXPECT_EQ(decoded->mask()->bounds(), CGRectMake(0, 0, 50, 50));
    EXPECT_EQ(decoded->mask()->superlayer(), decoded.get());

    // A plain layer archives with the defaults it was made with.
    auto plain = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<CALayer>(
        NSKeyedArchiver::archivedPropertyListWithRootObject(CALayer::layer()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->anchorPoint(), CGPointMake(0.5, 0.5));
    EXPECT_EQ(plain->transform(), CATransform3DIdentity);
    EXPECT_EQ(plain->opacity(), 1.0f);
    EXPECT_EQ(plain->contentsScale(), 1);
}

}  // namespace
