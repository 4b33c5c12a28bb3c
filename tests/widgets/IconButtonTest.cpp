/*
 * Checks icon buttons: their initial look, the colour chosen for each type and style, the title
 * colours that follow from the button colour's lightness, icon glyphs placed in the title, and the
 * drawn flat and gradient looks in their normal, pressed and disabled states. Each test builds its
 * buttons on a 140 × 60 white window rendered at scale 1, so pixel coordinates equal window
 * points. Drawn states are compared against reference images and also probed at single pixels or
 * by counting pixels near a colour.
 */
#include "widgets/IconButton.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/UIFont.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"
#include "widgets/NSString+IconFont.h"
#include "widgets/UIColor+IconButton.h"

namespace {

class IconButtonTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 140, 60));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window.reset();
        TrxTest::TearDown();
    }

    CGImageRef render() { return UIWindowSnapshot::imageOfWindow(*window, 1)->CGImage(); }
    static bool sameColor(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b)
    {
        // Null on either side counts as different, so a missing colour fails the check instead of
        // being dereferenced.
        return a && b && a->isEqual(*b);
    }
    // Pixels of the image inside the rectangle that are near the colour (each channel within 40).
    static int pixelsNear(const CGImageRef& image, CGRect r, uint8_t red, uint8_t green, uint8_t blue)
    {
        int n = 0;
        // Rows and columns run from the origin up to, but not including, the far edge, truncated
        // to whole pixels.
        for (size_t y = size_t(r.origin.y); y < size_t(CGRectGetMaxY(r)); ++y)
            for (size_t x = size_t(r.origin.x); x < size_t(CGRectGetMaxX(r)); ++x) {
                const CGPixel p = CGImageGetPixel(image, x, y);
                // The channels promote to int, so the differences can go negative and abs gives
                // the distance; each channel must lie within 40 of its target.
                if (std::abs(p.r - red) < 40 && std::abs(p.g - green) < 40 && std::abs(p.b - blue) < 40) ++n;
            }
        return n;
    }

    std::shared_ptr<UIWindow> window;
};

TEST_F(IconButtonTest, SetupGivesTheFlatLookInTheDefaultColour)
{
    auto button = std::make_shared<IconButton>();
    EXPECT_EQ(IconButtonStyleV3, button->style());
    EXPECT_FALSE(button->shouldShowDisabled());
    EXPECT_TRUE(sameColor(IconButtonColor::defaultColorV3(), button->color()));
    EXPECT_TRUE(sameColor(UIColor::clearColor(), button->backgroundColor()));
    EXPECT_TRUE(sameColor(UIColor::blackColor(), button->titleColorForState(UIControlStateNormal)));   // white is light

    // A framed V2 danger button gets the bold 17-point system font and a title shadow one point
    // above the text.
    auto framed = std::make_shared<IconButton>(CGRectMake(0, 0, 100, 40), IconButtonTypeDanger, IconButtonStyleV2);
    EXPECT_EQ(IconButtonStyleV2, framed->style());
    EXPECT_TRUE(sameColor(IconButtonColor::dangerColorV2(), framed->color()));
    EXPECT_EQ(UIFont::boldSystemFontOfSize(17)->fontName(), framed->titleLabel()->font()->fontName());
    EXPECT_EQ(CGSizeMake(0, -1), framed->titleLabel()->shadowOffset());
}

TEST_F(IconButtonTest, TypeColoursDependOnTheStyle)
{
    struct Case { int32_t type, style; std::shared_ptr<UIColor> color; };
    const std::vector<Case> cases {
        { IconButtonTypePrimary, 0, IconButtonColor::primaryColorV2() },
        { IconButtonTypePrimary, 1, IconButtonColor::primaryColorV3() },
        { IconButtonTypeInverse, 7, IconButtonColor::inverseColorV3() },   // any style but 0 is V3
        { IconButtonTypeFacebook, 0, IconButtonColor::facebookColor() },
        { IconButtonTypeGray, 1, IconButtonColor::grayIconButtonColor() },
        { 42, 0, IconButtonColor::defaultColorV2() },
        { -3, 1, IconButtonColor::defaultColorV3() },
    };
    // Unknown type numbers, positive or negative, fall back to the default colour of the requested
    // style.
    for (const auto& c : cases)
        EXPECT_TRUE(sameColor(c.color, IconButton::colorForButtonType(c.type, c.style))) << c.type << "/" << c.style;
}

TEST_F(IconButtonTest, TheTitleColourFollowsTheLightnessOfTheColour)
{
    auto button = std::make_shared<IconButton>(CGRectMake(0, 0, 100, 40));
    // Channels averaging exactly 0.75 count as light, giving a black title with a translucent
    // white shadow; at 0.74 the title turns white and the shadow black.
    button->setColor(UIColor::colorWithRed(0.75, 0.75, 0.75, 1));
    EXPECT_TRUE(sameColor(UIColor::blackColor(), button->titleColorForState(UIControlStateNormal)));
    EXPECT_TRUE(sameColor(UIColor::colorWithWhite(1, 0.6), button->titleShadowColorForState(UIControlStateNormal)));
    button->setColor(UIColor::colorWithRed(0.74, 0.74, 0.74, 1));
    EXPECT_TRUE(sameColor(UIColor::whiteColor(), button->titleColorForState(UIControlStateNormal)));
    EXPECT_TRUE(sameColor(UIColor::colorWithWhite(0, 0.6), button->titleShadowColorForState(UIControlStateNormal)));

    // The disabled title: its own faded grey with shouldShowDisabled, else black or white.
    button->setShouldShowDisabled(true);
    // The 0.74 grey is dark, so the disabled title is white at half alpha.
    EXPECT_TRUE(sameColor(UIColor::colorWithWhite(1.0, 0.5), button->titleColorForState(UIControlStateDisabled)));
    button->setColor(IconButtonColor::defaultColorV2());
    // The V2 default grey is light, so the disabled title becomes a 0.4 grey at half alpha.
    EXPECT_TRUE(sameColor(UIColor::colorWithWhite(0.4, 0.5), button->titleColorForState(UIControlStateDisabled)));
    button->setShouldShowDisabled(false);
    // Without shouldShowDisabled the disabled title matches the normal one: black on the light
    // default, white once the colour is the dark primary one.
    EXPECT_TRUE(sameColor(UIColor::blackColor(), button->titleColorForState(UIControlStateDisabled)));
    button->setType(IconButtonTypePrimary);
    button->setShouldShowDisabled(false);
    EXPECT_TRUE(sameColor(UIColor::whiteColor(), button->titleColorForState(UIControlStateDisabled)));
}

TEST_F(IconButtonTest, AddingAnIconPutsItsGlyphBeforeOrAfterTheTitleInTheIconFont)
{
    const std::string star = IconFont::stringFromAwesomeIcon(7);
    struct Case { const char* title; bool before; std::string shown; };
    const std::vector<Case> cases {
        { "Go", true, star + " Go" }, { "Go", false, "Go  " + star }, { "", true, star }, { " \n", false, star },
    };
    // Before the title the icon is separated by one space, after it by two; a title of only blanks
    // or line breaks is replaced by the icon alone.
    for (const auto& c : cases) {
        auto button = std::make_shared<IconButton>(CGRectMake(0, 0, 100, 40));
        button->setTitle(std::string(c.title), UIControlStateNormal);
        button->addAwesomeIcon(7, c.before);
        EXPECT_EQ(c.shown, button->titleForState(UIControlStateNormal)) << c.title;
        // Adding an icon switches the whole title to the icon font at 17 points.
        EXPECT_EQ("IconFont", button->titleLabel()->font()->familyName());
        EXPECT_EQ(17, button->titleLabel()->font()->pointSize());
    }

    auto only = IconButton::awesomeButtonWithOnlyIcon(42, IconButtonTypeSuccess, IconButtonStyleV3);
    // An icon-only button is a 40-point square with the glyph centred at 20 points.
    EXPECT_EQ(CGRectMake(0, 0, 40, 40), only->frame());
    EXPECT_EQ(IconFont::stringFromAwesomeIcon(42), only->titleForState(UIControlStateNormal));
    EXPECT_EQ(20, only->titleLabel()->font()->pointSize());
    EXPECT_EQ(NSTextAlignmentCenter, only->titleLabel()->textAlignment());
    EXPECT_TRUE(sameColor(IconButtonColor::successColorV3(), only->color()));
}

// The flat look in its normal, pressed and disabled states.
TEST_F(IconButtonTest, TheFlatLookDrawsARoundedFillThatDarkensWhenPressedAndFadesWhenDisabled)
{
    auto button = std::make_shared<IconButton>(CGRectMake(20, 10, 100, 40), IconButtonTypePrimary, IconButtonStyleV3);
    button->setTitle(std::string("Start"), UIControlStateNormal);
    window->addSubview(button);

    auto normal = render();
    EXPECT_TRUE(matchesReferenceImage(normal, "widgets/button_flat_normal.png"));
    // (26, 30) lies 6 points inside the left edge of the button at (20, 10, 100, 40), clear of the
    // rounded corners and of the title.
    const CGPixel fill = CGImageGetPixel(normal, 26, 30);
    EXPECT_EQ(CGPixel({49, 117, 176, 255}), fill);   // HSB (208°, 0.72, 0.69)
    EXPECT_EQ(255, CGImageGetPixel(normal, 20, 10).r);   // the rounded corner leaves the window's white
    EXPECT_GT(pixelsNear(normal, CGRectMake(40, 15, 60, 30), 255, 255, 255), 40);   // the white title

    UITouchInput fingers(window);
    // Pressing inside the button highlights it while the touch is down; the touch is lifted before
    // the button is disabled.
    auto touch = fingers.down(CGPointMake(70, 30));
    ASSERT_TRUE(button->isHighlighted());
    auto pressed = render();
    EXPECT_TRUE(matchesReferenceImage(pressed, "widgets/button_flat_highlighted.png"));
    // The pressed fill is darker, shown by its lower blue channel.
    EXPECT_LT(CGImageGetPixel(pressed, 26, 30).b, fill.b);
    fingers.up(touch);

    button->setEnabled(false);
    auto disabled = render();
    EXPECT_TRUE(matchesReferenceImage(disabled, "widgets/button_flat_disabled.png"));
    // The fill's brightness is its largest channel, blue, so desaturating raises red towards it
    // while leaving blue as it was.
    const CGPixel faded = CGImageGetPixel(disabled, 26, 30);
    EXPECT_GT(faded.r, fill.r);   // less saturated
    EXPECT_EQ(fill.b, faded.b);   // same brightness
}

// The gradient look: lighter at the top with an inner glow; upside down and without glow when pressed.
TEST_F(IconButtonTest, TheGradientLookTurnsItsGradientUpsideDownWhenPressed)
{
    auto button = std::make_shared<IconButton>(CGRectMake(20, 10, 100, 40), IconButtonTypeSuccess, IconButtonStyleV2);
    button->setTitle(std::string("Done"), UIControlStateNormal);
    window->addSubview(button);

    auto normal = render();
    EXPECT_TRUE(matchesReferenceImage(normal, "widgets/button_gradient_normal.png"));
    // One pixel 6 points below the top edge and one 6 points above the bottom edge, in the same
    // column.
    const CGPixel top = CGImageGetPixel(normal, 26, 16), bottom = CGImageGetPixel(normal, 26, 44);
    EXPECT_GT(top.g, bottom.g);

    UITouchInput fingers(window);
    auto touch = fingers.down(CGPointMake(70, 30));
    auto pressed = render();
    EXPECT_TRUE(matchesReferenceImage(pressed, "widgets/button_gradient_highlighted.png"));
    const CGPixel pressedTop = CGImageGetPixel(pressed, 26, 16), pressedBottom = CGImageGetPixel(pressed, 26, 44);
    // Pressed, the order flips: the bottom is now lighter than the top.
    EXPECT_LT(pressedTop.g, pressedBottom.g);
    fingers.up(touch);

    // Disabled with shouldShowDisabled: the top is darkened instead of lightened, the title fades.
    button->setShouldShowDisabled(true);
    button->setEnabled(false);
    auto disabled = render();
    const CGPixel disabledTop = CGImageGetPixel(disabled, 26, 16), disabledBottom = CGImageGetPixel(disabled, 26, 44);
    EXPECT_LT(disabledTop.g, disabledBottom.g);
    EXPECT_LT(disabledTop.g, top.g);
    // Fewer white pixels in the title region than in the normal render shows that the title faded.
    EXPECT_LT(pixelsNear(disabled, CGRectMake(40, 15, 60, 30), 255, 255, 255), pixelsNear(normal, CGRectMake(40, 15, 60, 30), 255, 255, 255));
}

// The icon font draws the glyph; letters it lacks still show, from the system font.
TEST_F(IconButtonTest, IconsAreDrawnFromTheIconFontBesideTheTitle)
{
    // The icon-only factory makes a 40-point square at the origin; setFrame moves it to the left
    // of the titled button.
    auto icon = IconButton::awesomeButtonWithOnlyIcon(0, IconButtonTypeInverse, IconButtonStyleV3);   // a disc
    icon->setFrame(CGRectMake(10, 10, 40, 40));
    auto titled = std::make_shared<IconButton>(CGRectMake(60, 10, 70, 40), IconButtonTypeDanger, IconButtonStyleV3);
    titled->setTitle(std::string("Go"), UIControlStateNormal);
    titled->addAwesomeIcon(2, true);   // a square
    window->addSubview(icon);
    window->addSubview(titled);

    auto image = render();
    EXPECT_TRUE(matchesReferenceImage(image, "widgets/button_icons.png"));
    // The inverse grey is light: the disc is black in the button's middle.
    EXPECT_GT(pixelsNear(image, CGRectMake(24, 22, 12, 12), 0, 0, 0), 100);
    // The danger red is dark: a white square and white letters.
    EXPECT_GT(pixelsNear(image, CGRectMake(64, 14, 62, 32), 255, 255, 255), 150);
}

}  // namespace
