/*
 * Tests the reachability wrapper and the network utility built on it. SetUp installs a scripted
 * reachability source in place of the system's, so each test sets the flags and announces changes
 * itself. The cases cover how flag sets become a status number and how targets are keyed. They
 * also cover how the utility's status and notifications follow each announced change, and how the
 * last error marks the network as likely unreachable. Finally they check which endpoints result
 * from the transport switch, explicit setters and an environment variable. SetUp clears that
 * variable and TearDown puts back its earlier value, so only the test that sets it sees it.
 */
#include "analytics/PulseReachability.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "analytics/PulseNetworkUtil.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/analytics/AnalyticsTestSupport.h"
#include "tests/support/ScriptedReachabilitySource.h"

namespace {

class PulseReachabilityTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        source = std::make_shared<ScriptedReachabilitySource>();
        SCNetworkReachability::setSource(source);
        // These tests read the endpoints from the bundle.
        if (const char* url = std::getenv(kDataURLVariable)) savedDataURL = url;
        unsetenv(kDataURLVariable);
    }
    void TearDown() override
    {
        // Restores the variable as it was before the test, or removes it if it was absent.
        if (savedDataURL) setenv(kDataURLVariable, savedDataURL->c_str(), 1);
        else unsetenv(kDataURLVariable);
        TrxTest::TearDown();
    }

    // When set, this variable names the data endpoint, even with secure transport off.
    static constexpr const char* kDataURLVariable = "TREVANOLIX_PULSE_DATA_URL";
    std::optional<std::string> savedDataURL;

    std::shared_ptr<ScriptedReachabilitySource> source;
};

TEST_F(PulseReachabilityTest, FlagsBecomeAStatus)
{
    constexpr SCNetworkReachabilityFlags R = kSCNetworkReachabilityFlagsReachable;
    constexpr SCNetworkReachabilityFlags T = kSCNetworkReachabilityFlagsTransientConnection;
    constexpr SCNetworkReachabilityFlags C = kSCNetworkReachabilityFlagsConnectionRequired;
    constexpr SCNetworkReachabilityFlags Traffic = kSCNetworkReachabilityFlagsConnectionOnTraffic;
    constexpr SCNetworkReachabilityFlags Demand = kSCNetworkReachabilityFlagsConnectionOnDemand;
    constexpr SCNetworkReachabilityFlags Local = kSCNetworkReachabilityFlagsIsLocalAddress;
    constexpr SCNetworkReachabilityFlags Direct = kSCNetworkReachabilityFlagsIsDirect;
    constexpr SCNetworkReachabilityFlags WWAN = kSCNetworkReachabilityFlagsIsWWAN;
    struct Case {
        const char* name;
        bool localWiFiTarget;
        SCNetworkReachabilityFlags flags;
        int32_t status;
    };
    // Plain reachable is 1, and adding WWAN makes it 2. Transient with required is 0, even when
    // local and direct. A required connection counts when on demand, but on traffic alone gives 0.
    // The local WiFi target counts only with the direct flag.
    const Case cases[] = {
        {"nothing", false, 0, 0},
        {"reachable only", false, R, 1},
        {"over WWAN", false, R | WWAN, 2},
        {"transient and required only", false, R | T | C, 0},
        {"transient and required, local and direct", false, R | T | C | Local | Direct, 0},
        {"transient", false, R | T, 1},
        {"required on demand", false, R | C | Demand, 1},
        {"on traffic only", false, R | Traffic, 0},
        {"local and direct", false, R | Local | Direct, 1},
        {"WWAN without reachable", false, WWAN, 0},
        {"local WiFi, direct", true, R | Direct, 1},
        {"local WiFi, not direct", true, R, 0},
    };
    auto host = PulseReachability::pulseReachabilityWithHostName("data.pulse-collector.example");
    auto wifi = PulseReachability::pulseReachabilityForLocalWiFi();
    for (const Case& c : cases) {
        EXPECT_EQ((c.localWiFiTarget ? wifi : host)->pulseNetworkStatusForFlags(c.flags), c.status) << "case " << c.name;
    }
}

TEST_F(PulseReachabilityTest, TargetsAreKeyedByNameOrAddress)
{
    EXPECT_EQ(PulseReachability::pulseReachabilityForLocalWiFi()->key(), "LocalWiFiConnection");
    EXPECT_EQ(PulseReachability::pulseReachabilityForInternetConnection()->key(), "InternetConnection");
    // An address key is the dotted form of the IPv4 address.
    EXPECT_EQ(PulseReachability::pulseMakeAddressKey(inet_addr("169.254.0.0")), "169.254.0.0");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("10.0.0.7");
    EXPECT_EQ(PulseReachability::pulseReachabilityWithAddress(&address)->key(), "10.0.0.7");
    // An empty host name yields no object.
    EXPECT_EQ(PulseReachability::pulseReachabilityWithHostName(""), nullptr);
    auto a = PulseReachability::pulseReachabilityWithHostName("h");
    EXPECT_TRUE(a->isPulseReachabilityEqual(*PulseReachability::pulseReachabilityWithHostName("h")));

    // With no WWAN flag, a reachable target counts as via WiFi, even when a connection is
    // required.
    source->flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsConnectionRequired |
                    kSCNetworkReachabilityFlagsConnectionOnDemand | kSCNetworkReachabilityFlagsInterventionRequired;
    EXPECT_TRUE(a->isPulseConnectionRequired());
    EXPECT_TRUE(a->isPulseConnectionOnDemand());
    EXPECT_TRUE(a->isPulseUserInterventionRequired());
    EXPECT_TRUE(a->isPulseReachableViaWiFi());
    // With no scripted flags, the flag read yields 0 and the target is unreachable.
    source->flags.reset();
    EXPECT_EQ(a->pulseReachabilityFlags(), 0u);
    EXPECT_FALSE(a->isPulseReachable());
}

TEST_F(PulseReachabilityTest, TheNetworkPictureFollowsEveryChangeOfTheDataHost)
{
    // Before initialisation the utility assumes a reachable network while its status is still 0.
    EXPECT_TRUE(PulseNetworkUtil::isNetworkReachable()) << "reachable until a status arrives";
    EXPECT_EQ(PulseNetworkUtil::networkStatus(), 0);

    int posts = 0;
    auto center = NSNotificationCenter::defaultCenter();
    auto token = center->addObserverForName(PulseNetworkStatusChangedNotification, PulseNetworkUtil::notificationObject(), nullptr,
                                            [&](const NSNotification&) { ++posts; });
    source->flags = 0;
    PulseNetworkUtil::initNetworkReachability();
    EXPECT_FALSE(PulseNetworkUtil::isNetworkReachable());
    EXPECT_EQ(PulseNetworkUtil::networkStatus(), 0);
    ASSERT_FALSE(source->asked.empty());
    EXPECT_FALSE(source->asked.back()) << "the internet connection asks for the default route";

    source->flags = kSCNetworkReachabilityFlagsReachable;
    source->announce();
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_TRUE(PulseNetworkUtil::isNetworkReachable());
    // Plain reachable gives 2 here, against 1 from the wrapper; WWAN below gives 3 against 2.
    EXPECT_EQ(PulseNetworkUtil::networkStatus(), 2);
    EXPECT_EQ(posts, 1);

    source->flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
    source->announce();
    source->announce();
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_EQ(PulseNetworkUtil::networkStatus(), 3);
    EXPECT_EQ(posts, 3) << "posted at every change, also when the status stays";

    // A second init adds no second watcher, so one announcement makes only one more post, for 4.
    PulseNetworkUtil::initNetworkReachability();
    source->announce();
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_EQ(posts, 4) << "started once only";
    center->removeObserver(token);
}

TEST_F(PulseReachabilityTest, TheLastErrorSaysWhetherTheNetworkIsLikelyUnreachable)
{
    EXPECT_FALSE(PulseNetworkUtil::isNetworkLikelyNotReachable());
    PulseNetworkUtil::setNetworkLikelyNotReachable();
    EXPECT_TRUE(PulseNetworkUtil::isNetworkLikelyNotReachable());
    // Recording this error clears the mark; a not-reachable status at init sets it again.
    PulseNetworkUtil::setLastNetworkOperationError(NSError::errorWithDomain("Failed to load url", 4));
    EXPECT_FALSE(PulseNetworkUtil::isNetworkLikelyNotReachable());
    source->flags = 0;
    PulseNetworkUtil::initNetworkReachability();
    EXPECT_TRUE(PulseNetworkUtil::isNetworkLikelyNotReachable());
}

TEST_F(PulseReachabilityTest, EndpointsStartSecureAndFollowTheTransportSwitch)
{
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "https://data.pulse-collector.example/aas.do");
    EXPECT_EQ(PulseNetworkUtil::adServerUrl(), "https://ads.pulse-collector.example/v11/getAds.do");
    EXPECT_EQ(PulseNetworkUtil::adLogServerUrl(), "https://adlog.pulse-collector.example/postAdLog.do");
    // Turning secure transport off switches the data and ad-log endpoints to http; turning it on
    // and off again ends in http as well.
    PulseNetworkUtil::setSecureTransportEnabled(false);
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "http://data.pulse-collector.example/aas.do");
    EXPECT_EQ(PulseNetworkUtil::adLogServerUrl(), "http://adlog.pulse-collector.example/postAdLog.do");
    PulseNetworkUtil::setSecureTransportEnabled(true);
    PulseNetworkUtil::setSecureTransportEnabled(false);
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "http://data.pulse-collector.example/aas.do");

    // An explicit server URL is returned as given; the app-cloud URL changes only with the staging
    // switch.
    PulseNetworkUtil::setServerURL("https://127.0.0.1:9/aas.do");
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "https://127.0.0.1:9/aas.do");
    EXPECT_EQ(PulseNetworkUtil::appCloudServerUrl(), "https://cloud.pulse-collector.example/");
    PulseNetworkUtil::setAppCloudServerToStaging(true);
    EXPECT_EQ(PulseNetworkUtil::appCloudServerUrl(), "https://cloud-staging.pulse-collector.example/");
}

TEST_F(PulseReachabilityTest, TheEnvironmentMayNameTheDataEndpoint)
{
    setenv(kDataURLVariable, "https://127.0.0.1:4443/aas.do", 1);
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "https://127.0.0.1:4443/aas.do");
    PulseNetworkUtil::setSecureTransportEnabled(false);
    // The environment's endpoint stays as given even with secure transport off.
    EXPECT_EQ(PulseNetworkUtil::serverURL(), "https://127.0.0.1:4443/aas.do");
}

TEST_F(PulseReachabilityTest, TheRealSourceWatchesTheDataHost)
{
    // Without a scripted source the system's reachability answers; the loopback address reports
    // status 1 and its notifier starts.
    SCNetworkReachability::setSource(nullptr);
    PulseNetworkUtil::setServerURL("https://127.0.0.1:9/aas.do");
    PulseNetworkUtil::initNetworkReachability();
    auto local = PulseReachability::pulseReachabilityWithHostName("127.0.0.1");
    EXPECT_EQ(local->pulseCurrentReachabilityStatus(), 1) << "the machine's own address is reachable, as WiFi";
    EXPECT_TRUE(local->pulseStartNotifier());
}

}  // namespace
