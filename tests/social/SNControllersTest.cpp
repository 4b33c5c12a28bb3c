/*
 * Checks the share dialog and captcha controllers inside a window whose root controller is key and
 * visible. The tests cover the dialog's filtering of attachments and the refusals it logs, the
 * style in which the dialog is presented, and how the captcha waits for a dismissal to end before
 * it shows. They also check that the captcha leaves when the answered event is posted.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNShareDialogController.h"
#include "tests/support/TestSupport.h"

namespace {

class SNControllersTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        root = std::make_shared<UIViewController>();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // Runs the main run loop for the given time so that timers, transitions and queued
    // presentations can finish.
    static void runFor(double seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
};

TEST_F(SNControllersTest, TheShareDialogTakesTextAttachmentsOnly)
{
    std::vector<std::string> lines;
    // The previous sink is kept and put back before any assertion, so only the setters' log lines
    // are caught.
    NSLogSink previous = NSLogSetSink([&](const std::string& line) { lines.push_back(line); });
    auto dialog = std::make_shared<SNShareDialogController>();
    dialog->setText("I did 40 push-ups");
    dialog->setOtherAttachmentsStrings({Value("wall1_1"), Value(5), Value("https://apps.appstore.example/us/app")});
    NSLogSetSink(previous);

    EXPECT_EQ(dialog->text(), "I did 40 push-ups");
    // The number 5 is dropped with one log line, and the strings keep their order.
    EXPECT_EQ(dialog->otherAttachmentsStrings(), (std::vector<std::string>{"wall1_1", "https://apps.appstore.example/us/app"}));
    EXPECT_EQ(lines, std::vector<std::string>{"Object 5 not accepted, because it must be NSString like wall1_1"});
}

TEST_F(SNControllersTest, TheShareDialogComesInANavigationFormSheet)
{
    auto dialog = std::make_shared<SNShareDialogController>();
    dialog->presentIn(*root);
    runFor(1);

    // The dialog is wrapped in a navigation controller, and that wrapper is what the root
    // presents.
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->topViewController(), dialog);
    EXPECT_EQ(navigation->modalPresentationStyle(), UIModalPresentationFormSheet);
    EXPECT_EQ(navigation->modalTransitionStyle(), UIModalTransitionStyleCrossDissolve);
}

TEST_F(SNControllersTest, TheCaptchaWaitsForATransitionAndLeavesWhenAnswered)
{
    auto captcha = SNError::errorWithCode(14);
    captcha->captchaSid = "123";
    auto controller = SNCaptchaViewController::captchaControllerWithError(captcha);
    EXPECT_EQ(controller->captchaError(), captcha);

    // The login page is still going away: the captcha tries again every 0.3 s until it can show.
    auto login = std::make_shared<UIViewController>();
    root->presentViewController(login, false);
    // Animated, so the login is still being dismissed when the captcha asks to be presented.
    login->dismissViewControllerAnimated(true);
    ASSERT_TRUE(login->isBeingDismissed());
    controller->presentIn(root);
    EXPECT_EQ(root->presentedViewController(), login);
    // One second leaves room for several 0.3 s retries after the dismissal ends.
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), controller);

    // The controller dismisses itself when this notification is posted; the test needs no call on
    // it.
    NSNotificationCenter::defaultCenter()->postNotificationName(SNCaptchaViewController::CaptchaAnsweredEvent);
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
