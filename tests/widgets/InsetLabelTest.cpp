/*
 * Checks that the inset label draws like a plain label until insets are set, and that insets move
 * and narrow the text's drawing box. Each render puts the label alone in a 160 × 40 white window
 * snapshotted at scale 2, and the tests compare the bounding boxes of the dark text pixels.
 */
#include "widgets/InsetLabel.h"

#include <gtest/gtest.h>

#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/TestSupport.h"

namespace {

class InsetLabelTest : public TrxTest {
protected:
    // The label alone on a white window of its size, at scale 2.
    CGImageRef render(const std::shared_ptr<UILabel>& label)
    {
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 160, 40));
        window->setBackgroundColor(UIColor::whiteColor());
        label->setFrame(CGRectMake(0, 0, 160, 40));
        label->setText("Inset text");
        window->addSubview(label);
        window->makeKeyAndVisible();
        return UIWindowSnapshot::imageOfWindow(*window, 2)->CGImage();
    }
    // The box of the dark pixels, in pixels.
    static CGRect inkBox(const CGImageRef& image)
    {
        // Starts inverted so the first dark pixel sets all four edges; x1 and y1 are inclusive,
        // hence the + 1 in the size.
        size_t x0 = SIZE_MAX, y0 = SIZE_MAX, x1 = 0, y1 = 0;
        for (size_t y = 0; y < CGImageGetHeight(image); ++y)
            for (size_t x = 0; x < CGImageGetWidth(image); ++x)
                if (CGImageGetPixel(image, x, y).r < 128) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        // An image without any dark pixel gives the null rectangle.
        if (x0 == SIZE_MAX) return CGRectNull;
        return CGRectMake(CGFloat(x0), CGFloat(y0), CGFloat(x1 - x0 + 1), CGFloat(y1 - y0 + 1));
    }
    static bool samePixels(const CGImageRef& a, const CGImageRef& b)
    {
        // Walks a's size only; both images come from the same render helper, which always makes a
        // 160 × 40 window at scale 2.
        for (size_t y = 0; y < CGImageGetHeight(a); ++y)
            for (size_t x = 0; x < CGImageGetWidth(a); ++x)
                if (!(CGImageGetPixel(a, x, y) == CGImageGetPixel(b, x, y))) return false;
        return true;
    }
};

TEST_F(InsetLabelTest, WithoutInsetsItDrawsExactlyAsAPlainLabel)
{
    auto inset = std::make_shared<InsetLabel>(CGRectZero);
    EXPECT_EQ(0.0, inset->topInset() + inset->leftInset() + inset->bottomInset() + inset->rightInset());
    EXPECT_TRUE(samePixels(render(std::make_shared<UILabel>()), render(inset)));
}

TEST_F(InsetLabelTest, ALeftInsetMovesTheTextRightAndNarrowsItsBox)
{
    const CGRect plain = inkBox(render(std::make_shared<UILabel>()));
    auto moved = std::make_shared<InsetLabel>(CGRectZero);
    moved->setLeftInset(10);
    const CGRect shifted = inkBox(render(moved));
    EXPECT_EQ(plain.origin.x + 20, shifted.origin.x);   // 10 points at scale 2
    EXPECT_EQ(plain.origin.y, shifted.origin.y);

    // Right-aligned text shows the narrower box: its right edge moves in by the right inset.
    auto right = std::make_shared<InsetLabel>(CGRectZero);
    right->setTextAlignment(NSTextAlignmentRight);
    const CGRect flush = inkBox(render(right));
    // A fresh label with the same alignment, so only the insets differ between the two renders.
    right = std::make_shared<InsetLabel>(CGRectZero);
    right->setTextAlignment(NSTextAlignmentRight);
    right->setRightInset(15);
    right->setTopInset(10);
    const CGRect indented = inkBox(render(right));
    // 15 points at scale 2 move the right edge in by 30 pixels.
    EXPECT_EQ(CGRectGetMaxX(flush) - 30, CGRectGetMaxX(indented));
    EXPECT_EQ(flush.origin.y + 10, indented.origin.y);   // the box's top moves 10 points, centred: 5 points
}

}  // namespace
