/*
 * Checks how DeviceFacts reads memory, boot time, process load and battery facts from proc and sys
 * trees that each test writes into its own data folder, and how UIDevice passes battery and
 * vendor-identifier values on. SetUp points DeviceFacts at those two folders before any file
 * exists, so the readers see only the text a test wrote there. The hardware name and file-system
 * space are compared with the real machine instead. Inputs that lack a needed line or value are
 * expected to give an empty result rather than a zero.
 */
#include "platform/system/DeviceFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Environment.h"
#include "platform/system/UIDevice.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class DeviceFactsTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // Both roots sit inside the test's data folder, so every test starts with empty trees and
        // never reads the host's real files.
        proc = dataFolder() / "proc";
        sys = dataFolder() / "sys";
        DeviceFacts::setProcRoot(proc);
        DeviceFacts::setSysRoot(sys);
    }

    // std::ofstream does not create missing directories and would silently write nothing, so the
    // parent folders are made first.
    void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // An empty capacity or status leaves that file out entirely, as for the mains supply and the
    // "no capacity" case.
    void addSupply(const std::string& name, const std::string& type, const std::string& capacity, const std::string& status)
    {
        const fs::path supply = sys / "class" / "power_supply" / name;
        write(supply / "type", type + "\n");
        if (!capacity.empty()) write(supply / "capacity", capacity + "\n");
        if (!status.empty()) write(supply / "status", status + "\n");
    }

    fs::path proc, sys;
};

TEST_F(DeviceFactsTest, MemoryAndBootTimeComeFromTheProcTree)
{
    // Each kB figure becomes bytes by multiplying by 1024; wired memory is expected to come from
    // Unevictable, e.g. 1024 kB gives 1024 * 1024 bytes, while MemTotal is not checked.
    write(proc / "meminfo",
          "MemTotal:       16000000 kB\nMemFree:          200000 kB\nActive:          3000000 kB\n"
          "Inactive:        4000000 kB\nUnevictable:        1024 kB\n");
    // Only the btime line matters for bootTime; the lines around it make the reader find it by its
    // key rather than by position.
    write(proc / "stat", "cpu  1 2 3 4\nintr 5 6\nbtime 1393836000\nprocesses 12\n");
    auto memory = DeviceFacts::memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->wiredBytes, 1024u * 1024);
    EXPECT_EQ(memory->activeBytes, 3000000u * 1024);
    EXPECT_EQ(memory->inactiveBytes, 4000000u * 1024);
    EXPECT_EQ(memory->freeBytes, 200000u * 1024);
    EXPECT_EQ(DeviceFacts::bootTime(), 1393836000);

    // Without the Active, Inactive and Unevictable lines, and without a btime line, both readers
    // are expected to answer with an empty optional.
    write(proc / "meminfo", "MemTotal: 1 kB\nMemFree: 1 kB\n");
    write(proc / "stat", "cpu 1 2 3\n");
    EXPECT_FALSE(DeviceFacts::memory());
    EXPECT_FALSE(DeviceFacts::bootTime());
}

TEST_F(DeviceFactsTest, ProcessorLoadIsTheProcessesTimeOverItsRunningTime)
{
    // Process times in the stat file are counted in clock ticks, so the values are scaled by the
    // host's tick rate to stand for whole seconds.
    const long ticks = sysconf(_SC_CLK_TCK);
    // Started 100 s after boot, running for 50 s, 10 s of user and 5 s of system time: 30 %.
    std::string stat = "4242 (a (strange) name) S";
    // The command name holds spaces and parentheses, so fields must be counted after its last
    // closing parenthesis. Field 14 is user time, 15 system time and 22 start time. With 150 s of
    // uptime, the process has run 150 - 100 = 50 s, and (10 + 5) / 50 gives 30 %.
    for (int field = 4; field <= 22; ++field) {
        long value = 0;
        if (field == 14) value = 10 * ticks;
        if (field == 15) value = 5 * ticks;
        if (field == 22) value = 100 * ticks;
        stat += " " + std::to_string(value);
    }
    write(proc / "self" / "stat", stat + " 0 0\n");
    write(proc / "uptime", "150.00 300.00\n");
    auto load = DeviceFacts::processorLoad();
    ASSERT_TRUE(load);
    EXPECT_NEAR(*load, 30.0, 1e-9);

    // Uptime that cannot be parsed leaves no running time to divide by, so no load is reported.
    write(proc / "uptime", "garbage\n");
    EXPECT_FALSE(DeviceFacts::processorLoad());
}

TEST_F(DeviceFactsTest, TheFirstBatteryDecidesLevelAndState)
{
    struct Case {
        const char* name;
        const char* capacity;
        const char* status;
        float level;
        UIDeviceBatteryState state;
    };
    // The capacity is a percentage divided by 100, so "57" gives 0.57. An unrecognised status such
    // as "Not charging" maps to Unknown, and a missing capacity gives -1 while the status still
    // counts.
    const Case cases[] = {
        {"charging", "57", "Charging", 0.57f, UIDeviceBatteryStateCharging},
        {"full", "100", "Full", 1.0f, UIDeviceBatteryStateFull},
        {"discharging", "8", "Discharging", 0.08f, UIDeviceBatteryStateUnplugged},
        {"unknown status", "40", "Not charging", 0.40f, UIDeviceBatteryStateUnknown},
        {"no capacity", "", "Charging", -1.0f, UIDeviceBatteryStateCharging},
    };
    for (const Case& c : cases) {
        // Clearing the tree matters because the "no capacity" case would otherwise find the
        // capacity file written by the case before it.
        fs::remove_all(sys);
        addSupply("AC", "Mains", "", "");
        addSupply("BAT0", "Battery", c.capacity, c.status);
        // BAT1's values, 1 % and Discharging, never appear in the expectations, which shows that
        // BAT0 decides.
        addSupply("BAT1", "Battery", "1", "Discharging");
        const DeviceFacts::Battery battery = DeviceFacts::battery();
        EXPECT_FLOAT_EQ(battery.level, c.level) << "case " << c.name;
        EXPECT_EQ(battery.state, c.state) << "case " << c.name;
    }
    fs::remove_all(sys);
    // With only a mains supply there is no battery, so the level is -1 and the state is Unknown.
    addSupply("AC", "Mains", "", "");
    EXPECT_FLOAT_EQ(DeviceFacts::battery().level, -1.0f);
    EXPECT_EQ(DeviceFacts::battery().state, UIDeviceBatteryStateUnknown);
}

TEST_F(DeviceFactsTest, TheDeviceReadsItsBatteryOnlyWhileMonitoring)
{
    // The battery file exists from the start, yet the device reports -1 and Unknown until
    // monitoring is switched on.
    addSupply("BAT0", "Battery", "64", "Charging");
    auto device = UIDevice::currentDevice();
    EXPECT_FLOAT_EQ(device->batteryLevel(), -1.0f);
    EXPECT_EQ(device->batteryState(), UIDeviceBatteryStateUnknown);
    device->setBatteryMonitoringEnabled(true);
    EXPECT_FLOAT_EQ(device->batteryLevel(), 0.64f);
    EXPECT_EQ(device->batteryState(), UIDeviceBatteryStateCharging);
}

TEST_F(DeviceFactsTest, MachineAndFileSystemAreTheRealOnes)
{
    struct utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(DeviceFacts::hardwareMachine(), names.machine);
    auto space = DeviceFacts::fileSystemSpace(dataFolder());
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    // A path that does not exist gives an empty optional rather than zero sizes.
    EXPECT_FALSE(DeviceFacts::fileSystemSpace(dataFolder() / "missing"));
}

TEST_F(DeviceFactsTest, TheVendorIdentifierIsMadeOncePerDataFolder)
{
    const std::string first = UIDevice::currentDevice()->identifierForVendor();
    // The identifier is expected to be 36 characters long and to stay the same on repeated calls.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(UIDevice::currentDevice()->identifierForVendor(), first);
    // Resetting the environment and pointing it back at the same folder acts as a restart, so the
    // identifier must come from that folder and not from memory.
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    EXPECT_EQ(UIDevice::currentDevice()->identifierForVendor(), first) << "kept across a restart";

    const auto other = dataFolder() / "other-install";
    fs::create_directories(other);
    // A different data folder is expected to produce a different identifier; the fixture's folder
    // is then set back.
    Environment::setDataFolder(other);
    EXPECT_NE(UIDevice::currentDevice()->identifierForVendor(), first);
    Environment::setDataFolder(dataFolder());
}

}  // namespace
