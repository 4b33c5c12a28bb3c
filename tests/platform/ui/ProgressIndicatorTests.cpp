/*
 * Checks the activity wheel's size for each style and its visibility tied to animating, and that
 * the progress bar keeps its value between 0 and 1.
 */
#include <gtest/gtest.h>

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIProgressView.h"
#include "tests/support/TestSupport.h"

namespace {

class ProgressIndicators : public TrxTest {};

TEST_F(ProgressIndicators, TheWheelShowsOnlyWhileItTurnsAndSizesByStyle)
{
    UIActivityIndicatorView large(UIActivityIndicatorViewStyleWhiteLarge);
    UIActivityIndicatorView gray(UIActivityIndicatorViewStyleGray);
    EXPECT_EQ(large.frame().size, CGSizeMake(37, 37));
    EXPECT_EQ(gray.sizeThatFits(CGSizeZero), CGSizeMake(20, 20));
    // Hidden while stopped by default; turning hidesWhenStopped off shows the wheel even though it
    // is still stopped.
    EXPECT_TRUE(large.isHidden());
    large.startAnimating();
    EXPECT_TRUE(large.isAnimating());
    EXPECT_FALSE(large.isHidden());
    large.stopAnimating();
    EXPECT_TRUE(large.isHidden());
    large.setHidesWhenStopped(false);
    EXPECT_FALSE(large.isHidden());
}

TEST_F(ProgressIndicators, TheBarHoldsItsProgressBetweenNoneAndAll)
{
    UIProgressView bar(CGRectMake(5, 10, 100, 10));
    EXPECT_EQ(bar.progress(), 0);
    bar.setProgress(0.25f);
    EXPECT_EQ(bar.progress(), 0.25f);
    // Values are clamped whether animated or not: 1.5 reads back as 1, and −1 reads back as 0.
    bar.setProgress(1.5f, true);
    EXPECT_EQ(bar.progress(), 1.0f);
    bar.setProgress(-1);
    EXPECT_EQ(bar.progress(), 0);
    // The fitting size keeps the frame's width of 100 with a height of 2; a bar-style view made
    // without a frame starts 9 high.
    EXPECT_EQ(bar.sizeThatFits(CGSizeZero), CGSizeMake(100, 2));
    EXPECT_EQ(UIProgressView(UIProgressViewStyleBar).frame().size.height, 9);
}

}  // namespace
