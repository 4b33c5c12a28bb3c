/*
 * Checks how axis labels and titles place their content layer against a point on the axis. The
 * coordinate and direction choose which edge of the content faces the axis, that edge's anchor
 * point and the offset away from the axis. Alignment then slides the content along the axis, and
 * rotation changes which edge faces it. A title defaults to a NaN rotation, which turns it a
 * quarter beside a y axis. The file also checks equality and hashing by tick location, the refusal
 * of bad coordinates and directions, and archiving of a label's fields and text content.
 */
#include "framework/Source/ChartAxisLabel.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisTitle.h"
#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartTextLayer.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

class ChartAxisLabelTest : public ChartStyleTest {};

// A NaN rotation, used where a title's default rotation is set explicitly.
constexpr CGFloat kLabelNaN = std::numeric_limits<CGFloat>::quiet_NaN();
constexpr CGFloat kLabelPi = std::numbers::pi;

// A content of 20 x 10 beside the point (100, 50), 5 away from the axis.
TEST_F(ChartAxisLabelTest, ALabelIsAnchoredOnTheEdgeThatFacesTheAxisAndPushedAwayByItsOffset)
{
    // The point is (100, 50) and the content is 20 x 10. The anchor is the expected anchor point
    // and the position is the expected layer position.
    const struct {
        const char* name;
        ChartCoordinate coordinate;
        ChartSign direction;
        CGFloat rotation;
        ChartAlignment alignment;
        CGFloat offset;
        CGPoint anchor;
        CGPoint position;
    } cases[] = {
        {"x-axis label below", ChartCoordinateY, ChartSignNegative, 0, ChartAlignmentCenter, 5, {0.5, 1}, {100, 45}},
        {"no direction is below", ChartCoordinateY, ChartSignNone, 0, ChartAlignmentCenter, 5, {0.5, 1}, {100, 45}},
        {"x-axis label above", ChartCoordinateY, ChartSignPositive, 0, ChartAlignmentCenter, 5, {0.5, 0}, {100, 55}},
        {"y-axis label left", ChartCoordinateX, ChartSignNegative, 0, ChartAlignmentCenter, 5, {1, 0.5}, {95, 50}},
        {"y-axis label right, no offset", ChartCoordinateX, ChartSignPositive, 0, ChartAlignmentCenter, 0, {0, 0.5}, {100, 50}},
        {"rotated a quarter below", ChartCoordinateY, ChartSignNegative, kLabelPi / 2, ChartAlignmentCenter, 5, {1, 0.5}, {100, 45}},
        {"aligned left meets the tick", ChartCoordinateY, ChartSignNegative, 0, ChartAlignmentLeft, 5, {0.5, 1}, {110, 45}},
        {"aligned right", ChartCoordinateY, ChartSignNegative, 0, ChartAlignmentRight, 5, {0.5, 1}, {90, 45}},
        {"aligned top beside a y axis", ChartCoordinateX, ChartSignNegative, 0, ChartAlignmentTop, 5, {1, 0.5}, {95, 45}},
        {"aligned bottom beside a y axis", ChartCoordinateX, ChartSignNegative, 0, ChartAlignmentBottom, 5, {1, 0.5}, {95, 55}},
        {"vertical alignment on an x axis", ChartCoordinateY, ChartSignNegative, 0, ChartAlignmentTop, 5, {0.5, 1}, {100, 45}},
    };
    // The tolerance covers the rounding of the quarter-turn case, where sine and cosine of pi / 2
    // are not exact.
    for (const auto& c : cases) {
        auto content = std::make_shared<ChartLayer>(CGRectMake(0, 0, 20, 10));
        // A fresh label per case keeps settings from carrying over between rows.
        auto label = ChartAxisLabel::labelWithContentLayer(content);
        label->setRotation(c.rotation);
        label->setAlignment(c.alignment);
        label->setOffset(c.offset);
        // Below an x axis, the anchor (0.5, 1) puts the top centre at (100, 50 - 5). Left
        // alignment moves the point by half the width to 100 + 10 = 110, and top alignment beside
        // a y axis moves it by half the height to 50 - 5 = 45.
        label->positionRelativeToViewPoint(CGPointMake(100, 50), c.coordinate, c.direction);
        EXPECT_NEAR(c.anchor.x, content->anchorPoint().x, 1e-9) << "case " << c.name;
        EXPECT_NEAR(c.anchor.y, content->anchorPoint().y, 1e-9) << "case " << c.name;
        EXPECT_NEAR(c.position.x, content->position().x, 1e-9) << "case " << c.name;
        EXPECT_NEAR(c.position.y, content->position().y, 1e-9) << "case " << c.name;
    }
}

TEST_F(ChartAxisLabelTest, ATitleReadsAlongAYAxisAndTheMidpointFormPlacesBetweenTwoPoints)
{
    auto content = std::make_shared<ChartLayer>(CGRectMake(0, 0, 40, 10));
    auto title = ChartAxisTitle::titleWithContentLayer(content);
    // A title starts with a NaN rotation rather than 0.
    ASSERT_TRUE(std::isnan(title->rotation()));
    title->positionRelativeToViewPoint(CGPointMake(50, 50), ChartCoordinateX, ChartSignNegative);
    EXPECT_NEAR(0.5, content->anchorPoint().x, 1e-9);
    EXPECT_NEAR(0.0, content->anchorPoint().y, 1e-9);
    // The 40 x 10 content was turned a quarter, so its frame becomes 10 wide and 40 high.
    EXPECT_NEAR(10.0, content->frame().size.width, 1e-9) << "turned by a quarter";
    EXPECT_NEAR(40.0, content->frame().size.height, 1e-9);

    auto label = ChartAxisLabel::labelWithContentLayer(std::make_shared<ChartLayer>(CGRectMake(0, 0, 20, 10)));
    label->setOffset(0);
    // With offset 0 the content sits at the midpoint of the two points, ((0 + 40) / 2, (0 + 20) /
    // 2) = (20, 10).
    label->positionBetweenViewPoint(CGPointMake(0, 0), CGPointMake(40, 20), ChartCoordinateY, ChartSignNegative);
    EXPECT_EQ(CGPointMake(20, 10), label->contentLayer()->position());

    // Nothing to place, nothing happens; bad arguments are refused.
    ChartAxisLabel().positionRelativeToViewPoint(CGPointZero, ChartCoordinateX, ChartSignNegative);
    // Coordinates other than x and y, and directions outside the sign values, raise an
    // invalid-argument exception.
    EXPECT_TRUE(raisesException([&] { label->positionRelativeToViewPoint(CGPointZero, ChartCoordinate(2), ChartSignNone); },
                                NSInvalidArgumentException,
                                "Invalid coordinate in positionRelativeToViewPoint:forCoordinate:inDirection:"));
    EXPECT_TRUE(raisesException([&] { label->positionRelativeToViewPoint(CGPointZero, ChartCoordinateX, ChartSign(2)); },
                                NSInvalidArgumentException,
                                "Invalid direction in positionRelativeToViewPoint:forCoordinate:inDirection:"));
    // Both factories return null when given no content layer.
    EXPECT_EQ(nullptr, ChartAxisLabel::labelWithContentLayer(nullptr));
    EXPECT_EQ(nullptr, ChartAxisTitle::titleWithContentLayer(nullptr));
}

TEST_F(ChartAxisLabelTest, LabelsAreEqualAndHashByTickLocationAndATitleOnlyEqualsATitle)
{
    auto one = ChartAxisLabel::labelWithText("1", nullptr);
    one->setTickLocation(D("1"));
    auto oneAgain = ChartAxisLabel::labelWithText("other text", nullptr);
    // The locations are compared as decimal numbers, so 1 and 1.0 count as the same.
    oneAgain->setTickLocation(D("1.0"));
    oneAgain->setOffset(3);
    EXPECT_TRUE(one->isEqual(oneAgain.get())) << "content and offset take no part";
    EXPECT_EQ(one->hash(), oneAgain->hash());

    auto title = ChartAxisTitle::titleWithContentLayer(one->contentLayer());
    title->setTickLocation(D("1"));
    EXPECT_TRUE(one->isEqual(title.get())) << "the title is of a subclass";
    // Equality is one-way here: a label accepts a title at the same location, but a title rejects
    // a plain label.
    EXPECT_FALSE(title->isEqual(one.get()));
    // A title also compares rotation, and two default NaN rotations never compare equal.
    EXPECT_FALSE(title->isEqual(ChartAxisTitle::titleWithContentLayer(one->contentLayer()).get()))
        << "NaN rotations never equal";
    auto upright = ChartAxisTitle::titleWithContentLayer(one->contentLayer());
    upright->setRotation(0);
    upright->setTickLocation(D("1"));
    auto uprightAgain = ChartAxisTitle::titleWithContentLayer(one->contentLayer());
    uprightAgain->setRotation(0);
    uprightAgain->setTickLocation(D("1.00"));
    // With a set rotation, two titles are equal and hash alike, since 1 and 1.00 are the same
    // location.
    EXPECT_TRUE(upright->isEqual(uprightAgain.get()));
    EXPECT_EQ(upright->hash(), uprightAgain->hash());

    const struct {
        const char* location;
        uint64_t hash;
    } hashes[] = {{"NaN", 0}, {"0", 0}, {"-3.5", 3}, {"42", 42}, {"36893488147419103232", 0}};
    for (const auto& c : hashes) {
        one->setTickLocation(D(c.location));
        EXPECT_EQ(c.hash, one->hash()) << "case " << c.location;
    }
    // A title's hash also takes in its rotation and offset. The bracketed message gives each
    // part's share.
    EXPECT_EQ(1u + 20u, [] {
        auto t = ChartAxisTitle::titleWithContentLayer(std::make_shared<ChartLayer>());
        t->setTickLocation(D("1"));
        t->setRotation(kLabelNaN);
        return t->hash();
    }()) << "location 1, rotation NaN (0), offset 20";
}

TEST_F(ChartAxisLabelTest, ALabelArchivesItsFieldsAndContent)
{
    // The text becomes a text content layer, which is what should come back after decoding.
    auto label = ChartAxisLabel::labelWithText("7.5", nullptr);
    label->setTickLocation(D("7.5"));
    label->setOffset(4);
    label->setRotation(0.25);
    label->setAlignment(ChartAlignmentBottom);
    auto decoded = archivedAndDecoded<ChartAxisLabel>(label);
    ASSERT_NE(nullptr, decoded);
    // The tick location survives as its decimal text.
    EXPECT_EQ("7.5", S(decoded->tickLocation()));
    EXPECT_EQ(4.0, decoded->offset());
    EXPECT_EQ(0.25, decoded->rotation());
    EXPECT_EQ(ChartAlignmentBottom, decoded->alignment());
    // The content layer is decoded as a text layer with its text intact.
    auto text = std::dynamic_pointer_cast<ChartTextLayer>(decoded->contentLayer());
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(std::optional<std::string>("7.5"), text->text());

    auto title = ChartAxisTitle::titleWithText("Reps", nullptr);
    // A title built from text also decodes.
    EXPECT_NE(nullptr, archivedAndDecoded<ChartAxisTitle>(title));
}

}  // namespace
