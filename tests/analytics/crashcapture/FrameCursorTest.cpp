#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashFrameCursor.h"
#include "analytics/crashcapture/PulseCrashParkedThread.h"
#include "platform/kernel/MachCPU.h"
#include "platform/kernel/ThreadList.h"
#include "platform/kernel/ThreadStopper.h"

namespace {

struct Walk {
    std::vector<uint64_t> pcs;
    pulsecrash_frame_error end = PULSECRASH_FRAME_ESUCCESS;
};

Walk walk(pulsecrash_frame_cursor* cursor, size_t limit = 64)
{
    Walk result;
    while (result.pcs.size() < limit) {
        result.end = pulsecrash_frame_cursor_next(cursor);
        if (result.end != PULSECRASH_FRAME_ESUCCESS) break;
        pulsecrash_greg_t pc = 0;
        EXPECT_EQ(pulsecrash_frame_cursor_get_reg(cursor, PULSECRASH_REG_IP, &pc), PULSECRASH_FRAME_ESUCCESS);
        result.pcs.push_back(pc);
    }
    return result;
}

// A stack laid out in a buffer: frame records of (caller's frame pointer, return address) at chosen
// offsets from the buffer's base address.
struct StackCase {
    const char* name;
    // Offset of the first frame pointer from the base; -1: a frame pointer of 0; -2: one outside the buffer.
    int64_t firstFrame;
    // Records: offset, caller's frame pointer (as an offset; -1 for 0), return address.
    std::vector<std::tuple<uint64_t, int64_t, uint64_t>> records;
    std::vector<uint64_t> pcs;
    pulsecrash_frame_error end;
};

constexpr uint64_t kStackBase = 0x7ffd00000000;
constexpr uint64_t kPC = 0x401000;

TEST(FrameCursor, WalksAStackLaidOutInABufferUntilItsEnd)
{
    const StackCase cases[] = {
        {"a frame pointer of 0 ends after the current frame", -1, {}, {kPC}, PULSECRASH_FRAME_ENOFRAME},
        {"a chain up to a frame pointer of 0", 0x00, {{0x00, 0x20, 0x401100}, {0x20, -1, 0x401200}}, {kPC, 0x401100, 0x401200}, PULSECRASH_FRAME_ENOFRAME},
        {"a frame pointer moving toward the stack top is corrupted", 0x00,
         {{0x00, 0x40, 0x401100}, {0x40, 0x20, 0x401200}, {0x20, 0x60, 0x401300}}, {kPC, 0x401100, 0x401200}, PULSECRASH_FRAME_EBADFRAME},
        {"a frame linked to itself is corrupted", 0x00, {{0x00, 0x00, 0x401100}}, {kPC, 0x401100}, PULSECRASH_FRAME_EBADFRAME},
        {"a return address of 0x4000 ends the walk", 0x00, {{0x00, 0x20, 0x4000}}, {kPC}, PULSECRASH_FRAME_ENOFRAME},
        {"a return address of 0x4001 does not", 0x00, {{0x00, 0x20, 0x4001}, {0x20, -1, 0x401200}}, {kPC, 0x4001, 0x401200}, PULSECRASH_FRAME_ENOFRAME},
        {"an unreadable frame pointer is corrupted", -2, {}, {kPC}, PULSECRASH_FRAME_EBADFRAME},
        {"a record running past the readable stack is corrupted", 0x00, {{0x00, 0x78, 0x401100}}, {kPC, 0x401100}, PULSECRASH_FRAME_EBADFRAME},
    };
    for (const StackCase& c : cases) {
        std::vector<uint64_t> words(16, 0);
        for (const auto& [offset, caller, returnAddress] : c.records) {
            words[offset / 8] = caller < 0 ? 0 : kStackBase + static_cast<uint64_t>(caller);
            words[offset / 8 + 1] = returnAddress;
        }
        const auto task = Kernel::Task::buffer(kStackBase, words.data(), words.size() * sizeof(uint64_t));
        pulsecrash_thread_state state;
        ASSERT_EQ(pulsecrash_thread_state_init(&state, Kernel::kMachCPUTypeX86_64), PULSECRASH_ESUCCESS);
        const uint64_t fp = c.firstFrame == -1 ? 0 : c.firstFrame == -2 ? 0x1000 : kStackBase + static_cast<uint64_t>(c.firstFrame);
        pulsecrash_thread_state_set_reg(&state, PULSECRASH_REG_IP, kPC);
        pulsecrash_thread_state_set_reg(&state, PULSECRASH_REG_FP, fp);
        pulsecrash_thread_state_set_reg(&state, PULSECRASH_REG_SP, kStackBase);
        pulsecrash_thread_state_set_reg(&state, 3, 0xaaaa);

        pulsecrash_frame_cursor cursor;
        pulsecrash_frame_cursor_init(&cursor, task, &state, nullptr);
        const Walk result = walk(&cursor);
        EXPECT_EQ(result.pcs, c.pcs) << "case " << c.name;
        EXPECT_EQ(result.end, c.end) << "case " << c.name;
        pulsecrash_frame_cursor_free(&cursor);
    }
}

TEST(FrameCursor, TheFirstFrameHasTheWholeStateLaterFramesOnlyPcAndFramePointer)
{
    const uint64_t words[] = {0, 0x401100};
    const auto task = Kernel::Task::buffer(kStackBase, words, sizeof words);
    pulsecrash_thread_state state;
    ASSERT_EQ(pulsecrash_thread_state_init(&state, Kernel::kMachCPUTypeX86_64), PULSECRASH_ESUCCESS);
    for (uint32_t i = 0; i < 21; ++i) pulsecrash_thread_state_set_reg(&state, i, i == 1 ? kStackBase : kPC + i);

    pulsecrash_frame_cursor cursor;
    pulsecrash_frame_cursor_init(&cursor, task, &state, nullptr);
    EXPECT_EQ(pulsecrash_frame_cursor_get_regcount(&cursor), 21u);
    EXPECT_STREQ(pulsecrash_frame_cursor_get_regname(&cursor, 0), "rip");
    ASSERT_EQ(pulsecrash_frame_cursor_next(&cursor), PULSECRASH_FRAME_ESUCCESS);
    pulsecrash_greg_t value = 0;
    for (uint32_t i = 0; i < 21; ++i) EXPECT_EQ(pulsecrash_frame_cursor_get_reg(&cursor, i, &value), PULSECRASH_FRAME_ESUCCESS) << i;
    ASSERT_EQ(pulsecrash_frame_cursor_next(&cursor), PULSECRASH_FRAME_ESUCCESS);
    for (uint32_t i = 0; i < 21; ++i) {
        EXPECT_EQ(pulsecrash_frame_cursor_get_reg(&cursor, i, &value), i <= 1 ? PULSECRASH_FRAME_ESUCCESS : PULSECRASH_FRAME_ENOTSUP) << i;
    }
    EXPECT_EQ(pulsecrash_frame_cursor_next(&cursor), PULSECRASH_FRAME_ENOFRAME);
}

TEST(FrameCursor, ThirtyTwoBitFramesReadFourByteWords)
{
    const uint32_t words[] = {0x10008, 0x8001, 0, 0x9001};
    const auto task = Kernel::Task::buffer(0x10000, words, sizeof words);
    pulsecrash_thread_state state;
    ASSERT_EQ(pulsecrash_thread_state_init(&state, Kernel::kMachCPUTypeARM), PULSECRASH_ESUCCESS);
    pulsecrash_thread_state_set_reg(&state, PULSECRASH_REG_IP, 0x7001);
    pulsecrash_thread_state_set_reg(&state, PULSECRASH_REG_FP, 0x10000);
    pulsecrash_frame_cursor cursor;
    pulsecrash_frame_cursor_init(&cursor, task, &state, nullptr);
    const Walk result = walk(&cursor);
    EXPECT_EQ(result.pcs, (std::vector<uint64_t>{0x7001, 0x8001, 0x9001}));
    EXPECT_EQ(result.end, PULSECRASH_FRAME_ENOFRAME);
}

// A real call chain: outer -> middle -> inner, where inner captures its own registers and walks.
struct ChainWalk {
    Walk walk;
    uint64_t innerReturn = 0;
    uint64_t middleReturn = 0;
};
ChainWalk chain;

pulsecrash_async_error walkFromHere(pulsecrash_thread_state* state, void*)
{
    pulsecrash_frame_cursor cursor;
    pulsecrash_frame_cursor_init(&cursor, Kernel::Task::self(), state, nullptr);
    chain.walk = walk(&cursor, 8);
    return PULSECRASH_ESUCCESS;
}

[[gnu::noinline]] void inner()
{
    chain.innerReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    (void)pulsecrash_thread_state_current(walkFromHere, nullptr);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void middle()
{
    chain.middleReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    inner();
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void outer()
{
    middle();
    asm volatile("" ::: "memory");
}

TEST(FrameCursor, WalksTheCallingThreadsOwnStack)
{
    outer();
    ASSERT_GE(chain.walk.pcs.size(), 3u);
    // Frame 0 lies in inner, after its call; then the returns into middle and outer.
    EXPECT_GT(chain.walk.pcs[0], reinterpret_cast<uintptr_t>(&inner));
    EXPECT_EQ(chain.walk.pcs[1], chain.innerReturn);
    EXPECT_EQ(chain.walk.pcs[2], chain.middleReturn);
}

// A thread spinning in its own code, stopped by the thread stopper: its signal context starts the walk.
[[gnu::noinline]] void spin(const std::atomic<bool>& finish, std::atomic<uint64_t>& returnAddress)
{
    returnAddress = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    while (!finish.load()) {
    }
}

TEST(FrameCursor, WalksAThreadStoppedInItsOwnCodeFromItsSignalContext)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds the stop signal back and delivers it from its runtime later: the context the
    // handler records is no longer the state of the thread's stack that the walk then reads.
    GTEST_SKIP() << "not applicable under ThreadSanitizer: it delivers the stop signal itself, late";
#endif
    ASSERT_TRUE(Kernel::ThreadStopper::prepare());
    std::atomic<bool> finish{false};
    std::atomic<uint64_t> spinReturn{0};
    std::atomic<pid_t> spinner{0};
    std::thread thread([&] {
        spinner = Kernel::currentThread();
        spin(finish, spinReturn);
    });
    while (spinReturn.load() == 0) {
    }
    const pid_t threads[] = {spinner.load()};
    ASSERT_TRUE(Kernel::ThreadStopper::stop(threads, 1));
    pulsecrash_frame_cursor cursor;
    const pulsecrash_frame_error started = pulsecrash_frame_cursor_thread_init(&cursor, Kernel::Task::self(), spinner.load(), nullptr);
    const Walk result = started == PULSECRASH_FRAME_ESUCCESS ? walk(&cursor, 8) : Walk{};
    Kernel::ThreadStopper::resume();
    finish = true;
    thread.join();

    ASSERT_EQ(started, PULSECRASH_FRAME_ESUCCESS);
    // The thread may be stopped in spin or in a function it calls (unoptimised builds call the atomic's
    // load); either way the walk passes the return from spin into its caller.
    ASSERT_GE(result.pcs.size(), 2u);
    EXPECT_NE(std::find(result.pcs.begin() + 1, result.pcs.end(), spinReturn.load()), result.pcs.end());
}

TEST(FrameCursor, WalksAParkedThreadWhileItIsStopped)
{
    ASSERT_TRUE(Kernel::ThreadStopper::prepare());
    PulseCrashParkedThread parked;
    parked.start();
    const pid_t threads[] = {parked.thread()};
    ASSERT_TRUE(Kernel::ThreadStopper::stop(threads, 1));
    pulsecrash_frame_cursor cursor;
    const pulsecrash_frame_error started = pulsecrash_frame_cursor_thread_init(&cursor, Kernel::Task::self(), parked.thread(), nullptr);
    const Walk result = started == PULSECRASH_FRAME_ESUCCESS ? walk(&cursor, 64) : Walk{};
    Kernel::ThreadStopper::resume();
    parked.stop();

    ASSERT_EQ(started, PULSECRASH_FRAME_ESUCCESS);
    ASSERT_GE(result.pcs.size(), 1u);
    // The thread waits inside the C library, which keeps no frame pointers: the walk ends there cleanly.
    EXPECT_TRUE(result.end == PULSECRASH_FRAME_ENOFRAME || result.end == PULSECRASH_FRAME_EBADFRAME) << result.end;

    // A thread outside a stop has no state to walk.
    EXPECT_EQ(pulsecrash_frame_cursor_thread_init(&cursor, Kernel::Task::self(), parked.thread(), nullptr), PULSECRASH_FRAME_EINTERNAL);
}

}  // namespace
