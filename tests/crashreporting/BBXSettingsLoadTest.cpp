/*
 * Tests the settings load from the client's GET request through to the controller's cache and
 * retry. The first test checks the request's path, query and headers, reading the identification
 * header back with decryptHeader. A successful controller load writes an XML property list and
 * records the build instance in user defaults. The cache path comes from the app identifier and a
 * SHA-1 of the server origin. shouldLoadSettings decides whether a cached copy can be reused. A
 * failed load leaves the cached settings and their file untouched and schedules one retry 600
 * seconds later on the main run loop.
 */
#include "crashreporting/BBXSDKController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>

#include "crashreporting/BBXClientError.h"
#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSURLError.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace {

using BBXSettingsLoadTest = CrashReportingNetworkTest;

// Reads the whole file byte for byte, so a comparison catches any rewrite of the cache.
std::string settingsFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The build instance identifier expected in the "instance" query parameter and in user defaults.
const std::string kInstance = "c51329e5a55520129b0548d95ee4aefb6c65c924";

TEST_F(BBXSettingsLoadTest, TheRequestHasItsPathQueryAndHeaders)
{
    answerSettings(plistReply(Value(goodSettings())));
    // "1.0 beta" must come out percent-encoded as "1.0%20beta" in the query.
    delegate->shortVersion = "1.0 beta";
    delegate->icon = "ab12";
    std::atomic<int> done{0};
    // The completion only counts. The waits below poll the atomic counter from the main loop.
    auto count = [&](std::optional<Value::Dictionary>, std::optional<NSError>) { ++done; };
    client->loadSettingsWithCompletion(count);
    ASSERT_TRUE(runMainLoopUntil("the first completion", [&] { return done.load() == 1; }));
    // An empty short version and no icon drop display_version and icon_hash from the query.
    // Cleared identification removes the X-BLACKBOX-D header altogether.
    delegate->shortVersion = "";
    delegate->icon.reset();
    delegate->identification.clear();
    client->loadSettingsWithCompletion(count);
    ASSERT_TRUE(runMainLoopUntil("the second completion", [&] { return done.load() == 2; }));

    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/spi/v2/platforms/ios/apps/com.trevanolix.Trevanolix/settings");
        EXPECT_EQ(request.header("X-BLACKBOX-DEVICE-STATE"), "4");
        EXPECT_EQ(request.header("X-BLACKBOX-API-KEY"), delegate->apiKey);
        EXPECT_EQ(request.header("Accept"), "application/x-plist");
        EXPECT_EQ(request.header("X-BLACKBOX-E"), "") << "no crash context, no events";
    }
    // The parameters come in a fixed order: build_version, display_version, instance, source,
    // icon_hash.
    EXPECT_EQ(requests[0].query, "build_version=1&display_version=1.0%20beta&instance=" + kInstance + "&source=3&icon_hash=ab12");
    EXPECT_EQ(requests[1].query, "build_version=1&instance=" + kInstance + "&source=3");

    // Parsing with exceptions off yields a discarded value for bad text, which compares unequal,
    // so a failed decryption fails the check instead of throwing.
    auto identification = nlohmann::json::parse(decryptHeader(requests[0].header("X-BLACKBOX-D")), nullptr, false);
    EXPECT_EQ(identification, nlohmann::json::parse(R"({"application_installation_uuid": "6A1B2C3D-0000-4000-8000-00000000000A",
                                                       "model": "x86_64"})"));
    EXPECT_EQ(requests[1].header("X-BLACKBOX-D"), "") << "nothing to identify, no header";
}

TEST_F(BBXSettingsLoadTest, ALoadCachesTheSettingsAndPutsThemInForce)
{
    answerSettings(plistReply(Value(goodSettings(86400))));
    std::atomic<int> completions{0};
    controller->loadSettings([&] { ++completions; });
    ASSERT_TRUE(runMainLoopUntil("the load's completion", [&] { return completions.load() == 1; }));
    // The defaults entry is awaited separately from the load's completion.
    ASSERT_TRUE(runMainLoopUntil("the build instance in the defaults", 
        [&] { return NSUserDefaults::standardUserDefaults()->stringForKey("blackbox_build_instance_identifier") == kInstance; }));

    // Each server origin gets its own folder under the app identifier, named by the SHA-1 hex of
    // the origin.
    const auto expected = Environment::cachesFolder() / "com.blackbox.sdk.data" / "com.trevanolix.Trevanolix" /
                          Digest::sha1Hex(server->origin()) / "settings.plist";
    EXPECT_EQ(controller->settingsCachePath(), expected);
    ASSERT_TRUE(std::filesystem::exists(expected));
    // rfind at position 0 tests for a prefix, so this checks the file starts as XML.
    EXPECT_EQ(settingsFileBytes(expected).rfind("<?xml", 0), 0u);
    auto settings = controller->settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->cachePath(), expected);
    EXPECT_FALSE(settings->isOutdated());
    // The server sent a cache duration of 86400, and the cache holds valid_until set to now plus
    // that.
    EXPECT_EQ(settings->settingsDictionary()->at("valid_until"), Value(Clock::now().dateByAddingTimeInterval(86400)));
    EXPECT_FALSE(controller->retrying());
    // Fresh settings of this build mean no new load is needed.
    EXPECT_FALSE(controller->shouldLoadSettings());
}

// Cached settings count as reusable only if the file exists, has settings_version 2, has not
// expired, debug mode is off, and the build recorded in the defaults equals kInstance. Each case
// breaks one of these conditions.
TEST_F(BBXSettingsLoadTest, CachedSettingsAreReusedWhileFreshForThisBuildOutsideDebugMode)
{
    struct Case {
        const char* name;
        std::function<void(Value::Dictionary&)> changeCache;   // null: no cache at all
        const char* buildDefault;
        bool debug;
        bool load;
    };
    auto keep = [](Value::Dictionary&) {};
    const Case cases[] = {
        {"fresh cache of this build", keep, kInstance.c_str(), false, false},
        {"no cache", nullptr, kInstance.c_str(), false, true},
        {"version 1", [](Value::Dictionary& s) { s["settings_version"] = Value(1); }, kInstance.c_str(), false, true},
        {"no version", [](Value::Dictionary& s) { s.erase("settings_version"); }, kInstance.c_str(), false, true},
        {"expired", [](Value::Dictionary& s) { s["settings"]["valid_until"] = Value(NSDate::dateWithTimeIntervalSinceNow(-1)); },
         kInstance.c_str(), false, true},
        {"debug mode", keep, kInstance.c_str(), true, true},
        {"a new build", keep, "0000000000000000000000000000000000000000", false, true},
        {"no build recorded", keep, nullptr, false, true},
    };
    const auto path = controller->settingsCachePath();
    std::filesystem::create_directories(path.parent_path());
    for (const auto& c : cases) {
        // Cleared before each case, so the "no cache" case really finds no file.
        std::filesystem::remove(path);
        if (c.changeCache) {
            // The good settings are written first so the file gets its computed valid_until. The
            // file is then rewritten with the one change the case makes.
            ASSERT_TRUE(BBXSettings::writeSettings(goodSettings(), path));
            Value cached = *PropertyList::fromFile(path);
            c.changeCache(*cached.asDictionary());
            ASSERT_TRUE(PropertyList::write(cached, path, PropertyList::Format::XML));
        }
        auto defaults = NSUserDefaults::standardUserDefaults();
        // A null buildDefault removes the key instead of storing a value.
        if (c.buildDefault) defaults->setObject(Value(c.buildDefault), "blackbox_build_instance_identifier");
        else defaults->removeObjectForKey("blackbox_build_instance_identifier");
        BBXSetDebugModeEnabled(c.debug);
        // The settings are reread from the file each case. The read may yield nothing, for example
        // for version 1, and that also calls for a load.
        controller->setSettings(BBXSettings::settingsWithCachePath(path));
        EXPECT_EQ(controller->shouldLoadSettings(), c.load) << "case " << c.name;
    }
}

// The client's error for each kind of bad reply is checked first. Then the controller must keep
// its cached settings and file, drop loads made while a retry is pending, and retry exactly once
// at 600 seconds.
TEST_F(BBXSettingsLoadTest, ABadReplyKeepsTheCachedSettingsAndRetriesOnceAfterTenMinutes)
{
    struct Case {
        const char* name;
        std::optional<TestHTTPSServer::Reply> reply;   // none: the connection is refused
        const char* domain;
        int64_t code;
    };
    const Case cases[] = {
        {"garbage sent as a property list", TestHTTPSServer::Reply{200, "\x01\x02 not a plist", "application/x-plist", {}},
         NSCocoaErrorDomain, 3840},
        {"a property-list array", plistReply(Value(Value::Array{Value(2)})), BBXClientErrorDomain, BBXClientErrorSettingsUnusable},
        {"a server error", TestHTTPSServer::Reply{500, "down", "text/plain", {}}, BBXClientErrorDomain,
         BBXClientErrorSettingsUnusable},
        {"a refused connection", std::nullopt, NSURLErrorDomain, NSURLErrorCannotConnectToHost},
    };
    RefusingPort nobody;
    const auto path = controller->settingsCachePath();
    std::filesystem::create_directories(path.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refused case points the client at a port nothing listens on, so the test server
        // records no request for it.
        makeClient(c.reply ? server->origin() : nobody.origin());
        if (c.reply) answerSettings(*c.reply);
        ASSERT_TRUE(BBXSettings::writeSettings(goodSettings(), path));
        auto cached = BBXSettings::settingsWithCachePath(path);
        controller->setSettings(cached);
        // Captured so the check after the failure can show the file was not rewritten.
        const std::string bytesBefore = settingsFileBytes(path);

        // The client says clearly what went wrong.
        std::optional<NSError> error;
        std::atomic<bool> answered{false};
        client->loadSettingsWithCompletion([&](std::optional<Value::Dictionary> settings, std::optional<NSError> e) {
            EXPECT_FALSE(settings);
            error = e;
            answered = true;
        });
        ASSERT_TRUE(runMainLoopUntil("the server's answer", [&] { return answered.load(); }));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->code, c.code);

        // The controller keeps what it has and tries again once, ten minutes later.
        const size_t before = server->requests().size();
        std::atomic<int> completions{0};
        controller->loadSettings([&] { ++completions; });
        // Waits until the failed controller load has scheduled its retry.
        ASSERT_TRUE(runMainLoopUntil("the retry pending", [&] { return controller->retrying(); }));
        controller->loadSettings([&] { ++completions; });   // dropped: a retry is pending
        EXPECT_TRUE(controller->retrying());
        // The first load's completion has not run either; it only fires once the retry succeeds.
        EXPECT_EQ(completions.load(), 0);
        EXPECT_EQ(controller->settings(), cached);
        EXPECT_EQ(settingsFileBytes(path), bytesBefore);

        // The retry finds a service that answers.
        makeClient(server->origin());
        controller->setSettings(cached);
        answerSettings(plistReply(Value(goodSettings())));
        // 599 seconds is one short of the delay, so the retry is still pending. Only the
        // controller's failed load has reached the server, and only in the cases that had a
        // server.
        NSRunLoop::mainRunLoop()->runFor(599);
        EXPECT_TRUE(controller->retrying());
        EXPECT_EQ(server->requests().size(), before + (c.reply ? 1 : 0));
        // The last second reaches 600 and the retry runs. Counts: a case with a reply has the
        // failed load plus the retry (before + 2), and the refused case has the retry only (before
        // + 1).
        NSRunLoop::mainRunLoop()->runFor(1);
        ASSERT_TRUE(runMainLoopUntil("the load's completion", [&] { return completions.load() == 1; }));
        EXPECT_EQ(server->requests().size(), before + (c.reply ? 2 : 1)) << "exactly one retry";
        EXPECT_FALSE(controller->retrying());
        EXPECT_NE(controller->settings(), cached);
        // The retry writes new settings, with a fresh valid_until, over the old cache file.
        EXPECT_NE(settingsFileBytes(path), bytesBefore) << "the new settings are cached, valid from now";
    }
}

}  // namespace
