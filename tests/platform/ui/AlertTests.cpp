/*
 * Drives alerts and action sheets in a key window by tapping their buttons by title, and checks
 * the order of delegate calls that Answers records. A full-screen button behind the alerts shows
 * whether taps reach the window's content while an alert is up. Alert indices start with the
 * cancel button when there is one and then follow the other titles; action-sheet indices run
 * destructive, others, then cancel. A shown alert is kept alive after the test drops its own
 * pointer.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"

namespace {

// Each delegate call is written to the journal as text. Clicks carry the alert's tag so the two
// stacked alerts can be told apart.
class Answers : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    std::vector<std::string> journal;
    void alertViewClickedButtonAtIndex(UIAlertView* alert, int64_t index) override
    {
        journal.push_back("alert " + std::to_string(alert->tag()) + " clicked " + std::to_string(index));
    }
    void alertViewWillDismissWithButtonIndex(UIAlertView* alert, int64_t index) override
    {
        journal.push_back("alert will dismiss " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView* alert, int64_t index) override
    {
        journal.push_back("alert did dismiss " + std::to_string(index));
    }
    void actionSheetClickedButtonAtIndex(UIActionSheet*, int64_t index) override
    {
        journal.push_back("sheet clicked " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet*, int64_t index) override
    {
        journal.push_back("sheet did dismiss " + std::to_string(index));
    }
};

class AlertTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        behind = UIButton::buttonWithType(UIButtonTypeSystem);
        behind->setTitle("Behind", UIControlStateNormal);
        behind->setFrame(CGRectMake(0, 0, 320, 568));
        // The handler reads answers only when tapped, so it can be set up before answers is
        // assigned two lines below.
        behind->addTarget([this](UIControl*) { answers->journal.push_back("behind"); }, UIControlEventTouchUpInside);
        window->addSubview(behind);
        answers = std::make_shared<Answers>();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIButton> behind;
    std::shared_ptr<Answers> answers;
};

TEST_F(AlertTest, AnAlertAnswersItsDelegateWhenItsButtonIsTapped)
{
    // A decision alert: no cancel button, so the buttons count from 0 in the order given.
    auto alert = std::make_shared<UIAlertView>("Restart day", "Start this day again?", answers, "",
                                               std::vector<std::string>{"yes", "no"});
    alert->setTag(1);
    // With no cancel title the cancel index is -1, and the others start at 0.
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 0);
    alert->show();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(UIDriver::showsText(*window, "Restart day"));
    EXPECT_TRUE(UIDriver::showsText(*window, "Start this day again?"));

    // Tapping "no", index 1, calls clicked, then will dismiss, then did dismiss, after which the
    // alert leaves the screen and the visible list.
    UIDriver::tapText(window, "no");
    EXPECT_EQ(answers->journal, (std::vector<std::string>{"alert 1 clicked 1", "alert will dismiss 1", "alert did dismiss 1"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(UIDriver::showsText(*window, "yes"));
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

TEST_F(AlertTest, AnAlertKeepsTouchesFromWhatLiesBehindAndStacksOverAnother)
{
    std::weak_ptr<UIAlertView> first;
    {
        // The system keeps a shown alert; the caller need not.
        auto alert = std::make_shared<UIAlertView>("First", "", answers, "OK");
        alert->setTag(1);
        alert->show();
        first = alert;
    }
    // Here "Cancel" takes index 0 and "Go" index 1.
    auto second = std::make_shared<UIAlertView>("Second", "", answers, "Cancel", std::vector<std::string>{"Go"});
    second->setTag(2);
    second->show();
    EXPECT_EQ(second->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 2u);

    UITouchInput input(window);
    // The tap lands on the dimmed background. The half-second run gives any delivery time to
    // happen, and the empty journal shows that neither an alert nor the Behind button got it.
    input.tap(CGPointMake(10, 10));   // on the dimmed background
    NSRunLoop::mainRunLoop()->runFor(0.5);
    EXPECT_TRUE(answers->journal.empty());

    // Go belongs to the alert on top and must be tapped first. Once OK dismisses the first alert,
    // nothing keeps it alive, so the weak pointer expires.
    UIDriver::tapText(window, "Go");
    UIDriver::tapText(window, "OK");
    EXPECT_EQ(answers->journal, (std::vector<std::string>{"alert 2 clicked 1", "alert will dismiss 1", "alert did dismiss 1",
                                                          "alert 1 clicked 0", "alert will dismiss 0", "alert did dismiss 0"}));
    EXPECT_TRUE(first.expired());
    // With no alert left, taps reach the button behind again.
    UIDriver::tapText(window, "Behind");
    EXPECT_EQ(answers->journal.back(), "behind");
}

TEST_F(AlertTest, AnActionSheetCountsDestructiveThenOthersThenCancel)
{
    // Destructive "Delete" is 0, "Mail" 1, "Message" 2 and "Cancel" 3.
    auto sheet = std::make_shared<UIActionSheet>("Share", answers, "Cancel", "Delete",
                                                 std::vector<std::string>{"Mail", "Message"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(behind.get());
    ASSERT_NE(sheet->superview(), nullptr);
    // The sheet's container covers the window bounds, and the sheet's bottom edge sits at 568, the
    // bottom of the view it was shown in.
    EXPECT_EQ(sheet->superview()->frame(), window->bounds());
    EXPECT_EQ(CGRectGetMaxY(sheet->frame()), 568);
    EXPECT_TRUE(UIDriver::showsText(*window, "Share"));

    // Answers has no will-dismiss method for sheets, so only the click and did-dismiss entries
    // appear for index 2.
    UIDriver::tapText(window, "Message");
    EXPECT_EQ(answers->journal, (std::vector<std::string>{"sheet clicked 2", "sheet did dismiss 2"}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->superview(), nullptr);
}

}  // namespace
