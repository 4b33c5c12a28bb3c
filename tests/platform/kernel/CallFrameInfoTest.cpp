#include "platform/kernel/CallFrameInfo.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/LoadedImages.h"
#include "tests/platform/kernel/CallFrameTableBuilder.h"

namespace {

using Kernel::UnwindRegisters;
using Kernel::UnwindResult;
using Builder = CallFrameTableBuilder;

constexpr uint8_t kSP = static_cast<uint8_t>(Kernel::kUnwindSP);
constexpr uint8_t kFP = static_cast<uint8_t>(Kernel::kUnwindFP);

// A frame of the table's function: sp and fp in the stack area, whose words are their own addresses
// plus one (so a recovered value tells where it was read).
struct TableFrame {
    std::vector<uint8_t> bytes;
    UnwindRegisters frame;

    explicit TableFrame(const Builder& builder, uint64_t pc, bool exact = true, uint64_t sp = Builder::kStack + 0x20,
                        uint64_t fp = Builder::kStack + 0x40)
        : bytes(builder.bytes())
    {
        for (uint64_t at = Builder::kStack; at + 8 <= Builder::kBase + Builder::kSize; at += 8) {
            const uint64_t word = at + 1;
            memcpy(bytes.data() + (at - Builder::kBase), &word, 8);
        }
        frame.set(Kernel::kUnwindPC, pc);
        frame.set(Kernel::kUnwindSP, sp);
        frame.set(Kernel::kUnwindFP, fp);
        frame.pcIsExact = exact;
    }

    UnwindResult step(UnwindRegisters* caller) const
    {
        const auto task = Kernel::Task::buffer(Builder::kBase, bytes.data(), bytes.size());
        return Kernel::stepByCallFrameInfo(task, Builder::kBase, frame, caller);
    }
};

// A prologue (push fp; fp = sp), a body, and an epilogue between remember and restore.
std::vector<uint8_t> standardProgram()
{
    return {
        0x41,                          // at +1:
        0x0e, 16,                      //   CFA = sp + 16
        static_cast<uint8_t>(0x80 | kFP), 2,   //   fp at CFA - 16
        0x43,                          // at +4:
        0x0d, kFP,                     //   CFA = fp + 16
        0x4c,                          // at +16:
        0x0a,                          //   remember
        0x0c, kSP, 8,                  //   CFA = sp + 8
        0xc0 | kFP,                    //   fp as at entry
        0x41,                          // at +17:
        0x0b,                          //   restore: CFA = fp + 16 again
    };
}

TEST(CallFrameInfo, EachRowOfAFunctionGivesItsCaller)
{
    Builder builder;
    builder.frameProgram = standardProgram();
    constexpr uint64_t sp = Builder::kStack + 0x20, fp = Builder::kStack + 0x40;
    struct Case {
        const char* name;
        uint64_t offset;
        bool exact;
        uint64_t cfa;
        bool fpSaved;
    };
    const Case cases[] = {
        {"entry", 0, true, sp + 8, false},
        {"a return address at entry + 1 is looked up at the entry", 1, false, sp + 8, false},
        {"after the push", 1, true, sp + 16, true},
        {"in the body", 8, true, fp + 16, true},
        {"in the epilogue", 16, true, sp + 8, false},
        {"after restore", 17, true, fp + 16, true},
        {"last byte", Builder::kFunctionLength - 1, true, fp + 16, true},
    };
    for (const Case& c : cases) {
        const TableFrame table(builder, Builder::kFunction + c.offset, c.exact);
        UnwindRegisters caller;
        ASSERT_EQ(table.step(&caller), UnwindResult::ok) << "case " << c.name;
        EXPECT_EQ(caller.value[Kernel::kUnwindSP], c.cfa) << "case " << c.name;
        EXPECT_EQ(caller.value[Kernel::kUnwindPC], c.cfa - 8 + 1) << "case " << c.name;
        EXPECT_EQ(caller.value[Kernel::kUnwindFP], c.fpSaved ? c.cfa - 16 + 1 : fp) << "case " << c.name;
        EXPECT_FALSE(caller.pcIsExact) << "case " << c.name;
    }
}

TEST(CallFrameInfo, PcsOutsideEveryEntryAreNotCovered)
{
    Builder builder;
    builder.frameProgram = standardProgram();
    UnwindRegisters caller;
    EXPECT_EQ(TableFrame(builder, Builder::kFunction - 1).step(&caller), UnwindResult::notCovered);
    EXPECT_EQ(TableFrame(builder, Builder::kFunction + Builder::kFunctionLength).step(&caller), UnwindResult::notCovered);
    // A return address just past the function belongs to it (a call as its last instruction).
    EXPECT_EQ(TableFrame(builder, Builder::kFunction + Builder::kFunctionLength, false).step(&caller), UnwindResult::ok);
}

TEST(CallFrameInfo, AnUndefinedReturnAddressEndsTheStack)
{
    Builder builder;
    builder.frameProgram = {0x07, Builder::kReturnAddressRegister};
    UnwindRegisters caller;
    EXPECT_EQ(TableFrame(builder, Builder::kFunction).step(&caller), UnwindResult::endOfStack);
}

#if defined(__x86_64__)
TEST(CallFrameInfo, TheProcedureLinkageTablesExpressionIsEvaluated)
{
    // CFA = rsp + 8, plus 8 more in the second half of each 16-byte slot.
    Builder builder;
    builder.frameProgram = {0x0f, 11, 0x77, 8, 0x80, 0, 0x3f, 0x1a, 0x3b, 0x2a, 0x33, 0x24, 0x22};
    constexpr uint64_t sp = Builder::kStack + 0x20;
    for (uint64_t offset : {0u, 10u, 11u, 15u}) {
        UnwindRegisters caller;
        ASSERT_EQ(TableFrame(builder, Builder::kFunction + offset).step(&caller), UnwindResult::ok) << "offset " << offset;
        EXPECT_EQ(caller.value[Kernel::kUnwindSP], sp + (offset >= 11 ? 16 : 8)) << "offset " << offset;
    }
}
#endif

// Damaged tables end a step with a result (the buffer task reports every read outside it, which the
// sanitizers would catch as well), never with a fault or a loop.
TEST(CallFrameInfo, DamagedTablesGiveAResultNeverAFault)
{
    struct Case {
        const char* name;
        void (*spoil)(Builder&);
        UnwindResult expected;
    };
    const Case cases[] = {
        {"unknown table version", [](Builder& b) { b.version = 2; }, UnwindResult::invalid},
        {"unsearchable table encoding", [](Builder& b) { b.tableEncoding = 0x03; }, UnwindResult::unsupported},
        {"entry count beyond the bytes", [](Builder& b) { b.entryCount = 1u << 20; }, UnwindResult::unreadable},
        {"absurd entry count", [](Builder& b) { b.entryCount = 0x7fffffff; }, UnwindResult::invalid},
        {"FDE longer than anything", [](Builder& b) { b.frameLength = 0xfffffff0; }, UnwindResult::invalid},
        {"CIE pointer into the void", [](Builder& b) { b.commonPointerShift = 0x100000; }, UnwindResult::invalid},
        {"CIE pointer to the middle of a record", [](Builder& b) { b.commonPointerShift = -4; }, UnwindResult::invalid},
        {"augmentation without its end", [](Builder& b) { b.augmentation = {'z', 'R', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}; },
         UnwindResult::unsupported},
        {"augmentation of another kind", [](Builder& b) { b.augmentation = {'e', 'h'}; }, UnwindResult::unsupported},
        {"remembered states beyond the bound", [](Builder& b) { b.frameProgram = std::vector<uint8_t>(9, 0x0a); }, UnwindResult::invalid},
        {"restore without remember", [](Builder& b) { b.frameProgram = {0x0b}; }, UnwindResult::invalid},
        {"unknown instruction", [](Builder& b) { b.frameProgram = {0x3f}; }, UnwindResult::unsupported},
        {"number cut off at the end", [](Builder& b) { b.frameProgram = {0x0c, 0x87}; b.frameLength = 14; }, UnwindResult::invalid},
        {"CFA in a register the frame lacks", [](Builder& b) { b.frameProgram = {0x0c, 3, 8}; }, UnwindResult::invalid},
        {"saved register outside memory", [](Builder& b) { b.frameProgram = {0x0e, 0x80, 0x80, 0x04}; }, UnwindResult::unreadable},
        {"expression short of operands", [](Builder& b) { b.frameProgram = {0x0f, 1, 0x22}; }, UnwindResult::invalid},
        {"expression loading from nowhere", [](Builder& b) { b.frameProgram = {0x0f, 2, 0x30, 0x06}; }, UnwindResult::unreadable},
        {"expression dividing by zero", [](Builder& b) { b.frameProgram = {0x0f, 3, 0x31, 0x30, 0x1b}; }, UnwindResult::invalid},
        {"expression beyond its record", [](Builder& b) { b.frameProgram = {0x0f, 0x40}; }, UnwindResult::invalid},
        {"a step that stays in place", [](Builder& b) { b.commonProgram = {0x0c, kSP, 0}, b.frameProgram = {}; }, UnwindResult::invalid},
    };
    for (const Case& c : cases) {
        Builder builder;
        builder.frameProgram = standardProgram();
        c.spoil(builder);
        UnwindRegisters caller;
        EXPECT_EQ(TableFrame(builder, Builder::kFunction + 8).step(&caller), c.expected) << "case " << c.name;
    }
}

// The images of this process with their tables, found as a crash engine's list would find them.
struct ImageTable {
    uint64_t start;
    uint64_t end;
    uint64_t header;
};
std::vector<ImageTable> imageTables;

bool findTable(uint64_t pc, void*, uint64_t* header)
{
    for (const ImageTable& image : imageTables) {
        if (pc >= image.start && pc < image.end) {
            *header = image.header;
            return true;
        }
    }
    return false;
}

// The frames a walk by the unwind tables alone found, from inside the trap's handler (the stack it walks
// is gone once the handler returns): each pc, and whether it is the instruction that ran.
struct Walked {
    uint64_t pc;
    bool exact;
};
Walked walked[64];
int walkedCount = 0;
bool walkedThroughSignalReturn = false;

void walkByTables(const ucontext_t& context)
{
    UnwindRegisters frame;
    Kernel::unwindRegistersFromMachineContext(context.uc_mcontext, &frame);
    const auto task = Kernel::Task::self();
    walkedCount = 0;
    walkedThroughSignalReturn = false;
    while (walkedCount < 64) {
        const uint64_t pc = frame.value[Kernel::kUnwindPC];
        walked[walkedCount++] = {pc, frame.pcIsExact};
        walkedThroughSignalReturn = walkedThroughSignalReturn || Kernel::isSignalReturn(task, pc);
        UnwindRegisters caller;
        if (Kernel::stepByUnwindTables(task, frame, findTable, nullptr, &caller) != UnwindResult::ok) break;
        frame = caller;
    }
}

// The symbol names of the walked frames.
std::vector<std::string> walkedNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < walkedCount; ++i) {
        Dl_info info{};
        const auto address = reinterpret_cast<void*>(walked[i].exact ? walked[i].pc : walked[i].pc - 1);
        names.push_back(dladdr(address, &info) != 0 && info.dli_sname ? info.dli_sname : "?");
    }
    return names;
}

volatile sig_atomic_t trapped = 0;

void saveTrapContext(int, siginfo_t*, void* context)
{
    walkByTables(*static_cast<const ucontext_t*>(context));
    trapped = 1;
#if defined(__aarch64__)
    static_cast<ucontext_t*>(context)->uc_mcontext.pc += 4;   // past the breakpoint
#endif
}

extern "C" [[gnu::noinline, gnu::visibility("default")]] void trx_cfi_trap()
{
#if defined(__x86_64__)
    asm volatile("int3");
#else
    asm volatile("brk #0");
#endif
}

extern "C" [[gnu::noinline, gnu::visibility("default")]] int trx_cfi_compare(const void* a, const void* b)
{
    if (trapped == 0) trx_cfi_trap();
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

// qsort lies in the C library, which keeps no frame pointer: only its call-frame information leads back
// from the comparator to this function.
extern "C" [[gnu::noinline, gnu::visibility("default")]] int trx_cfi_sort_through_the_c_library()
{
    int values[] = {3, 1, 2};
    qsort(values, 3, sizeof values[0], trx_cfi_compare);
    return values[0];
}

void onUser1(int)
{
    trx_cfi_trap();
}

// A signal raised here runs its handler on this stack; the handler returns through the kernel's
// trampoline.
extern "C" [[gnu::noinline, gnu::visibility("default")]] int trx_cfi_raise_a_signal()
{
    raise(SIGUSR1);
    return trapped;
}

class CallFrameInfoWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        imageTables.clear();
        for (const Kernel::LoadedImage& image : Kernel::LoadedImages::images())
            imageTables.push_back({image.facts.headerAddress, image.facts.headerAddress + image.facts.textSize, image.facts.ehFrameHeader});
        trapped = 0;
        struct sigaction action{};
        action.sa_sigaction = saveTrapContext;
        action.sa_flags = SA_SIGINFO;
        ASSERT_EQ(sigaction(SIGTRAP, &action, &beforeTrap_), 0);
        struct sigaction user{};
        user.sa_handler = onUser1;
        ASSERT_EQ(sigaction(SIGUSR1, &user, &beforeUser_), 0);
    }
    void TearDown() override
    {
        sigaction(SIGTRAP, &beforeTrap_, nullptr);
        sigaction(SIGUSR1, &beforeUser_, nullptr);
    }

private:
    struct sigaction beforeTrap_{};
    struct sigaction beforeUser_{};
};

bool contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(CallFrameInfoWalk, AWalkGoesThroughTheCLibraryToItsCaller)
{
    EXPECT_EQ(trx_cfi_sort_through_the_c_library(), 1);
    ASSERT_EQ(trapped, 1);
    const std::vector<std::string> names = walkedNames();
    EXPECT_EQ(names.front(), "trx_cfi_trap") << ::testing::PrintToString(names);
    EXPECT_TRUE(contains(names, "trx_cfi_compare")) << ::testing::PrintToString(names);
    EXPECT_TRUE(contains(names, "trx_cfi_sort_through_the_c_library")) << ::testing::PrintToString(names);
}

TEST_F(CallFrameInfoWalk, AWalkGoesOnBelowASignalHandler)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds an asynchronous signal back and runs its handler from its own runtime with
    // every signal blocked: there is no kernel return trampoline to walk through, and the breakpoint's
    // trap, blocked, ends the process.
    GTEST_SKIP() << "not applicable under ThreadSanitizer: it delivers SIGUSR1 itself, not through the kernel's trampoline";
#endif
    EXPECT_EQ(trx_cfi_raise_a_signal(), 1);
    ASSERT_EQ(trapped, 1);
    const std::vector<std::string> names = walkedNames();
    EXPECT_TRUE(walkedThroughSignalReturn) << ::testing::PrintToString(names);
    EXPECT_TRUE(contains(names, "trx_cfi_raise_a_signal")) << ::testing::PrintToString(names);
}

}  // namespace
