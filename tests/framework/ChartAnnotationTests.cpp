/*
 * Checks annotations and the layer that hosts them. The host takes each annotation's content layer
 * in as a sublayer kept out of automatic layout. It routes pointing-device events to content
 * layers in the order added and raises on a bad removal. A ChartLayerAnnotation ties its content
 * to one of nine anchors on an anchor layer and moves with that layer's bounds at once.
 * Displacement, anchor point and rotation apply on the host's next layout. The back references to
 * host and anchor must not dangle, and archiving keeps them only when the host is archived with
 * them.
 */
#include "framework/Source/ChartAnnotation.h"

#include <memory>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartBorderedLayer.h"
#include "framework/Source/ChartConstraints.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartLayerAnnotation.h"
#include "platform/foundation/NSException.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

// The fixture comes from ChartStyleTest in the chart test support.
class ChartAnnotationTest : public ChartStyleTest {};

// Builds a plain annotation, not a layer annotation, around the given content, which may be null.
std::shared_ptr<ChartAnnotation> annotationWith(const std::shared_ptr<ChartLayer>& content)
{
    auto annotation = std::make_shared<ChartAnnotation>();
    annotation->setContentLayer(content);
    return annotation;
}

// --- Host layer ----------------------------------------------------------------------------------------

TEST_F(ChartAnnotationTest, AHostTakesContentLayersInAndLeavesThemOutOfItsLayout)
{
    auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 100, 100));
    auto content = layerAt(CGRectMake(5, 6, 7, 8));
    auto annotation = annotationWith(content);
    EXPECT_FALSE(content->superlayer());
    host->addAnnotation(annotation);
    // The same annotation added twice and a null annotation both leave only one entry.
    host->addAnnotation(annotation);   // once only
    host->addAnnotation(nullptr);
    ASSERT_EQ(host->annotations().size(), 1u);
    EXPECT_EQ(annotation->annotationHostLayer(), host);
    EXPECT_EQ(content->superlayer(), host.get());
    // Because content is excluded from automatic layout, the layout below keeps its frame, while
    // the ordinary sublayer is stretched to the host's 100 x 100.
    EXPECT_TRUE(host->sublayersExcludedFromAutomaticLayout().contains(content.get()));
    auto laidOut = layerAt(CGRectZero);
    host->addSublayer(laidOut);
    host->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRectMake(5, 6, 7, 8));
    EXPECT_EQ(laidOut->frame(), CGRectMake(0, 0, 100, 100));

    // A new content layer replaces the old one in the host.
    auto other = layerAt(CGRectMake(1, 1, 1, 1));
    // Swapping the content layer removes the old one from the host and inserts the new one, with
    // no new call to addAnnotation.
    annotation->setContentLayer(other);
    EXPECT_FALSE(content->superlayer());
    EXPECT_EQ(other->superlayer(), host.get());

    // A presentation copy shares the list, as the platform shares the array.
    ChartAnnotationHostLayer copy(*host, CALayer::InitWithLayer{});
    EXPECT_EQ(copy.annotations(), host->annotations());

    host->removeAnnotation(annotation);
    EXPECT_TRUE(host->annotations().empty());
    // The copy sees the removal made on the original, which shows the two share one list rather
    // than a snapshot.
    EXPECT_TRUE(copy.annotations().empty());
    // Removal clears the back reference and takes the current content layer out of the host.
    EXPECT_FALSE(annotation->annotationHostLayer());
    EXPECT_FALSE(other->superlayer());

    host->addAnnotation(annotation);
    host->addAnnotation(annotationWith(layerAt(CGRectZero)));
    host->removeAllAnnotations();
    EXPECT_TRUE(host->annotations().empty());
    // Both content layers leave with their annotations, and the ordinary sublayer added earlier
    // stays.
    EXPECT_EQ(host->sublayers().size(), 1u);   // only the laid-out layer stays
}

// A failed removal raises a ChartException whose reason names this host and the annotation's own
// host, written as (null) when it has none.
TEST_F(ChartAnnotationTest, RemovingAnAnnotationTheHostDoesNotHoldRaises)
{
    auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 10, 10));
    auto elsewhere = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 20, 20));
    auto kept = annotationWith(layerAt(CGRectZero));
    host->addAnnotation(kept);
    auto stranger = annotationWith(layerAt(CGRectZero));
    elsewhere->addAnnotation(stranger);

    struct Case {
        const char* name;
        std::shared_ptr<ChartAnnotation> annotation;
        std::string formerHost;
    };
    // Three ways of not being held: held by another host, never added, and a null annotation.
    for (const Case& c : {Case{"held elsewhere", stranger, elsewhere->description()},
                          Case{"never added", annotationWith(nullptr), "(null)"}, Case{"nil", nullptr, "(null)"}}) {
        try {
            host->removeAnnotation(c.annotation);
            ADD_FAILURE() << "no exception, case " << c.name;
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), ChartException) << "case " << c.name;
            EXPECT_EQ(e.reason(), "Tried to remove ChartAnnotation from " + host->description() + ". Host layer was " +
                                      c.formerHost + ".")
                << "case " << c.name;
        }
    }
    // The failed removals left this host's list and the other host's back reference as they were.
    EXPECT_EQ(host->annotations().size(), 1u);
    EXPECT_EQ(stranger->annotationHostLayer(), elsewhere);
}

// PaintedLayer records each event it gets and reports handling it according to its handles flag.
TEST_F(ChartAnnotationTest, TouchesGoToOverlappingAnnotationsInTheOrderAdded)
{
    auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 100, 100));
    auto first = std::make_shared<PaintedLayer>(CGRectMake(10, 10, 50, 50));
    // The two frames overlap on 30 to 60 in both x and y, so (40, 40) lies in both, (70, 70) only
    // in the second and (95, 5) in neither.
    auto second = std::make_shared<PaintedLayer>(CGRectMake(30, 30, 50, 50));
    host->addAnnotation(annotationWith(first));
    host->addAnnotation(annotationWith(second));

    struct Case {
        const char* name;
        CGPoint point;
        bool firstHandles, secondHandles;
        bool handled;
        std::vector<std::string> firstEvents, secondEvents;
    };
    const Case cases[] = {
        {"inside both, the first takes it", {40, 40}, true, true, true, {"down"}, {}},
        {"the first declines, the second is asked", {40, 40}, false, true, true, {"down"}, {"down"}},
        {"nobody takes it", {40, 40}, false, false, false, {"down"}, {"down"}},
        {"only inside the second", {70, 70}, true, true, true, {}, {"down"}},
        {"outside every frame", {95, 5}, true, true, false, {}, {}},
    };
    // A down event is offered to each content layer whose frame holds the point, in the order
    // added, and the host stops at the first that handles it.
    for (const Case& c : cases) {
        first->events.clear();
        second->events.clear();
        first->handles = c.firstHandles;
        second->handles = c.secondHandles;
        EXPECT_EQ(host->pointingDeviceDownEvent(nullptr, c.point), c.handled) << "case " << c.name;
        EXPECT_EQ(first->events, c.firstEvents) << "case " << c.name;
        EXPECT_EQ(second->events, c.secondEvents) << "case " << c.name;
    }

    first->events.clear();
    second->events.clear();
    first->handles = second->handles = false;
    // With neither layer handling, up and dragged events reach both layers and the host reports
    // them unhandled.
    EXPECT_FALSE(host->pointingDeviceUpEvent(nullptr, {40, 40}));
    EXPECT_FALSE(host->pointingDeviceDraggedEvent(nullptr, {40, 40}));
    // A cancellation goes to every content layer, wherever the touch was.
    EXPECT_FALSE(host->pointingDeviceCancelledEvent(nullptr));
    EXPECT_EQ(first->events, (std::vector<std::string>{"up", "dragged", "cancelled"}));
    EXPECT_EQ(second->events, (std::vector<std::string>{"up", "dragged", "cancelled"}));
    second->handles = true;
    // The host reports a cancellation as handled when at least one content layer handles it.
    EXPECT_TRUE(host->pointingDeviceCancelledEvent(nullptr));
}

// --- Layer annotations -------------------------------------------------------------------------------------

// A host holding an anchor layer at (20, 10) of 100 x 50, and an annotation on it with a 10 x 10
// content layer.
struct Scene {
    // The padding below lays the anchor out at its own frame: the width is 200 - 20 - 80 = 100 and
    // the height is 200 - 10 - 140 = 50, from (20, 10).
    std::shared_ptr<ChartAnnotationHostLayer> host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 200, 200));
    std::shared_ptr<ChartLayer> anchor = layerAt(CGRectMake(20, 10, 100, 50));
    std::shared_ptr<ChartLayer> content = layerAt(CGRectMake(0, 0, 10, 10));
    std::shared_ptr<ChartLayerAnnotation> annotation;

    Scene()
    {
        // Sits at index 0 of the host's list, which the archive test relies on when it finds the
        // layer annotation at index 1.
        host->addAnnotation(std::make_shared<ChartAnnotation>());   // an inert annotation alongside
        host->addSublayer(anchor);
        host->setPaddingLeft(20);   // keeps the anchor at (20, 10, 100, 50) when the host lays out
        host->setPaddingBottom(10);
        host->setPaddingRight(80);
        host->setPaddingTop(140);
        annotation = std::make_shared<ChartLayerAnnotation>(anchor);
        annotation->setContentLayer(content);
        host->addAnnotation(annotation);
    }
};

// The anchor spans x from 20 to 120 and y from 10 to 60, with y growing upward, so top centre is
// (20 + 50, 10 + 50) = (70, 60).
TEST_F(ChartAnnotationTest, ALayerAnnotationSitsOnOneOfNineAnchorsOfItsLayer)
{
    Scene scene;
    EXPECT_EQ(scene.annotation->rectAnchor(), ChartRectAnchorTop);
    EXPECT_EQ(scene.content->position(), CGPointMake(70, 60));   // top centre, in host coordinates

    struct Case {
        ChartRectAnchor anchor;
        CGPoint position;
    };
    // Each case traces one of the nine points of that frame, for example Right at (120, (10 + 60)
    // / 2) = (120, 35).
    const Case cases[] = {
        {ChartRectAnchorBottomLeft, {20, 10}}, {ChartRectAnchorBottom, {70, 10}}, {ChartRectAnchorBottomRight, {120, 10}},
        {ChartRectAnchorLeft, {20, 35}},       {ChartRectAnchorRight, {120, 35}}, {ChartRectAnchorTopLeft, {20, 60}},
        {ChartRectAnchorTop, {70, 60}},        {ChartRectAnchorTopRight, {120, 60}}, {ChartRectAnchorCenter, {70, 35}},
        // No constraints: the anchor layer's own point (0, 0).
        {ChartRectAnchor(9), {20, 10}},
    };
    for (const Case& c : cases) {
        scene.annotation->setRectAnchor(c.anchor);
        EXPECT_EQ(scene.content->position(), c.position) << "case anchor " << c.anchor;
    }
    // The number that names no anchor clears both constraints, which is why the content fell back
    // to the anchor layer's origin.
    EXPECT_FALSE(scene.annotation->xConstraints());
    EXPECT_FALSE(scene.annotation->yConstraints());

    // The same anchor again rebuilds nothing.
    scene.annotation->setRectAnchor(ChartRectAnchorTop);
    const auto x = scene.annotation->xConstraints();
    scene.annotation->setRectAnchor(ChartRectAnchorTop);
    EXPECT_EQ(scene.annotation->xConstraints(), x);
    // Top is a relative x offset of 0.5, the centre, and an upper y offset of 0, the top edge.
    EXPECT_TRUE(x->isEqualToConstraint(ChartConstraints::constraintWithRelativeOffset(0.5).get()));
    EXPECT_TRUE(scene.annotation->yConstraints()->isEqualToConstraint(ChartConstraints::constraintWithUpperOffset(0).get()));
}

TEST_F(ChartAnnotationTest, ContentFollowsTheAnchorLayerAtOnceAndItsOwnSettingsOnLayout)
{
    Scene scene;
    // A bounds change keeps the centre at (70, 35), so a 60 x 50 anchor still has its top centre
    // at (70, 60). At 60 x 80 the top moves to 35 + 40 = 75.
    scene.anchor->setBounds(CGRectMake(0, 0, 60, 50));   // about its centre (70, 35)
    // The content moves with no layout call, so it follows the anchor's bounds as they change.
    EXPECT_EQ(scene.content->position(), CGPointMake(70, 60));
    scene.anchor->setBounds(CGRectMake(0, 0, 60, 80));
    EXPECT_EQ(scene.content->position(), CGPointMake(70, 75));

    // Displacement, anchor point and rotation wait for the host's next layout.
    scene.annotation->setDisplacement({5, -5});
    scene.annotation->setContentAnchorPoint({0, 0});
    scene.annotation->setRotation(0.5);
    EXPECT_EQ(scene.content->position(), CGPointMake(70, 75));
    EXPECT_TRUE(scene.host->needsLayout());
    scene.host->layoutIfNeeded();
    EXPECT_EQ(scene.content->anchorPoint(), CGPointMake(0, 0));
    EXPECT_EQ(scene.content->transform(), CATransform3DMakeRotation(0.5, 0, 0, 1));
    // The host's layout put the anchor back at (20, 10, 100, 50); the displaced top centre.
    EXPECT_EQ(scene.content->position(), CGPointMake(75, 55));

    // Placement ends on device pixels.
    scene.annotation->setRotation(0);
    scene.annotation->setDisplacement({0.3, 0.3});
    scene.host->layoutIfNeeded();
    // The displaced point (70.3, 60.3) is rounded back to (70, 60).
    EXPECT_EQ(scene.content->position(), CGPointMake(70, 60));

    // Without a host nothing moves, and nothing asks for layout.
    auto loose = std::make_shared<ChartLayerAnnotation>(scene.anchor);
    auto looseContent = layerAt(CGRectMake(1, 2, 3, 4));
    loose->setContentLayer(looseContent);
    loose->setDisplacement({9, 9});
    loose->positionContentLayer();
    EXPECT_EQ(looseContent->frame(), CGRectMake(1, 2, 3, 4));
}

TEST_F(ChartAnnotationTest, ContentMaskedToItsBorderIsPlacedByItsAnnotationNotByTheLayout)
{
    // A bordered layer that masks to its border gets a separate border layer, and that layer is
    // placed in the host as well.
    Scene scene;
    auto bordered = layerAt<ChartBorderedLayer>(CGRectMake(0, 0, 10, 10));
    scene.annotation->setContentLayer(bordered);
    bordered->setMasksToBorder(true);
    auto* border = bordered->borderLayer();
    ASSERT_TRUE(border);
    ASSERT_NE(border, bordered.get());
    EXPECT_EQ(border->superlayer(), scene.host.get());
    scene.host->setNeedsLayout();
    scene.host->layoutIfNeeded();
    // After layout the border layer has the content's 10 x 10 bounds and sits at the anchor's top
    // centre, while the bordered layer keeps its own frame.
    EXPECT_EQ(border->bounds(), CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(border->position(), CGPointMake(70, 60));
    EXPECT_EQ(bordered->frame(), CGRectMake(0, 0, 10, 10));
}

// Mend: back references do not dangle.
TEST_F(ChartAnnotationTest, AnAnnotationWhoseAnchorOrHostIsGonePlacesNothing)
{
    Scene scene;
    const CGPoint placed = scene.content->position();
    scene.anchor->removeFromSuperlayer();
    // Only the address is kept, to post under after the anchor is freed.
    const void* anchorAddress = scene.anchor.get();
    scene.anchor.reset();
    // The annotation holds the anchor without owning it, so the reference reads as null once the
    // last owner lets go.
    EXPECT_FALSE(scene.annotation->anchorLayer());
    scene.annotation->positionContentLayer();
    EXPECT_EQ(scene.content->position(), placed);
    // A post from whatever now lives at the anchor's address reaches a handler that finds no anchor.
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartLayerBoundsDidChangeNotification, anchorAddress);
    EXPECT_EQ(scene.content->position(), placed);

    auto content = layerAt(CGRectZero);
    auto anchor = layerAt(CGRectMake(0, 0, 10, 10));
    auto annotation = std::make_shared<ChartLayerAnnotation>(anchor);
    annotation->setContentLayer(content);
    {
        auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 10, 10));
        host->addSublayer(anchor);
        host->addAnnotation(annotation);
    }
    EXPECT_FALSE(annotation->annotationHostLayer());
    content->setPosition({3, 3});
    anchor->setBounds(CGRectMake(0, 0, 20, 20));
    // With its host gone, the annotation no longer moves the content when its anchor changes
    // bounds.
    EXPECT_EQ(content->position(), CGPointMake(3, 3));

    // An annotation that is gone no longer follows its anchor layer.
    auto followed = layerAt(CGRectMake(0, 0, 10, 10));
    // The annotation is destroyed at once, and the bounds change that follows must not reach it.
    std::make_shared<ChartLayerAnnotation>(followed).reset();
    followed->setBounds(CGRectMake(0, 0, 30, 30));
}

TEST_F(ChartAnnotationTest, ALayerAnnotationNeedsItsAnchorLayer)
{
    // The pass with which equal to 0 uses the constructor without an anchor, and the other pass
    // passes a null anchor. Both must raise the same exception.
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0) ChartLayerAnnotation annotation;
            else ChartLayerAnnotation annotation(nullptr);
            ADD_FAILURE() << "no exception, initialiser " << which;
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newAnchorLayer");
        }
    }
}

TEST_F(ChartAnnotationTest, DescriptionNamesTheContentLayer)
{
    auto content = layerAt(CGRectMake(0, 0, 4, 2));
    const std::string text = annotationWith(content)->description();
    // The description starts with the class name and the object's hex address, then the content
    // layer's description in braces.
    EXPECT_TRUE(std::regex_search(text, std::regex("^<<ChartAnnotation: 0x[0-9a-f]+> \\{"))) << text;
    EXPECT_TRUE(text.ends_with("{" + content->description() + "}>")) << text;
    // A missing content layer is written as (null).
    EXPECT_TRUE(annotationWith(nullptr)->description().ends_with(" {(null)}>"));
}

TEST_F(ChartAnnotationTest, ArchivesKeepTheAnnotationsWithConditionalBackReferences)
{
    Scene scene;
    // Every setting is changed from its default so that each one is checked after decoding.
    scene.annotation->setRectAnchor(ChartRectAnchorRight);
    scene.annotation->setDisplacement({2, 3});
    scene.annotation->setContentAnchorPoint({0.25, 0.75});
    scene.annotation->setRotation(0.125);
    scene.host->layoutIfNeeded();

    // Alone, an annotation takes neither its host nor its anchor layer along.
    auto alone = archivedAndDecoded<ChartLayerAnnotation>(scene.annotation);
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->annotationHostLayer());
    EXPECT_FALSE(alone->anchorLayer());
    ASSERT_TRUE(alone->contentLayer());
    EXPECT_EQ(alone->displacement(), CGPointMake(2, 3));
    EXPECT_EQ(alone->contentAnchorPoint(), CGPointMake(0.25, 0.75));
    EXPECT_EQ(alone->rotation(), 0.125);
    EXPECT_EQ(alone->rectAnchor(), ChartRectAnchorRight);
    // Right is an upper x offset of 0, the right edge, and a relative y offset of 0.5, the middle.
    EXPECT_TRUE(alone->xConstraints()->isEqualToConstraint(ChartConstraints::constraintWithUpperOffset(0).get()));
    EXPECT_TRUE(alone->yConstraints()->isEqualToConstraint(ChartConstraints::constraintWithRelativeOffset(0.5).get()));

    // Within the host's archive, the references come back.
    auto host = archivedAndDecoded<ChartAnnotationHostLayer>(scene.host);
    ASSERT_TRUE(host);
    ASSERT_EQ(host->annotations().size(), 2u);
    // The decoded list keeps the order and the type of each annotation, with the plain annotation
    // first.
    auto annotation = std::dynamic_pointer_cast<ChartLayerAnnotation>(host->annotations()[1]);
    ASSERT_TRUE(annotation);
    EXPECT_EQ(typeid(*host->annotations()[0]), typeid(ChartAnnotation));
    EXPECT_EQ(annotation->annotationHostLayer(), host);
    auto anchor = annotation->anchorLayer();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->superlayer(), host.get());
    ASSERT_TRUE(annotation->contentLayer());
    EXPECT_EQ(annotation->contentLayer()->superlayer(), host.get());
    // The decoded content sits where the original content was after the layout above.
    EXPECT_EQ(annotation->contentLayer()->position(), scene.content->position());

    // It is placed when the host lays out, but does not follow the anchor layer's bounds.
    const CGPoint placed = annotation->contentLayer()->position();
    anchor->setBounds(CGRectMake(0, 0, 40, 50));
    // The decoded annotation does not follow its anchor's bounds, so the content stays put until
    // the host lays out.
    EXPECT_EQ(annotation->contentLayer()->position(), placed);
    host->setNeedsLayout();
    host->layoutIfNeeded();
    // Layout restores the anchor to (20, 10, 100, 50), whose right middle is (120, 35). The
    // displacement (2, 3) gives (122, 38).
    EXPECT_EQ(annotation->contentLayer()->position(), CGPointMake(122, 38));
}

}  // namespace
