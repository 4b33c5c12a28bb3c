#include "social/SNSdk.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/TestSupport.h"

namespace {

// Records what the client tells the application.
class RecordingDelegate : public SNSdkDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<SNAccessToken> token;
    NSError error;

    void snSdkNeedCaptchaEnter(const NSError&) override { calls.push_back("captcha"); }
    void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>&) override { calls.push_back("expired"); }
    void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& t) override
    {
        calls.push_back("newToken");
        token = t;
    }
    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>&) override { calls.push_back("present"); }
    void snSdkUserDeniedAccess(const NSError& e) override
    {
        calls.push_back("denied");
        error = e;
    }
};

class SNSdkTest : public TrxTest {
protected:
    static constexpr const char* kAppId = "4871203";

    void SetUp() override
    {
        TrxTest::SetUp();
        delegate = std::make_shared<RecordingDelegate>();
    }

    // Stores a token as an earlier login would have, received `age` seconds ago.
    static void storeToken(const std::string& expiresIn, double age)
    {
        SNAccessToken token;
        token.setAccessToken("stored-token");
        token.setExpiresIn(expiresIn);
        token.setUserId("42");
        token.setCreated(NSDate::date().timeIntervalSince1970() - age);
        token.setPermissions({"wall", "offline"});
        token.saveTokenToDefaults(SNSdk::AccessTokenDefaultsKey);
    }

    // Registers a handler for the scheme, as an installed application would, and records what it opens.
    void install(const std::string& scheme)
    {
        UIApplication::registerURLHandler(scheme, [this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    std::shared_ptr<RecordingDelegate> delegate;
    std::vector<std::string> opened;
};

TEST_F(SNSdkTest, TokensSurviveTheirStoredForm)
{
    SNAccessToken token;
    token.setAccessToken("abc123");
    token.setExpiresIn("86400");
    token.setUserId("77");
    token.setSecret("s3cr3t");
    token.setHttpsRequired(true);
    token.setCreated(1393837200.5);
    token.setPermissions({"wall", "offline"});
    token.saveTokenToDefaults("key");

    const auto stored = NSUserDefaults::standardUserDefaults()->objectForKey("key");
    ASSERT_TRUE(stored && stored->isData());
    const auto back = SNAccessToken::tokenFromDefaults("key");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessToken(), "abc123");
    EXPECT_EQ(back->expiresIn(), "86400");
    EXPECT_EQ(back->userId(), "77");
    EXPECT_EQ(back->secret(), "s3cr3t");
    EXPECT_TRUE(back->httpsRequired());
    EXPECT_DOUBLE_EQ(back->created(), 1393837200.5);
    EXPECT_EQ(back->permissions(), (std::vector<std::string>{"wall", "offline"}));
    EXPECT_EQ(SNAccessToken::tokenFromDefaults("other"), nullptr);
}

TEST_F(SNSdkTest, WakingUpRestoresOnlyAnUnexpiredToken)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    EXPECT_FALSE(SNSdk::wakeUpSession());   // nothing stored

    storeToken("86400", 86401);   // a day's token received a day and a second ago
    EXPECT_FALSE(SNSdk::wakeUpSession());
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(SNSdk::AccessTokenDefaultsKey));   // stays

    for (const auto& [expiresIn, age] : std::vector<std::pair<std::string, double>>{{"86400", 3600}, {"0", 1e9}}) {
        storeToken(expiresIn, age);
        EXPECT_TRUE(SNSdk::wakeUpSession()) << expiresIn;
        ASSERT_NE(SNSdk::getAccessToken(), nullptr);
        EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "stored-token");
    }
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(SNSdkTest, ASecondInitialisationKeepsTheToken)
{
    storeToken("0", 0);
    SNSdk::initializeWithDelegate(delegate, kAppId);
    ASSERT_TRUE(SNSdk::wakeUpSession());
    auto other = std::make_shared<RecordingDelegate>();
    SNSdk::initializeWithDelegate(other, "99");

    EXPECT_EQ(SNSdk::instance()->delegate(), other);
    EXPECT_EQ(SNSdk::instance()->currentAppId(), "99");
    ASSERT_NE(SNSdk::getAccessToken(), nullptr);
}

TEST_F(SNSdkTest, LoggingOutForgetsTheTokenAndTheNetworksCookies)
{
    auto jar = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    const NSDate later = NSDate::date().dateByAddingTimeInterval(86400);
    jar->setCookie(NSHTTPCookie{"sid", "1", ".snetwork.example", "/", later});
    jar->setCookie(NSHTTPCookie{"l", "2", "login.snetwork.example", "/", std::nullopt});
    jar->setCookie(NSHTTPCookie{"keep", "3", "shop.example", "/", later});
    storeToken("0", 0);
    SNSdk::initializeWithDelegate(delegate, kAppId);
    ASSERT_TRUE(SNSdk::wakeUpSession());

    SNSdk::forceLogout();
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);
    EXPECT_FALSE(SNSdk::wakeUpSession());
    const auto left = jar->cookies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "keep");

    // What was written is gone from the file too: the next process finds no token.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(SNSdk::AccessTokenDefaultsKey));
}

TEST_F(SNSdkTest, LoginGoesThroughTheNetworksApplicationWhenInstalled)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    install("https");
    EXPECT_FALSE(SNSdk::snAppMayExists());

    SNSdk::authorize({"wall"}, true, false, false);
    EXPECT_EQ(SNSdk::instance()->permissions(), (std::vector<std::string>{"wall", "offline"}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              "https://oauth.snetwork.example/authorize?client_id=4871203&scope=wall,offline"
              "&redirect_uri=sn4871203://authorize&display=mobile&v=5.23&response_type=token&revoke=1&sdk_version=1.0.8");

    install("snauthorize");
    EXPECT_TRUE(SNSdk::snAppMayExists());
    SNSdk::authorize({"offline", "wall"}, false, false, false);
    EXPECT_EQ(SNSdk::instance()->permissions(), (std::vector<std::string>{"offline", "wall"}));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "snauthorize://authorize?client_id=4871203&scope=offline,wall&revoke=0&sdk_version=1.0.8");

    SNSdk::authorize({"wall"}, true, true, false);   // forced to the browser
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(opened[2].starts_with("https://oauth.snetwork.example/authorize?"));
}

TEST_F(SNSdkTest, TheLoginCallbackGivesATokenOrARefusal)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    install("https");
    SNSdk::authorize({"wall"}, true, false, false);
    auto url = [](const std::string& text) { return *NSURL::URLWithString(text); };
    const NSURL good = url("sn4871203://authorize#access_token=T0K3N&expires_in=0&user_id=42");

    // Sources other than the network's applications and the browser, and foreign schemes, are refused
    // without a look at the URL.
    EXPECT_FALSE(SNSdk::processOpenURL(good, std::string("com.someone.else")));
    EXPECT_FALSE(SNSdk::processOpenURL(url("sn999://authorize#access_token=T0K3N"), std::nullopt));
    EXPECT_FALSE(SNSdk::processOpenURL(url("sn4871203://authorize"), std::nullopt));
    EXPECT_FALSE(SNSdk::processOpenURL(url("sn4871203://authorize#user_id=42"), std::nullopt));
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);

    EXPECT_TRUE(SNSdk::processOpenURL(good, std::string(SNSdk::BrowserBundleId)));
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"newToken"});
    ASSERT_NE(delegate->token, nullptr);
    EXPECT_EQ(delegate->token, SNSdk::getAccessToken());
    EXPECT_EQ(delegate->token->accessToken(), "T0K3N");
    EXPECT_EQ(delegate->token->permissions(), (std::vector<std::string>{"wall", "offline"}));
    EXPECT_DOUBLE_EQ(delegate->token->created(), NSDate::date().timeIntervalSince1970());
    EXPECT_FALSE(delegate->token->isExpired());
    EXPECT_TRUE(SNSdk::wakeUpSession());   // stored

    // The network's own application calls back on the application's scheme too; another scheme is
    // refused whoever opens it.
    EXPECT_FALSE(SNSdk::processOpenURL(url("snclient://callback#access_token=OTHER&expires_in=3600&user_id=42"),
                                       std::string(SNSdk::NativeClientBundleIds[0])));
    EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "T0K3N");
    EXPECT_TRUE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=N3W&expires_in=3600&user_id=42"),
                                      std::string(SNSdk::NativeClientBundleIds[0])));
    EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "N3W");

    EXPECT_FALSE(SNSdk::processOpenURL(
        url("sn4871203://authorize#error=access_denied&error_reason=user_denied&error_description=User%20denied"), std::nullopt));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"newToken", "newToken", "denied"}));
    EXPECT_EQ(delegate->error.domain, "SNSdkErrorDomain");
    EXPECT_EQ(delegate->error.code, -101);
    EXPECT_EQ(delegate->error.userInfo.at("error_reason"), Value("user_denied"));
    EXPECT_EQ(delegate->error.userInfo.at("error_description"), Value("User denied"));
    EXPECT_TRUE(SNSdk::instance()->permissions().empty());
}

TEST_F(SNSdkTest, NothingHappensBeforeInitialisation)
{
    install("https");
    SNSdk::authorize({"wall"}, true, false, false);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(SNSdk::processOpenURL(*NSURL::URLWithString("sn://authorize#access_token=x"), std::nullopt));
    storeToken("0", 0);
    EXPECT_TRUE(SNSdk::wakeUpSession());   // the stored token is valid, though no client holds it
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);
}

}  // namespace
