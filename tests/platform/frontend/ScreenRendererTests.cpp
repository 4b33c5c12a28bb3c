#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/frontend/ScreenInput.h"
#include "platform/frontend/ScreenRenderer.h"
#include "platform/frontend/ScreenViews.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/frontend/FrontendTestSupport.h"

namespace {

using ScreenRendererTest = FrontendTest;

uint32_t pixelAt(const ScreenRenderer& r, int x, int y) { return r.pixels()[size_t(y) * size_t(r.width()) + size_t(x)] & 0xFFFFFFu; }

TEST_F(ScreenRendererTest, TheFirstPictureIsAllNewThenOnlyWhatChangedIsReported)
{
    ScreenRenderer renderer;
    ASSERT_EQ(renderer.width(), 640);
    ASSERT_EQ(renderer.height(), 1136);
    const auto first = renderer.render();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->y, 0);
    EXPECT_EQ(first->width, 640);
    EXPECT_EQ(first->height, 1136);
    EXPECT_FALSE(renderer.render());

    // The count label, (20, 144) 140 x 30 points, changes its text: only its pixels change.
    ScreenInput input;
    input.tap(ScreenViews::frontmostShowing("Count")->screenCenter());
    NSRunLoop::mainRunLoop()->runFor(0.5);
    const auto changed = renderer.render();
    ASSERT_TRUE(changed);
    EXPECT_GE(changed->x, 40);
    EXPECT_GE(changed->y, 288);
    EXPECT_LE(changed->x + changed->width, 40 + 280);
    EXPECT_LE(changed->y + changed->height, 288 + 60);
    EXPECT_FALSE(renderer.render());
}

TEST_F(ScreenRendererTest, ShownWindowsAreCompositedBottomFirstAndHiddenOnesLeftOut)
{
    ScreenRenderer renderer(1);
    auto banner = std::make_shared<UIWindow>(CGRectMake(0, 468, 320, 100));
    banner->setBackgroundColor(UIColor::redColor());
    renderer.render();
    EXPECT_EQ(pixelAt(renderer, 160, 500), 0xFFFFFFu);   // the white screen; the banner is hidden
    banner->setHidden(false);
    const auto changed = renderer.render();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->y, 468);
    EXPECT_EQ(changed->height, 100);
    EXPECT_EQ(pixelAt(renderer, 160, 500), 0xFF0000u);
    EXPECT_EQ(pixelAt(renderer, 160, 400), 0xFFFFFFu);
    // A touch there goes to the banner window.
    EXPECT_EQ(ScreenViews::windowAtPoint(CGPointMake(160, 500)), banner.get());
    EXPECT_EQ(ScreenViews::windowAtPoint(CGPointMake(160, 400)), UIWindow::keyWindow());
}

// The window's screenshot: the last picture, written as a PNG file that reads back pixel for pixel.
TEST_F(ScreenRendererTest, TheLastPictureIsWrittenLosslessly)
{
    ScreenRenderer renderer;
    auto banner = std::make_shared<UIWindow>(CGRectMake(0, 468, 320, 100));
    banner->setBackgroundColor(UIColor::colorWithRed(0.2, 0.4, 0.6, 0.5));
    banner->setHidden(false);
    ASSERT_TRUE(renderer.render());
    const auto file = dataFolder() / "last.png";
    ASSERT_TRUE(renderer.writePNG(file));
    const auto image = CGImageCreateWithPNGDataProvider(CGDataProviderCreateWithFilename(file.string()), nullptr, false,
                                                        kCGRenderingIntentDefault);
    ASSERT_TRUE(image);
    ASSERT_EQ(CGImageGetWidth(image), 640u);
    ASSERT_EQ(CGImageGetHeight(image), 1136u);
    size_t differing = 0;
    for (int y = 0; y < renderer.height(); y += 3) {
        for (int x = 0; x < renderer.width(); x += 3) {
            const CGPixel p = CGImageGetPixel(image, size_t(x), size_t(y));
            const uint32_t read = (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
            if (read != pixelAt(renderer, x, y) || p.a != 255) ++differing;
        }
    }
    EXPECT_EQ(differing, 0u);
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Soft-edged drawing that crosses many rows: a blurred shadow and a round shape.
class ShadowedView : public UIView {
public:
    using UIView::UIView;
    void drawRect(CGRect) override
    {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        CGContextSetShadowWithColor(ctx, CGSizeMake(3, 5), 9, CGColorCreateGenericRGB(0, 0, 0.4, 0.7));
        CGContextSetRGBFillColor(ctx, 0.9, 0.5, 0.1, 0.8);
        CGContextFillEllipseInRect(ctx, CGRectInset(bounds(), 12, 12));
    }
};

// A picture written without a rendered one is drawn in bands of rows: the file is the one the whole
// picture gives, byte for byte, for drawing that crosses the bands' edges.
TEST_F(ScreenRendererTest, APictureWrittenStraightIsTheFileOfTheWholeRenderedPicture)
{
    auto shadowed = std::make_shared<ShadowedView>(CGRectMake(10, 40, 290, 130));
    shadowed->setBackgroundColor(UIColor::colorWithRed(0.3, 0.8, 0.4, 0.6));
    UIWindow::keyWindow()->addSubview(shadowed);
    auto banner = std::make_shared<UIWindow>(CGRectMake(0, 490, 320, 78));
    banner->setBackgroundColor(UIColor::colorWithRed(0.2, 0.4, 0.6, 0.5));
    banner->setHidden(false);
    for (const CGFloat scale : {CGFloat(2), CGFloat(1)}) {
        const auto straight = dataFolder() / "straight.png", whole = dataFolder() / "whole.png";
        ASSERT_TRUE(ScreenRenderer(scale).writePNG(straight));
        ScreenRenderer rendered(scale);
        ASSERT_TRUE(rendered.render());
        ASSERT_TRUE(rendered.writePNG(whole));
        EXPECT_EQ(bytesOf(straight), bytesOf(whole)) << "scale " << scale;
    }
}

}  // namespace

namespace {

// Marks itself for layout again every time it is laid out (a hundred times at most, so that a fault
// shows as a count rather than a hang).
class RestlessView : public UIView {
public:
    using UIView::UIView;
    void layoutSubviews() override
    {
        if (++layouts < 100) setNeedsLayout();
    }
    int layouts = 0;
};

TEST_F(ScreenRendererTest, ALayoutThatMarksItselfAgainDoesNotKeepTheLoopCommittingAfterTheScreenWasRead)
{
    auto restless = std::make_shared<RestlessView>(CGRectMake(0, 100, 50, 50));
    UIWindow::keyWindow()->addSubview(restless);
    // The screen is read at once (a listing, a picture) while a commit is scheduled.
    ScreenViews::visibleViews();
    const int afterReading = restless->layouts;
    NSRunLoop::mainRunLoop()->runFor(1);
    // One more commit at most, which lays a tree out in up to four passes; then the loop is idle.
    EXPECT_LE(restless->layouts - afterReading, 4);
    const int settled = restless->layouts;
    NSRunLoop::mainRunLoop()->runFor(1);
    EXPECT_EQ(restless->layouts, settled);
}

}  // namespace
