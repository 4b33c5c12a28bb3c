/*
 * Tests the cancelable action sheet and the text view copy-paste category inside a key window.
 * Taps travel the application's event path, so the sheet's recogniser on its superview sees them.
 * The fixture makes a window with a full-size content view and a journal delegate. The journal
 * records clicks and dismissals as strings in the order they arrive. Each tap is followed by half
 * a second of run loop, so an animated dismissal completes before the checks.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"
#include "widgets/CancelableUIActionSheet.h"
#include "widgets/UITextView+DisableCopyPaste.h"

namespace {

// Lines arrive in call order, so a button choice shows as "clicked n" before "dismissed n".
class Journal : public UIActionSheetDelegate {
public:
    std::vector<std::string> lines;
    void actionSheetClickedButtonAtIndex(UIActionSheet*, int64_t index) override
    {
        lines.push_back("clicked " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet*, int64_t index) override
    {
        lines.push_back("dismissed " + std::to_string(index));
    }
};

class SmallViewsTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        content = std::make_shared<UIView>(window->bounds());
        window->addSubview(content);
        journal = std::make_shared<Journal>();
    }
    void TearDown() override
    {
        // The content view is released before the window that holds it.
        content.reset();
        window.reset();
        TrxTest::TearDown();
    }

    std::shared_ptr<CancelableUIActionSheet> showSheet()
    {
        auto sheet = std::make_shared<CancelableUIActionSheet>("Leave the workout?", journal, "Stay", "Leave");
        sheet->showInView(content.get());
        return sheet;
    }
    // A tap through the application's touch path, then the sheet's dismissal time.
    void tap(CGPoint point)
    {
        auto app = UIApplication::sharedApplication();
        // Events go through the application's sendEvent, so gesture recognisers take part as they
        // would for real touches.
        UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
        input.tap(point);
        NSRunLoop::mainRunLoop()->runFor(0.5);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> content;
    std::shared_ptr<Journal> journal;
};

TEST_F(SmallViewsTest, ATapAboveTheSheetDismissesItWithTheFirstButton)
{
    auto sheet = showSheet();
    ASSERT_TRUE(sheet->isVisible());
    ASSERT_NE(nullptr, sheet->superview());
    EXPECT_EQ(1u, sheet->superview()->gestureRecognizers().size());
    const CGFloat top = sheet->frame().origin.y;
    // The sheet must sit at least 100 points down, so a point 40 above its top is still inside the
    // window.
    ASSERT_GT(top, 100);

    // In the sheet's coordinates this point has y = -40, below zero, so tapOut dismisses with
    // button 0 and no click is reported.
    tap(CGPointMake(160, top - 40));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(nullptr, sheet->superview());
    EXPECT_EQ((std::vector<std::string>{"dismissed 0"}), journal->lines);   // dismissed, not clicked
}

TEST_F(SmallViewsTest, TapsOnTheSheetLeaveItToItsButtons)
{
    auto sheet = showSheet();
    const CGRect frame = sheet->frame();
    // On the sheet's title, inside its top edge: it stays open.
    ASSERT_TRUE(UIDriver::frameOfText(*window, "Leave the workout?"));
    const CGRect title = *UIDriver::frameOfText(*window, "Leave the workout?");
    tap(CGPointMake(CGRectGetMidX(title), CGRectGetMidY(title)));
    EXPECT_TRUE(sheet->isVisible());
    // One point inside the top edge gives y = 1 in the sheet, not negative, so the sheet stays.
    tap(CGPointMake(2, frame.origin.y + 1));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(journal->lines.empty());

    // The recogniser does not take the touches from the buttons.
    UIDriver::tapText(window, "Stay");
    EXPECT_FALSE(sheet->isVisible());
    // Tapping "Stay" reports button 1 here, both as a click and as the dismissal index.
    EXPECT_EQ((std::vector<std::string>{"clicked 1", "dismissed 1"}), journal->lines);
}

TEST_F(SmallViewsTest, EveryShowingAddsOneMoreRecogniser)
{
    auto sheet = showSheet();
    UIView* host = sheet->superview();
    // Showing again on the same host adds a second recogniser rather than replacing the first.
    sheet->showInView(content.get());
    ASSERT_EQ(host, sheet->superview());
    EXPECT_EQ(2u, host->gestureRecognizers().size());
    for (const auto& recognizer : host->gestureRecognizers()) EXPECT_FALSE(recognizer->cancelsTouchesInView());
}

TEST_F(SmallViewsTest, OnceTheCategoryIsInstalledOnlyATextViewOneWritesInTakesTheKeyboard)
{
    struct Case {
        const char* name;
        bool editable;
        bool selectable;
        bool takesKeyboard;
    };
    const Case cases[] = {
        {"a tips page's text", false, false, false},
        {"read-only but selectable", false, true, false},
        {"a message to write", true, true, true},
    };
    // Installing the category changes every UITextView's first-responder rule, so it is undone at
    // the end of the test.
    DisableCopyPaste::install();
    for (const Case& c : cases) {
        auto text = std::make_shared<UITextView>(CGRectMake(20, 40, 280, 200));
        text->setText("Keep your back straight");
        text->setEditable(c.editable);
        text->setSelectable(c.selectable);
        window->addSubview(text);
        EXPECT_EQ(DisableCopyPaste::canBecomeFirstResponder(*text), c.takesKeyboard) << "case " << c.name;
        // (160, 140) lies inside the text view's frame of x 20–300 and y 40–240.
        tap(CGPointMake(160, 140));
        EXPECT_EQ(text->isFirstResponder(), c.takesKeyboard) << "case " << c.name;
        EXPECT_EQ(UIResponder::currentFirstResponder().get(), c.takesKeyboard ? text.get() : nullptr) << "case " << c.name;
        // Inserted text appears only in the view that became first responder.
        text->insertText(" and lower yourself slowly.");
        EXPECT_EQ(text->text(), c.takesKeyboard ? "Keep your back straight and lower yourself slowly." : "Keep your back straight")
            << "case " << c.name;
        text->resignFirstResponder();
        text->removeFromSuperview();
    }
    // Clears the override so later tests see the default responder rule.
    UITextView::setCanBecomeFirstResponderOverride(nullptr);
}

}  // namespace
