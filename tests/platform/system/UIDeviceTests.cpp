/*
 * Checks that UIDevice posts orientation, battery and proximity notifications only while the
 * matching generating or monitoring switch is on, and only when a value actually changes. SetUp
 * registers an observer for the current device on the default center, which collects the name of
 * each notification it receives, and TearDown removes it. The cases run in order on one device and
 * share its state, so each expectation depends on what the earlier cases left behind.
 */
#include "platform/system/UIDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/TestSupport.h"

namespace {

class UIDeviceTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // The observer is limited to notifications whose object is this device and appends each
        // name to posted, which every case clears first.
        token = NSNotificationCenter::defaultCenter()->addObserverForName("", device.get(), nullptr, [this](const NSNotification& n) {
            posted.push_back(n.name());
        });
    }
    void TearDown() override
    {
        NSNotificationCenter::defaultCenter()->removeObserver(token);
        TrxTest::TearDown();
    }

    std::shared_ptr<UIDevice> device = UIDevice::currentDevice();
    std::shared_ptr<NSNotificationObserverToken> token;
    std::vector<std::string> posted;
};

TEST_F(UIDeviceTest, ChangesArePostedWhileTheApplicationListensAndOnlyWhenSomethingChanged)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"turned, nobody listening", [&] { device->changeOrientation(UIDeviceOrientationLandscapeLeft); }, {}},
        {"battery, monitoring off", [&] { device->changeBattery(0.5f, UIDeviceBatteryStateUnplugged); }, {}},
        {"proximity, monitoring off", [&] { device->changeProximity(true); }, {}},
        {"listening", [&] {
             device->beginGeneratingDeviceOrientationNotifications();
             device->setBatteryMonitoringEnabled(true);
             device->setProximityMonitoringEnabled(true);
         }, {}},
        {"turned again", [&] { device->changeOrientation(UIDeviceOrientationFaceUp); }, {UIDeviceOrientationDidChangeNotification}},
        {"same orientation", [&] { device->changeOrientation(UIDeviceOrientationFaceUp); }, {}},
        {"plugged in", [&] { device->changeBattery(0.5f, UIDeviceBatteryStateCharging); }, {UIDeviceBatteryStateDidChangeNotification}},
        {"charged a bit", [&] { device->changeBattery(0.75f, UIDeviceBatteryStateCharging); }, {UIDeviceBatteryLevelDidChangeNotification}},
        {"full", [&] { device->changeBattery(1.0f, UIDeviceBatteryStateFull); },
         {UIDeviceBatteryStateDidChangeNotification, UIDeviceBatteryLevelDidChangeNotification}},
        {"still close", [&] { device->changeProximity(true); }, {}},
        {"moved away", [&] { device->changeProximity(false); }, {UIDeviceProximityStateDidChangeNotification}},
    };
    for (const Case& c : cases) {
        posted.clear();
        c.change();
        EXPECT_EQ(posted, c.expected) << "case " << c.name;
    }
    EXPECT_EQ(device->orientation(), UIDeviceOrientationFaceUp);
    EXPECT_FLOAT_EQ(device->batteryLevel(), 1.0f);
    EXPECT_EQ(device->batteryState(), UIDeviceBatteryStateFull);
    EXPECT_FALSE(device->proximityState());
    // With monitoring off, the level reads -1 and a proximity change is not taken up.
    device->setBatteryMonitoringEnabled(false);
    device->setProximityMonitoringEnabled(false);
    EXPECT_FLOAT_EQ(device->batteryLevel(), -1.0f) << "not read while monitoring is off";
    device->changeProximity(true);
    EXPECT_FALSE(device->proximityState()) << "not read while monitoring is off";
}

}  // namespace
