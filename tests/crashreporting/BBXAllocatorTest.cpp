/*
 * Tests the crash-time allocator. It hands out 16-byte-aligned blocks from a writable region and a
 * protected region, each mapped next to inaccessible guard pages, and falls back to malloc for
 * requests it cannot serve. The fixture holds one allocator per test and destroys it in TearDown,
 * so each test only assigns the member. The last two tests check how the system page size read
 * through sysctl is clamped, and where a percent-escaped string may be cut.
 */
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXAllocator.h"
#include "crashreporting/BBXContextStrings.h"
#include "platform/kernel/SystemValues.h"
#include "platform/kernel/TaskMemory.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

class BBXAllocatorTest : public ::testing::Test {
protected:
    // Runs after every fixture test with whatever was assigned to the member, including null when
    // creation failed.
    void TearDown() override { BBXAllocatorDestroy(allocator); }
    BBXAllocator* allocator = nullptr;
};

// Reads one byte through the task's own memory reader and returns only the result code, which is
// how the guard pages are probed. The byte itself is discarded.
Kernel::ReadResult readByte(uint64_t address)
{
    uint8_t byte;
    return Kernel::Task::self().read(address, &byte, 1);
}

TEST_F(BBXAllocatorTest, RegionsLieBetweenGuardPagesAndHandOutAlignedMemory)
{
    allocator = BBXAllocatorCreate(1000, 100);
    ASSERT_NE(allocator, nullptr);
    const uint64_t page = Kernel::pageSize();
    // A whole extra page each; the protected region starts with the 64-byte allocator record.
    EXPECT_EQ(allocator->writable.size, page);
    EXPECT_EQ(allocator->protectedRegion.size, page);
    EXPECT_EQ(reinterpret_cast<uint64_t>(allocator), allocator->protectedRegion.base);
    // The probes cover the page just below the writable region, the page just past it, and the
    // page past the protected region.
    for (uint64_t guard : {allocator->writable.base - page, allocator->writable.base + allocator->writable.size,
                           allocator->protectedRegion.base + allocator->protectedRegion.size}) {
        EXPECT_EQ(readByte(guard), Kernel::ReadResult::protectionFailure) << std::hex << guard;
    }

    void* first = BBXAllocatorAlloc(allocator, 3, BBXAllocationWritable);
    void* second = BBXAllocatorAlloc(allocator, 24, BBXAllocationWritable);
    void* third = BBXAllocatorAlloc(allocator, 1, BBXAllocationProtected);
    // Blocks follow one another, each rounded up to 16 bytes. The 3-byte block takes 16 bytes, so
    // the 24-byte block starts at base + 16.
    EXPECT_EQ(reinterpret_cast<uint64_t>(first), allocator->writable.base);
    EXPECT_EQ(reinterpret_cast<uint64_t>(second), allocator->writable.base + 16);
    EXPECT_EQ(reinterpret_cast<uint64_t>(third), allocator->protectedRegion.base + 64);
    for (void* p : {first, second, third}) {
        EXPECT_EQ(reinterpret_cast<uint64_t>(p) % 16, 0u);
        EXPECT_TRUE(BBXAllocatorOwns(allocator, p));
    }
    // 2 is neither of the two kinds used here, and the request yields null rather than malloc
    // memory.
    EXPECT_EQ(BBXAllocatorAlloc(allocator, 8, 2), nullptr);
}

TEST_F(BBXAllocatorTest, WhatTheAllocatorCannotServeComesFromMalloc)
{
    // The 100 requested writable bytes still get a whole page, so a page-sized request fills it
    // exactly and the next 16 bytes must come from elsewhere.
    allocator = BBXAllocatorCreate(100, 0);
    ASSERT_NE(allocator, nullptr);
    const uint64_t page = Kernel::pageSize();
    void* fits = BBXAllocatorAlloc(allocator, page, BBXAllocationWritable);
    void* beyond = BBXAllocatorAlloc(allocator, 16, BBXAllocationWritable);
    EXPECT_TRUE(BBXAllocatorOwns(allocator, fits));
    ASSERT_NE(beyond, nullptr);
    EXPECT_FALSE(BBXAllocatorOwns(allocator, beyond));
    free(beyond);

    // With no allocator at all, the request goes to malloc as well.
    void* none = BBXAllocatorAlloc(nullptr, 16, BBXAllocationProtected);
    ASSERT_NE(none, nullptr);
    free(none);
}

TEST_F(BBXAllocatorTest, ProtectionMakesTheProtectedRegionReadOnlyAndLaterAllocationsUseMalloc)
{
    allocator = BBXAllocatorCreate(100, 100);
    ASSERT_NE(allocator, nullptr);
    auto* kept = static_cast<char*>(BBXAllocatorAlloc(allocator, 8, BBXAllocationProtected));
    auto* writable = static_cast<char*>(BBXAllocatorAlloc(allocator, 8, BBXAllocationWritable));
    kept[0] = 'k';
    EXPECT_EQ(mappingRights(kept).substr(0, 2), "rw");

    // Protecting twice succeeds both times, while a null allocator reports failure.
    EXPECT_TRUE(BBXAllocatorProtect(allocator));
    EXPECT_TRUE(BBXAllocatorProtect(allocator));
    EXPECT_FALSE(BBXAllocatorProtect(nullptr));
    EXPECT_EQ(mappingRights(kept).substr(0, 3), "r--");
    EXPECT_EQ(kept[0], 'k');
    EXPECT_EQ(mappingRights(writable).substr(0, 2), "rw");

    // Once protected, even a writable request that would fit the writable page comes from malloc.
    void* later = BBXAllocatorAlloc(allocator, 8, BBXAllocationWritable);
    EXPECT_FALSE(BBXAllocatorOwns(allocator, later));
    free(later);
}

TEST_F(BBXAllocatorTest, ThreadsAllocatingTogetherGetDisjointMemory)
{
    // 64 KiB holds all 800 blocks of 32 bytes (25,600 bytes), so no request falls back to malloc
    // and the addresses must form one unbroken run.
    allocator = BBXAllocatorCreate(64 * 1024, 0);
    ASSERT_NE(allocator, nullptr);
    std::vector<std::vector<uint64_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& mine : taken) {
        // Each thread appends only to its own vector, so the vectors need no lock. Only the
        // allocator is shared.
        threads.emplace_back([&mine, this] {
            for (int i = 0; i < 200; ++i) mine.push_back(reinterpret_cast<uint64_t>(BBXAllocatorAlloc(allocator, 24, BBXAllocationWritable)));
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<uint64_t> all;
    for (const auto& mine : taken) all.insert(mine.begin(), mine.end());
    ASSERT_EQ(all.size(), 800u);
    // 24 bytes take 32: every block is 32 bytes after the one below it.
    EXPECT_EQ(*all.rbegin() - *all.begin(), 799u * 32);
}

TEST(BBXPageSize, TheSystemsPageSizeIsClampedTo4KiBThrough16KiB)
{
    struct Case {
        const char* name;
        std::optional<int32_t> value;
        uint32_t expected;
    };
    // Expected values follow max(4096, min(value, 16384)): 65536 becomes 16384, and 1024 becomes
    // 4096.
    const Case cases[] = {{"a common page", 4096, 4096}, {"a large page", 65536, 16384}, {"a small page", 1024, 4096},
                          {"16 KiB", 16384, 16384},      {"unreadable", std::nullopt, 16384}};
    for (const Case& c : cases) {
        Kernel::sysctlSetValueForTesting("hw.pagesize", [&c] {
            // The fake sysctl answers with the int32's raw bytes in host byte order. A one-byte
            // answer is too short to be an int32, which gives the unreadable case.
            return c.value ? std::string(reinterpret_cast<const char*>(&*c.value), sizeof(int32_t)) : std::string("x");
        });
        EXPECT_EQ(BBXPageSize(), c.expected) << "case " << c.name;
    }
    Kernel::sysctlSetValueForTesting("hw.pagesize", nullptr);
    EXPECT_EQ(BBXPageSize(), std::min<uint32_t>(16384, std::max<uint32_t>(4096, static_cast<uint32_t>(Kernel::pageSize()))));
}

TEST(BBXPercentEscapedCut, ACutNeverSplitsAnEscape)
{
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        size_t expected;
    };
    // The cut backs off to before a '%' whose escape would not fit whole. "abc%20" at 4 would end
    // on '%', so the cut is 3. "ab%20x" at 4 would end after "%2", so it is 2. "a%20bc" at 4 keeps
    // the escape whole.
    const Case cases[] = {{"short", "abc", 5, 3},          {"plain cut", "abcdef", 4, 4},     {"escape after", "abcd%20", 4, 4},
                          {"% last", "abc%20", 4, 3},      {"%2 last", "ab%20x", 4, 2},       {"escape whole", "a%20bc", 4, 4}};
    for (const Case& c : cases) EXPECT_EQ(BBXPercentEscapedCutLength(c.text, c.limit), c.expected) << "case " << c.name;
}

}  // namespace
