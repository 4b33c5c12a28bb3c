/*
 * Renders windows to bitmaps with UIWindowSnapshot and checks them against stored reference
 * images, by reading single pixels, and through the list of visible views with their window frames
 * and texts. darkBox finds where dark pixels such as drawn text lie in a rendering. plainImage
 * makes one-colour images to place in image views. Every snapshot is taken right after the views
 * change, so the tests also show that a change appears in the very next rendering. The last test
 * also runs the main run loop to check that layout leaves no pending transaction.
 */
#include <gtest/gtest.h>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

class Snapshots : public TrxTest {};

// The darkest pixel's box within a region of the image (pixel coordinates), to find drawn text.
CGRect darkBox(const CGImageRef& image, int threshold = 128)
{
    // The box starts inverted so the first dark pixel sets all four bounds; if x0 is still
    // SIZE_MAX afterwards, no pixel was dark.
    size_t x0 = SIZE_MAX, y0 = SIZE_MAX, x1 = 0, y1 = 0;
    for (size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (size_t x = 0; x < CGImageGetWidth(image); ++x) {
            CGPixel p = CGImageGetPixel(image, x, y);
            // A pixel counts as dark only when red, green and blue are all below the threshold;
            // alpha is ignored, and the scan covers every pixel of the image.
            if (p.r < threshold && p.g < threshold && p.b < threshold) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    if (x0 == SIZE_MAX) return CGRectNull;
    // Bounds are inclusive, hence the +1: dark pixels only in columns 5 through 9 give a width of
    // 5.
    return CGRectMake(CGFloat(x0), CGFloat(y0), CGFloat(x1 - x0 + 1), CGFloat(y1 - y0 + 1));
}

TEST_F(Snapshots, TheRenderedWindowShowsTheLabelsTextWhereTheLabelIs)
{
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 160, 120));
    window->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(10, 60, 140, 30));
    label->setText("Hello");
    label->setTextAlignment(NSTextAlignmentCenter);
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 160, 20));
    bar->setBackgroundColor(UIColor::colorWithRed(0, 0.7, 0.93, 1));
    window->addSubview(bar);
    window->addSubview(label);
    window->makeKeyAndVisible();

    // Scale 2 doubles every dimension, so the 160 × 120 window becomes 320 × 240 pixels.
    auto image = UIWindowSnapshot::imageOfWindow(*window, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image->CGImage()), 320u);
    EXPECT_EQ(CGImageGetHeight(image->CGImage()), 240u);
    EXPECT_TRUE(matchesReferenceImage(image->CGImage(), "platform/ui/label_window.png"));

    // The text lies inside the label's frame (20...300 x 120...180 in pixels), centred.
    CGRect text = darkBox(image->CGImage());
    ASSERT_FALSE(CGRectIsNull(text));
    EXPECT_TRUE(CGRectContainsRect(CGRectMake(20, 120, 280, 60), text)) << NSStringFromCGRect(text);
    // Centred text should sit near the frame's centre, (160, 150) in pixels; vertically the
    // tolerance is wider than horizontally.
    EXPECT_NEAR(CGRectGetMidX(text), 160, 3);
    EXPECT_NEAR(CGRectGetMidY(text), 150, 6);
    CGPixel barPixel = CGImageGetPixel(image->CGImage(), 10, 10);
    // The bar's green, 0.7 × 255 = 178.5, is expected as 179, and its blue, 0.93 × 255 = 237.15,
    // as 237 within 1.
    EXPECT_EQ(barPixel.g, 179);
    EXPECT_NEAR(barPixel.b, 237, 1);

    // Changing the text redraws the label in the next image.
    label->setText("Hello, world");
    auto longer = UIWindowSnapshot::imageOfWindow(*window, 2);
    // The longer text spreads the dark pixels wider than the first box.
    EXPECT_GT(darkBox(longer->CGImage()).size.width, text.size.width);

    const std::filesystem::path file = dataFolder() / "window.png";
    // Written at scale 1 into the test's data folder; the check only requires a non-empty file.
    ASSERT_TRUE(UIWindowSnapshot::writePNG(*window, file, 1));
    EXPECT_TRUE(std::filesystem::file_size(file) > 0);
}

// An image of one colour, `size` points square at scale 1.
std::shared_ptr<UIImage> plainImage(CGFloat size, CGFloat r, CGFloat g, CGFloat b)
{
    // The context is opaque at scale 1, so the image is size × size pixels.
    UIGraphicsBeginImageContextWithOptions({size, size}, true, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), r, g, b, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, size, size));
    // The image is taken before the context is ended.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// An image view shows its image stretched over itself by default, placed by its content mode otherwise,
// and nothing but its background without an image, whichever way it showed before.
TEST_F(Snapshots, AnImageViewShowsItsImageByItsContentMode)
{
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 40, 40));
    window->setBackgroundColor(UIColor::whiteColor());
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 40, 40));
    // A 1 × 1 red image; the default content mode stretches it over all 40 × 40 points, so pixels
    // near both corners come out red.
    view->setImage(plainImage(1, 1, 0, 0));
    window->addSubview(view);
    window->makeKeyAndVisible();
    // Each call renders a new snapshot, so a pixel read after a change sees that change.
    const auto pixel = [&](size_t x, size_t y) { return CGImageGetPixel(UIWindowSnapshot::imageOfWindow(*window, 1)->CGImage(), x, y); };
    const CGPixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    EXPECT_EQ(pixel(1, 1), red);
    EXPECT_EQ(pixel(38, 38), red);

    view->setImage(plainImage(10, 0, 0, 1));
    // A 10 × 10 image centred in 40 × 40 covers 15...25 on each axis. So (20, 20) is blue, and (1,
    // 1) shows the white window behind the view.
    view->setContentMode(UIViewContentModeCenter);
    EXPECT_EQ(pixel(20, 20), blue);
    EXPECT_EQ(pixel(1, 1), white);

    view->setContentMode(UIViewContentModeScaleToFill);
    EXPECT_EQ(pixel(1, 1), blue);
    // Removing the image leaves white even though the previous mode stretched blue over the whole
    // view.
    view->setImage(nullptr);
    EXPECT_EQ(pixel(20, 20), white);
}

TEST_F(Snapshots, TheListingNamesTheVisibleViewsWithTheirFramesAndTexts)
{
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto panel = std::make_shared<UIView>(CGRectMake(10, 100, 300, 200));
    // Clipping the panel is what hides the label at y 400, which lies below the panel's 200-point
    // height.
    panel->setClipsToBounds(true);
    auto button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setTitle("OK", UIControlStateNormal);
    button->setFrame(CGRectMake(20, 20, 100, 40));
    auto hidden = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    hidden->setText("Secret");
    hidden->setHidden(true);
    auto clipped = std::make_shared<UILabel>(CGRectMake(0, 400, 100, 20));   // outside the panel
    clipped->setText("Clipped");
    panel->addSubview(button);
    panel->addSubview(hidden);
    panel->addSubview(clipped);
    window->addSubview(panel);

    auto views = UIWindowSnapshot::visibleViews(*window);
    auto find = [&](const std::string& text) {
        return std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.text == text; });
    };
    ASSERT_NE(find("OK"), views.end());
    EXPECT_EQ(find("OK")->className, "UIButton");
    // Frames are in window coordinates: the panel's origin (10, 100) plus the button's (20, 20)
    // gives (30, 120).
    EXPECT_EQ(find("OK")->frame, CGRectMake(30, 120, 100, 40));
    // Hidden views and views clipped out of sight are left out of the list entirely.
    EXPECT_EQ(find("Secret"), views.end());
    EXPECT_EQ(find("Clipped"), views.end());

    const std::string listing = UIWindowSnapshot::describeVisibleViews(*window);
    // The expected lines give each view's class and window frame, the text in quotes when there is
    // one, and two more spaces of indent per level: window, panel, button, then the button's title
    // label.
    EXPECT_NE(listing.find("UIWindow {{0, 0}, {320, 568}}\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    UIButton {{30, 120}, {100, 40}} \"OK\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("      UILabel "), std::string::npos) << listing;   // the button's title label

    // A hidden window shows nothing.
    window->setHidden(true);
    // Hiding the window takes out every view below it as well.
    EXPECT_TRUE(UIWindowSnapshot::visibleViews(*window).empty());
}

}  // namespace

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CATransaction.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIToolbar.h"

namespace {

// Places one of each control at its own frame: a navigation bar with two pushed items, a segmented
// control, two switches, a system button, a text field, a time picker, a page control and a
// toolbar. It then compares the single rendering with a stored reference image.
TEST_F(Snapshots, TheControlsDrawTheirDefaultLook)
{
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();

    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 20, 320, 44));
    bar->pushNavigationItem(std::make_shared<UINavigationItem>("Exercises"), false);
    auto top = std::make_shared<UINavigationItem>("Settings");
    top->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemDone, nullptr));
    bar->pushNavigationItem(top, false);
    window->addSubview(bar);

    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"List", "Chart"});
    segments->setFrame(CGRectMake(60, 76, 200, 29));
    segments->setSelectedSegmentIndex(0);
    window->addSubview(segments);

    auto on = std::make_shared<UISwitch>(CGRectMake(20, 120, 0, 0));
    on->setOn(true);
    window->addSubview(on);
    window->addSubview(std::make_shared<UISwitch>(CGRectMake(90, 120, 0, 0)));
    auto button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setTitle("Start", UIControlStateNormal);
    button->setFrame(CGRectMake(160, 120, 140, 31));
    window->addSubview(button);

    auto field = std::make_shared<UITextField>(CGRectMake(20, 165, 280, 30));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setPlaceholder("Repetitions");
    window->addSubview(field);

    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 205, 320, 216));
    picker->setDatePickerMode(UIDatePickerModeTime);
    window->addSubview(picker);

    auto dots = std::make_shared<UIPageControl>(CGRectMake(0, 430, 320, 37));
    dots->setNumberOfPages(4);
    dots->setCurrentPage(1);
    dots->setPageIndicatorTintColor(UIColor::lightGrayColor());
    dots->setCurrentPageIndicatorTintColor(UIColor::darkGrayColor());
    window->addSubview(dots);

    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 524, 320, 44));
    toolbar->setItems({std::make_shared<UIBarButtonItem>("Restart", UIBarButtonItemStylePlain, nullptr),
                       std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, nullptr),
                       std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemEdit, nullptr)});
    window->addSubview(toolbar);

    auto image = UIWindowSnapshot::imageOfWindow(*window, 1);
    EXPECT_TRUE(matchesReferenceImage(image->CGImage(), "platform/ui/controls.png"));

    // Laying out settles: a pass of the run loop leaves nothing marked for the next one.
    NSRunLoop::mainRunLoop()->runFor(0.1);
    EXPECT_FALSE(CATransaction::needsCommit());
}

}  // namespace
