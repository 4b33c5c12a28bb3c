#include <csignal>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXBinaryImages.h"
#include "crashreporting/BBXCrashHandler/BBXUnwind.h"
#include "platform/kernel/LoadedImages.h"

namespace {

constexpr uint64_t kBase = 0x10000;

// A stack of frame records in a buffer task at kBase: record i lies at kBase + 16 * i.
class Stack {
public:
    explicit Stack(size_t records) : words_(2 * records, 0) {}
    // Record `index`: the caller's frame pointer (a record index, or -1 for 0) and the return address.
    void record(size_t index, long next, uint64_t returnAddress)
    {
        words_[2 * index] = next < 0 ? 0 : kBase + 16 * static_cast<uint64_t>(next);
        words_[2 * index + 1] = returnAddress;
    }
    Kernel::Task task() const { return Kernel::Task::buffer(kBase, words_.data(), words_.size() * 8); }

private:
    std::vector<uint64_t> words_;
};

size_t registerIndex(const char* name)
{
    for (size_t i = 0; i < kBBXRegisterCount; ++i) {
        if (std::strcmp(BBXRegisterName(i), name) == 0) return i;
    }
    return kBBXRegisterCount;
}

#if defined(__x86_64__)
constexpr const char* kPCName = "rip";
constexpr const char* kFPName = "rbp";
#else
constexpr const char* kPCName = "pc";
constexpr const char* kFPName = "fp";
#endif

std::vector<uint64_t> walk(const Kernel::Task& task, uint64_t pc, uint64_t fp, uint64_t lr = 0)
{
    BBXThreadState state;
    state.registers[registerIndex(kPCName)] = pc;
    state.registers[registerIndex(kFPName)] = fp;
    BBXUnwindCursor cursor;
    EXPECT_TRUE(BBXUnwindInit(&cursor, &state, &task));
    cursor.lr = lr;   // where the processor has a link register, it comes from the state
    std::vector<uint64_t> frames;
    while (BBXUnwindStep(&cursor)) frames.push_back(BBXUnwindGetPC(&cursor));
    return frames;
}

TEST(BBXUnwind, AWalkFollowsTheFrameRecordsUntilOneEndsIt)
{
    struct Case {
        const char* name;
        uint64_t fp;
        uint64_t lr;
        std::vector<uint64_t> expected;
    };
    Stack stack(8);
    stack.record(0, 1, 0xa0);
    stack.record(1, 2, 0xa1);
    stack.record(2, -1, 0xa2);   // caller's frame pointer 0: the walk ends without it
    stack.record(3, 4, 0);       // return address 0
    stack.record(4, 5, 0xa4);
    const Case cases[] = {
        {"a chain", kBase, 0, {0x1, 0xa0, 0xa1}},
        {"a leaf with its link register", kBase, 0x77, {0x1, 0x77, 0xa0, 0xa1}},
        {"frame pointer 0", 0, 0, {0x1}},
        {"an unreadable frame pointer", 0x900000, 0, {0x1}},
        {"a zero return address", kBase + 48, 0, {0x1}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(stack.task(), 0x1, c.fp, c.lr), c.expected) << "case " << c.name;
}

TEST(BBXUnwind, AChainThatLoopsStopsAfter511Frames)
{
    Stack stack(2);
    stack.record(0, 1, 0xb0);
    stack.record(1, 0, 0xb1);
    const std::vector<uint64_t> frames = walk(stack.task(), 0x1, kBase);
    EXPECT_EQ(frames.size(), 511u);
    EXPECT_EQ(BBXUnwindInit(nullptr, nullptr, nullptr), false);
}

// A real signal's context: the registers of the handler's caller and a walk through its stack.
BBXThreadState captured;
volatile sig_atomic_t capturedOnce = 0;

void captureHandler(int, siginfo_t*, void* context)
{
    auto* user = static_cast<ucontext_t*>(context);
    BBXThreadStateFromMachineContext(&user->uc_mcontext, &captured);
    capturedOnce = 1;
#if defined(__aarch64__)
    user->uc_mcontext.pc += 4;   // past the breakpoint
#endif
}

// A breakpoint in this program's own code (the C library keeps no frame pointers to walk from).
[[gnu::noinline]] void raiseInAKnownFunction()
{
#if defined(__x86_64__)
    asm volatile("int3");
#else
    asm volatile("brk #0");
#endif
}

TEST(BBXUnwind, ASignalsContextWalksBackThroughItsCallers)
{
    struct sigaction action{};
    action.sa_sigaction = captureHandler;
    action.sa_flags = SA_SIGINFO;
    struct sigaction before{};
    ASSERT_EQ(sigaction(SIGTRAP, &action, &before), 0);
    raiseInAKnownFunction();
    sigaction(SIGTRAP, &before, nullptr);
    ASSERT_EQ(capturedOnce, 1);
    EXPECT_NE(BBXThreadStatePC(captured), 0u);
    EXPECT_NE(BBXThreadStateFP(captured), 0u);
    EXPECT_NE(BBXThreadStateSP(captured), 0u);

    const Kernel::Task self = Kernel::Task::self();
    BBXUnwindCursor cursor;
    ASSERT_TRUE(BBXUnwindInit(&cursor, &captured, &self));
    std::vector<uint64_t> frames;
    while (BBXUnwindStep(&cursor)) frames.push_back(BBXUnwindGetPC(&cursor));
    // The walk passes through this test's own code.
    const auto test = reinterpret_cast<uint64_t>(&raiseInAKnownFunction);
    bool throughTheTest = false;
    for (uint64_t pc : frames) throughTheTest = throughTheTest || (pc > test && pc < test + 256);
    EXPECT_GT(frames.size(), 2u);
    EXPECT_TRUE(throughTheTest);
}

}  // namespace
