/*
 * Checks SNSdk's login and token handling: the query-string helpers, SNAccessToken storage and
 * expiry, and which opened URLs count as login callbacks. It also checks how authorize chooses
 * between the in-app page, the network's application and the browser, and how sessions are
 * restored, permissions checked and logouts carried out. The SNSdkTest fixture names the fake
 * server's host as the login host and records every URL opened through registered handlers.
 * restart() resets the process state and that record between table cases. Most tests call
 * initializeWithDelegate first, since the last test shows that before it the SDK does nothing.
 */
#include "social/SNSdk.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "social/SNAuthorizeController.h"
#include "social/SNUtil.h"
#include "tests/social/SNTestSupport.h"

namespace {

class SNSdkTest : public SNClientTest {
protected:
    void SetUp() override
    {
        SNClientTest::SetUp();
        // The login host by name, so that a longer name can stand beside it.
        installBundle(server->hostAndPort(), "oauth.snetwork.example");
        // The https origin of the login host, used to build the expected callback and authorize
        // URLs.
        oauth = "https://oauth.snetwork.example";
    }

    void restart()
    {
        restartProcess();
        // Clears the URLs recorded by earlier cases, so each case sees only what it opened itself.
        opened.clear();
    }

    // Stores a token as an earlier login would have, received `age` seconds ago.
    static void storeToken(const std::string& expiresIn, double age)
    {
        // The token has no secret and belongs to user 42. It is saved under the key that
        // wakeUpSession reads. An expiresIn of "86400" with an age of 86401 is one second past its
        // lifetime, and "0" never expires.
        auto token = SNAccessToken::tokenWithToken("stored-token", std::nullopt, "42");
        token->setExpiresIn(expiresIn);
        token->setCreated(NSDate::date().timeIntervalSince1970() - age);
        token->setPermissions({"wall", "offline"});
        token->saveTokenToDefaults(SNSdk::AccessTokenDefaultsKey);
    }

    // Registers a handler for the scheme, as an installed application would, and records what it opens.
    void install(const std::string& scheme)
    {
        // Returning true reports the URL as handled.
        UIApplication::registerURLHandler(scheme, [this](const std::string& opened) {
            this->opened.push_back(opened);
            return true;
        });
    }

    // A login in the browser, so that the client waits for its callback.
    void startBrowserLogin()
    {
        // With an https handler installed the login opens in the browser and leaves the SDK
        // waiting for its callback.
        install("https");
        SNSdk::authorize({"wall"}, true, false, false);
    }

    std::string oauth;
    std::vector<std::string> opened;
};

TEST_F(SNSdkTest, QueryStringsSplitAtTheFirstEqualsSign)
{
    struct Case {
        const char* name;
        const char* text;
        std::map<std::string, std::string> pairs;
    };
    // Splitting at the first '=' keeps the padding of "YWJj==". A later duplicate wins, and a key
    // without '=' is dropped. %20 stays escaped, and an empty text gives no pairs.
    const std::vector<Case> cases = {
        {"plain", "a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"padded secret", "secret=YWJj==&x=1", {{"secret", "YWJj=="}, {"x", "1"}}},
        {"later wins", "a=1&a=2", {{"a", "2"}}},
        {"no value, no escape decoding", "flag&msg=a%20b&empty=", {{"msg", "a%20b"}, {"empty", ""}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SNUtil::explodeQueryString(c.text), c.pairs) << "case " << c.name;

    // Integer text becomes an integer, real text a real, a number passes through unchanged, and
    // other text gives nullopt.
    EXPECT_EQ(SNUtil::parseNumberString(Value("12")), Value(12));
    EXPECT_EQ(SNUtil::parseNumberString(Value("2.5")), Value(2.5));
    EXPECT_EQ(SNUtil::parseNumberString(Value(7)), Value(7));
    EXPECT_EQ(SNUtil::parseNumberString(Value("twelve")), std::nullopt);
    const std::string guid = SNUtil::generateGUID();
    // 36 characters, upper case, and different from the next one generated.
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid, NSString::uppercaseString(guid));
    EXPECT_NE(guid, SNUtil::generateGUID());
}

TEST_F(SNSdkTest, ATokenSurvivesItsTextFormInDefaultsAndFiles)
{
    auto token = SNAccessToken::tokenWithToken("abc123", std::string("s3cr3t=="), "77");
    token->setExpiresIn("86400");
    token->setHttpsRequired(true);
    token->setCreated(1393837200.123456);
    token->setPermissions({"wall", "offline"});
    token->saveTokenToDefaults("key");
    const std::filesystem::path file = dataFolder() / "token";
    {
        // The file already exists; saving replaces its contents, so the old text is not read back.
        std::ofstream old(file);
        old << "access_token=old";
    }
    ASSERT_TRUE(token->saveTokenToFile(file));

    for (const auto& back : {SNAccessToken::tokenFromDefaults("key"), SNAccessToken::tokenFromFile(file)}) {
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->accessToken(), "abc123");
        EXPECT_EQ(back->expiresIn(), "86400");
        EXPECT_EQ(back->userId(), "77");
        EXPECT_EQ(back->secret(), "s3cr3t==");
        EXPECT_TRUE(back->httpsRequired());
        // The microseconds of created survive the text form.
        EXPECT_DOUBLE_EQ(back->created(), 1393837200.123456);
        EXPECT_EQ(back->permissions(), (std::vector<std::string>{"wall", "offline"}));
    }
    // An unknown key or a missing file gives null.
    EXPECT_EQ(SNAccessToken::tokenFromDefaults("other"), nullptr);
    EXPECT_EQ(SNAccessToken::tokenFromFile(dataFolder() / "missing"), nullptr);

    // The token and its secret stand in the clear in both files: only their owner may read them.
    NSUserDefaults::standardUserDefaults()->synchronize();
    for (const auto& path : {file, NSUserDefaults::standardUserDefaults()->filePath()}) {
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Only the owner may read or write the files, and only the owner may enter their folder.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    struct stat folder{};
    ASSERT_EQ(::stat(NSUserDefaults::standardUserDefaults()->filePath().parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A stored text that is not UTF-8 is a token without text: expired.
    NSUserDefaults::standardUserDefaults()->setObject(Value(Value::Data{0xff, 0xfe, 'x'}), "key");
    // A non-UTF-8 value stored under the key still reads back as a token, but an expired one.
    auto broken = SNAccessToken::tokenFromDefaults("key");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->isExpired());
}

TEST_F(SNSdkTest, ATokenExpiresAfterItsLifetimeAndSaysSoOnTheMainThread)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    auto token = SNAccessToken::tokenFromUrlString("access_token=t&expires_in=86400&user_id=1");
    // A token read from a URL string is created at the current time.
    EXPECT_DOUBLE_EQ(token->created(), NSDate::date().timeIntervalSince1970());
    EXPECT_FALSE(token->isExpired());
    // 86401 seconds is one second past the 86400-second lifetime.
    Clock::advanceTo(Clock::now().dateByAddingTimeInterval(86401));
    EXPECT_TRUE(token->isExpired());
    EXPECT_EQ(token->accessToken(), "t");
    // Each read of the expired token reports to the delegate again, yet still returns its text.
    EXPECT_EQ(token->accessToken(), "t");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"expired", "expired"}));

    // Read from a processing thread, the token's expiry reaches the delegate on the main thread.
    std::thread([token] { (void)token->accessToken(); }).join();
    // Right after the join the report from the other thread has not arrived yet; it comes later,
    // on the main thread.
    EXPECT_EQ(delegate->calls.size(), 2u);
    EXPECT_TRUE(runUntil("the delegate's three calls", [&] { return delegate->calls.size() == 3; }));
    EXPECT_EQ(delegate->onMainThread, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(delegate->token, token);

    for (const char* never : {"access_token=t&expires_in=0", "access_token=t&expires_in=-5&created=1"})
        EXPECT_FALSE(SNAccessToken::tokenFromUrlString(never)->isExpired()) << never;
    EXPECT_TRUE(SNAccessToken::tokenFromUrlString("expires_in=0")->isExpired());
}

TEST_F(SNSdkTest, TheLoginCallbackIsTakenFromTheRightSourceAndSchemeWhileALoginWaits)
{
    const std::string native = "com.snetwork.client";
    const std::string token = "#access_token=T0K3N&expires_in=0&user_id=42";
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> source;
        bool waiting;
        bool taken;
        std::vector<std::string> calls;
    };
    // A callback is taken from the browser, from no source, or from the network's own client with
    // any scheme, and the scheme is matched regardless of case. An unknown source, a foreign
    // scheme or no waiting login means it is not taken. A missing fragment, an empty fragment or
    // no token is not taken and calls nothing. An error, or cancel or fail on the login host, is a
    // refusal. A longer host, or plain http, is an ordinary callback.
    const std::vector<Case> cases = {
        {"browser", "sn4871203://authorize" + token, std::string("com.platform.browser"), true, true, {"newToken"}},
        {"no source", "sn4871203://authorize" + token, std::nullopt, true, true, {"newToken"}},
        {"scheme in another case", "SN4871203://authorize" + token, std::nullopt, true, true, {"newToken"}},
        {"native client, any scheme", "snclient://callback" + token, std::string("com.snetwork.messenger"), true, true, {"newToken"}},
        {"unknown source", "sn4871203://authorize" + token, std::string("com.someone.else"), true, false, {}},
        {"foreign scheme", "sn999://authorize" + token, std::nullopt, true, false, {}},
        {"nobody waits", "sn4871203://authorize" + token, std::nullopt, false, false, {}},
        {"refusal nobody waits for", "sn4871203://authorize#error=access_denied", std::nullopt, false, false, {}},
        {"no fragment", "sn4871203://authorize", std::nullopt, true, false, {}},
        {"empty fragment", "sn4871203://authorize#", std::nullopt, true, false, {}},
        {"no token", "sn4871203://authorize#user_id=42", std::nullopt, true, false, {}},
        {"refusal", "sn4871203://authorize#error=access_denied&error_reason=user_denied", std::nullopt, true, false, {"denied"}},
        {"cancel is no refusal off the login host", "sn4871203://authorize#cancel=1" + std::string("&access_token=X"), std::nullopt, true,
         true, {"newToken"}},
        {"cancel on the login host", oauth + "/blank.html#cancel=1", native, true, false, {"denied"}},
        {"fail on the login host", oauth + "/blank.html#fail=1", native, true, false, {"denied"}},
        {"a longer host is another host", oauth + ".evil.example/blank.html#success=1&access_token=E", native, true, true, {"newToken"}},
        {"plain http is another host", "http://oauth.snetwork.example/blank.html#success=1&access_token=E", native, true, true,
         {"newToken"}},
    };
    for (const Case& c : cases) {
        restart();
        SNSdk::initializeWithDelegate(delegate, kAppId);
        if (c.waiting) startBrowserLogin();
        // Taking the callback stores the token, so wakeUpSession restores it only in the taken
        // cases.
        EXPECT_EQ(SNSdk::processOpenURL(url(c.url), c.source), c.taken) << "case " << c.name;
        EXPECT_EQ(delegate->calls, c.calls) << "case " << c.name;
        EXPECT_EQ(SNSdk::getAccessToken() != nullptr, c.taken) << "case " << c.name;
        EXPECT_EQ(SNSdk::wakeUpSession(), c.taken) << "case " << c.name;   // stored
    }
}

TEST_F(SNSdkTest, ATakenCallbackEndsTheWait)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    startBrowserLogin();
    EXPECT_TRUE(SNSdk::instance()->isAwaitingCallback());
    ASSERT_TRUE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=A&expires_in=0&user_id=1"), std::nullopt));
    // Once a callback is taken the wait ends, and a second callback is refused while the first
    // token stays.
    EXPECT_FALSE(SNSdk::instance()->isAwaitingCallback());
    EXPECT_FALSE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=PLANTED&expires_in=0&user_id=666"), std::nullopt));
    EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "A");

    // A new token while one exists: renewed when the delegate tells them apart, else new.
    auto renewing = std::make_shared<RenewingSNDelegate>();
    // A delegate that tells renewal apart is told "renewed" when a new token replaces one that
    // exists.
    SNSdk::initializeWithDelegate(renewing, kAppId);
    startBrowserLogin();
    ASSERT_TRUE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=B&expires_in=0&user_id=1"), std::nullopt));
    EXPECT_EQ(renewing->calls, std::vector<std::string>{"renewed"});
    SNSdk::initializeWithDelegate(delegate, kAppId);
    startBrowserLogin();
    ASSERT_TRUE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=C&expires_in=0&user_id=1"), std::nullopt));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"newToken", "newToken"}));
    // Only wall was asked for; offline is added, giving wall then offline.
    EXPECT_EQ(SNSdk::getAccessToken()->permissions(), (std::vector<std::string>{"wall", "offline"}));
}

TEST_F(SNSdkTest, ARefusalCarriesTheCallbacksReasonAndDescription)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    startBrowserLogin();
    ASSERT_EQ(SNSdk::instance()->authState(), SNSdk::AuthStateBrowser);
    // The description's percent-escaped UTF-8 is decoded into errorMessage.
    EXPECT_FALSE(SNSdk::processOpenURL(
        url("sn4871203://authorize#error=access_denied&error_reason=user_denied&error_description=User%20denied%20%D0%B2%D1%85%D0%BE%D0%B4"),
        std::nullopt));
    ASSERT_EQ(delegate->calls, std::vector<std::string>{"denied"});
    ASSERT_NE(delegate->error, nullptr);
    EXPECT_EQ(delegate->error->errorCode, SN_API_ERROR);
    EXPECT_EQ(delegate->error->errorReason, "user_denied");
    EXPECT_EQ(delegate->error->errorMessage, "User denied \u0432\u0445\u043e\u0434");
    // A refusal of the browser login moves the state on to the in-app page and clears the
    // permissions asked for.
    EXPECT_EQ(SNSdk::instance()->authState(), SNSdk::AuthStateInAppPage);
    EXPECT_TRUE(SNSdk::instance()->permissions().empty());
}

TEST_F(SNSdkTest, AValidationResultIsStoredBesideTheCurrentToken)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    startBrowserLogin();
    // The first token is OLD, with secret s, user 5 and a 3600-second lifetime.
    ASSERT_TRUE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=OLD&expires_in=3600&user_id=5&secret=s"), std::nullopt));
    const double created = SNSdk::getAccessToken()->created();
    Clock::advanceTo(Clock::now().dateByAddingTimeInterval(600));

    SNSdk::instance()->setAwaitingCallback(true);   // a validation page is open
    // The validation callback carries only access_token, and the SDK is marked as waiting for it
    // just beforehand.
    EXPECT_TRUE(SNSdk::processOpenURL(url(oauth + "/blank.html#success=1&access_token=NEW"), std::string("com.snetwork.client")));
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"newToken"});
    // The live token stays OLD. NEW is stored with OLD's secret, user, lifetime and created time.
    EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "OLD");
    auto stored = SNAccessToken::tokenFromDefaults(SNSdk::AccessTokenDefaultsKey);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->accessToken(), "NEW");
    EXPECT_EQ(stored->secret(), "s");
    EXPECT_EQ(stored->userId(), "5");
    EXPECT_EQ(stored->expiresIn(), "3600");
    // It lives as long as the token it validates: restorable within the hour.
    EXPECT_DOUBLE_EQ(stored->created(), created);
    // The stored token is 600 of its 3600 seconds old, so it restores.
    EXPECT_TRUE(SNSdk::wakeUpSession());
}

TEST_F(SNSdkTest, TheLoginGoesInAppToTheNetworksApplicationOrToTheBrowser)
{
    struct Case {
        const char* name;
        bool appInstalled;
        std::optional<bool> basic;
        std::optional<bool> fallback;
        bool forceOAuth;
        const char* opens;   // "native", "browser" or "page"
        uint64_t state;
    };
    // With no application and no preference the in-app page is used. An installed application is
    // used unless forceOAuth is set. Not basic means the browser. No fallback sends that case back
    // to the page, while fallback allowed keeps the browser. Each path has its own auth state.
    const std::vector<Case> cases = {
        {"nothing said, no application: in-app page", false, std::nullopt, std::nullopt, false, "page", SNSdk::AuthStateInAppShown},
        {"application installed", true, std::nullopt, std::nullopt, false, "native", SNSdk::AuthStateNativeApp},
        {"application, forced to the browser", true, std::nullopt, std::nullopt, true, "browser", SNSdk::AuthStateBrowser},
        {"not basic: the browser", false, false, std::nullopt, false, "browser", SNSdk::AuthStateBrowser},
        {"basic: the page", false, true, std::nullopt, false, "page", SNSdk::AuthStateInAppShown},
        {"no fallback overrides not basic", false, false, false, false, "page", SNSdk::AuthStateInAppShown},
        {"fallback allowed", false, false, true, false, "browser", SNSdk::AuthStateBrowser},
    };
    for (const Case& c : cases) {
        restart();
        install("https");
        if (c.appInstalled) install("snauthorize");
        delegate->basicAuthorization = c.basic;
        delegate->allowFallback = c.fallback;
        SNSdk::initializeWithDelegate(delegate, kAppId);
        SNSdk::authorize({"wall", "offline"}, true, c.forceOAuth);
        EXPECT_EQ(SNSdk::instance()->authState(), c.state) << "case " << c.name;
        EXPECT_EQ(SNSdk::instance()->permissions(), (std::vector<std::string>{"wall", "offline"})) << "case " << c.name;
        EXPECT_TRUE(SNSdk::instance()->isAwaitingCallback()) << "case " << c.name;
        const std::string opens = c.opens;
        if (opens == "page") {
            EXPECT_TRUE(opened.empty()) << "case " << c.name;
            EXPECT_EQ(delegate->calls, std::vector<std::string>{"present"}) << "case " << c.name;
            auto navigation = std::dynamic_pointer_cast<UINavigationController>(delegate->presented);
            ASSERT_NE(navigation, nullptr) << "case " << c.name;
            auto page = std::dynamic_pointer_cast<SNAuthorizeController>(navigation->topViewController());
            ASSERT_NE(page, nullptr) << "case " << c.name;
            // The page's redirect goes to the login host's blank page, while the browser's goes to
            // the app's own scheme. The native application's URL has no redirect_uri, display, v
            // or response_type.
            EXPECT_EQ(page->redirectUri(),
                      oauth + "/authorize?client_id=4871203&scope=wall,offline&redirect_uri=" + oauth +
                          "/blank.html&display=mobile&v=5.23&response_type=token&revoke=1&sdk_version=1.0.8");
            EXPECT_EQ(page->containerController(), navigation);
        } else {
            ASSERT_EQ(opened.size(), 1u) << "case " << c.name;
            EXPECT_EQ(opened[0], opens == "native"
                                     ? "snauthorize://authorize?client_id=4871203&scope=wall,offline&revoke=1&sdk_version=1.0.8"
                                     : oauth + "/authorize?client_id=4871203&scope=wall,offline&redirect_uri=sn4871203://authorize"
                                               "&display=mobile&v=5.23&response_type=token&revoke=1&sdk_version=1.0.8")
                << "case " << c.name;
        }
    }
}

TEST_F(SNSdkTest, PermissionsOfflineIsAddedOnceAndCheckedExactly)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    // An empty list always passes; any named permission fails while no token is held.
    EXPECT_TRUE(SNSdk::hasPermissions({}));
    EXPECT_FALSE(SNSdk::hasPermissions({"wall"}));
    install("https");
    SNSdk::authorize({"offline", "photos"}, false, true, false);
    // offline was already asked for, so it is not added a second time.
    EXPECT_EQ(SNSdk::instance()->permissions(), (std::vector<std::string>{"offline", "photos"}));
    ASSERT_TRUE(SNSdk::processOpenURL(url("sn4871203://authorize#access_token=P&expires_in=0&user_id=1"), std::nullopt));
    EXPECT_TRUE(SNSdk::hasPermissions({"photos"}));
    // Names are compared exactly, including case.
    EXPECT_FALSE(SNSdk::hasPermissions({"Photos"}));

    EXPECT_TRUE(SNSdk::wakeUpSession({"photos", "offline"}));
    EXPECT_FALSE(SNSdk::wakeUpSession({"wall"}));
    // Waking up for a permission the token lacks fails and drops the token held.
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);   // a token without the permission is let go
    // The stored token is still in defaults, so a plain wake-up restores it.
    EXPECT_TRUE(SNSdk::wakeUpSession());
    EXPECT_TRUE(SNSdk::isLoggedIn());
}

TEST_F(SNSdkTest, WakingUpRestoresOnlyAnUnexpiredToken)
{
    SNSdk::initializeWithDelegate(delegate, kAppId);
    EXPECT_FALSE(SNSdk::wakeUpSession());
    storeToken("86400", 86401);
    // The stored token is a second past its lifetime: it is not restored, but it stays stored.
    EXPECT_FALSE(SNSdk::wakeUpSession());
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(SNSdk::AccessTokenDefaultsKey));   // stays
    storeToken("86400", 3600);
    EXPECT_TRUE(SNSdk::wakeUpSession());
    EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "stored-token");
    // Only the expired token was reported, each time it was read.
    EXPECT_FALSE(delegate->calls.empty());
    // The only delegate calls come from reads of the expired token.
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "expired"), std::ptrdiff_t(delegate->calls.size()));
}

TEST_F(SNSdkTest, InitialisationKeepsTheTokenOrTakesACustomOne)
{
    storeToken("0", 0);
    SNSdk::initializeWithDelegate(delegate, kAppId);
    ASSERT_TRUE(SNSdk::wakeUpSession());
    const auto restored = SNSdk::getAccessToken();
    auto other = std::make_shared<RecordingSNDelegate>();
    // Initializing again with another delegate and app id keeps the restored token and tells the
    // new delegate nothing.
    SNSdk::initializeWithDelegate(other, "99");
    EXPECT_EQ(SNSdk::instance()->delegate(), other);
    EXPECT_EQ(SNSdk::instance()->currentAppId(), "99");
    EXPECT_EQ(SNSdk::getAccessToken(), restored);
    EXPECT_TRUE(other->calls.empty());

    auto custom = SNAccessToken::tokenWithToken("mine", std::nullopt, "3");
    // A custom token replaces the held one, is reported as "accepted" and is not written to
    // defaults.
    SNSdk::initializeWithDelegate(other, "99", custom);
    EXPECT_EQ(SNSdk::getAccessToken(), custom);
    EXPECT_EQ(other->calls, std::vector<std::string>{"accepted"});
    EXPECT_EQ(SNAccessToken::tokenFromDefaults(SNSdk::AccessTokenDefaultsKey)->accessToken(), "stored-token");   // not stored
}

TEST_F(SNSdkTest, LoggingOutForgetsTheTokenAndOnlyTheNetworksCookies)
{
    auto jar = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    const NSDate later = NSDate::date().dateByAddingTimeInterval(86400);
    // The network's domain cookie and a session cookie on its subdomain go at logout; the other
    // site's cookie stays.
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
    // The stored token is gone from defaults even after they are reloaded.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(SNSdk::AccessTokenDefaultsKey));
}

TEST_F(SNSdkTest, NothingHappensBeforeInitialisation)
{
    install("https");
    // Before initialisation authorize opens nothing, processOpenURL takes nothing and
    // setAccessToken holds nothing.
    SNSdk::authorize({"wall"}, true, false, false);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(SNSdk::processOpenURL(url("sn://authorize#access_token=x"), std::nullopt));
    SNSdk::setAccessToken(SNAccessToken::tokenWithToken("x", std::nullopt, "1"));
    storeToken("0", 0);
    EXPECT_TRUE(SNSdk::wakeUpSession());   // the stored token is valid, though no client holds it
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);
    // No SDK instance exists until initializeWithDelegate is called.
    EXPECT_EQ(SNSdk::instance(), nullptr);
}

}  // namespace
