/*
 * Tests pulsecrash_thread_state, a thread's register set. Each state is first bound to a CPU type
 * with pulsecrash_thread_state_init, or filled from a signal's machine context or from the calling
 * thread. Registers are then set and read by index, and has_reg tells set registers from unset
 * ones. architectures() holds the expected register tables for ARM, ARM64 and x86_64: names in
 * index order, widths, DWARF numbers and the callee-saved set, and the first test checks each type
 * against them. The other tests check width truncation, refusal of an unknown CPU type, a signal
 * handler's context filling every register, and pulsecrash_thread_state_current capturing its
 * caller.
 */
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashThreadState.h"
#include "platform/kernel/MachCPU.h"

namespace {

// gregSize is the width of a general register in bytes. calleeSaved lists, in any order, the
// indices that survive clear_volatile_regs.
struct ArchitectureCase {
    const char* name;
    int32_t cpuType;
    size_t count;
    size_t gregSize;
    std::vector<std::string> names;
    std::vector<uint32_t> calleeSaved;
    // (index, DWARF number) pairs, and indices without one.
    std::vector<std::pair<uint32_t, uint64_t>> dwarf;
    std::vector<uint32_t> noDwarf;
};

const std::vector<ArchitectureCase>& architectures()
{
    // Built once, on first call. The dwarf pairs read as (index, number): on ARM, index 0 (pc) is
    // DWARF 15 and index 15 (lr) is 14; on ARM64, index 32 (lr) is 30; on x86_64, index 17
    // (rflags) is 49.
    static const std::vector<ArchitectureCase> cases = {
        {"ARM", Kernel::kMachCPUTypeARM, 17, 4,
         {"pc", "r7", "sp", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r8", "r9", "r10", "r11", "r12", "lr", "cpsr"},
         {1, 7, 8, 9, 10, 12, 13},
         {{0, 15}, {1, 7}, {2, 13}, {3, 0}, {9, 6}, {10, 8}, {14, 12}, {15, 14}},
         {16}},
        {"ARM64", Kernel::kMachCPUTypeARM64, 34, 8,
         {"pc", "fp", "sp", "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13",
          "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28", "lr", "cpsr"},
         {22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         {{1, 29}, {2, 31}, {3, 0}, {31, 28}, {32, 30}},
         {0, 33}},
        {"x86_64", Kernel::kMachCPUTypeX86_64, 21, 8,
         {"rip", "rbp", "rsp", "rax", "rbx", "rcx", "rdx", "rdi", "rsi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15",
          "rflags", "cs", "fs", "gs"},
         {1, 4, 13, 14, 15, 16},
         {{0, 16}, {1, 6}, {2, 7}, {3, 0}, {4, 3}, {5, 2}, {6, 1}, {7, 5}, {8, 4}, {9, 8}, {16, 15}, {17, 49}, {18, 51}, {19, 54}, {20, 55}},
         {}},
    };
    return cases;
}

TEST(ThreadState, EachArchitectureNamesCountsAndMapsItsRegisters)
{
    for (const ArchitectureCase& c : architectures()) {
        pulsecrash_thread_state state;
        ASSERT_EQ(pulsecrash_thread_state_init(&state, c.cpuType), PULSECRASH_ESUCCESS) << "case " << c.name;
        EXPECT_EQ(pulsecrash_thread_state_get_reg_count(&state), c.count) << "case " << c.name;
        EXPECT_EQ(pulsecrash_thread_state_get_greg_size(&state), c.gregSize) << "case " << c.name;
        // The stack grows toward lower addresses on all three architectures.
        EXPECT_EQ(pulsecrash_thread_state_get_stackdir(&state), PULSECRASH_STACK_DIRECTION_DOWN) << "case " << c.name;
        for (uint32_t i = 0; i < c.count; ++i) EXPECT_STREQ(pulsecrash_thread_state_get_reg_name(&state, i), c.names[i].c_str()) << "case " << c.name;

        // Each mapping is checked both ways, so the register-to-DWARF and DWARF-to-register tables
        // must be exact inverses for the listed pairs.
        for (const auto& [index, number] : c.dwarf) {
            uint64_t dwarf = 0;
            ASSERT_TRUE(pulsecrash_thread_state_map_reg_to_dwarf(&state, index, &dwarf)) << "case " << c.name << " " << index;
            EXPECT_EQ(dwarf, number) << "case " << c.name << " " << index;
            uint32_t back = 0;
            ASSERT_TRUE(pulsecrash_thread_state_map_dwarf_to_reg(&state, number, &back)) << "case " << c.name << " " << number;
            EXPECT_EQ(back, index) << "case " << c.name;
        }
        // Registers with no DWARF number refuse the mapping: cpsr on ARM, and pc and cpsr on
        // ARM64. The x86_64 table lists no such register.
        for (uint32_t index : c.noDwarf) {
            uint64_t dwarf = 0;
            EXPECT_FALSE(pulsecrash_thread_state_map_reg_to_dwarf(&state, index, &dwarf)) << "case " << c.name << " " << index;
        }

        // Every register set is valid; clearing the volatile ones keeps exactly the callee-saved set.
        for (uint32_t i = 0; i < c.count; ++i) pulsecrash_thread_state_set_reg(&state, i, 0x100000000ull + i);
        // Every register was set first, so an index missing afterwards can only come from the
        // clear, not from a register that was never set.
        pulsecrash_thread_state_clear_volatile_regs(&state);
        std::vector<uint32_t> kept;
        for (uint32_t i = 0; i < c.count; ++i) {
            if (pulsecrash_thread_state_has_reg(&state, i)) kept.push_back(i);
        }
        std::vector<uint32_t> expected = c.calleeSaved;
        // Sorted because kept is collected in ascending index order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected) << "case " << c.name;
    }
}

TEST(ThreadState, RegistersKeepTheirWidthAndAnUnknownProcessorIsRefused)
{
    pulsecrash_thread_state state;
    ASSERT_EQ(pulsecrash_thread_state_init(&state, Kernel::kMachCPUTypeARM), PULSECRASH_ESUCCESS);
    // A fresh state has no register set, and reading an unset register gives 0.
    EXPECT_FALSE(pulsecrash_thread_state_has_reg(&state, 0));
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 0), 0u);
    pulsecrash_thread_state_set_reg(&state, 0, 0x1234567887654321ull);
    // ARM registers are 4 bytes wide, so only the low 32 bits are kept: 0x1234567887654321 reads
    // back as 0x87654321.
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 0), 0x87654321u);

    ASSERT_EQ(pulsecrash_thread_state_init(&state, Kernel::kMachCPUTypeARM64), PULSECRASH_ESUCCESS);
    // On ARM64, cpsr (index 33) stays 32 bits wide, so 0x1ffffffff reads back as 0xffffffff.
    pulsecrash_thread_state_set_reg(&state, 33, 0x1ffffffffull);
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 33), 0xffffffffu);
    // lr (index 32), by contrast, keeps all 64 bits.
    pulsecrash_thread_state_set_reg(&state, 32, 0x1ffffffffull);
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 32), 0x1ffffffffull);

    // A CPU type outside the three tables is refused with ENOTSUP.
    EXPECT_EQ(pulsecrash_thread_state_init(&state, 18), PULSECRASH_ENOTSUP);
}

// Written by the handler and read once raise returns; it is global because the handler has no
// other way to reach the test's state.
mcontext_t signalContext;
void saveContext(int, siginfo_t*, void* userContext)
{
    // Copies the machine context out, since the ucontext it lives in belongs to the handler's
    // invocation.
    signalContext = static_cast<ucontext_t*>(userContext)->uc_mcontext;
}

TEST(ThreadState, ASignalsMachineContextFillsEveryRegister)
{
    struct sigaction action{}, previous{};
    action.sa_sigaction = saveContext;
    action.sa_flags = SA_SIGINFO;
    // SA_SIGINFO makes the kernel call the three-argument handler, which is what delivers the
    // ucontext.
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    // raise delivers the signal to this thread before it returns, so signalContext is filled by
    // the next line. The previous handler is put back right after.
    raise(SIGUSR2);
    sigaction(SIGUSR2, &previous, nullptr);

    pulsecrash_thread_state state;
    pulsecrash_thread_state_ucontext_init(&state, &signalContext);
    const size_t count = pulsecrash_thread_state_get_reg_count(&state);
    // A machine context gives every register a value, unlike the partly set states checked above.
    for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(pulsecrash_thread_state_has_reg(&state, i)) << i;
#if defined(__x86_64__)
    EXPECT_EQ(count, 21u);
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 0), static_cast<uint64_t>(signalContext.gregs[REG_RIP]));
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 1), static_cast<uint64_t>(signalContext.gregs[REG_RBP]));
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 2), static_cast<uint64_t>(signalContext.gregs[REG_RSP]));
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 17), static_cast<uint64_t>(signalContext.gregs[REG_EFL]));
    // Index 18 (cs) comes from the low 16 bits of the packed segment word.
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 18), static_cast<uint64_t>(signalContext.gregs[REG_CSGSFS]) & 0xffff);
#else
    EXPECT_EQ(count, 34u);
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 0), signalContext.pc);
    // ARM64 keeps its frame pointer in x29, which is index 1 here.
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 1), signalContext.regs[29]);
#endif
    // The interrupted stack is this one.
    const int local = 0;
    const uint64_t here = reinterpret_cast<uintptr_t>(&local);
    // The tolerance of 1 << 20 bytes (1 MiB) allows for the handler's frames and whatever stack
    // the test itself used.
    EXPECT_NEAR(static_cast<double>(pulsecrash_thread_state_get_reg(&state, 2)), static_cast<double>(here), 1 << 20);
}

struct Captured {
    pulsecrash_thread_state state;
    int calls = 0;
};

// Copies the state out so it can be read after pulsecrash_thread_state_current returns. It answers
// EINVAL, which the test expects to come back unchanged from captureHere.
pulsecrash_async_error keepState(pulsecrash_thread_state* state, void* context)
{
    auto* captured = static_cast<Captured*>(context);
    captured->state = *state;
    ++captured->calls;
    return PULSECRASH_EINVAL;
}

struct CaptureSite {
    uintptr_t framePointer = 0;
    uintptr_t stackPointerAbove = 0;
    uintptr_t functionStart = 0;
};

// Kept out of line so it has a frame of its own, whose frame address and function start can be
// compared with the captured state.
[[gnu::noinline]] pulsecrash_async_error captureHere(Captured* captured, CaptureSite* site)
{
    site->framePointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    site->functionStart = reinterpret_cast<uintptr_t>(&captureHere);
    const pulsecrash_async_error result = pulsecrash_thread_state_current(keepState, captured);
    const int local = 0;
    site->stackPointerAbove = reinterpret_cast<uintptr_t>(&local);
    return result;
}

TEST(ThreadState, TheCallingThreadIsCapturedAsItsCallerStandsAfterTheCall)
{
    Captured captured;
    CaptureSite site;
    EXPECT_EQ(captureHere(&captured, &site), PULSECRASH_EINVAL);
    ASSERT_EQ(captured.calls, 1);
    const pulsecrash_thread_state& state = captured.state;
    const size_t count = pulsecrash_thread_state_get_reg_count(&state);
    for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(pulsecrash_thread_state_has_reg(&state, i)) << i;
    // Register 1 (the frame pointer) holds captureHere's own frame address, so the state is that
    // of the code that called pulsecrash_thread_state_current.
    EXPECT_EQ(pulsecrash_thread_state_get_reg(&state, 1), site.framePointer);
    const uint64_t pc = pulsecrash_thread_state_get_reg(&state, 0);
    // The pc points inside captureHere, after its start and within 4096 bytes of it: the place
    // where the call returns to.
    EXPECT_GT(pc, site.functionStart);
    EXPECT_LT(pc, site.functionStart + 4096);
    // The caller's stack pointer lies below its frame pointer, within its frame.
    const uint64_t sp = pulsecrash_thread_state_get_reg(&state, 2);
    // The stack pointer lies at or below the frame pointer, and less than 4096 bytes below it.
    EXPECT_LE(sp, site.framePointer);
    EXPECT_GT(sp + 4096, site.framePointer);
}

}  // namespace
