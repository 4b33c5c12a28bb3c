/*
 * Exercises the captcha flow end to end: a delegate subclass puts a captcha controller on screen
 * when the SDK reports that a call needs one, and the fixture serves a generated picture for the
 * captcha view to fetch. The first test fails a wall post with a captcha-needed API error, answers
 * the captcha and checks that the call is sent again with the answer. The second points the
 * picture at a path nothing serves. The third checks the bundle's images and localized strings,
 * including their fallbacks.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIWindow.h"
#include "social/SNApi.h"
#include "social/SNBundle.h"
#include "social/SNCaptchaView.h"
#include "social/SNCaptchaViewController.h"
#include "tests/social/SNApiTestSupport.h"

namespace {

using Failure = FakeSNApiServer::Failure;

// The application's part: the captcha screen shown over the front-most screen, as the congratulations
// screen does when the client asks.
class CaptchaPresenter : public RecordingSNDelegate {
public:
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<SNCaptchaViewController> shown;

    void snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& record) override
    {
        // The base is called first so the test still sees the recorded callback; then the
        // controller is built from the same error record and put on screen.
        RecordingSNDelegate::snSdkNeedCaptchaEnter(record);
        shown = SNCaptchaViewController::captchaControllerWithError(record);
        shown->presentIn(host);
    }
};

class SNCaptchaTest : public SNScreenTest {
protected:
    void SetUp() override
    {
        SNScreenTest::SetUp();
        // The captcha's picture, a small PNG of the server's.
        auto c = CGBitmapContextCreate(nullptr, 120, 40, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGContextSetRGBFillColor(c, 0.9, 0.9, 0.2, 1);
        // The whole 120 by 40 bitmap gets one colour; the first test checks that width of 120
        // after the view decodes the fetched picture.
        CGContextFillRect(c, CGRectMake(0, 0, 120, 40));
        // Encoded once here and captured by value, so every request for the picture gets the same
        // bytes.
        const auto png = CGImagePNGRepresentation(CGBitmapContextCreateImage(c));
        server->on("GET", "/captcha.png", [png](const TestHTTPSServer::Request&) {
            return TestHTTPSServer::Reply{200, std::string(png.begin(), png.end()), "image/png"};
        });
    }

};

TEST_F(SNCaptchaTest, TheAnswerTypedOnTheCaptchaScreenSendsTheCallAgain)
{
    auto presenter = std::make_shared<CaptchaPresenter>();
    // The share dialog is in front: the captcha goes over it.
    auto dialog = std::make_shared<UIViewController>();
    root->presentViewController(dialog, false);
    // host is the root, yet the test expects the captcha over the dialog, so presentIn has to
    // reach the front-most presented controller.
    presenter->host = root;
    SNSdk::initializeWithDelegate(presenter, kAppId);

    // Only the next wall.post fails, so the call sent again after the answer succeeds.
    api->failNext("wall.post", Failure{Failure::ApiError, 14, "Captcha needed"});
    auto outcome = execute(SNApi::wall()->post({{"message", Value("hi")}}), false);
    ASSERT_TRUE(runUntil("the captcha presented", [&] { return presenter->shown != nullptr; }));
    // Lets the presentation finish before the test checks which controller is in front.
    passTime();
    EXPECT_EQ(dialog->presentedViewController(), presenter->shown);

    auto view = std::dynamic_pointer_cast<SNCaptchaView>(presenter->shown->view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->captchaTextField()->placeholder(), "Enter captcha text");
    // The field sits 10 points below the picture: 20 + 79 = 99, and 10 more gives the field's y of
    // 109.
    EXPECT_EQ(view->captchaImage()->frame(), CGRectMake(40, 20, 240, 79));
    EXPECT_EQ(view->captchaTextField()->frame(), CGRectMake(40, 109, 240, 31));
    EXPECT_TRUE(view->captchaTextField()->isFirstResponder());
    ASSERT_TRUE(runUntil("the captcha image", [&] { return view->captchaImage()->image() != nullptr; }));
    EXPECT_EQ(view->captchaImage()->image()->size().width, 120);

    view->captchaTextField()->insertText("q7x2");
    // The newline submits the typed answer; finish then waits for the retried call's outcome.
    view->captchaTextField()->insertText("\n");
    finish(outcome);
    // One response only: the first attempt, which failed for the captcha, gives no outcome of its
    // own.
    ASSERT_EQ(outcome->responses.size(), 1u);
    EXPECT_EQ(api->calls("wall.post").back().value("captcha_key"), "q7x2");
    passTime();
    EXPECT_EQ(dialog->presentedViewController(), nullptr);   // the captcha screen went away
}

TEST_F(SNCaptchaTest, APictureThatCannotBeFetchedLeavesTheAnswerPossible)
{
    auto record = SNError::errorWithCode(14);
    // Nothing is registered for /missing.png, so the fetch brings back no picture.
    record->captchaImg = server->origin() + "/missing.png";
    auto view = SNCaptchaView::make(CGRectMake(0, 0, 320, 568), record);
    settle();   // the picture's request has been answered
    EXPECT_EQ(view->captchaImage()->image(), nullptr);
    // The spinner keeps turning after the failed fetch, yet the text field stays usable.
    EXPECT_TRUE(view->imageLoadingActivity()->isAnimating());
    EXPECT_FALSE(view->captchaTextField()->isHidden());
}

TEST_F(SNCaptchaTest, TheClientsPicturesAndTextsComeFromItsBundle)
{
    for (const char* name : {"ic_sn_logo_nb", "ic_deletephoto", "ic_deleteattach", "img_newpostattachlink"}) {
        auto image = SNBundle::snLibraryImageNamed(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->scale(), 2) << name;
    }
    EXPECT_EQ(SNBundle::snLibraryImageNamed("no_such_picture"), nullptr);
    EXPECT_EQ(SNBundle::localizedString("Cancel"), "Cancel");
    EXPECT_EQ(SNBundle::localizedString("NewPostHint%@"), "Posting on %@");
    // An unknown key comes back unchanged.
    EXPECT_EQ(SNBundle::localizedString("NoSuchKey"), "NoSuchKey");
    setenv("LANGUAGE", "de", 1);
    // The process is restarted after LANGUAGE is set, before the German text is expected.
    restartProcess();
    EXPECT_EQ(SNBundle::localizedString("Cancel"), "Abbrechen");
    unsetenv("LANGUAGE");
}

}  // namespace
