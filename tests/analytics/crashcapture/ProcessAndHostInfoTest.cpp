/*
 * Tests the sysctl string and integer readers, the parsing of kern.osrelease into major, minor and
 * revision numbers, and process lookups for this process, for a process ID that does not exist and
 * for a traced child. SystemValueOverride installs a test provider for one system value name and
 * removes it in its destructor, so each override lasts only for its enclosing scope.
 */
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashHostInfo.h"
#include "analytics/crashcapture/PulseCrashProcessInfo.h"
#include "analytics/crashcapture/PulseCrashSysctl.h"
#include "platform/foundation/NSLog.h"
#include "platform/kernel/MachCPU.h"
#include "platform/kernel/SystemValues.h"
#include "tests/support/TracedChild.h"

namespace {

// Serves a system value of the test's own for the length of a test.
class SystemValueOverride {
public:
    SystemValueOverride(std::string name, std::function<std::string()> provider) : name_(std::move(name))
    {
        Kernel::sysctlSetValueForTesting(name_, std::move(provider));
    }
    // Passing nullptr removes the provider, so a value overridden in one loop pass does not carry
    // into the next.
    ~SystemValueOverride() { Kernel::sysctlSetValueForTesting(name_, nullptr); }

private:
    std::string name_;
};

TEST(Sysctl, AStringThatGrowsBetweenSizeAndReadIsAskedAgain)
{
    int calls = 0;
    // Each call returns one more g, up to five. pulsecrash_sysctl_string is expected to keep
    // asking until the value stops growing, using six calls in all and returning ggggg.
    SystemValueOverride growing("test.growing", [&] {
        ++calls;
        return std::string(static_cast<size_t>(calls < 5 ? calls : 5), 'g') + '\0';
    });
    char* value = pulsecrash_sysctl_string("test.growing");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "ggggg");
    EXPECT_EQ(calls, 6);
    free(value);

    // errno is reset first so that ENOENT can only have come from this call.
    errno = 0;
    EXPECT_EQ(pulsecrash_sysctl_string("test.nosuchname"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Sysctl, IntegersAreFourBytes)
{
    int32_t value = 0;
    // hw.cputype reads as a four-byte integer equal to the native CPU type; the string value
    // kern.osrelease and an unknown name are both refused.
    EXPECT_TRUE(pulsecrash_sysctl_int("hw.cputype", &value));
    EXPECT_EQ(value, Kernel::kMachCPUTypeNative);
    EXPECT_FALSE(pulsecrash_sysctl_int("kern.osrelease", &value));
    EXPECT_FALSE(pulsecrash_sysctl_int("test.nosuchname", &value));
}

TEST(HostInfo, TheReleaseIsReadAsThreeNumbers)
{
    struct Case {
        const char* release;
        PulseCrashHostInfoVersion version;
        bool logged;
    };
    // Three leading dot-separated numbers parse silently, and text after the third, as in
    // 6.1.0-17-amd64, is ignored. Two numbers still give 14.0.0 but log a message, and non-numeric
    // or empty text gives zeros and logs.
    const Case cases[] = {
        {"14.0.0", {14, 0, 0}, false},
        {"6.1.0-17-amd64", {6, 1, 0}, false},
        {"14.0", {14, 0, 0}, true},
        {"release", {0, 0, 0}, true},
        {"", {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SystemValueOverride release("kern.osrelease", [&] { return std::string(c.release) + '\0'; });
        std::vector<std::string> lines;
        // The sink is swapped in only around the call and then restored, so only lines written by
        // darwinVersion are captured.
        NSLogSink previous = NSLogSetSink([&](const std::string& line) { lines.push_back(line); });
        const PulseCrashHostInfoVersion version = PulseCrashHostInfo().darwinVersion();
        NSLogSetSink(previous);
        EXPECT_EQ(version.major, c.version.major) << "case " << c.release;
        EXPECT_EQ(version.minor, c.version.minor) << "case " << c.release;
        EXPECT_EQ(version.revision, c.version.revision) << "case " << c.release;
        const std::vector<std::string> expected =
            c.logged ? std::vector<std::string>{std::string("Unexpected kern.osrelease string format: ") + c.release} : std::vector<std::string>{};
        EXPECT_EQ(lines, expected) << "case " << c.release;
    }
}

TEST(ProcessInfo, TheCurrentProcessAndOneThatDoesNotExist)
{
    const auto info = PulseCrashProcessInfo::currentProcessInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->processID(), getpid());
    EXPECT_EQ(info->parentProcessID(), getppid());
    EXPECT_FALSE(info->processName().empty());
    EXPECT_FALSE(info->isTraced());
    EXPECT_GT(info->startTime().tv_sec, 1000000000);
    // A negative process ID gives nullptr rather than an empty info object.
    EXPECT_EQ(PulseCrashProcessInfo::processInfoWithProcessID(-7), nullptr);
}

TEST(ProcessInfo, AProcessUnderATracerIsTraced)
{
    TracedChild child;
    ASSERT_TRUE(child.traced());
    const auto info = PulseCrashProcessInfo::processInfoWithProcessID(child.pid());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isTraced());
    // The child's parent is this test process, and the child is reported as traced.
    EXPECT_EQ(info->parentProcessID(), getpid());
}

}  // namespace
