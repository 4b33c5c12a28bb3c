#include "crashreporting/KitHost.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXSDKController.h"
#include "crashreporting/BBXSettingsClient.h"
#include "crashreporting/Blackbox.h"
#include "crashreporting/KitObfuscator.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyList.h"
#include "tests/crashreporting/CrashContextTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RaisesException.h"

namespace {

// The loader on the source tree's bundle, or on one changed by the test.
class KitHostTest : public CrashContextTest {
protected:
    void TearDown() override
    {
        // The crash kit is a process-wide shared instance, so it is settled on every tear-down,
        // whether or not the test started it, and before the base fixture tears down.
        settleStartedKit(Blackbox::sharedInstance());
        CrashContextTest::TearDown();
    }
};

// A kit that notes when it starts, and whether the crash kit was running then.
class OtherKit : public KitHost::Kit {
public:
    // log_ is a reference, so the vector passed in must outlive the kit.
    OtherKit(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    std::string kitClassName() const override { return name_; }
    // The suffix is added only if the shared crash kit already reports started at the moment this
    // kit starts, so a log without suffixes shows the crash kit started after it.
    void start() override { log_.push_back(name_ + (Blackbox::sharedInstance()->isStarted() ? " after crash kit" : "")); }
    std::optional<std::string> bundleIdentifier() const override
    {
        // Only the kit named "Versioned" reports a bundle identifier and a version, so the host's
        // version map can be checked both with and without them.
        return name_ == "Versioned" ? std::optional<std::string>("com.example.versioned") : std::nullopt;
    }
    std::optional<std::string> version() const override { return name_ == "Versioned" ? std::optional<std::string>("3.1") : std::nullopt; }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(KitHostTest, StartsTheCrashKitLastWithTheConfigurationAndTheKitVersions)
{
    std::vector<std::string> log;
    auto crashKit = Blackbox::sharedInstance();
    auto other = std::make_shared<OtherKit>(log, "OtherKit");
    auto versioned = std::make_shared<OtherKit>(log, "Versioned");

    // with() returns the same host that sharedSDK() returns afterwards.
    auto host = KitHost::with({crashKit, other, versioned});
    EXPECT_EQ(host, KitHost::sharedSDK());
    // Neither entry has the suffix, so both other kits started in list order and before the crash
    // kit, although the crash kit comes first in the list.
    EXPECT_EQ(log, (std::vector<std::string>{"OtherKit", "Versioned"}));
    EXPECT_TRUE(crashKit->isStarted());
    EXPECT_TRUE(BBXContextIsInitialized());
    EXPECT_EQ(host->kitForClass("Blackbox"), crashKit);
    EXPECT_EQ(host->kitForClass("OtherKit"), other);
    // An unknown class name gives a null kit rather than raising.
    EXPECT_EQ(host->kitForClass("Missing"), nullptr);

    const Value::Dictionary versions{{"Blackbox", Value("2.2.5")},
                                     {"OtherKit", Value("???")},
                                     {"com.example.versioned", Value("3.1")},
                                     {"com.blackbox.sdk.kithost", Value("1.0.0")}};
    EXPECT_EQ(host->SDKKitVersions(), versions);
    // The same map reaches the crash kit and its settings client.
    EXPECT_EQ(crashKit->SDKKitVersions(), versions);
    EXPECT_EQ(crashKit->settingsClient()->SDKKitVersions(), versions);
    ASSERT_TRUE(crashKit->kitInfo());
    // The API key in the kit info is the one in the bundle's KitHost entry, and apiKey() returns
    // the same text.
    EXPECT_EQ(crashKit->kitInfo()->at("APIKey"), Value("7da6049e119b9f0c8fb5905b30a4b9426096b4e4"));
    EXPECT_EQ(crashKit->apiKey(), "7da6049e119b9f0c8fb5905b30a4b9426096b4e4");
    EXPECT_EQ(BBXLogPrefixName(), "KitHost");
}

// Even when the crash kit is not in the list, the shared crash kit still starts, but with crash
// reporting disabled and no crash context.
TEST_F(KitHostTest, WithoutTheCrashKitBlackboxStartsWithoutCrashReporting)
{
    std::vector<std::string> log;
    KitHost::with({std::make_shared<OtherKit>(log, "First"), std::make_shared<OtherKit>(log, "Second")});
    EXPECT_EQ(log, (std::vector<std::string>{"First", "Second"}));
    auto kit = Blackbox::sharedInstance();
    EXPECT_TRUE(kit->isStarted());
    EXPECT_TRUE(kit->disableCrashReporting());
    EXPECT_FALSE(BBXContextIsInitialized());
    // Everything but the crash context is there.
    EXPECT_TRUE(kit->settingsClient());
    EXPECT_TRUE(std::filesystem::is_directory(kit->controller()->sendableDirectory()));
}

// Two entries of the kit start it once; a second launch call is ignored.
TEST_F(KitHostTest, TheCrashKitStartsOncePerProcess)
{
    // The kit's workers log too (its settings request), while this thread reads what was logged.
    const LogCapture log;
    Blackbox::setDebugMode(true);
    auto kit = Blackbox::sharedInstance();
    KitHost::with({kit, kit});
    // The context pointer is kept so the test can show that the second launch leaves it in place.
    const BBXContext* context = BBXContextGet();
    KitHost::with({Blackbox::sharedInstance()});
    EXPECT_EQ(BBXContextGet(), context);
    // The kit is named three times across the two launches, yet the welcome line and the warning
    // about the ignored call each appear exactly once.
    EXPECT_EQ(log.count("[Blackbox] Welcome to Blackbox 2.2.5"), 1u);
    EXPECT_EQ(log.count("[Blackbox] startWithAPIKey: called more than once. startWithAPIKey: should only be called once, at app "
                        "launch time. This call is being ignored."),
              1u);
}

TEST_F(KitHostTest, TheInformationPropertyListIsChecked)
{
    const Value::Dictionary good{{"APIKey", Value("key")}, {"Kits", Value::array()}};
    struct Case {
        const char* name;
        std::optional<Value::Dictionary> info;
        // Only the first character is tested below, so any non-empty text means the case must
        // raise with that reason.
        const char* raised;   // empty: accepted
        // Whether the warning about a missing Kits array is expected.
        bool logsKits;
    };
    const Case cases[] = {
        {"no dictionary", std::nullopt, "[KitHost] Cannot find Info.plist.", false},
        {"no KitHost", Value::Dictionary{}, "[KitHost] Value of Info.plist key \"KitHost\" must be a NSDictionary.", false},
        {"KitHost a text", Value::Dictionary{{"KitHost", Value("key")}},
         "[KitHost] Value of Info.plist key \"KitHost\" must be a NSDictionary.", false},
        {"no APIKey", Value::Dictionary{{"KitHost", Value(Value::Dictionary{{"Kits", Value::array()}})}},
         "[KitHost] Value of Info.plist[KitHost][APIKey] must contain your KitHost API Key.", false},
        {"APIKey a number", Value::Dictionary{{"KitHost", Value(Value::Dictionary{{"APIKey", Value(7)}, {"Kits", Value::array()}})}},
         "[KitHost] Value of Info.plist[KitHost][APIKey] must contain your KitHost API Key.", false},
        {"no Kits", Value::Dictionary{{"KitHost", Value(Value::Dictionary{{"APIKey", Value("key")}})}}, "", true},
        {"complete", Value::Dictionary{{"KitHost", Value(good)}}, "", false},
    };
    // Each case gets its own log capture, so the counts below cover that case alone.
    for (const Case& c : cases) {
        // The kit's workers of an earlier test may still log.
        const LogCapture log;
        if (*c.raised) {
            EXPECT_TRUE(raisesException([&] { (void)KitHost::validSDKConfigFromInfoPlist(c.info); }, "KitHostException", c.raised))
                << "case " << c.name;
        } else {
            // An accepted configuration comes back unchanged as the KitHost dictionary, so in the
            // "no Kits" case the missing Kits key is not filled in.
            EXPECT_EQ(KitHost::validSDKConfigFromInfoPlist(c.info), c.info->at("KitHost").asDictionary() ? *c.info->at("KitHost").asDictionary() : good)
                << "case " << c.name;
        }
        // The Kits warning is expected only in the "no Kits" case: a complete entry does not
        // trigger it, and none of the raising cases logs it.
        const bool logged = log.count("[KitHost] Value of Info.plist[KitHost][Kits] should be a NSArray.") == 1;
        EXPECT_EQ(logged, c.logsKits) << "case " << c.name;
    }
}

TEST_F(KitHostTest, ALaunchWithoutTheConfigurationRaises)
{
    // Removing KitHost from the bundle makes with() raise the same message that validation raises.
    changeBundle([](Value& info) { info.remove("KitHost"); });
    EXPECT_TRUE(raisesException([] { KitHost::with({Blackbox::sharedInstance()}); }, "KitHostException",
                                "[KitHost] Value of Info.plist key \"KitHost\" must be a NSDictionary."));
}

TEST_F(KitHostTest, AnEmptyAPIKeyRaisesForWhoeverStartedTheKit)
{
    // The same empty key raises a BlackboxException when the kit is started directly, and a
    // KitHostException naming KitHost when it comes through the loader.
    EXPECT_TRUE(raisesException([] { Blackbox::startWithAPIKey(""); }, "BlackboxException", "Blackbox cannot start with the API key ''"));
    changeBundle([](Value& info) { info["KitHost"]["APIKey"] = Value(""); });
    EXPECT_TRUE(raisesException([] { KitHost::with({Blackbox::sharedInstance()}); }, "KitHostException",
                                "KitHost cannot start with the API key ''"));
    // A failed launch leaves the crash kit unstarted.
    EXPECT_FALSE(Blackbox::sharedInstance()->isStarted());
}

TEST_F(KitHostTest, AKitsConfigurationIsItsObfuscatedEntryWithThePlainOneOverIt)
{
    const Value::Dictionary hidden{{"secret", Value("s3")}, {"shared", Value("hidden")}, {"count", Value(4)}};
    changeBundle([&](Value& info) {
        Value::Array kits{Value(Value::Dictionary{{"KitName", Value("Other")}, {"KitInfo", Value(Value::Dictionary{{"a", Value(1)}})}}),
                          Value(Value::Dictionary{{"KitName", Value("Both")},
                                                  {"KitInfo", Value(Value::Dictionary{{"shared", Value("plain")}})},
                                                  {"ObfuscatedKitInfo", Value(KitObfuscator::obfuscatedDataFromDictionary(hidden))}}),
                          Value(Value::Dictionary{{"KitName", Value("Both")}, {"KitInfo", Value(Value::Dictionary{{"later", Value(1)}})}}),
                          Value(Value::Dictionary{{"KitName", Value("Bare")}})};
        info["KitHost"]["Kits"] = Value(kits);
    });
    std::vector<std::string> log;
    // The configuration is read from the edited bundle through sharedSDK, without any kit being
    // started.
    auto host = KitHost::sharedSDK();
    EXPECT_EQ(host->configurationDictionaryForKit(OtherKit(log, "Both")),
              (Value::Dictionary{{"secret", Value("s3")}, {"shared", Value("plain")}, {"count", Value(4)}}));
    EXPECT_EQ(host->configurationDictionaryForKit(OtherKit(log, "Other")), (Value::Dictionary{{"a", Value(1)}}));
    EXPECT_EQ(host->configurationDictionaryForKit(OtherKit(log, "Bare")), Value::Dictionary{});
    EXPECT_EQ(host->configurationDictionaryForKit(OtherKit(log, "Missing")), std::nullopt);
}

TEST_F(KitHostTest, ObfuscatedDataDecodesBackOrRaises)
{
    const Value::Dictionary dictionary{{"APIKey", Value("k")}, {"nested", Value(Value::Dictionary{{"n", Value(2.5)}})}};
    const Value::Data data = KitObfuscator::obfuscatedDataFromDictionary(dictionary);
    // Encoding and then decoding gives back the same dictionary, including the nested one and the
    // non-integer number.
    EXPECT_EQ(KitObfuscator::dictionaryWithObfuscatedData(data), dictionary);
    // The minus one drops the literal's terminating null, so only the six letters are searched
    // for.
    EXPECT_EQ(std::search(data.begin(), data.end(), std::begin("APIKey"), std::end("APIKey") - 1), data.end()) << "readable at a glance";

    struct Case {
        const char* name;
        Value::Data data;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "Attempting to deobfuscate nil or empty data."},
        {"garbage", {1, 2, 3, 4, 5}, "Improperly obfuscated data."},
        {"plain property list", *PropertyList::toBinary(Value(dictionary)), "Improperly obfuscated data."},
        {"cut short", Value::Data(data.begin(), data.begin() + data.size() / 2), "Improperly obfuscated data."},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(raisesException([&] { (void)KitObfuscator::dictionaryWithObfuscatedData(c.data); }, "InvalidObfuscatedData", c.reason))
            << "case " << c.name;
    }
}

}  // namespace
