/*
 * Tests for the shadow style classes: the empty default, how a shadow applied to a context changes
 * what later fills draw, the blur-radius precondition, and how copying and archiving treat the
 * immutable and mutable classes. Each rendering check goes through shadowPixel on a fresh 30 x 30
 * bitmap and compares one pixel.
 */
#include "framework/Source/ChartShadow.h"

#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartMutableShadow.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartShadowTest : public ChartStyleTest {};

// A 10 x 10 square at (5, 15) drawn after the shadow was applied; answers the pixel where a shadow
// offset by (6, -6) would fall, outside the square.
CGPixel shadowPixel(const ChartShadow& shadow, const CGContextRef& context)
{
    shadow.setShadowInContext(context);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(5, 15, 10, 10));
    // The square spans x 5 to 15 and y 15 to 25. Shifted by (6, -6), its shadow spans x 11 to 21
    // and y 9 to 19, so (18, 11) can only be covered by the shadow.
    return pixelAt(context, 18, 11);
}

TEST_F(ChartShadowTest, ADefaultShadowHasNoColourAndTurnsShadowsOff)
{
    auto shadow = ChartShadow::shadow();
    EXPECT_EQ(shadow->shadowOffset(), CGSizeMake(0, 0));
    EXPECT_EQ(shadow->shadowBlurRadius(), 0.0);
    EXPECT_FALSE(shadow->shadowColor());

    CGContextRef context = bitmap(30, 30);
    // The context already carries a black shadow. An empty pixel therefore shows that applying the
    // default shadow replaces it, rather than leaving the context as it was.
    CGContextSetShadowWithColor(context, {6, -6}, 0, CGColorCreateGenericRGB(0, 0, 0, 1));
    EXPECT_EQ(shadowPixel(*shadow, context), CGPixel{});

    auto black = ChartMutableShadow::shadow();
    black->setShadowOffset({6, -6});
    black->setShadowColor(ChartColor::blackColor());
    // A new bitmap for each draw keeps the earlier fill and shadow from showing through at the
    // sampled pixel.
    context = bitmap(30, 30);
    EXPECT_EQ(shadowPixel(*black, context), pixelOf(0, 0, 0));
    black->setShadowBlurRadius(3);
    context = bitmap(30, 30);
    const CGPixel blurred = shadowPixel(*black, context);
    // A blur of 3 spreads the shadow's edge, so the pixel is partly covered: its alpha must be
    // strictly between 0 and 255.
    EXPECT_GT(blurred.a, 0);
    EXPECT_LT(blurred.a, 255);
}

TEST_F(ChartShadowTest, ANegativeBlurIsAParameterError)
{
    auto shadow = ChartMutableShadow::shadow();
    // try/catch rather than EXPECT_THROW, so that the exception's name and its exact reason text
    // can both be checked.
    try {
        shadow->setShadowBlurRadius(-1);
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSInternalInconsistencyException);
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newShadowBlurRadius >= 0.0");
    }
    // The rejected value leaves the radius at its default of 0.
    EXPECT_EQ(shadow->shadowBlurRadius(), 0.0);
}

TEST_F(ChartShadowTest, CopiesAreImmutableAndArchivesKeepTheShadow)
{
    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset({2, -3});
    shadow->setShadowBlurRadius(4);
    shadow->setShadowColor(ChartColor::redColor());
    std::shared_ptr<ChartShadow> copy = shadow->copy();
    EXPECT_EQ(typeid(*copy), typeid(ChartShadow));
    EXPECT_NE(copy->shadowColor(), shadow->shadowColor());
    // Changing the original after copying must not reach the copy, whose offset and colour are
    // checked next.
    shadow->setShadowOffset({9, 9});
    shadow->setShadowColor(nullptr);
    EXPECT_EQ(copy->shadowOffset(), CGSizeMake(2, -3));
    EXPECT_TRUE(copy->shadowColor()->isEqual(ChartColor::redColor().get()));
    EXPECT_EQ(typeid(*copy->mutableCopy()), typeid(ChartMutableShadow));

    Value archive = archiveOf(copy);
    auto decodedShadow = decoded<ChartShadow>(archive);
    ASSERT_TRUE(decodedShadow);
    EXPECT_EQ(typeid(*decodedShadow), typeid(ChartShadow));
    EXPECT_EQ(decodedShadow->shadowOffset(), CGSizeMake(2, -3));
    EXPECT_EQ(decodedShadow->shadowBlurRadius(), 4);
    EXPECT_TRUE(decodedShadow->shadowColor()->isEqual(ChartColor::redColor().get()));
    // Archiving a mutable shadow decodes as the mutable class, so the archive keeps the concrete
    // type.
    EXPECT_EQ(typeid(*archivedAndDecoded<ChartShadow>(ChartMutableShadow::shadow())), typeid(ChartMutableShadow));

    // The blur radius is taken from the archive as it stands.
    rootEntries(archive).set("ChartShadow.shadowBlurRadius", Value(-2.0));
    decodedShadow = decoded<ChartShadow>(archive);
    ASSERT_TRUE(decodedShadow);
    // Decoding bypasses the setter's check that the radius is at least 0, so the negative value
    // survives.
    EXPECT_EQ(decodedShadow->shadowBlurRadius(), -2.0);
}

}  // namespace
