/*
 * Tests the mail and posting sheets as the user sees them. A SharingScreen in a key window
 * presents each sheet, and UIDriver reads the drawn text and taps buttons. The mail composer's
 * delegate or the posting sheet's completion handler reports the result, and sent mail and posts
 * are kept in static lists for inspection. The last two tests set LANG before each sheet to check
 * translated headings, and how the bar shrinks its title and buttons to fit.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/system/ComposeSheetView.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/system/SLComposeViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"

namespace {

// A screen that shares: it presents the sheets and, as mail delegate, dismisses the composer.
class SharingScreen : public UIViewController, public MFMailComposeViewControllerDelegate {
public:
    // Every result the mail composer has reported, in order.
    std::vector<MFMailComposeResult> results;
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController* controller,
                                                       MFMailComposeResult result, const NSError* error) override
    {
        results.push_back(result);
        EXPECT_EQ(error, nullptr);
        // Dismissing from inside the callback is what takes the sheet away; the tests then expect
        // no presented controller.
        dismissViewControllerAnimated(true);
    }
};

class ComposeSheetTest : public TrxTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The screen then becomes root of a key, visible window, and a
        // tenth of a second on the run loop lets it appear before any sheet is presented.
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        screen = std::make_shared<SharingScreen>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        NSRunLoop::mainRunLoop()->runFor(0.1);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SharingScreen> screen;
};

TEST_F(ComposeSheetTest, TheMailSheetShowsTheMessageAndSendKeepsItInTheOutbox)
{
    // Mail can be sent unless a test switches it off.
    ASSERT_TRUE(MFMailComposeViewController::canSendMail());
    auto mail = std::make_shared<MFMailComposeViewController>();
    mail->setMailComposeDelegate(screen);
    mail->setSubject("My workout");
    mail->setToRecipients({"friend@example.org"});
    mail->setMessageBody("<html><body>I did 57 push-ups</body></html>", true);
    mail->addAttachmentData({1, 2, 3}, "text/plain", "sets.txt");
    screen->presentViewController(mail, true);
    // The sheet is presented animated, so half a second on the run loop lets it finish appearing
    // before its text is read.
    NSRunLoop::mainRunLoop()->runFor(0.5);

    EXPECT_TRUE(UIDriver::showsText(*window, "To: friend@example.org"));
    EXPECT_TRUE(UIDriver::showsText(*window, "Subject: My workout"));
    EXPECT_TRUE(UIDriver::showsText(*window, "I did 57 push-ups"));
    // The attachment line gives the name, the type and the byte count, here the three bytes added
    // above.
    EXPECT_TRUE(UIDriver::showsText(*window, "Attachment: sets.txt (text/plain, 3 bytes)"));
    // Tapping Send reports a sent result to the delegate and keeps the message in sentMessages.
    UIDriver::tapText(window, "Send");

    EXPECT_EQ(screen->results, std::vector<MFMailComposeResult>{MFMailComposeResultSent});
    const auto sent = MFMailComposeViewController::sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "My workout");
    EXPECT_EQ(sent[0].toRecipients, std::vector<std::string>{"friend@example.org"});
    EXPECT_EQ(sent[0].body, "<html><body>I did 57 push-ups</body></html>");
    EXPECT_TRUE(sent[0].isHTML);
    ASSERT_EQ(sent[0].attachments.size(), 1u);
    // The message is kept as set, HTML body and attachment bytes included.
    EXPECT_EQ(sent[0].attachments[0].data, (Value::Data{1, 2, 3}));
    // The delegate dismissed it.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Once the sheet is dismissed, no Send button is left on screen.
    EXPECT_FALSE(UIDriver::showsText(*window, "Send"));
}

TEST_F(ComposeSheetTest, CancellingAMailSendsNothing)
{
    auto mail = std::make_shared<MFMailComposeViewController>();
    mail->setMailComposeDelegate(screen);
    // Presented without animation, and with no run-loop time, the sheet's Cancel button can be
    // tapped at once.
    screen->presentViewController(mail, false);
    UIDriver::tapText(window, "Cancel");
    EXPECT_EQ(screen->results, std::vector<MFMailComposeResult>{MFMailComposeResultCancelled});
    // Cancel reports a cancelled result and keeps no message.
    EXPECT_TRUE(MFMailComposeViewController::sentMessages().empty());

    // canSendMail follows the value set here.
    MFMailComposeViewController::setCanSendMail(false);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
}

TEST_F(ComposeSheetTest, AComposeSheetKeepsWhatWouldBePostedAndGoesByItself)
{
    // A service marked unavailable yields no sheet at all.
    SLComposeViewController::setAvailableForServiceType(SLServiceTypeFacebook, false);
    EXPECT_EQ(SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeFacebook), nullptr);

    // A service left available yields a sheet.
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
    ASSERT_NE(sheet, nullptr);
    std::vector<SLComposeViewControllerResult> results;
    sheet->setCompletionHandler([&](SLComposeViewControllerResult r) { results.push_back(r); });
    // Before presentation, text and links are accepted and the setters return true.
    EXPECT_TRUE(sheet->setInitialText("57 push-ups today"));
    EXPECT_TRUE(sheet->addURL("https://store.example/app/id1"));
    screen->presentViewController(sheet, true);
    // Once on screen the content is the user's.
    EXPECT_FALSE(sheet->setInitialText("changed"));
    NSRunLoop::mainRunLoop()->runFor(0.5);
    EXPECT_TRUE(UIDriver::showsText(*window, "57 push-ups today"));
    EXPECT_TRUE(UIDriver::showsText(*window, "Link: https://store.example/app/id1"));

    // Post records the text and links under the sheet's service type and reports done to the
    // handler. The sheet also dismisses itself, with no delegate involved.
    UIDriver::tapText(window, "Post");
    EXPECT_EQ(results, std::vector<SLComposeViewControllerResult>{SLComposeViewControllerResultDone});
    const auto posts = SLComposeViewController::sentPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].serviceType, SLServiceTypeTwitter);
    EXPECT_EQ(posts[0].text, "57 push-ups today");
    EXPECT_EQ(posts[0].urls, std::vector<std::string>{"https://store.example/app/id1"});
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}


// The sheets speak the user's language, the headings of their lines too, and their two buttons draw
// their titles in one size: the German "Abbrechen" is made smaller to fit, and "Posten" with it.
TEST_F(ComposeSheetTest, TheSheetsFollowTheUsersLanguageAndTheirButtonsShareOneSize)
{
    struct Case {
        const char* lang;
        const char* link;
        const char* image;
        const char* attachment;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "Link: https://store.example/app/id1", "Image: 2 x 3", "Attachment: sets.txt (text/plain, 3 bytes)"},
        {"de_DE.UTF-8", "Link: https://store.example/app/id1", "Bild: 2 x 3", "Anhang: sets.txt (text/plain, 3 Byte)"},
        {"ru_RU.UTF-8", "Ссылка: https://store.example/app/id1", "Изображение: 2 x 3", "Вложение: sets.txt (text/plain, 3 байт)"},
    };
    // A 2 by 3 point image at scale 1, so the image heading reads "2 x 3".
    UIGraphicsBeginImageContextWithOptions({2, 3}, false, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    for (const Case& c : cases) {
        // LANG is set before each sheet is made, and the headings follow it, in English, German or
        // Russian.
        setenv("LANG", c.lang, 1);
        auto sheet = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
        ASSERT_NE(sheet, nullptr);
        sheet->addURL("https://store.example/app/id1");
        sheet->addImage(image);
        screen->presentViewController(sheet, false);
        NSRunLoop::mainRunLoop()->runFor(0.5);
        EXPECT_TRUE(UIDriver::showsText(*window, c.link)) << "case " << c.lang;
        EXPECT_TRUE(UIDriver::showsText(*window, c.image)) << "case " << c.lang;
        // The sheet's view is a ComposeSheetView, which exposes both buttons; their title labels
        // must be drawn at one size in every language.
        auto view = std::dynamic_pointer_cast<ComposeSheetView>(sheet->view());
        ASSERT_NE(view, nullptr);
        const UILabel& cancel = *view->cancelButton()->titleLabel();
        const UILabel& send = *view->sendButton()->titleLabel();
        EXPECT_EQ(UIDriver::drawnSize(cancel), UIDriver::drawnSize(send)) << "case " << c.lang;
        // Dismissed without animation so the mail sheet can be presented next on the same screen.
        screen->dismissViewControllerAnimated(false);

        auto mail = std::make_shared<MFMailComposeViewController>();
        // The mail sheet is checked for the translated attachment heading and byte unit.
        mail->addAttachmentData({1, 2, 3}, "text/plain", "sets.txt");
        screen->presentViewController(mail, false);
        NSRunLoop::mainRunLoop()->runFor(0.5);
        EXPECT_TRUE(UIDriver::showsText(*window, c.attachment)) << "case " << c.lang;
        screen->dismissViewControllerAnimated(false);
    }
}

// The sheet's bar is a navigation bar and gives way to a long language as one: the title is drawn
// smaller first, down to 0.7 of its size; only then do the two buttons give up room, in one size.
// Before, German drew "Abbrechen" smaller than "Senden" while "Neue Nachricht" kept its full size.
TEST_F(ComposeSheetTest, TheMailSheetsBarGivesWayAsANavigationBarDoes)
{
    struct Case {
        const char* lang;
        const char* title;
        const char* cancel;
        const char* send;
        bool buttonsGiveWay;   // the title at its smallest is still too wide for the room they leave
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "Neue Nachricht", "Abbrechen", "Senden", false},
        {"ru_RU.UTF-8", "Новое сообщение", "Отменить", "Отправить", true},
    };
    using UIDriver::drawnSize;
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        auto mail = std::make_shared<MFMailComposeViewController>();
        screen->presentViewController(mail, false);
        NSRunLoop::mainRunLoop()->runFor(0.5);
        // Layout is forced so the frames and drawn sizes read below are final.
        window->layoutAndDisplayIfNeeded();
        auto view = std::dynamic_pointer_cast<ComposeSheetView>(mail->view());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->cancelButton(), nullptr) << "case " << c.lang;
        ASSERT_NE(view->sendButton(), nullptr) << "case " << c.lang;
        const UILabel* shownTitle = nullptr;
        // The title is found by its text among the window's visible labels, since the view exposes
        // only its buttons.
        for (const auto& v : UIWindowSnapshot::visibleViews(*window))
            if (auto* label = dynamic_cast<const UILabel*>(v.view); label && label->text() == c.title) shownTitle = label;
        ASSERT_NE(shownTitle, nullptr) << "case " << c.lang;
        const UILabel& title = *shownTitle;
        const UILabel& cancel = *view->cancelButton()->titleLabel();
        const UILabel& send = *view->sendButton()->titleLabel();
        EXPECT_EQ(cancel.text(), c.cancel) << "case " << c.lang;
        EXPECT_EQ(send.text(), c.send) << "case " << c.lang;
        // The title and both buttons must show their whole text, none cut short.
        for (const UILabel* label : {&title, &cancel, &send})
            EXPECT_TRUE(label->textShowsWhole()) << "case " << c.lang << ": " << label->text();
        // Cancel and send are drawn at one size in both languages.
        EXPECT_EQ(drawnSize(cancel), drawnSize(send)) << "case " << c.lang;
        if (c.buttonsGiveWay) {
            // 17 points is the full size. When the buttons give way, the title sits at its 0.7
            // floor, about 11.9 points, and the buttons are below 17. Otherwise the title alone
            // shrinks and the buttons keep 17.
            EXPECT_NEAR(drawnSize(title), 17 * 0.7, 0.01) << "case " << c.lang;
            EXPECT_LT(drawnSize(cancel), 17) << "case " << c.lang;
        } else {
            EXPECT_LT(drawnSize(title), 17) << "case " << c.lang;
            EXPECT_EQ(drawnSize(cancel), 17) << "case " << c.lang;
        }
        // Side by side, none under another.
        const CGRect left = view->cancelButton()->frame(), middle = title.frame(), right = view->sendButton()->frame();
        // The cancel button ends before the title begins, and the title ends before the send
        // button begins.
        EXPECT_LE(CGRectGetMaxX(left), CGRectGetMinX(middle)) << "case " << c.lang;
        EXPECT_LE(CGRectGetMaxX(middle), CGRectGetMinX(right)) << "case " << c.lang;
        // Each case dismisses its sheet so the next language's sheet can be presented.
        screen->dismissViewControllerAnimated(false);
    }
}

}  // namespace
