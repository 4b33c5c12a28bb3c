/*
 * Tests the share dialog controller against a fake API server, with a stored login saved in SetUp
 * so each dialog starts signed in. Each test fills a dialog as the application would (the text, a
 * link attachment, optional photo uploads and an optional owner id) and presents it. It then
 * usually waits until the owner lookup has produced the send button. After that it presses bar
 * buttons or cells directly. It checks the API calls the fake recorded, the frames of the text
 * view and attachment strip, the visible alerts and whether the dialog is still presented. Alerts
 * are global to the window, so TearDown and several loops dismiss them before the next dialog
 * appears.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "social/SNOtherAttachCell.h"
#include "social/SNPhotoAttachmentCell.h"
#include "social/SNPresenter.h"
#include "social/SNRoundedImage.h"
#include "social/SNShareDialogController.h"
#include "social/SNShareSettingsController.h"
#include "tests/social/SNApiTestSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using Failure = FakeSNApiServer::Failure;

// The link is attached to every dialog, so it is the only attachment when no photos are given. It
// appears last in the posted attachments and as "Link: " plus the address on its cell.
constexpr const char* kLink = "https://store.example/app/trevanolix";

// A photo of one colour with a darker band, w x h pixels.
std::shared_ptr<UIImage> photo(int w, int h, CGFloat r, CGFloat g, CGFloat b)
{
    // Bytes per row of 0 leaves the row stride to the bitmap context. The premultiplied-first,
    // 32-bit little-endian layout is a common native pixel format for these bitmaps.
    auto c = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextSetRGBFillColor(c, r, g, b, 1);
    CGContextFillRect(c, CGRectMake(0, 0, w, h));
    // The band is the same colour at half strength in each channel, so photos stay distinguishable
    // in the reference images.
    CGContextSetRGBFillColor(c, r * 0.5, g * 0.5, b * 0.5, 1);
    // The band covers the middle third of the height, so for h = 90 it runs from y = 30 to y = 60.
    CGContextFillRect(c, CGRectMake(0, h / 3.0, w, h / 3.0));
    return UIImage::imageWithCGImage(CGBitmapContextCreateImage(c));
}

// Wraps a photo as a JPEG upload at quality 0.9; the dialog turns each one into a strip cell and
// uploads it as soon as it is presented.
std::shared_ptr<SNObject> upload(const std::shared_ptr<UIImage>& image)
{
    return SNUploadImage::uploadImageWithImage(image, SNImageParameters::jpegImageWithQuality(0.9f));
}

// The application's part while it shares: the client's pages presented over what it shows in front.
class FrontMostPresenter : public RecordingSNDelegate {
public:
    // The controller the application shows; the SDK's pages go over whatever is front-most above
    // it.
    std::shared_ptr<UIViewController> host;
    // The controller that ended up presenting the SDK's page; tests compare it with the dialog's
    // navigation controller and reset it between cases.
    std::shared_ptr<UIViewController> presentedOver;

    // Records the request first, as the base delegate does, then presents the page, then reads
    // back who presents it.
    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) override
    {
        RecordingSNDelegate::snSdkShouldPresentViewController(controller);
        SNPresenter::presentOverFrontMost(host, controller);
        presentedOver = controller->presentingViewController();
    }
};

class SNShareDialogTest : public SNScreenTest {
protected:
    // The base SetUp runs first because signIn and api come from it; the saved token is what the
    // dialog's calls use.
    void SetUp() override
    {
        SNScreenTest::SetUp();
        // The client's stored login, as a signed-in user has it.
        signIn(api->account().secret)->saveTokenToDefaults(SNSdk::AccessTokenDefaultsKey);
    }

    void TearDown() override
    {
        // Alerts left open by a failing assertion would otherwise stay visible into the next
        // test's alertMessage checks.
        for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        SNScreenTest::TearDown();
    }

    // A dialog as the application fills it, presented and prepared (the owner looked up).
    std::shared_ptr<SNShareDialogController> present(std::vector<std::shared_ptr<SNObject>> photos = {},
                                                     std::optional<int64_t> owner = std::nullopt, bool waitUntilReady = true)
    {
        auto dialog = std::make_shared<SNShareDialogController>();
        // The expected message text and the restored text after a retry both come from this
        // string.
        dialog->setText("I did 76 push-ups today");
        dialog->setOtherAttachmentsStrings({Value(kLink)});
        dialog->setUploadImages(photos);
        dialog->setOwnerId(owner);
        // Presenting starts the owner lookup (users.get or groups.getById) and, when photos are
        // given, their uploads.
        dialog->presentIn(*root);
        // Passing false lets a test see the dialog before the lookup finishes, or when it fails
        // and no send button ever appears.
        if (waitUntilReady) {
            // The send button exists only once the owner has been looked up, so its presence marks
            // the dialog as ready.
            EXPECT_TRUE(runUntil("the send button", [&] { return dialog->sendButton() != nullptr; }, true));
        }
        return dialog;
    }

    static bool shown(const std::shared_ptr<SNShareDialogController>& dialog)
    {
        // The dialog counts as shown while its navigation controller still has a presenting
        // controller; closing clears that link.
        return dialog->navigationController() && dialog->navigationController()->presentingViewController();
    }

    static std::string alertMessage()
    {
        auto alerts = UIAlertView::visibleAlertViews();
        // Returns an empty string when no alert is up, so cases that expect no alert compare
        // against "".
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

};

TEST_F(SNShareDialogTest, DonePostsTheTextAndTheLinkToTheUsersOwnWallAndCloses)
{
    auto dialog = present();
    // The lookup asks for user 42, the signed-in account, because no owner id was given.
    EXPECT_EQ(api->calls("users.get").at(0).value("user_id"), "42");
    EXPECT_EQ(api->calls("users.get").at(0).value("fields"), "first_name_acc,can_post,sex,exports");
    EXPECT_EQ(dialog->hintLabel()->text(), "Posting on your wall");
    EXPECT_EQ(dialog->textView()->text(), "I did 76 push-ups today");
    EXPECT_TRUE(dialog->textView()->isEditable());
    EXPECT_FALSE(dialog->loadingView()->isAnimating());
    // Their own wall offers friends only, and the export the user has.
    EXPECT_EQ(dialog->postSettings()->friendsOnly, 0);
    EXPECT_EQ(dialog->postSettings()->exportTwitter, 1);
    EXPECT_EQ(dialog->postSettings()->exportFacebook, std::nullopt);

    // Lets the attachment strip lay out its cells before they are read.
    passTime();
    auto cell = std::dynamic_pointer_cast<SNOtherAttachCell>(dialog->attachmentsScrollView()->visibleCells().at(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->attachLabel()->text(), std::string("Link: ") + kLink);
    EXPECT_EQ(cell->frame().size, CGSizeMake(120, 90));
    // The strip sits below the text view: its top at 64 for the bars plus 5, 90 for the text view
    // and a 5-point gap, which gives 69 + 90 + 5 = 164.
    EXPECT_EQ(dialog->attachmentsScrollView()->convertRectToView(dialog->attachmentsScrollView()->bounds(), window.get()),
              CGRectMake(0, 69 + 90 + 5, 320, 90));

    // Calls the button's action directly, as a tap would.
    dialog->sendButton()->action()(dialog->sendButton().get());
    ASSERT_TRUE(runUntil("the dialog closed", [&] { return !shown(dialog); }, true));
    const auto post = api->calls("wall.post");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_TRUE(post[0].accepted);
    EXPECT_EQ(post[0].httpMethod, "POST");
    EXPECT_EQ(post[0].value("message"), "I did 76 push-ups today");
    EXPECT_EQ(post[0].value("attachments"), kLink);
    // With no owner id the post goes to the signed-in user's own wall.
    EXPECT_EQ(post[0].value("owner_id"), "42");
    // friends_only is sent only when set; here it was left at 0.
    EXPECT_FALSE(post[0].has("friends_only"));
}

TEST_F(SNShareDialogTest, TwoPhotosUploadAtOnceAndThePostAttachesThemInStripOrder)
{
    auto dialog = present({upload(photo(180, 90, 0.9, 0.4, 0.2)), upload(photo(30, 90, 0.2, 0.5, 0.9))});
    // Both uploads start with the strip, before any "Done".
    ASSERT_TRUE(runUntil("the second photos.saveWallPhoto call", [&] { return api->calls("photos.saveWallPhoto").size() == 2; }, true));
    // Two photos plus the link make three attachments.
    ASSERT_EQ(dialog->attachmentsArray().size(), 3u);
    EXPECT_EQ(dialog->attachmentsArray()[0]->attachSize, CGSizeMake(180, 90));
    // The second photo is 30 wide but its cell is widened to 50, while the height stays 90.
    EXPECT_EQ(dialog->attachmentsArray()[1]->attachSize, CGSizeMake(50, 90));   // at least 50 wide
    EXPECT_EQ(api->uploads().size(), 2u);

    dialog->sendButton()->action()(dialog->sendButton().get());
    ASSERT_TRUE(runUntil("the dialog closed", [&] { return !shown(dialog); }, true));
    const auto saved = api->calls("photos.saveWallPhoto");
    const auto post = api->calls("wall.post");
    ASSERT_EQ(post.size(), 1u);
    const std::string first = dialog->attachmentsArray()[0]->attachmentString;
    const std::string second = dialog->attachmentsArray()[1]->attachmentString;
    EXPECT_TRUE(first.starts_with("photo42_")) << first;
    // Photos keep their strip order and come before the link, joined by commas.
    EXPECT_EQ(post[0].value("attachments"), first + "," + second + "," + kLink);
}

TEST_F(SNShareDialogTest, FailuresLeaveTheDialogUsable)
{
    struct Case {
        const char* name;
        const char* failing;   // the call that fails
        size_t attachmentsLeft;
        bool alert;
        bool closes;
    };
    const Case cases[] = {
        // The upload fails: the photo leaves the strip, the post goes without it.
        {"upload", "photos.getWallUploadServer", 1, false, true},
        // The post fails: an alert, "Done" is back, the text editable again.
        {"post", "wall.post", 2, true, false},
    };
    for (const Case& c : cases) {
        api->failNext(c.failing, Failure{Failure::ApiError, 100, "Something failed"});
        auto dialog = present({upload(photo(90, 90, 0.3, 0.7, 0.3))});
        // Waits for either call because in the upload case the failing request may be the only one
        // recorded.
        EXPECT_TRUE(runUntil("the photo's first upload call",
                             [&] { return api->calls("photos.saveWallPhoto").size() + api->calls("photos.getWallUploadServer").size() >= 1; },
                             true));
        passTime();
        dialog->sendButton()->action()(dialog->sendButton().get());
        // Each case ends either with the dialog closed or with an alert, so the wait covers both.
        EXPECT_TRUE(runUntil("the dialog closed or an alert", [&] { return !shown(dialog) || !UIAlertView::visibleAlertViews().empty(); }, true));
        EXPECT_EQ(dialog->attachmentsArray().size(), c.attachmentsLeft) << "case " << c.name;
        EXPECT_EQ(shown(dialog), !c.closes) << "case " << c.name;
        EXPECT_EQ(alertMessage(), c.alert ? "The post could not be sent. Please try again." : "") << "case " << c.name;
        if (c.alert) {
            EXPECT_EQ(dialog->navigationItem()->rightBarButtonItems().at(0), dialog->sendButton()) << "case " << c.name;
            EXPECT_TRUE(dialog->textView()->isEditable()) << "case " << c.name;
        }
        for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        // Only the failed-post case is still shown; closing it, then letting time pass, keeps it
        // from covering the next dialog.
        if (shown(dialog)) dialog->close();
        passTime();
        // Drops any failure a case did not use, so it cannot hit the next case.
        api->clearFailures();
    }
}

TEST_F(SNShareDialogTest, AValidationAskedForByThePostIsShownOverTheDialogAndEndsInThePostOrItsAlert)
{
    struct Case {
        const char* name;
        FakeSNApiServer::LoginAnswer answer;
        bool posted;
    };
    const Case cases[] = {
        {"validated", FakeSNApiServer::LoginAnswer::Token, true},
        {"refused", FakeSNApiServer::LoginAnswer::Denial, false},
    };
    auto application = std::make_shared<FrontMostPresenter>();
    application->host = root;
    // Routes the SDK's presentation requests to the recording presenter, keeping the current
    // token.
    SNSdk::initializeWithDelegate(application, kAppId, SNSdk::getAccessToken());
    for (const Case& c : cases) {
        api->setLoginAnswer(c.answer);
        api->failNext("wall.post", Failure{Failure::ApiError, 17, "Validation required"});
        // wall.post calls add up across cases, so counts are taken relative to this number.
        const size_t posts = api->calls("wall.post").size();
        auto dialog = present();
        passTime();
        dialog->sendButton()->action()(dialog->sendButton().get());
        ASSERT_TRUE(runUntil("a screen presented over the application", [&] { return application->presentedOver != nullptr; }, true)) << "case " << c.name;
        // The validation page goes over the dialog, the front-most controller, and not over the
        // root.
        EXPECT_EQ(application->presentedOver, dialog->navigationController()) << "case " << c.name;
        EXPECT_TRUE(runUntil("the dialog closed or an alert", [&] { return !shown(dialog) || !UIAlertView::visibleAlertViews().empty(); }, true));
        passTime();

        // The page loaded the validation address and closed.
        EXPECT_EQ(dialog->navigationController()->presentedViewController(), nullptr) << "case " << c.name;
        const auto pages = server->requests();
        EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [](const auto& r) {
            return r.path == "/authorize" && r.params.count("act") && r.params.at("act") == "validate";
        })) << "case " << c.name;
        const auto sent = api->calls("wall.post");
        // A validated case records the failed post and a retried one (2); a refused case records
        // only the failed post (1).
        ASSERT_EQ(sent.size(), posts + (c.posted ? 2 : 1)) << "case " << c.name;
        EXPECT_EQ(sent[posts].apiError, 17) << "case " << c.name;
        EXPECT_EQ(shown(dialog), !c.posted) << "case " << c.name;
        if (c.posted) {
            EXPECT_TRUE(sent.back().accepted) << "case " << c.name;
            EXPECT_EQ(sent.back().value("message"), "I did 76 push-ups today") << "case " << c.name;
        } else {
            EXPECT_EQ(alertMessage(), "The post could not be sent. Please try again.") << "case " << c.name;
            EXPECT_EQ(dialog->navigationItem()->rightBarButtonItems().at(0), dialog->sendButton()) << "case " << c.name;
            EXPECT_TRUE(dialog->textView()->isEditable()) << "case " << c.name;
            for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
            dialog->close();
            passTime();
        }
        // Cleared so the next case waits for a new presentation instead of seeing this one.
        application->presentedOver = nullptr;
    }
}

TEST_F(SNShareDialogTest, AFailedOwnerLookupSaysTheNetworkIsOutOfReachAndIsTriedAgain)
{
    struct Case {
        const char* name;
        Failure failure;
        // Set to true when the user asks for the retry, false when the application becomes active
        // again.
        bool byButton;   // the user asks, or the application becomes active again
    };
    const Case cases[] = {
        {"no connection, tried again on the button", Failure{Failure::Dropped}, true},
        {"a failing server, tried again on becoming active", Failure{Failure::Status, 500}, false},
    };
    for (const Case& c : cases) {
        api->failNext("users.get", c.failure);
        const size_t asked = api->calls("users.get").size();
        auto dialog = present({}, std::nullopt, false);
        // Without the send button, the first bar button to appear is the retry button.
        ASSERT_TRUE(runUntil("the bar buttons", [&] { return !dialog->navigationItem()->rightBarButtonItems().empty(); }, true)) << "case " << c.name;
        // Said plainly, nothing reported as sent, and a way forward in place of "Done".
        EXPECT_TRUE(UIAlertView::visibleAlertViews().empty()) << "case " << c.name;
        EXPECT_EQ(dialog->textView()->text(), "Please check your internet connection") << "case " << c.name;
        EXPECT_FALSE(dialog->textView()->isEditable()) << "case " << c.name;
        EXPECT_FALSE(dialog->loadingView()->isAnimating()) << "case " << c.name;
        EXPECT_EQ(dialog->sendButton(), nullptr) << "case " << c.name;
        auto retry = dialog->navigationItem()->rightBarButtonItems().at(0);
        EXPECT_EQ(retry->title(), "Try again") << "case " << c.name;
        // The dialog stays unprepared until a lookup succeeds.
        EXPECT_FALSE(dialog->isPrepared()) << "case " << c.name;

        if (c.byButton) retry->action()(retry.get());
        else NSNotificationCenter::defaultCenter()->postNotificationName("UIApplicationDidBecomeActiveNotification", nullptr);
        ASSERT_TRUE(runUntil("the send button", [&] { return dialog->sendButton() != nullptr; }, true)) << "case " << c.name;
        // Two calls: the failed lookup and the successful retry.
        EXPECT_EQ(api->calls("users.get").size(), asked + 2) << "case " << c.name;
        EXPECT_EQ(dialog->navigationItem()->rightBarButtonItems().at(0), dialog->sendButton()) << "case " << c.name;
        // The application's text replaces the connection message once the lookup succeeds.
        EXPECT_EQ(dialog->textView()->text(), "I did 76 push-ups today") << "case " << c.name;
        EXPECT_TRUE(dialog->textView()->isEditable()) << "case " << c.name;

        // Cancel still closes.
        auto cancel = dialog->navigationItem()->leftBarButtonItem();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->title(), "Cancel");
        cancel->action()(cancel.get());
        EXPECT_TRUE(runUntil("the dialog closed", [&] { return !shown(dialog); }, true)) << "case " << c.name;
    }
}

TEST_F(SNShareDialogTest, TheTextViewStandsFivePointsBelowTheBarsInEveryOrientation)
{
    struct Case {
        const char* name;
        int64_t orientation;
        CGFloat top;   // in the container, whose top lies under the bars
    };
    // The text view's top is 5 points below the bars: 64 + 5 in portrait and 52 + 5 lying on
    // either side.
    const Case cases[] = {
        {"portrait", UIInterfaceOrientationPortrait, 64 + 5},
        {"upside down", UIInterfaceOrientationPortraitUpsideDown, 64 + 5},
        {"lying left", UIInterfaceOrientationLandscapeLeft, 52 + 5},
        {"lying right", UIInterfaceOrientationLandscapeRight, 52 + 5},
    };
    auto dialog = present();
    const UIView* container = dialog->navigationController()->view().get();
    for (const Case& c : cases) {
        dialog->resizeToInterfaceOrientation(c.orientation);
        const CGRect text = dialog->textView()->convertRectToView(dialog->textView()->bounds(), container);
        EXPECT_EQ(text.origin.y, c.top) << "case " << c.name;
        // With an attachment present the text view is 90 high, and the strip starts 5 below it.
        EXPECT_EQ(text.size.height, 90) << "case " << c.name;   // the link is attached
        const CGRect strip = dialog->attachmentsScrollView()->convertRectToView(dialog->attachmentsScrollView()->bounds(), container);
        EXPECT_EQ(strip.origin.y, c.top + 90 + 5) << "case " << c.name;
    }
}

TEST_F(SNShareDialogTest, AGroupWallIsLookedUpAndUploadedToAsTheGroup)
{
    // A negative owner id names a group, so -5 becomes group 5 in the lookup and uploads.
    auto dialog = present({upload(photo(90, 90, 0.5, 0.5, 0.5))}, -5);
    EXPECT_EQ(api->calls("groups.getById").at(0).value("group_ids"), "5");
    EXPECT_EQ(api->calls("groups.getById").at(0).value("fields"), "can_post");
    EXPECT_EQ(dialog->hintLabel()->text(), "Posting on the community's wall");
    ASSERT_TRUE(runUntil("the attachment uploaded", [&] { return dialog->attachmentsArray().at(0)->isUploaded; }, true));
    EXPECT_EQ(api->calls("photos.getWallUploadServer").at(0).value("group_id"), "5");
    EXPECT_EQ(api->calls("photos.saveWallPhoto").at(0).value("group_id"), "5");
    // Group uploads carry group_id and no user_id.
    EXPECT_FALSE(api->calls("photos.saveWallPhoto").at(0).has("user_id"));
    // Posting to a wall other than one's own offers no choices.
    EXPECT_FALSE(dialog->postSettings()->friendsOnly.has_value());
    auto settings = std::make_shared<SNShareSettingsController>(dialog->postSettings());
    // The settings screen shows no rows when the post goes to a wall other than one's own.
    EXPECT_TRUE(settings->rows().empty());
}

TEST_F(SNShareDialogTest, AnotherUsersWallThatRefusesPostsDisablesDone)
{
    // can_post of 0 on the looked-up user makes the wall refuse posts.
    api->setOtherUser(Value(Value::Dictionary{{"id", Value(7)}, {"first_name_acc", Value("Grace")}, {"can_post", Value(0)}}));
    auto dialog = present({}, 7);
    EXPECT_EQ(dialog->hintLabel()->text(), "Posting on Grace's wall");
    // The send button exists but is disabled, and the text view shows the refusal instead of the
    // message.
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    EXPECT_FALSE(dialog->textView()->isEditable());
    EXPECT_EQ(dialog->textView()->text(), "You cannot post on Grace's wall");
}

TEST_F(SNShareDialogTest, DoneFollowsTheTextAndTheAttachmentsAndTheStripShrinksWhenEmptied)
{
    auto dialog = present();
    passTime();
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    // The user clears the message with the backspace key.
    auto text = dialog->textView();
    ASSERT_TRUE(text->becomeFirstResponder());
    while (text->hasText()) text->deleteBackward();
    // An empty message with an attachment still counts as something to send.
    EXPECT_TRUE(dialog->sendButton()->isEnabled());   // the link is still attached

    auto cell = std::dynamic_pointer_cast<SNPhotoAttachmentCell>(dialog->attachmentsScrollView()->visibleCells().at(0));
    ASSERT_NE(cell, nullptr);
    // Removes the only attachment, the link, through its cell's cancel control.
    cell->cancelButtonClick();
    EXPECT_TRUE(dialog->attachmentsArray().empty());
    // No text and no attachments leave nothing to send, so the send button is disabled.
    EXPECT_FALSE(dialog->sendButton()->isEnabled());
    passTime();
    EXPECT_EQ(dialog->attachmentsScrollView()->frame().size.height, 0);
    // With the strip collapsed to 0 the text view grows to 180 from 90.
    EXPECT_EQ(dialog->textView()->frame().size.height, 180);
    EXPECT_TRUE(dialog->attachmentsScrollView()->visibleCells().empty());
    text->insertText("Tomorrow again");
    // Typed text alone turns the send button back on.
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
}

TEST_F(SNShareDialogTest, TheSettingsScreenOffersTheChoicesAndFriendsOnlyLocksTheExports)
{
    auto dialog = present();
    auto settings = std::make_shared<SNShareSettingsController>(dialog->postSettings());
    // Rows are friends-only first, then the one export the account has.
    EXPECT_EQ(settings->rows(), (std::vector<std::string>{"FriendsOnly", "ExportTwitter"}));
    auto table = settings->tableView();
    auto exportCell = settings->tableViewCellForRowAtIndexPath(table.get(), NSIndexPath::indexPathForRow(1, 0));
    auto* exportSwitch = static_cast<UISwitch*>(exportCell->accessoryView().get());
    EXPECT_TRUE(exportSwitch->isEnabled());
    EXPECT_TRUE(exportSwitch->isOn());

    auto friendsCell = settings->tableViewCellForRowAtIndexPath(table.get(), NSIndexPath::indexPathForRow(0, 0));
    auto* friendsSwitch = static_cast<UISwitch*>(friendsCell->accessoryView().get());
    friendsSwitch->setOn(true);
    // Turns the switch on, then hands it to the controller as a tap would; that is what writes
    // friendsOnly into the shared settings.
    settings->switchChanged(*friendsSwitch);
    EXPECT_EQ(dialog->postSettings()->friendsOnly, 1);
    // The cell is fetched again so it reflects the settings after the change, where the exports
    // are locked.
    exportCell = settings->tableViewCellForRowAtIndexPath(table.get(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_FALSE(static_cast<UISwitch*>(exportCell->accessoryView().get())->isEnabled());

    dialog->sendButton()->action()(dialog->sendButton().get());
    ASSERT_TRUE(runUntil("the wall.post call", [&] { return !api->calls("wall.post").empty(); }, true));
    // The value from the settings screen reaches the post, so the dialog and screen share one
    // settings object.
    EXPECT_EQ(api->calls("wall.post")[0].value("friends_only"), "1");
}

TEST_F(SNShareDialogTest, PicturesOfTheRoundedPreviewAndOfTheDialog)
{
    // A 160 x 90 photo rounded into a 90 x 90 preview with 10 as the corner argument; the result
    // must be at scale 1 to match the stored picture.
    auto preview = SNRoundedImage::snRoundCornersImage(photo(160, 90, 0.9, 0.4, 0.2), 10, CGSizeMake(90, 90));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->scale(), 1);
    EXPECT_TRUE(matchesReferenceImage(preview->CGImage(), "social/rounded-preview.png"));

    auto dialog = present({upload(photo(160, 90, 0.2, 0.5, 0.9))});
    // Waits until the photo is saved so the strip shows the uploaded state in the snapshot.
    ASSERT_TRUE(runUntil("the photos.saveWallPhoto call", [&] { return !api->calls("photos.saveWallPhoto").empty(); }, true));
    passTime();
    // Hides the keyboard before the window snapshot is taken.
    dialog->textView()->resignFirstResponder();
    passTime();
    // Captures the window at scale 1, the same as the reference image.
    auto image = UIWindowSnapshot::imageOfWindow(*window, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(matchesReferenceImage(image->CGImage(), "social/share-dialog.png"));
}

}  // namespace
