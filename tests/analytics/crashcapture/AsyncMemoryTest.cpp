/*
 * Exercises the low-level helpers used by crash capture: error texts, overflow-checked address
 * arithmetic, copies and byte-ordered reads from a task, string and memory routines, the thread id
 * and the bump allocator. Reads go through a Kernel::Task, either the running process (self) or a
 * buffer task that places given bytes at a chosen address. Bad addresses come back as
 * pulsecrash_async_error codes, so the tests can tell unmapped, unreadable and overflowing
 * addresses apart by code. The allocator test runs several threads against one allocator and then
 * checks the guard pages around its region.
 */
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashAsyncAllocator.h"
#include "analytics/crashcapture/PulseCrashAsyncMemory.h"
#include "analytics/crashcapture/PulseCrashFrameCursor.h"

namespace {

TEST(AsyncError, EveryCodeHasItsText)
{
    // Codes 0 to 9 each have their own text, while 10 and -1 both get the fallback text.
    const std::pair<int32_t, const char*> texts[] = {
        {0, "No error"},
        {1, "Unknown error"},
        {2, "Output file can not be opened (or written to)"},
        {3, "No memory available"},
        {4, "Operation not supported"},
        {5, "Invalid argument"},
        {6, "Internal error"},
        {7, "Access denied"},
        {8, "Not found"},
        {9, "The input data is in an unknown or invalid format."},
        {10, "Unhandled error code"},
        {-1, "Unhandled error code"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_STREQ(pulsecrash_async_strerror(static_cast<pulsecrash_async_error>(code)), text) << "case " << code;

    // Frame error texts run from 0 to 7, and 8 is the first code that gets the fallback.
    const std::pair<int32_t, const char*> frameTexts[] = {
        {0, "No error"},        {1, "Unknown error"},          {2, "No frames are available"}, {3, "Corrupted frame"},
        {4, "Operation not supported"}, {5, "Invalid argument"}, {6, "Internal error"},         {7, "Invalid register"},
        {8, "Unhandled error code"},
    };
    for (const auto& [code, text] : frameTexts)
        EXPECT_STREQ(pulsecrash_frame_strerror(static_cast<pulsecrash_frame_error>(code)), text) << "case " << code;
}

TEST(AsyncMemory, AddressArithmeticFailsOnOverflowInEitherDirection)
{
    struct Case {
        const char* name;
        uint64_t base;
        int64_t offset;
        bool fits;
        uint64_t sum;
    };
    // A signed offset is added to an unsigned base, and the call reports whether the true sum fits
    // in 64 bits. UINT64_MAX plus INT64_MIN gives UINT64_MAX - 2^63, while 5 plus INT64_MIN would
    // be negative and fails.
    const Case cases[] = {
        {"plain", 100, 20, true, 120},
        {"down to zero", 10, -10, true, 0},
        {"below zero", 10, -11, false, 0},
        {"past the top", UINT64_MAX, 1, false, 0},
        {"to the top", UINT64_MAX - 5, 5, true, UINT64_MAX},
        {"smallest offset from the top", UINT64_MAX, INT64_MIN, true, UINT64_MAX - (1ull << 63)},
        {"smallest offset from small", 5, INT64_MIN, false, 0},
    };
    for (const Case& c : cases) {
        uint64_t sum = 0;
        EXPECT_EQ(pulsecrash_async_address_apply_offset(c.base, c.offset, &sum), c.fits) << "case " << c.name;
        // The sum is compared only when the addition fits; on failure the output is not checked.
        if (c.fits) {
            EXPECT_EQ(sum, c.sum) << "case " << c.name;
        }
    }
}

TEST(AsyncMemory, GuardedCopiesGiveCodesForBadAddresses)
{
    const size_t page = Kernel::pageSize();
    // Two anonymous pages: the first is readable and holds the text, and the second is made
    // inaccessible by mprotect so a read there is refused.
    char* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    strcpy(pages, "readable");
    mprotect(pages + page, page, PROT_NONE);
    const uint64_t base = reinterpret_cast<uint64_t>(pages);

    struct Case {
        const char* name;
        uint64_t address;
        int64_t offset;
        pulsecrash_async_error expected;
    };
    // Address and offset are added before reading. base+4-4 lands on the text, base+page lands on
    // the protected page, and the last two cases overflow the 64-bit sum in each direction, which
    // gives ENOMEM instead of a fault.
    const Case cases[] = {
        {"readable, by offset", base + 4, -4, PULSECRASH_ESUCCESS},
        {"mapped but unreadable", base, static_cast<int64_t>(page), PULSECRASH_EACCESS},
        {"unmapped", 0x1000, 0, PULSECRASH_ENOTFOUND},
        {"16 bytes below the top with an offset of 32", UINT64_MAX - 15, 32, PULSECRASH_ENOMEM},
        {"offset below zero", 16, -32, PULSECRASH_ENOMEM},
    };
    for (const Case& c : cases) {
        // Nine bytes with the last left zero, so the eight copied bytes read back as a C string.
        char destination[9] = {};
        EXPECT_EQ(pulsecrash_async_task_memcpy(Kernel::Task::self(), c.address, c.offset, destination, 8), c.expected) << "case " << c.name;
        if (c.expected == PULSECRASH_ESUCCESS) {
            EXPECT_STREQ(destination, "readable") << "case " << c.name;
        }
    }
    munmap(pages, 2 * page);
}

TEST(AsyncMemory, ValuesAreReadInTheGivenByteOrder)
{
    const uint8_t bytes[] = {0x11, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // The buffer task exposes these nine bytes at 0x5000, so 0x5000 reads 0x11 and 0x5001 starts
    // the run 01 to 08.
    const auto task = Kernel::Task::buffer(0x5000, bytes, sizeof bytes);
    const pulsecrash_async_byteorder* native = pulsecrash_async_byteorder_direct();
    const pulsecrash_async_byteorder* swapped = pulsecrash_async_byteorder_swapped();

    uint8_t u8 = 0;
    EXPECT_EQ(pulsecrash_async_read_uint8(task, 0x5000, 0, &u8), PULSECRASH_ESUCCESS);
    EXPECT_EQ(u8, 0x11);
    uint16_t u16 = 0;
    // Direct order gives 0x0201 from bytes 01 02, so the expectations assume a little-endian host;
    // swapped order reverses the bytes.
    EXPECT_EQ(pulsecrash_async_read_uint16(task, native, 0x5000, 1, &u16), PULSECRASH_ESUCCESS);
    EXPECT_EQ(u16, 0x0201);
    EXPECT_EQ(pulsecrash_async_read_uint16(task, swapped, 0x5000, 1, &u16), PULSECRASH_ESUCCESS);
    EXPECT_EQ(u16, 0x0102);
    uint32_t u32 = 0;
    EXPECT_EQ(pulsecrash_async_read_uint32(task, swapped, 0x5001, 0, &u32), PULSECRASH_ESUCCESS);
    EXPECT_EQ(u32, 0x01020304u);
    uint64_t u64 = 0;
    EXPECT_EQ(pulsecrash_async_read_uint64(task, native, 0x5001, 0, &u64), PULSECRASH_ESUCCESS);
    EXPECT_EQ(u64, 0x0807060504030201u);
    EXPECT_EQ(pulsecrash_async_read_uint64(task, swapped, 0x5001, 0, &u64), PULSECRASH_ESUCCESS);
    EXPECT_EQ(u64, 0x0102030405060708u);
    // At 0x5002 an eight-byte read would end one byte past the nine-byte buffer, so it fails as
    // not found.
    EXPECT_EQ(pulsecrash_async_read_uint64(task, native, 0x5002, 0, &u64), PULSECRASH_ENOTFOUND);
}

TEST(AsyncMemory, StringAndMemoryHelpersAgreeWithTheCLibrary)
{
    const char* pairs[][2] = {{"abc", "abc"}, {"abc", "abd"}, {"ab", "abc"}, {"", ""}, {"\xff", "a"}};
    for (const auto& pair : pairs) {
        // Only the sign of each result is compared with strcmp. The \xff pair checks that bytes
        // compare as unsigned, as strcmp does.
        EXPECT_EQ(pulsecrash_async_strcmp(pair[0], pair[1]) < 0, strcmp(pair[0], pair[1]) < 0) << pair[0] << " " << pair[1];
        EXPECT_EQ(pulsecrash_async_strcmp(pair[0], pair[1]) == 0, strcmp(pair[0], pair[1]) == 0) << pair[0] << " " << pair[1];
    }
    // Comparison stops at the first zero byte, so the junk after __TEXT's padding is ignored. With
    // a limit of 3, the fourth character does not matter.
    EXPECT_EQ(pulsecrash_async_strncmp("__TEXT\0\0junk", "__TEXT", 16), 0);
    EXPECT_NE(pulsecrash_async_strncmp("__TEXTX", "__TEXT", 16), 0);
    EXPECT_EQ(pulsecrash_async_strncmp("abcX", "abcY", 3), 0);
    char buffer[8];
    pulsecrash_async_memset(buffer, 'z', sizeof buffer);
    pulsecrash_async_memcpy(buffer, "abc", 3);
    EXPECT_EQ(std::string(buffer, 8), "abczzzzz");
}

TEST(AsyncMemory, TheCallingThreadIsItsLinuxThreadId)
{
    pid_t other = 0;
    std::thread([&] { other = pulsecrash_mach_thread_self(); }).join();
    // On Linux the main thread's id equals the process id, and another thread gets a distinct
    // positive id.
    EXPECT_EQ(pulsecrash_mach_thread_self(), getpid());
    EXPECT_NE(other, getpid());
    EXPECT_GT(other, 0);
}

TEST(AsyncAllocator, BumpsAlignedPiecesUntilTheRegionIsFullBetweenGuards)
{
    // stderr is captured so the size message printed at creation can be checked.
    testing::internal::CaptureStderr();
    pulsecrash_async_allocator* allocator = nullptr;
    const size_t page = Kernel::pageSize();
    ASSERT_EQ(pulsecrash_async_allocator_create(&allocator, 1000, PULSECRASH_ASYNC_GUARD_LOW | PULSECRASH_ASYNC_GUARD_HIGH), PULSECRASH_ESUCCESS);
    // The 1000-byte request is rounded up to one whole page, which the message reports.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "allocated: " + std::to_string(page) + "\n");

    // Several threads bump at once; every piece is distinct, aligned and writable.
    std::vector<std::vector<uintptr_t>> pieces(4);
    std::vector<std::thread> threads;
    for (auto& mine : pieces) {
        threads.emplace_back([&mine, allocator] {
            while (void* piece = pulsecrash_async_allocator_alloc(allocator, 5)) {
                memset(piece, 0xab, 5);
                mine.push_back(reinterpret_cast<uintptr_t>(piece));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<uintptr_t> all;
    for (const auto& mine : pieces) all.insert(mine.begin(), mine.end());
    // Each 5-byte request takes a 16-byte aligned slot after a 48-byte record at the start of the
    // region. With 4096-byte pages that gives (4096-48)/16 = 253 pieces, split among the four
    // threads with none handed out twice.
    EXPECT_EQ(all.size(), (page - 48) / 16);
    for (uintptr_t piece : all) EXPECT_EQ(piece % 16, 0u);
    // Once the region is full the allocator returns null.
    EXPECT_EQ(pulsecrash_async_allocator_alloc(allocator, 1), nullptr);

    // The first piece follows the 48-byte record; the guards lie right below and above the region.
    const uint64_t low = *all.begin() - 48;
    const uint64_t high = *all.rbegin() + 16;
    uint8_t byte;
    EXPECT_EQ(pulsecrash_async_task_memcpy(Kernel::Task::self(), low, -1, &byte, 1), PULSECRASH_EACCESS);
    EXPECT_EQ(pulsecrash_async_task_memcpy(Kernel::Task::self(), high, 0, &byte, 1), PULSECRASH_EACCESS);
    EXPECT_EQ(pulsecrash_async_task_memcpy(Kernel::Task::self(), low, 0, &byte, 1), PULSECRASH_ESUCCESS);
    pulsecrash_async_allocator_free(allocator);
}

}  // namespace
