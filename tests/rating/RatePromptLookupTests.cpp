/*
 * Tests the store lookup that the rating prompt makes before it shows its alert, with the
 * fixture's HTTPS server giving each reply. Each case relaunches, sets the reply with setReply and
 * calls promptIfNetworkAvailable; settle runs the loop until the lookup is over, then the test
 * checks whether an alert was recorded and which error, if any, the delegate heard. The lookup
 * made at launch reports no error whatever the reply, while one made for a prompt does. Other
 * tests cover how the identifier and genre are read from numbers or texts, a pending prompt raised
 * by a later lookup on return to the foreground, the encoded request, a timeout, a missing host
 * and an untrusted certificate.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/rating/RatePromptTestSupport.h"

namespace {

using RatePromptLookupTest = RatePromptTest;

// What one lookup should end in: whether the alert shows and, when domain is set, the error the
// delegate hears; a null description skips the text check.
struct Expected {
    bool alert;
    const char* domain = nullptr;   // the error the delegate hears, if any
    int64_t code = 0;
    const char* description = nullptr;
};

TEST_F(RatePromptLookupTest, TheStoresReplyDecidesWhetherThePromptAppears)
{
    struct Case {
        const char* name;
        TestHTTPSServer::Reply reply;
        uint64_t configuredID;
        const char* installedVersion;
        Expected expected;
    };
    // Versions compare by number per component, so an installed 1.10 is newer than 1.9 in the
    // store and the alert shows, while the reverse fails with code 3. A 204 reply shows the alert
    // only because the identifier 42 is already configured.
    const Case cases[] = {
        {"matching reply", storeReply(kBundleID, 310633997, "1.0", 6007), 0, "1.0", {true}},
        {"older version in the store", storeReply(kBundleID, 310633997, "1.9", 6007), 0, "1.10", {true}},
        {"newer version in the store", storeReply(kBundleID, 310633997, "1.10", 6007), 0, "1.9",
         {false, RatePromptErrorDomain, 3, "Installed app is not the latest version available"}},
        {"another bundle", storeReply("com.other.app", 1, "1.0", 6007), 0, "1.0",
         {false, RatePromptErrorDomain, 1, "Application bundle ID does not match expected value of com.other.app"}},
        {"error status", {500, "down", "text/plain", {}}, 0, "1.0",
         {false, RatePromptHTTPResponseErrorDomain, 500, "The server returned a 500 error"}},
        {"malformed reply", {200, "{\"results\": [{\"bundleId\": ", "application/json", {}}, 0, "1.0",
         {false, NSCocoaErrorDomain, 3840, nullptr}},
        {"not in the store, identifier configured", {200, "{\"resultCount\":0,\"results\":[]}", "application/json", {}}, 42, "1.0",
         {false, RatePromptErrorDomain, 2, "The application could not be found on the App Store."}},
        {"no body, identifier known", {204, "", "text/plain", {}}, 42, "1.0", {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch({});
        appDelegate->messages.clear();
        appDelegate->errors.clear();
        alerts.clear();
        setReply(c.reply);
        auto prompt = RatePrompt::sharedInstance();
        // 0 leaves the identifier unknown, so the reply has to supply it.
        prompt->setAppStoreID(c.configuredID);
        prompt->setApplicationVersion(c.installedVersion);
        settle();   // the launch's lookup fails silently whatever the reply
        EXPECT_TRUE(appDelegate->errors.empty());

        prompt->promptIfNetworkAvailable();
        settle();
        EXPECT_EQ(alerts.size(), c.expected.alert ? 1u : 0u);
        if (c.expected.domain) {
            ASSERT_EQ(appDelegate->errors.size(), 1u);
            EXPECT_EQ(appDelegate->errors[0].domain, c.expected.domain);
            EXPECT_EQ(appDelegate->errors[0].code, c.expected.code);
            if (c.expected.description) {
                EXPECT_EQ(appDelegate->errors[0].localizedDescription(), c.expected.description);
            }
        } else {
            EXPECT_TRUE(appDelegate->errors.empty());
        }
        // Either way nothing is pending any more: the next event may start a new attempt.
        size_t requests = server->requests().size();
        prompt->promptIfNetworkAvailable();
        settle();
        EXPECT_EQ(server->requests().size(), requests + 1);
    }
}

TEST_F(RatePromptLookupTest, TheIdentifierAndGenreAreReadFromNumbersAndTexts)
{
    struct Case {
        const char* name;
        const char* fields;   // of the one result, after its bundle identifier
        uint64_t appStoreID;
        uint64_t genre;
    };
    // Texts are read as numbers, fractions are cut (6014.7 gives 6014), a value like 1e30 is held
    // at the largest signed 64-bit value, and missing fields give 0.
    const Case cases[] = {
        {"integers", R"("trackId": 310633997, "primaryGenreId": 6014)", 310633997, 6014},
        {"texts", R"("trackId": "310633997", "primaryGenreId": "6014")", 310633997, 6014},
        {"fractions are cut", R"("trackId": 310633997.0, "primaryGenreId": 6014.7)", 310633997, 6014},
        // A number beyond the 64-bit range is held at the nearest end rather than converted as it is.
        {"beyond the range", R"("trackId": 1e30, "primaryGenreId": 6014)", uint64_t(std::numeric_limits<int64_t>::max()), 6014},
        {"missing", R"("version": "1.0")", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch({});
        setReply({200, std::string(R"({"resultCount": 1, "results": [{"bundleId": ")") + kBundleID + "\", " + c.fields + "}]}",
                  "application/json", {}});
        auto prompt = RatePrompt::sharedInstance();
        settle();
        EXPECT_EQ(prompt->appStoreID(), c.appStoreID);
        // The identifier found is also kept in the user defaults under RatePromptAppStoreID.
        EXPECT_EQ(uint64_t(NSUserDefaults::standardUserDefaults()->integerForKey("RatePromptAppStoreID")), c.appStoreID);
        EXPECT_EQ(prompt->appStoreGenreID(), c.genre);
    }
}

TEST_F(RatePromptLookupTest, AnApplicationNotYetInTheStoreLeavesThePromptPending)
{
    // An empty result with no identifier known is neither an error nor a prompt: the prompt stays
    // pending.
    setReply({200, "{\"resultCount\":0,\"results\":[]}", "application/json", {}});
    auto prompt = RatePrompt::sharedInstance();
    settle();
    prompt->promptIfNetworkAvailable();
    settle();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(appDelegate->errors.empty());
    EXPECT_EQ(prompt->appStoreID(), 0u);

    // Still pending: another request does nothing, and the next lookup that finds the app raises it.
    size_t requests = server->requests().size();
    prompt->promptIfNetworkAvailable();
    settle();
    // While pending, a further request sends no new lookup.
    EXPECT_EQ(server->requests().size(), requests);
    setReply(storeReply(kBundleID, 7, "1.0", 6014));
    applicationState = 2;
    // Returning to the foreground starts a new lookup, which finds the identifier and raises the
    // pending alert.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification);
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(prompt->appStoreID(), 7u);
}

TEST_F(RatePromptLookupTest, TheLookupAsksOverHTTPSWithTheIdentifierEncoded)
{
    // The identifier holds &, =, a space, a slash and a non-ASCII letter; the query
    // percent-encodes each, the letter as its two UTF-8 bytes, and the server decodes it back.
    relaunch([](Value& info) { info["CFBundleIdentifier"] = Value("com.example.app&id=1 x/é"); });
    RatePrompt::sharedInstance();
    settle();
    ASSERT_EQ(server->requests().size(), 1u);
    auto request = server->requests()[0];
    EXPECT_EQ(request.path, "/US/lookup");
    EXPECT_EQ(request.query, "bundleId=com.example.app%26id%3D1%20x%2F%C3%A9");
    EXPECT_EQ(request.params, (std::map<std::string, std::string>{{"bundleId", "com.example.app&id=1 x/é"}}));

    relaunch({});
    auto prompt = RatePrompt::sharedInstance();
    // With an identifier known, the lookup asks by id instead of by bundle identifier.
    prompt->setAppStoreID(42);
    settle();
    EXPECT_EQ(server->requests().back().query, "id=42");
}

TEST_F(RatePromptLookupTest, ALookupWithoutAReplyTimesOut)
{
    // A one-second limit with replies held makes the lookup end in a timeout.
    relaunch([](Value& info) { info["RatePrompt"]["LookupTimeout"] = Value(1.0); });
    server->holdReplies("/US/lookup");
    auto prompt = RatePrompt::sharedInstance();
    prompt->promptIfNetworkAvailable();   // before the launch: this lookup is for a prompt
    settle();
    ASSERT_EQ(appDelegate->errors.size(), 1u);
    EXPECT_EQ(appDelegate->errors[0].domain, NSURLErrorDomain);
    EXPECT_EQ(appDelegate->errors[0].code, NSURLErrorTimedOut);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(RatePromptLookupTest, WithoutALookupHostTheLookupFailsAsABadURLWithoutAsking)
{
    const struct {
        const char* name;
        std::function<void(Value&)> changeInfo;
    } cases[] = {
        {"no host", [](Value& info) { info["RatePrompt"].remove("LookupHost"); }},
        {"empty host", [](Value& info) { info["RatePrompt"]["LookupHost"] = Value(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch(c.changeInfo);
        appDelegate->errors.clear();
        auto prompt = RatePrompt::sharedInstance();
        prompt->setAppStoreID(42);   // known, so only the lookup itself stands between the event and the alert
        prompt->promptIfNetworkAvailable();
        settle();
        ASSERT_EQ(appDelegate->errors.size(), 1u);
        EXPECT_EQ(appDelegate->errors[0].domain, NSURLErrorDomain);
        EXPECT_EQ(appDelegate->errors[0].code, NSURLErrorBadURL);
        EXPECT_EQ(appDelegate->errors[0].localizedDescription(), "bad URL");
        EXPECT_TRUE(alerts.empty());
        EXPECT_TRUE(opened.empty());
    }
    // Across both cases no request reached the server.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(RatePromptLookupTest, AnUntrustedStoreIsAFailure)
{
    // The shared session, made by the first lookup, then trusts the system's certificates only.
    NSURLSessionConfiguration::setDefaultTrustAnchorFile({});
    auto prompt = RatePrompt::sharedInstance();
    prompt->promptIfNetworkAvailable();
    settle();
    ASSERT_EQ(appDelegate->errors.size(), 1u);
    EXPECT_EQ(appDelegate->errors[0].code, NSURLErrorServerCertificateUntrusted);
    // The certificate check fails before any request reaches the server's handlers.
    EXPECT_TRUE(server->requests().empty());
}

}  // namespace
