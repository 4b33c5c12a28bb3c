/*
 * Tests annotations anchored at a point in a plot space: construction needs a plot space, the
 * content is placed in an annotation host layer without a plot area, and the host must lay out
 * again when the plot space's mapping or the anchor point changes. Archiving is tested two ways.
 * Written alone, an annotation decodes without a plot space. Written by the root class here next
 * to its plot space, the decoded annotation gets the decoded space back but does not follow its
 * mapping.
 */
#include "framework/Source/ChartPlotSpaceAnnotation.h"

#include <memory>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSNumber.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

// A two-coordinate plot point made from doubles.
ChartPlotSpaceAnnotation::PlotPoint point(double x, double y)
{
    return {NSNumber::numberWithDouble(x), NSNumber::numberWithDouble(y)};
}

class ChartPlotSpaceAnnotationTest : public ChartStyleTest {};

TEST_F(ChartPlotSpaceAnnotationTest, AnAnnotationNeedsAPlotSpace)
{
    const std::string failure = "Invalid parameter not satisfying: newPlotSpace";
    // The default constructor and a null plot space both fail the same assertion.
    EXPECT_TRUE(raisesException([] { ChartPlotSpaceAnnotation annotation; }, NSInternalInconsistencyException, failure));
    EXPECT_TRUE(raisesException([] { ChartPlotSpaceAnnotation annotation(nullptr, point(1, 2)); },
                                NSInternalInconsistencyException, failure));
    auto space = std::make_shared<ChartXYPlotSpace>();
    // An empty anchor point is accepted at construction.
    ChartPlotSpaceAnnotation annotation(space, {});
    EXPECT_EQ(annotation.plotSpace(), space);
    EXPECT_TRUE(annotation.anchorPlotPoint().empty());
}

TEST_F(ChartPlotSpaceAnnotationTest, WithoutAPlotAreaTheContentSitsAtTheDisplacement)
{
    auto space = std::make_shared<ChartXYPlotSpace>();
    auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 100, 100));
    auto content = layerAt(CGRectMake(0, 0, 10, 4));
    auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(space, ChartPlotSpaceAnnotation::PlotPoint{});
    annotation->setContentLayer(content);
    annotation->setContentAnchorPoint({0, 0});
    annotation->setDisplacement({7, 9});
    host->addAnnotation(annotation);
    // No anchor plot point: not placed.
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 10, 4));

    // With no plot area, an anchor of (0, 0) puts the content's origin at the displacement, (7,
    // 9), whatever the plot point is.
    annotation->setAnchorPlotPoint(point(0.5, 0.5));
    host->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRectMake(7, 9, 10, 4));

    // A point whose count is not the plot space's fails its assertion.
    annotation->setAnchorPlotPoint({NSNumber::numberWithInt(1)});
    // The count check runs during layout, not when the point is set.
    EXPECT_TRUE(raisesException([&] { host->layoutIfNeeded(); }, NSInternalInconsistencyException,
                                "Invalid parameter not satisfying: count == self.numberOfCoordinates"));
}

TEST_F(ChartPlotSpaceAnnotationTest, AMappingChangeOnlyAsksTheHostToLayOut)
{
    auto space = std::make_shared<ChartXYPlotSpace>();
    auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 100, 100));
    auto content = layerAt(CGRectMake(0, 0, 10, 4));
    auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(space, point(0.5, 0.5));
    annotation->setContentLayer(content);
    host->addAnnotation(annotation);
    host->layoutIfNeeded();
    EXPECT_FALSE(host->needsLayout());

    // Changing the plot space's x range must only mark the host as needing layout.
    space->setXRange(ChartPlotRange::plotRangeWithLocation(D("0"), D("5")));
    EXPECT_TRUE(host->needsLayout());

    // The same point again asks for nothing; another one does.
    host->layoutIfNeeded();
    // An equal point does not mark the host.
    annotation->setAnchorPlotPoint(point(0.5, 0.5));
    EXPECT_FALSE(host->needsLayout());
    annotation->setAnchorPlotPoint(point(0.5, 0.75));
    EXPECT_TRUE(host->needsLayout());

    // An annotation that is gone no longer observes its plot space.
    host->removeAnnotation(annotation);
    annotation.reset();
    host->layoutIfNeeded();
    space->setXRange(ChartPlotRange::plotRangeWithLocation(D("0"), D("6")));
    // With the annotation removed and released, a mapping change no longer marks the host.
    EXPECT_FALSE(host->needsLayout());
}

// Keeps the plot space in the archive, as a graph's archive would.
class AnnotationArchiveRoot : public NSCoding {
public:
    std::shared_ptr<ChartPlotSpace> plotSpace;
    std::shared_ptr<ChartPlotSpaceAnnotation> annotation;

    std::string classForCoder() const override { return "AnnotationArchiveRoot"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        // Writing the plot space next to the annotation lets the decoder connect the decoded
        // annotation to the decoded space.
        coder.encodeObject(annotation, "annotation");
        coder.encodeObject(plotSpace, "plotSpace");
    }
    void initWithCoder(NSCoder& coder)
    {
        annotation = coder.decodeObjectOfClass<ChartPlotSpaceAnnotation>("annotation");
        plotSpace = coder.decodeObjectOfClass<ChartPlotSpace>("plotSpace");
    }
};
// Registers the class name so the decoder can rebuild this root from the archive.
const NSCodingRegistrar<AnnotationArchiveRoot> annotationRootRegistrar("AnnotationArchiveRoot");

TEST_F(ChartPlotSpaceAnnotationTest, ADecodedAnnotationKeepsItsPointAndDoesNotFollowTheMapping)
{
    auto space = std::make_shared<ChartXYPlotSpace>();
    auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(space, point(2, 3));
    annotation->setDisplacement({1, 2});

    // The plot space is written only when something else writes it.
    Value alone = archiveOf(annotation);
    EXPECT_TRUE(rootEntries(alone).get("ChartPlotSpaceAnnotation.anchorPlotPoint"));
    auto decodedAlone = decoded<ChartPlotSpaceAnnotation>(alone);
    ASSERT_TRUE(decodedAlone);
    // Written alone, the annotation comes back without a plot space but keeps its point and
    // displacement.
    EXPECT_FALSE(decodedAlone->plotSpace());
    ASSERT_EQ(decodedAlone->anchorPlotPoint().size(), 2u);
    EXPECT_EQ(decodedAlone->anchorPlotPoint()[1]->doubleValue(), 3.0);
    EXPECT_EQ(decodedAlone->displacement(), CGPointMake(1, 2));

    auto root = std::make_shared<AnnotationArchiveRoot>();
    root->plotSpace = space;
    root->annotation = annotation;
    auto decodedRoot = archivedAndDecoded<AnnotationArchiveRoot>(root);
    ASSERT_TRUE(decodedRoot && decodedRoot->annotation);
    // Both decoded references point to the same plot space object.
    EXPECT_EQ(decodedRoot->annotation->plotSpace(), decodedRoot->plotSpace);

    auto host = layerAt<ChartAnnotationHostLayer>(CGRectMake(0, 0, 100, 100));
    decodedRoot->annotation->setContentLayer(layerAt(CGRectMake(0, 0, 4, 4)));
    host->addAnnotation(decodedRoot->annotation);
    host->layoutIfNeeded();
    auto decodedSpace = std::dynamic_pointer_cast<ChartXYPlotSpace>(decodedRoot->plotSpace);
    ASSERT_TRUE(decodedSpace);
    decodedSpace->setXRange(ChartPlotRange::plotRangeWithLocation(D("0"), D("5")));
    // A change to the decoded space's mapping must leave the host clean, because the decoded
    // annotation does not observe it.
    EXPECT_FALSE(host->needsLayout());
}

}  // namespace
