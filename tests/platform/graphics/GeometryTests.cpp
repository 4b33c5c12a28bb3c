/*
 * Checks the rectangle, affine-transform and layer-transform helpers against hand-worked values.
 * Rectangle helpers get negative sizes, null results and points on edges. Affine and 3D transforms
 * are checked for the order in which composed steps reach a point, for inverting back to identity,
 * and for when a 3D transform reduces to a 2D one. Results that pass through sine and cosine use
 * tolerance checks; exact results use equality.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/graphics/CATransform3D.h"

namespace {

constexpr double kGeometryPi = std::numbers::pi;

// Compares the four fields separately within 1e-9, because a rotated rectangle's corners come out
// of sine and cosine and are not exact.
void expectRect(CGRect actual, CGRect expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

TEST(Geometry, RectFunctionsStandardizeAndHandleTheNullRect)
{
    // A negative size extends from the origin the other way: x spans 6 to 10 and y spans 4 to 10,
    // and the width reads as 4.
    CGRect negative = CGRectMake(10, 10, -4, -6);
    EXPECT_EQ(CGRectGetMinX(negative), 6);
    EXPECT_EQ(CGRectGetMaxY(negative), 10);
    EXPECT_EQ(CGRectGetWidth(negative), 4);
    // The origin is floored and the far corner ceiled: 0.2 + 10.6 = 10.8 and 0.7 + 10.1 = 10.8,
    // both rounding up to 11.
    EXPECT_EQ(CGRectIntegral(CGRectMake(0.2, 0.7, 10.6, 10.1)), CGRectMake(0, 0, 11, 11));
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), 2, 3), CGRectMake(2, 3, 6, 4));
    // Insetting by 6 on each side of a width of 10 leaves 10 − 12 = −2, which gives the null rect
    // rather than a negative one.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 10), 6, 0)));

    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(CGRectMake(0, 0, 5, 5), CGRectMake(6, 6, 1, 1))));
    // The overlap is x 3 to 5 and y 2 to 5, so its size is 2 × 3.
    EXPECT_EQ(CGRectIntersection(CGRectMake(0, 0, 5, 5), CGRectMake(3, 2, 5, 5)), CGRectMake(3, 2, 2, 3));
    EXPECT_EQ(CGRectUnion(CGRectNull, CGRectMake(1, 2, 3, 4)), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(CGRectUnion(CGRectMake(0, 0, 1, 1), CGRectMake(4, 5, 1, 1)), CGRectMake(0, 0, 5, 6));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(1, 1, 0, 5)));

    // Minimum edges are inside, maximum edges outside.
    EXPECT_TRUE(CGRectContainsPoint(CGRectMake(0, 0, 10, 10), {0, 0}));
    EXPECT_FALSE(CGRectContainsPoint(CGRectMake(0, 0, 10, 10), {10, 5}));
    EXPECT_TRUE(CGRectContainsRect(CGRectMake(0, 0, 10, 10), CGRectMake(2, 2, 8, 8)));
    EXPECT_FALSE(CGRectContainsRect(CGRectMake(0, 0, 10, 10), CGRectMake(2, 2, 9, 8)));

    CGRect slice, rest;
    // Dividing from the max-Y edge takes the slice from the high end: y 16 to 20. The remainder
    // keeps y 0 to 16.
    CGRectDivide(CGRectMake(0, 0, 10, 20), &slice, &rest, 4, CGRectMaxYEdge);
    EXPECT_EQ(slice, CGRectMake(0, 16, 10, 4));
    EXPECT_EQ(rest, CGRectMake(0, 0, 10, 16));

    EXPECT_EQ(NSStringFromCGRect(CGRectMake(1.5, 2, 30, 0.25)), "{{1.5, 2}, {30, 0.25}}");
}

TEST(Geometry, AffineTransformsComposeInThePlatformsOrder)
{
    // Translate prepends: the point is translated first, then scaled.
    CGAffineTransform t = CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 3), 1, 1);
    EXPECT_EQ(CGPointApplyAffineTransform({0, 0}, t), CGPointMake(2, 3));
    // Concat(t1, t2) applies t1 first.
    CGAffineTransform c = CGAffineTransformConcat(CGAffineTransformMakeTranslation(1, 0), CGAffineTransformMakeScale(2, 2));
    // (1, 1) moves to (2, 1) and then doubles to (4, 2).
    EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, c), CGPointMake(4, 2));

    CGAffineTransform r = CGAffineTransformMakeRotation(kGeometryPi / 2);
    CGPoint p = CGPointApplyAffineTransform({1, 0}, r);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    // A quarter turn maps (x, y) to (−y, x), so the corners land at (0,0), (0,2), (−1,0) and
    // (−1,2). Their bounding box is (−1, 0, 1, 2).
    expectRect(CGRectApplyAffineTransform(CGRectMake(0, 0, 2, 1), r), CGRectMake(-1, 0, 1, 2));

    // Rotation combined with non-uniform scale and translation gives a transform whose inverse
    // must cancel every field.
    CGAffineTransform m = CGAffineTransformRotate(CGAffineTransformMake(2, 0, 0, 3, 5, -7), 0.3);
    CGAffineTransform identity = CGAffineTransformConcat(m, CGAffineTransformInvert(m));
    EXPECT_NEAR(identity.a, 1, 1e-12);
    EXPECT_NEAR(identity.b, 0, 1e-12);
    EXPECT_NEAR(identity.tx, 0, 1e-12);
    EXPECT_NEAR(identity.ty, 0, 1e-12);
    // A singular transform is returned unchanged.
    CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
}

TEST(Geometry, LayerTransformsKnowWhenTheyAreAffine)
{
    // Scaling only x and y, with z kept at 1 and no perspective term, stays within what a 2D
    // affine transform can express.
    CATransform3D flip = CATransform3DMakeScale(1, -1, 1);
    EXPECT_TRUE(CATransform3DIsAffine(flip));
    EXPECT_FALSE(CATransform3DIsIdentity(flip));
    EXPECT_EQ(CATransform3DGetAffineTransform(flip), CGAffineTransformMakeScale(1, -1));

    CATransform3D perspective = CATransform3DIdentity;
    perspective.m34 = -1.0 / 500;
    EXPECT_FALSE(CATransform3DIsAffine(perspective));
    // Rotating about the x axis mixes y with z, so the result cannot be affine.
    EXPECT_FALSE(CATransform3DIsAffine(CATransform3DMakeRotation(0.5, 1, 0, 0)));

    CATransform3D rz = CATransform3DMakeRotation(kGeometryPi / 2, 0, 0, 1);
    EXPECT_TRUE(CATransform3DIsAffine(rz));
    CGAffineTransform a = CATransform3DGetAffineTransform(rz), b = CGAffineTransformMakeRotation(kGeometryPi / 2);
    EXPECT_NEAR(a.a, b.a, 1e-12);
    EXPECT_NEAR(a.b, b.b, 1e-12);
    EXPECT_NEAR(a.c, b.c, 1e-12);

    // The translation is applied to the point before the scale, so (0,0) becomes (3,4) and then
    // (6,8).
    CATransform3D t = CATransform3DTranslate(CATransform3DMakeScale(2, 2, 1), 3, 4, 0);
    CGPoint p = CATransform3DApplyToPoint(t, {0, 0});
    EXPECT_EQ(p, CGPointMake(6, 8));
    CATransform3D back = CATransform3DConcat(t, CATransform3DInvert(t));
    EXPECT_NEAR(back.m11, 1, 1e-12);
    EXPECT_NEAR(back.m41, 0, 1e-12);
    EXPECT_NEAR(back.m42, 0, 1e-12);
}

}  // namespace
