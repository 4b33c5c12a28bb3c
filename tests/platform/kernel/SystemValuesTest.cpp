/*
 * Tests Kernel::sysctlbyname, which serves names such as kern.osrelease and hw.ncpu from the
 * host's own sources: uname, sysconf and the firmware's product name file. readText uses the
 * two-call pattern: it asks for the size with a null buffer, then reads. readInt reads a 4-byte
 * value and checks the size written back. Failures return -1 with errno set, and a test can
 * install a name of its own that a callback serves.
 */
#include "platform/kernel/SystemValues.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/MachCPU.h"

namespace {

std::string readText(const char* name)
{
    size_t size = 0;
    // A null buffer asks only for the size, which counts the terminating null, so the second call
    // fills a buffer of exactly that size.
    if (Kernel::sysctlbyname(name, nullptr, &size, nullptr, 0) != 0) return "<size failed>";
    std::vector<char> value(size);
    if (Kernel::sysctlbyname(name, value.data(), &size, nullptr, 0) != 0) return "<read failed>";
    // Built from data(), so the string stops at the first null and drops the terminator.
    return std::string(value.data());
}

int32_t readInt(const char* name)
{
    int32_t value = -1;
    size_t size = sizeof value;
    EXPECT_EQ(Kernel::sysctlbyname(name, &value, &size, nullptr, 0), 0) << name;
    // For these names the call must write back exactly 4 bytes.
    EXPECT_EQ(size, sizeof value) << name;
    return value;
}

TEST(SystemValues, TextsComeFromTheKernelsNames)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(readText("kern.osrelease"), names.release);
    EXPECT_EQ(readText("kern.osversion"), names.version);
    EXPECT_EQ(readText("hw.machine"), names.machine);
}

TEST(SystemValues, NumbersAreTheRunningArchitecturesAndProcessorCounts)
{
    EXPECT_EQ(readInt("hw.cputype"), Kernel::kMachCPUTypeNative);
    EXPECT_EQ(readInt("hw.cpusubtype"), Kernel::kMachCPUSubtypeNative);
#if defined(__x86_64__)
    // On x86-64 the native constants are also pinned to fixed literals.
    EXPECT_EQ(readInt("hw.cputype"), 0x01000007);
    EXPECT_EQ(readInt("hw.cpusubtype"), 3);
#endif
    const int32_t logical = readInt("hw.logicalcpu_max");
    EXPECT_EQ(logical, sysconf(_SC_NPROCESSORS_CONF));
    // hw.ncpu and the configured processor count from sysconf must both equal the logical maximum;
    // physical processors number at least one and no more than logical ones.
    EXPECT_EQ(readInt("hw.ncpu"), logical);
    const int32_t physical = readInt("hw.physicalcpu_max");
    EXPECT_GE(physical, 1);
    EXPECT_LE(physical, logical);
}

TEST(SystemValues, TheModelIsTheFirmwaresProductNameAndThePageSizeTheKernels)
{
    std::ifstream file("/sys/class/dmi/id/product_name");
    std::string product;
    std::getline(file, product);
    while (!product.empty() && product.back() == ' ') product.pop_back();
    EXPECT_EQ(readText("hw.model"), product.empty() ? "unknown" : product);
    EXPECT_EQ(readInt("hw.pagesize"), sysconf(_SC_PAGESIZE));
}

TEST(SystemValues, AShortBufferAnUnknownNameAndANewValueFail)
{
    char small[2];
    size_t size = sizeof small;
    // A two-byte buffer cannot hold the release text, so the read fails with ENOMEM.
    EXPECT_EQ(Kernel::sysctlbyname("kern.osrelease", small, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);

    size = 0;
    EXPECT_EQ(Kernel::sysctlbyname("kern.nosuchname", nullptr, &size, nullptr, 0), -1);
    // An unknown name fails even for a size query.
    EXPECT_EQ(errno, ENOENT);

    const int32_t value = 4;
    size = sizeof value;
    // Offering a new value is refused with EPERM.
    EXPECT_EQ(Kernel::sysctlbyname("hw.ncpu", nullptr, &size, &value, sizeof value), -1);
    EXPECT_EQ(errno, EPERM);
}

TEST(SystemValues, TestsCanServeANameOfTheirOwn)
{
    int calls = 0;
    // The callback runs on every query, so readText's size call produces v1 and its read call v2;
    // the text carries its own null.
    Kernel::sysctlSetValueForTesting("test.value", [&] { return std::string("v") + std::to_string(++calls) + '\0'; });
    EXPECT_EQ(readText("test.value"), "v2");
    // A null callback removes the name, after which even the size query fails.
    Kernel::sysctlSetValueForTesting("test.value", nullptr);
    size_t size = 0;
    EXPECT_EQ(Kernel::sysctlbyname("test.value", nullptr, &size, nullptr, 0), -1);
}

}  // namespace
