/*
 * Checks the path layer: building paths and reading back their elements, signed arc sweeps and the
 * curves an arc becomes, bounding boxes, point containment under both fill rules, and the outlines
 * made by stroking and dashing. The helper `walk` turns a path into a list of element types with
 * their points, so each test can compare elements directly.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/CGPath.h"

namespace {

constexpr double kPathPi = std::numbers::pi;

struct Walked {
    CGPathElementType type;
    std::vector<CGPoint> points;
};

// The callback lambda captures nothing, so the output vector travels through the info pointer. The
// number of points copied is chosen by type: none for a close, two for a quadratic, three for a
// cubic, one for a move or a line.
std::vector<Walked> walk(const CGPathRef& path)
{
    std::vector<Walked> out;
    CGPathApply(path, &out, [](void* info, const CGPathElement* e) {
        int n = e->type == kCGPathElementCloseSubpath ? 0 : e->type == kCGPathElementAddQuadCurveToPoint ? 2
                                                          : e->type == kCGPathElementAddCurveToPoint     ? 3
                                                                                                         : 1;
        static_cast<std::vector<Walked>*>(info)->push_back({e->type, std::vector<CGPoint>(e->points, e->points + n)});
    });
    return out;
}

TEST(Path, ElementWalkReportsMovesLinesCurvesAndCloses)
{
    auto path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, 0, 0);
    CGPathAddLineToPoint(path, nullptr, 10, 0);
    CGPathAddQuadCurveToPoint(path, nullptr, 15, 5, 10, 10);
    CGPathAddCurveToPoint(path, nullptr, 8, 12, 2, 12, 0, 10);
    CGPathCloseSubpath(path);
    auto elements = walk(path);
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0].type, kCGPathElementMoveToPoint);
    EXPECT_EQ(elements[1].points[0], CGPointMake(10, 0));
    EXPECT_EQ(elements[2].type, kCGPathElementAddQuadCurveToPoint);
    EXPECT_EQ(elements[2].points[1], CGPointMake(10, 10));
    EXPECT_EQ(elements[3].points.size(), 3u);
    EXPECT_EQ(elements[4].type, kCGPathElementCloseSubpath);
    // After a close the current point returns to the start of the subpath, (0, 0), not to the last
    // curve's end.
    EXPECT_EQ(CGPathGetCurrentPoint(path), CGPointMake(0, 0));

    // Copies are equal and independent.
    CGPathRef copy = CGPathCreateCopy(path);
    EXPECT_TRUE(CGPathEqualToPath(copy, path));
    CGPathAddLineToPoint(path, nullptr, 3, 3);
    EXPECT_FALSE(CGPathEqualToPath(copy, path));
    auto changedCopy = CGPathCreateMutableCopy(copy);
    CGPathAddLineToPoint(changedCopy, nullptr, 4, 4);
    EXPECT_EQ(walk(copy).size(), 5u);
    // A path appended to itself takes its elements as they were.
    CGPathAddPath(changedCopy, nullptr, changedCopy);
    // Worked count: the copy's 5 elements plus the line to (4, 4) make 6, and appending those 6
    // again makes 12. The current point stays at (4, 4) because the appended elements also end
    // with that line.
    EXPECT_EQ(walk(changedCopy).size(), 12u);
    EXPECT_EQ(CGPathGetCurrentPoint(changedCopy), CGPointMake(4, 4));

    // A line without a current point is ignored, as on the platform.
    auto empty = CGPathCreateMutable();
    CGPathAddLineToPoint(empty, nullptr, 1, 1);
    EXPECT_TRUE(CGPathIsEmpty(empty));
    // The ignored line leaves no elements at all, so the bounding box is the null rectangle rather
    // than a zero-sized one at (1, 1).
    EXPECT_TRUE(CGRectIsNull(CGPathGetBoundingBox(empty)));
}

TEST(Path, ArcsFollowTheClockwiseFlag)
{
    struct Case {
        double start, end;
        bool clockwise;
        double sweep;
    } cases[] = {
        {0, kPathPi / 2, false, kPathPi / 2},         // towards increasing angles
        {0, kPathPi / 2, true, -3 * kPathPi / 2},     // the long way round, decreasing
        {0, 2 * kPathPi, true, -2 * kPathPi},         // a whole turn apart: a full circle either way
        {-kPathPi / 2, 3 * kPathPi / 2, false, 2 * kPathPi},
        {1, 1, false, 0},                     // equal angles: nothing
        {0, -kPathPi / 2, false, 3 * kPathPi / 2},
    };
    // The sweep is signed: positive runs towards increasing angles and negative, when clockwise is
    // true, towards decreasing ones. If the end lies behind the start in the chosen direction, the
    // sweep wraps round, as in 0 to -pi/2 anticlockwise giving 3pi/2.
    for (const Case& c : cases) EXPECT_NEAR(CGPathArcSweep(c.start, c.end, c.clockwise), c.sweep, 1e-12) << c.start << " " << c.end;

    // A quarter arc is one cubic from (10, 0) to (0, 10) about the origin, after a move to its start.
    auto path = CGPathCreateMutable();
    CGPathAddArc(path, nullptr, 0, 0, 10, 0, kPathPi / 2, false);
    auto elements = walk(path);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].points[0], CGPointMake(10, 0));
    EXPECT_NEAR(elements[1].points[2].x, 0, 1e-9);
    EXPECT_NEAR(elements[1].points[2].y, 10, 1e-9);
    CGRect tight = CGPathGetPathBoundingBox(path);
    EXPECT_NEAR(tight.size.width, 10, 1e-9);
    EXPECT_NEAR(tight.size.height, 10, 1e-9);

    // A curve's control point may lie beyond it: the plain bounding box includes it, the path's
    // bounding box does not.
    auto hump = CGPathCreateMutable();
    CGPathMoveToPoint(hump, nullptr, 0, 0);
    CGPathAddQuadCurveToPoint(hump, nullptr, 5, 10, 10, 0);
    EXPECT_EQ(CGPathGetBoundingBox(hump), CGRectMake(0, 0, 10, 10));
    // The quadratic's peak at t = 0.5 is 2 * 0.5 * 0.5 * 10 = 5, half the height of its control
    // point.
    EXPECT_NEAR(CGPathGetPathBoundingBox(hump).size.height, 5, 1e-9);
}

TEST(Path, ArcToPointRoundsTheCornerBetweenTwoLines)
{
    auto path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, 0, 0);
    CGPathAddArcToPoint(path, nullptr, 10, 0, 10, 10, 4);
    auto elements = walk(path);
    ASSERT_GE(elements.size(), 3u);
    EXPECT_EQ(elements[1].type, kCGPathElementAddLineToPoint);
    // For a right-angled corner the tangent points lie r / tan(45°) = 4 from the corner (10, 0),
    // which gives (6, 0) on the first line and (10, 4) on the second.
    EXPECT_NEAR(elements[1].points[0].x, 6, 1e-9);   // the first tangent point
    EXPECT_NEAR(elements[1].points[0].y, 0, 1e-9);
    CGPoint end = CGPathGetCurrentPoint(path);        // the second tangent point
    EXPECT_NEAR(end.x, 10, 1e-9);
    EXPECT_NEAR(end.y, 4, 1e-9);
}

TEST(Path, ContainmentFollowsTheFillRule)
{
    // Two nested squares drawn the same way round: inside both, the non-zero rule fills and the
    // even-odd rule does not.
    auto path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, CGRectMake(0, 0, 30, 30));
    CGPathAddRect(path, nullptr, CGRectMake(10, 10, 10, 10));
    // The last argument selects even-odd. At (15, 15) the winding number is 2, so non-zero fills,
    // while even-odd counts two crossings and leaves it empty.
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {15, 15}, false));
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {15, 15}, true));
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {5, 5}, true));
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {35, 5}, false));

    CGAffineTransform shift = CGAffineTransformMakeTranslation(100, 0);
    // The transform moves the path 100 to the right, so (105, 5) falls where (5, 5) is in the
    // untransformed path.
    EXPECT_TRUE(CGPathContainsPoint(path, &shift, {105, 5}, false));

    CGPathRef ellipse = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 20, 10), nullptr);
    EXPECT_TRUE(CGPathContainsPoint(ellipse, nullptr, {10, 5}, false));
    EXPECT_FALSE(CGPathContainsPoint(ellipse, nullptr, {1, 1}, false));
    CGRect rect;
    EXPECT_FALSE(CGPathIsRect(ellipse, &rect));
    EXPECT_TRUE(CGPathIsRect(CGPathCreateWithRect(CGRectMake(1, 2, 3, 4), nullptr), &rect));
    EXPECT_EQ(rect, CGRectMake(1, 2, 3, 4));
}

TEST(Path, StrokedOutlineCoversTheLineWidthCapsAndJoins)
{
    auto line = CGPathCreateMutable();
    CGPathMoveToPoint(line, nullptr, 0, 0);
    CGPathAddLineToPoint(line, nullptr, 20, 0);
    CGPathAddLineToPoint(line, nullptr, 20, 20);

    CGPathRef butt = CGPathCreateCopyByStrokingPath(line, nullptr, 4, kCGLineCapButt, kCGLineJoinMiter, 10);
    // Half the width of 4 is 2, so the outline reaches y = ±2 around the horizontal segment.
    EXPECT_TRUE(CGPathContainsPoint(butt, nullptr, {10, 1.9}, false));
    EXPECT_FALSE(CGPathContainsPoint(butt, nullptr, {10, 2.1}, false));
    EXPECT_FALSE(CGPathContainsPoint(butt, nullptr, {-1, 0}, false));     // no cap past the start
    // The turn is 90°, giving a miter ratio of 1 / sin(45°) ≈ 1.41. That is under the limit of 10,
    // so the miter reaches its full corner at (22, -2).
    EXPECT_TRUE(CGPathContainsPoint(butt, nullptr, {21.9, -1.9}, false)); // the miter's corner
    CGRect box = CGPathGetPathBoundingBox(butt);
    EXPECT_NEAR(CGRectGetMinX(box), 0, 1e-9);
    EXPECT_NEAR(CGRectGetMaxX(box), 22, 1e-9);
    EXPECT_NEAR(CGRectGetMinY(box), -2, 1e-9);

    CGPathRef square = CGPathCreateCopyByStrokingPath(line, nullptr, 4, kCGLineCapSquare, kCGLineJoinBevel, 10);
    EXPECT_TRUE(CGPathContainsPoint(square, nullptr, {-1.5, 0}, false));
    // The bevel joins (20, -2) and (22, 0) along the line x - y = 22. At (21.9, -1.9) x - y is
    // 23.8, which puts the point outside the bevel.
    EXPECT_FALSE(CGPathContainsPoint(square, nullptr, {21.9, -1.9}, false)); // bevelled off

    CGPathRef round = CGPathCreateCopyByStrokingPath(line, nullptr, 4, kCGLineCapRound, kCGLineJoinRound, 10);
    EXPECT_TRUE(CGPathContainsPoint(round, nullptr, {-1.5, 0}, false));
    // The round cap is a circle of radius 2 about (0, 0), and (-1.5, 1.5) lies about 2.12 from it.
    EXPECT_FALSE(CGPathContainsPoint(round, nullptr, {-1.5, 1.5}, false));   // outside the round cap

    // Dashes: 5 on, 5 off.
    const CGFloat dashes[] = {5, 5};
    CGPathRef dashed = CGPathCreateCopyByDashingPath(line, nullptr, 0, dashes, 2);
    EXPECT_EQ(walk(dashed).front().type, kCGPathElementMoveToPoint);
    CGPathRef dashedOutline = CGPathCreateCopyByStrokingPath(dashed, nullptr, 2, kCGLineCapButt, kCGLineJoinMiter, 10);
    // With phase 0 the dashes cover 0 to 5 and 10 to 15 along the first segment, which leaves a
    // gap from 5 to 10.
    EXPECT_TRUE(CGPathContainsPoint(dashedOutline, nullptr, {2.5, 0}, false));
    EXPECT_FALSE(CGPathContainsPoint(dashedOutline, nullptr, {7.5, 0}, false));
    EXPECT_TRUE(CGPathContainsPoint(dashedOutline, nullptr, {12.5, 0}, false));
}

}  // namespace
