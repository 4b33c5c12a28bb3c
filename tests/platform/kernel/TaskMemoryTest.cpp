/*
 * Tests reads through Task. Task::self reads this process's memory, through the kernel's direct
 * copy or through the pipe it falls back on when that copy is refused. Task::buffer serves a local
 * byte range as if it were mapped at a chosen address. Bad addresses must come back as ReadResult
 * values instead of faults. readablePrefix reports how many leading bytes can be read, and
 * readFrameRecord reads a caller's frame pointer and return address through any Task.
 */
#include "platform/kernel/TaskMemory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/FramePointerStep.h"

namespace {

using Kernel::ReadResult;
using Kernel::Task;

// A readable page followed by a page without access. Nothing is ever mapped in the first 64 KiB.
class GuardedPages {
public:
    GuardedPages()
    {
        page_ = Kernel::pageSize();
        // Two pages are mapped read-write. The first is filled with 0x5a and the second then loses
        // all access, so reads across the boundary fail at a known address.
        base_ = static_cast<char*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        memset(base_, 0x5a, page_);
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedPages() { munmap(base_, 2 * page_); }

    uint64_t readable() const { return reinterpret_cast<uint64_t>(base_); }
    uint64_t noAccess() const { return readable() + page_; }
    // 0x1000 lies within the first 64 KiB, which is never mapped.
    uint64_t unmapped() const { return 0x1000; }
    size_t page() const { return page_; }

private:
    char* base_ = nullptr;
    size_t page_ = 0;
};

// The own process, read through the kernel's copy and through the pipe it falls back on.
class OwnProcessReads : public ::testing::TestWithParam<bool> {
protected:
    // true refuses the direct copy so every read goes through the pipe. TearDown restores the
    // direct path for the tests that follow.
    void SetUp() override { Task::setDirectCopyRefusedForTesting(GetParam()); }
    void TearDown() override { Task::setDirectCopyRefusedForTesting(false); }
};

TEST_P(OwnProcessReads, ReadableMemoryIsCopied)
{
    // Three pages plus 17 bytes, so the copy crosses page boundaries and ends mid-page.
    std::vector<uint8_t> source(3 * Kernel::pageSize() + 17);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> copy(source.size());
    ASSERT_EQ(Task::self().read(reinterpret_cast<uint64_t>(source.data()), copy.data(), copy.size()), ReadResult::ok);
    EXPECT_EQ(copy, source);
}

TEST_P(OwnProcessReads, BadAddressesGiveResultsNotFaults)
{
    GuardedPages pages;
    struct Case {
        const char* name;
        uint64_t address;
        size_t length;
        ReadResult expected;
    };
    // The wrapping case starts 4 bytes below the top of the address space, so an 8-byte read would
    // pass zero and must be refused. The last case ends exactly at the no-access page and so
    // succeeds.
    const Case cases[] = {
        {"null page", 0, 8, ReadResult::invalidAddress},
        {"no-access page", pages.noAccess(), 8, ReadResult::protectionFailure},
        {"readable running into no access", pages.noAccess() - 4, 8, ReadResult::protectionFailure},
        {"unmapped page", pages.unmapped(), 8, ReadResult::invalidAddress},
        {"range wrapping the address space", UINT64_MAX - 3, 8, ReadResult::invalidAddress},
        {"last bytes of the readable page", pages.noAccess() - 8, 8, ReadResult::ok},
    };
    for (const Case& c : cases) {
        uint8_t destination[8];
        EXPECT_EQ(Task::self().read(c.address, destination, c.length), c.expected) << "case " << c.name;
    }
}

TEST_P(OwnProcessReads, TheReadablePrefixEndsAtTheFirstUnreadablePage)
{
    GuardedPages pages;
    const Task self = Task::self();
    EXPECT_EQ(self.readablePrefix(pages.readable() + 10, 100), 100u);
    // Starting 10 bytes into the readable page and asking for two pages, the prefix stops at the
    // no-access page, at page size minus 10.
    EXPECT_EQ(self.readablePrefix(pages.readable() + 10, 2 * pages.page()), pages.page() - 10);
    EXPECT_EQ(self.readablePrefix(pages.noAccess(), 8), 0u);
    EXPECT_EQ(self.readablePrefix(pages.unmapped(), 8), 0u);
    // For the own process a remote address is already a local pointer and comes back unchanged.
    EXPECT_EQ(self.localPointer(pages.readable()), reinterpret_cast<const uint8_t*>(pages.readable()));

    // Thousands of pages are asked in a few calls.
    std::vector<uint8_t> large(3000 * pages.page());
    // 3000 readable pages must be reported whole.
    EXPECT_EQ(self.readablePrefix(reinterpret_cast<uint64_t>(large.data()), large.size()), large.size());
}

INSTANTIATE_TEST_SUITE_P(DirectAndPipe, OwnProcessReads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pipe" : "Direct"; });

TEST(TaskMemoryBuffer, ReadsOnlyInsideTheBufferAtItsBase)
{
    const std::string bytes = "0123456789";
    // The ten bytes appear at addresses 0x10000 through 0x10009.
    const Task task = Task::buffer(0x10000, bytes.data(), bytes.size());
    char out[4] = {};
    ASSERT_EQ(task.read(0x10006, out, 4), ReadResult::ok);
    EXPECT_EQ(std::string(out, 4), "6789");
    // 0x10007 plus 4 runs one byte past the end, so the read fails. A read starting before the
    // base or at the end also fails, but a zero-length read at the end is ok.
    EXPECT_EQ(task.read(0x10007, out, 4), ReadResult::invalidAddress);
    EXPECT_EQ(task.read(0xffff, out, 1), ReadResult::invalidAddress);
    EXPECT_EQ(task.read(0x1000a, out, 1), ReadResult::invalidAddress);
    EXPECT_EQ(task.read(0x1000a, out, 0), ReadResult::ok);

    // From 0x10004 six bytes remain, so asking for 100 gives 6 and asking for 3 gives 3. A start
    // below the base gives 0 even though the range overlaps the buffer.
    EXPECT_EQ(task.readablePrefix(0x10004, 100), 6u);
    EXPECT_EQ(task.readablePrefix(0x10004, 3), 3u);
    EXPECT_EQ(task.readablePrefix(0xfff0, 100), 0u);
    EXPECT_EQ(task.localPointer(0x10003), reinterpret_cast<const uint8_t*>(bytes.data()) + 3);
    // Addresses outside the buffer have no local pointer.
    EXPECT_EQ(task.localPointer(0x20000), nullptr);
}

TEST(FramePointerStep, ReadsTheCallersFramePointerAndReturnAddress)
{
    const uint64_t record64[] = {0x7fff0000, 0x401234};
    Kernel::FrameRecord record;
    // The width argument sets the word size: 8 reads two 64-bit words and 4 reads two 32-bit
    // words. The frame pointer comes first and the return address second.
    ASSERT_EQ(Kernel::readFrameRecord(Task::buffer(0x9000, record64, sizeof record64), 0x9000, 8, &record), ReadResult::ok);
    EXPECT_EQ(record.callerFramePointer, 0x7fff0000u);
    EXPECT_EQ(record.returnAddress, 0x401234u);

    const uint32_t record32[] = {0x2000, 0x1001};
    ASSERT_EQ(Kernel::readFrameRecord(Task::buffer(0x9000, record32, sizeof record32), 0x9000, 4, &record), ReadResult::ok);
    EXPECT_EQ(record.callerFramePointer, 0x2000u);
    EXPECT_EQ(record.returnAddress, 0x1001u);

    // At 0x9008 only one word of the buffer remains, too little for a record. Address 8 in the own
    // process lies in the unmapped low pages.
    EXPECT_EQ(Kernel::readFrameRecord(Task::buffer(0x9000, record64, sizeof record64), 0x9008, 8, &record), ReadResult::invalidAddress);
    EXPECT_EQ(Kernel::readFrameRecord(Task::self(), 8, 8, &record), ReadResult::invalidAddress);
}

}  // namespace
