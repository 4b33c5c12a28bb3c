/*
 * Checks PulseUtil's static helpers one area per test, reading each result straight from the call
 * under test. The log level is global state set through setLogLevel. Printing, error display and
 * counting all depend on it, so tests set it before the behaviour they check. LogCapture collects
 * whatever is printed while it lives. The device-facts test builds fake sys and proc trees under
 * the fixture's dataFolder and points DeviceFacts at them before PulseUtil reads battery and boot
 * data.
 */
#include "analytics/PulseUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analytics/PulseGlobalVariableStorage.h"
#include "platform/system/DeviceFacts.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/analytics/AnalyticsTestSupport.h"

namespace {

namespace fs = std::filesystem;

// An empty subclass so these tests share TrxTest's setup, including the dataFolder used by the
// device-facts test.
class PulseUtilTest : public TrxTest {};

TEST_F(PulseUtilTest, SystemVersionsBecomeNumbersOfThreeComponents)
{
    struct Case {
        const char* version;
        int64_t number;
    };
    // Each component after the first takes two decimal digits: 7.1.2 gives 7*10000 + 1*100 + 2 =
    // 70102. A missing component counts as 0, a fourth component is dropped, and the empty string
    // gives 0.
    for (const Case& c : {Case{"7.1.2", 70102}, Case{"8.4", 80400}, Case{"10.0", 100000}, Case{"7", 70000},
                          Case{"6.1.3.9", 60103}, Case{"", 0}}) {
        EXPECT_EQ(PulseUtil::systemVersionNumber(c.version), c.number) << "case " << c.version;
    }
    // The expected value means the system version seen under test is 7.1 with no third component.
    EXPECT_EQ(PulseUtil::getSystemVersionAsAnInteger(), 70100);
}

TEST_F(PulseUtilTest, ALevelPrintsItsOwnAndLowerMessagesAndANegativeLevelPrintsEverything)
{
    struct Case {
        int32_t level;
        bool warnings, everything;
    };
    // A message prints when its level is at or below the set level: 1 passes the level-1 warning
    // but not the level-2 trace, 0 passes neither, and -1 passes both.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{-1, true, true}}) {
        LogCapture log;
        PulseUtil::setLogLevel(c.level);
        PulseUtil::log(1, "warning %d", 1);
        // %@ takes a string argument here, as the expected text "trace x" shows.
        PulseUtil::log(2, "trace %@", "x");
        EXPECT_EQ(log.contains("warning 1"), c.warnings) << "case " << c.level;
        EXPECT_EQ(log.contains("trace x"), c.everything) << "case " << c.level;
    }
}

TEST_F(PulseUtilTest, CaughtExceptionsPrintOnlyWithErrorDisplayOn)
{
    // Even at level 2, where every log message prints, a caught exception stays silent until error
    // display is switched on.
    PulseUtil::setLogLevel(2);
    {
        LogCapture log;
        // guarded catches the throw, since the test goes on after it.
        PulseUtil::guarded([] { throw NSException("Boom", "why"); });
        EXPECT_TRUE(log.lines().empty());
    }
    PulseUtil::setShowErrorInLogEnabled(true);
    LogCapture log;
    PulseUtil::guarded([] { throw NSException("Boom", "why"); });
    PulseUtil::guarded([] { throw NSError::errorWithDomain("Domain", 7); });
    // A thrown int is reported under the same heading as the NSError.
    PulseUtil::guarded([] { throw 42; });
    const std::vector<std::string> lines = log.lines();
    // Three caught throws give ten lines. The checks pin the heading, dashed rule and detail line
    // of the first and the headings and details of the others, at indexes 0, 1, 2, 4, 6 and 8.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Pulse: Caught Exception in Pulse Analytics Code");
    EXPECT_EQ(lines[1], "Pulse: -----------------------------------------");
    EXPECT_EQ(lines[2], "Pulse: Name:Boom Reason:why");
    EXPECT_EQ(lines[4], "Pulse: Caught Error in Pulse Analytics Code");
    EXPECT_EQ(lines[6], "Pulse: Code:7 Domain:Domain");
    EXPECT_EQ(lines[8], "Pulse: Caught Error in Pulse Analytics Code");
}

TEST_F(PulseUtilTest, DigestsAndConversions)
{
    EXPECT_EQ(PulseUtil::md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(PulseUtil::md5String(std::string("abc\0def", 7)), PulseUtil::md5String("abc")) << "up to the first zero byte";
    const std::string text = "abc";
    // hashData's result is read as 20 bytes and compared as lowercase hex.
    EXPECT_EQ(Digest::hexString(PulseUtil::hashData({reinterpret_cast<const uint8_t*>(text.data()), 3}).data(), 20),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Values outside 32 bits clamp to the nearest end of the target range instead of wrapping:
    // 2^40 becomes 4294967295 and -2^40 becomes INT32_MIN, while -5 passes through unchanged.
    EXPECT_EQ(PulseUtil::uint32FromNSUInteger(uint64_t(1) << 40), 4294967295u);
    EXPECT_EQ(PulseUtil::int32FromNSInteger(-(int64_t(1) << 40)), INT32_MIN);
    EXPECT_EQ(PulseUtil::int32FromNSInteger(int64_t(1) << 40), INT32_MAX);
    EXPECT_EQ(PulseUtil::int32FromNSInteger(-5), -5);
    // The space and each listed punctuation mark become %XX in upper-case hex, while the tilde is
    // left as it is.
    EXPECT_EQ(PulseUtil::encodeToPercentEscapeString("a b!*'();:@&=+$,/?%#[]~"),
              "a%20b%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D~");
    // Escapes are joined as UTF-8 bytes, so %C3%A9 becomes one two-byte character.
    EXPECT_EQ(PulseUtil::decodeFromPercentEscapeString("a%20b%C3%A9"), "a bé");
    // The salt is checked by length alone, and two calls must agree.
    EXPECT_EQ(PulseUtil::fixedSaltText().size(), 30u);
    EXPECT_EQ(PulseUtil::getFixedSalt(), PulseUtil::getFixedSalt());
}

TEST_F(PulseUtilTest, TheStringHashIsTheSameInEveryProcess)
{
    // FNV-1a, 32 bits, read as a signed number; no key numbers its files 0.
    EXPECT_EQ(PulseUtil::stringHash("a"), int32_t(0xe40c292cu));
    // A literal and a std::string give the same hash, and changing the last character changes it.
    EXPECT_EQ(PulseUtil::stringHash("QW7PE9TMF1XXZQ7FJX8D"), PulseUtil::stringHash(std::string("QW7PE9TMF1XXZQ7FJX8D")));
    EXPECT_NE(PulseUtil::stringHash("QW7PE9TMF1XXZQ7FJX8D"), PulseUtil::stringHash("QW7RT2KMX9PLBZ4VNC8E"));
    EXPECT_EQ(PulseUtil::stringHash(""), 0);
}

TEST_F(PulseUtilTest, TheApiKeyIsShownByItsFirstFourCharacters)
{
    // Four characters are kept before the ellipsis, and a key of four characters or fewer shows
    // the ellipsis alone.
    EXPECT_EQ(PulseUtil::maskedApiKey("QW7PE9TMF1XXZQ7FJX8D"), "QW7R…");
    EXPECT_EQ(PulseUtil::maskedApiKey("QW7R"), "…");
    EXPECT_EQ(PulseUtil::maskedApiKey(""), "…");
}

TEST_F(PulseUtilTest, RangesOfBytes)
{
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        Bytes needle, haystack;
        NSRange range;
    };
    const Case cases[] = {
        {"at the start", {1, 2}, {1, 2, 3}, {0, 2}},
        {"inside", {3, 4}, {1, 2, 3, 4, 5}, {2, 2}},
        {"absent", {9}, {1, 2, 3}, {0, 0}},
        {"needle longer", {1, 2, 3, 4}, {1, 2, 3}, {0, 0}},
        {"empty needle", {}, {1, 2}, {0, 0}},
        {"empty haystack", {1}, {}, {0, 0}},
    };
    // A match gives its location and length. No match, an empty needle or a haystack shorter than
    // the needle gives {0, 0}, so a length of 0 is what marks "not found".
    for (const Case& c : cases) EXPECT_EQ(PulseUtil::pulseRangeOfData(c.needle, c.haystack), c.range) << "case " << c.name;
}

TEST_F(PulseUtilTest, UrlParametersSplitIntoAHeaderAndAMap)
{
    std::string header, query;
    // Text before ? becomes the header and the rest the query. Pairs split at the first =, so b
    // keeps "2=3". A repeated key keeps its last value (a ends as 4), and a key without = maps to
    // an empty value.
    auto keys = PulseUtil::createParamKeysDictFromUrlParams("page?a=1&b=2=3&a=4&c", &header, &query);
    ASSERT_TRUE(keys);
    EXPECT_EQ(header, "page");
    EXPECT_EQ(query, "a=1&b=2=3&a=4&c");
    EXPECT_EQ(*keys, (std::map<std::string, std::string>{{"a", "4"}, {"b", "2=3"}, {"c", ""}}));
    // Without a ? no map is returned, yet the header is still set to the whole text, and a null
    // query pointer is accepted.
    EXPECT_FALSE(PulseUtil::createParamKeysDictFromUrlParams("page", &header, nullptr));
    EXPECT_EQ(header, "page");
}

TEST_F(PulseUtilTest, IdentifiersOfThisDevice)
{
    EXPECT_EQ(PulseUtil::getIdentifierForVendor(), PulseUtil::getIdentifierForVendor());
    // 36 characters is the length of a hyphenated UUID.
    EXPECT_EQ(PulseUtil::getIdentifierForVendor()->size(), 36u);
    EXPECT_FALSE(PulseUtil::getPulseId());
    EXPECT_TRUE(PulseUtil::isAdTrackingEnabled());
    EXPECT_FALSE(PulseUtil::getMACUID()) << "no MAC digest from system 7.0 on";
    PulseGlobalVariableStorage::sharedInstance()->setMacAddressEnabled(false);
    // MACString reads this switch from the shared storage instance.
    EXPECT_FALSE(PulseUtil::MACString());
    EXPECT_NE(PulseUtil::generateCFUUID(), PulseUtil::generateCFUUID());
    EXPECT_EQ(PulseUtil::generateCFUUIDBasedUID().substr(0, 2), "ID");
    // 38 characters fit the two-letter ID prefix before a 36-character UUID.
    EXPECT_EQ(PulseUtil::generateCFUUIDBasedUID().size(), 38u);
}

TEST_F(PulseUtilTest, DeviceFactsFromTheMachine)
{
    // A fake sys tree with one battery, BAT0, whose type, capacity and status files DeviceFacts
    // reads once setSysRoot points at the tree.
    const fs::path sys = dataFolder() / "sys";
    fs::create_directories(sys / "class" / "power_supply" / "BAT0");
    std::ofstream(sys / "class" / "power_supply" / "BAT0" / "type") << "Battery\n";
    std::ofstream(sys / "class" / "power_supply" / "BAT0" / "capacity") << "75\n";
    std::ofstream(sys / "class" / "power_supply" / "BAT0" / "status") << "Charging\n";
    DeviceFacts::setSysRoot(sys);
    fs::create_directories(dataFolder() / "proc");
    // The stat file holds just the btime line, whose seconds value lastBootTime returns.
    std::ofstream(dataFolder() / "proc" / "stat") << "btime 1393836000\n";
    DeviceFacts::setProcRoot(dataFolder() / "proc");

    EXPECT_FLOAT_EQ(PulseUtil::getBatteryLevel(), 75.0f);
    EXPECT_EQ(PulseUtil::getBatteryState(), UIDeviceBatteryStateCharging);
    EXPECT_FALSE(UIDevice::currentDevice()->isBatteryMonitoringEnabled()) << "monitoring is switched back off";
    EXPECT_EQ(PulseUtil::lastBootTime(), 1393836000);
    // Disk figures come from the real file system, so only their size and order are checked.
    EXPECT_GT(PulseUtil::getDiskSize(), 0u);
    EXPECT_LE(PulseUtil::getFreeDiskspace(), PulseUtil::getDiskSize());
    EXPECT_FALSE(PulseUtil::devicePlatform().empty());
    EXPECT_FALSE(PulseUtil::isIPad());

    // With the stat file gone, lastBootTime falls back to 0 and logs the failure, which level 2
    // lets through.
    fs::remove(dataFolder() / "proc" / "stat");
    PulseUtil::setLogLevel(2);
    LogCapture log;
    EXPECT_EQ(PulseUtil::lastBootTime(), 0);
    EXPECT_TRUE(log.contains("Failed to get last boot time"));
}

TEST_F(PulseUtilTest, ScreenAndOrientation)
{
    const CGRect device = PulseUtil::deviceScreenBounds();
    EXPECT_EQ(device.size.width, 320);
    EXPECT_EQ(device.size.height, 568);
    // Device bounds are whole points, 320 by 568, while screenBounds reports a height of 568.1; a
    // landscape orientation swaps width and height.
    EXPECT_DOUBLE_EQ(PulseUtil::screenBounds().size.height, 568.1);
    const CGRect landscape = PulseUtil::screenBounds(std::string("LandscapeLeft"));
    EXPECT_DOUBLE_EQ(landscape.size.width, 568.1);
    EXPECT_EQ(landscape.size.height, 320);
    EXPECT_EQ(PulseUtil::getCanvasOrientation(), "portrait");
    EXPECT_EQ(PulseUtil::getOrientationStrFromInterfaceOrientation(3), "landscapeRight");
    // Interface orientation 3 maps to landscapeRight, while 5 gives no string.
    EXPECT_EQ(PulseUtil::getOrientationStrFromInterfaceOrientation(5), std::nullopt);
}

TEST_F(PulseUtilTest, CountersCountOnlyWhileEverythingIsLogged)
{
    // Below level 2 an increment is dropped and no counter appears. At level 2 a decrement of an
    // unseen name starts it at -1, and a second argument files the count under
    // name_location_argument, here sends_location_sender.
    PulseUtil::incrementCounter("sends");
    EXPECT_TRUE(PulseUtil::allCounters().empty());
    PulseUtil::setLogLevel(2);
    PulseUtil::incrementCounter("sends");
    PulseUtil::incrementCounter("sends");
    PulseUtil::decrementCounter("fails");
    PulseUtil::incrementCounter("sends", "sender");
    EXPECT_EQ(PulseUtil::allCounters(),
              (std::map<std::string, int64_t>{{"fails", -1}, {"sends", 2}, {"sends_location_sender", 1}}));
}

}  // namespace

namespace {

TEST_F(PulseUtilTest, AViewIsVisibleWhenItsCentreLiesInTheKeyWindow)
{
    // The window spans 320 by 568 points. inside's centre (60, 60) lies within it, while outside's
    // centre (350, 60) lies past its right edge at 320.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    auto inside = std::make_shared<UIView>(CGRectMake(10, 10, 100, 100));
    auto outside = std::make_shared<UIView>(CGRectMake(300, 10, 100, 100));
    window->addSubview(inside);
    window->addSubview(outside);
    EXPECT_FALSE(PulseUtil::viewIsVisible(inside.get())) << "the window is not key yet";
    window->makeKeyAndVisible();
    EXPECT_TRUE(PulseUtil::viewIsVisible(inside.get()));
    EXPECT_FALSE(PulseUtil::viewIsVisible(outside.get()));
    // A hidden view is not visible even though its centre is in the key window.
    inside->setHidden(true);
    EXPECT_FALSE(PulseUtil::viewIsVisible(inside.get()));
    EXPECT_FALSE(PulseUtil::viewIsVisible(nullptr));
    EXPECT_FALSE(PulseUtil::isKeyWindowAlertView());
    EXPECT_TRUE(PulseUtil::isPortaitOrientationSupportedForWindow(window.get()));
}

}  // namespace
