/*
 * Keeps one thread's registers in a union record and reaches them through a per-architecture
 * table. The table gives each index a name, a DWARF number, a callee-saved flag, and a byte offset
 * and width inside the union. The record's flavor selects the table, so every accessor first calls
 * tableOf and treats an unknown flavor as having no registers. A bitmask, valid_regs, marks which
 * indices hold real values: the fill routines set every bit, set_reg sets one, and the clear
 * routines remove bits.
 */
#include "analytics/crashcapture/PulseCrashThreadState.h"

#include <cstddef>
#include <iterator>

#include "platform/kernel/MachCPU.h"
#include "platform/kernel/ThreadStopper.h"

namespace {

// One register's entry; its index in the table is the register number the public accessors take.
struct RegisterInfo {
    const char* name;
    // DWARF register number; -1 for none.
    int32_t dwarf;
    bool calleeSaved;
    // Position and width of the register in its architecture's record.
    uint16_t offset;
    uint8_t width;
};

// Each macro expands to the two trailing initializers, offset and width: 4 bytes for 32-bit ARM, 8
// for the 64-bit records.
#define ARM32(field) static_cast<uint16_t>(offsetof(pulsecrash_arm_thread_state32, field)), 4
#define ARM64(field) static_cast<uint16_t>(offsetof(pulsecrash_arm_thread_state64, field)), 8
#define X86(field) static_cast<uint16_t>(offsetof(pulsecrash_x86_thread_state64, field)), 8

// Row order fixes the register numbers: pc, frame pointer and sp come first on every architecture,
// so indices 0 to 2 mean the same everywhere.
constexpr RegisterInfo kARM32[] = {
    {"pc", 15, false, ARM32(pc)},     {"r7", 7, true, ARM32(r[7])},     {"sp", 13, false, ARM32(sp)},
    {"r0", 0, false, ARM32(r[0])},    {"r1", 1, false, ARM32(r[1])},    {"r2", 2, false, ARM32(r[2])},
    {"r3", 3, false, ARM32(r[3])},    {"r4", 4, true, ARM32(r[4])},     {"r5", 5, true, ARM32(r[5])},
    {"r6", 6, true, ARM32(r[6])},     {"r8", 8, true, ARM32(r[8])},     {"r9", 9, false, ARM32(r[9])},
    {"r10", 10, true, ARM32(r[10])},  {"r11", 11, true, ARM32(r[11])},  {"r12", 12, false, ARM32(r[12])},
    {"lr", 14, false, ARM32(lr)},     {"cpsr", -1, false, ARM32(cpsr)},
};

// cpsr is written out by hand with width 4 because the ARM64 record holds it as a 32-bit field.
// Here pc and cpsr have no DWARF number (-1).
constexpr RegisterInfo kARM64[] = {
    {"pc", -1, false, ARM64(pc)},     {"fp", 29, false, ARM64(fp)},     {"sp", 31, false, ARM64(sp)},
    {"x0", 0, false, ARM64(x[0])},    {"x1", 1, false, ARM64(x[1])},    {"x2", 2, false, ARM64(x[2])},
    {"x3", 3, false, ARM64(x[3])},    {"x4", 4, false, ARM64(x[4])},    {"x5", 5, false, ARM64(x[5])},
    {"x6", 6, false, ARM64(x[6])},    {"x7", 7, false, ARM64(x[7])},    {"x8", 8, false, ARM64(x[8])},
    {"x9", 9, false, ARM64(x[9])},    {"x10", 10, false, ARM64(x[10])}, {"x11", 11, false, ARM64(x[11])},
    {"x12", 12, false, ARM64(x[12])}, {"x13", 13, false, ARM64(x[13])}, {"x14", 14, false, ARM64(x[14])},
    {"x15", 15, false, ARM64(x[15])}, {"x16", 16, false, ARM64(x[16])}, {"x17", 17, false, ARM64(x[17])},
    {"x18", 18, false, ARM64(x[18])}, {"x19", 19, true, ARM64(x[19])},  {"x20", 20, true, ARM64(x[20])},
    {"x21", 21, true, ARM64(x[21])},  {"x22", 22, true, ARM64(x[22])},  {"x23", 23, true, ARM64(x[23])},
    {"x24", 24, true, ARM64(x[24])},  {"x25", 25, true, ARM64(x[25])},  {"x26", 26, true, ARM64(x[26])},
    {"x27", 27, true, ARM64(x[27])},  {"x28", 28, true, ARM64(x[28])},  {"lr", 30, false, ARM64(lr)},
    {"cpsr", -1, false, static_cast<uint16_t>(offsetof(pulsecrash_arm_thread_state64, cpsr)), 4},
};

// DWARF numbers follow the psABI order, which differs from the table order: rip is index 0 but
// DWARF 16, and rbx is index 4 but DWARF 3.
constexpr RegisterInfo kX86_64[] = {
    {"rip", 16, false, X86(rip)},     {"rbp", 6, true, X86(rbp)},       {"rsp", 7, false, X86(rsp)},
    {"rax", 0, false, X86(rax)},      {"rbx", 3, true, X86(rbx)},       {"rcx", 2, false, X86(rcx)},
    {"rdx", 1, false, X86(rdx)},      {"rdi", 5, false, X86(rdi)},      {"rsi", 4, false, X86(rsi)},
    {"r8", 8, false, X86(r8)},        {"r9", 9, false, X86(r9)},        {"r10", 10, false, X86(r10)},
    {"r11", 11, false, X86(r11)},     {"r12", 12, true, X86(r12)},      {"r13", 13, true, X86(r13)},
    {"r14", 14, true, X86(r14)},      {"r15", 15, true, X86(r15)},      {"rflags", 49, false, X86(rflags)},
    {"cs", 51, false, X86(cs)},       {"fs", 54, false, X86(fs)},       {"gs", 55, false, X86(gs)},
};

#undef ARM32
#undef ARM64
#undef X86

struct RegisterTable {
    const RegisterInfo* registers;
    size_t count;
};

// Flavor 0, as in a state that never passed through setLayout, gives an empty table, so every
// indexed accessor below rejects every index.
RegisterTable tableOf(const pulsecrash_thread_state* state)
{
    switch (state->thread_state.flavor) {
    case PULSECRASH_ARM_THREAD_STATE32: return {kARM32, std::size(kARM32)};
    case PULSECRASH_ARM_THREAD_STATE64: return {kARM64, std::size(kARM64)};
    case PULSECRASH_X86_THREAD_STATE64: return {kX86_64, std::size(kX86_64)};
    default: return {nullptr, 0};
    }
}

// All union members start at the same address, so an offset taken within any one record can be
// added to the address of ts_64.
unsigned char* registerBytes(pulsecrash_thread_state* state, const RegisterInfo& info)
{
    return reinterpret_cast<unsigned char*>(&state->thread_state.ts_64) + info.offset;
}

const unsigned char* registerBytes(const pulsecrash_thread_state* state, const RegisterInfo& info)
{
    return reinterpret_cast<const unsigned char*>(&state->thread_state.ts_64) + info.offset;
}

// Zeroes the whole state first, so valid_regs starts at 0 and no bytes from an earlier flavor show
// through the union.
void setLayout(pulsecrash_thread_state* state, int32_t flavor, int32_t count, uint64_t gregSize)
{
    pulsecrash_async_memset(state, 0, sizeof *state);
    state->stack_direction = PULSECRASH_STACK_DIRECTION_DOWN;
    state->greg_size = gregSize;
    state->thread_state.flavor = flavor;
    state->thread_state.count = count;
}

void markAllValid(pulsecrash_thread_state* state)
{
    const size_t count = tableOf(state).count;
    // The 64 case avoids a shift by the full width, which is undefined. With ARM64's 34 registers
    // the mask is (1 << 34) - 1, bits 0 to 33.
    state->valid_regs = count >= 64 ? ~0ull : (1ull << count) - 1;
}

}  // namespace

// Lays out an empty record for the CPU type; no register is valid until set_reg or a fill routine
// marks it.
pulsecrash_async_error pulsecrash_thread_state_init(pulsecrash_thread_state* state, int32_t cpu_type)
{
    switch (cpu_type) {
    case Kernel::kMachCPUTypeARM64: setLayout(state, PULSECRASH_ARM_THREAD_STATE64, PULSECRASH_ARM_THREAD_STATE64_COUNT, 8); break;
    case Kernel::kMachCPUTypeARM: setLayout(state, PULSECRASH_ARM_THREAD_STATE32, PULSECRASH_ARM_THREAD_STATE32_COUNT, 4); break;
    case Kernel::kMachCPUTypeX86_64: setLayout(state, PULSECRASH_X86_THREAD_STATE64, PULSECRASH_X86_THREAD_STATE64_COUNT, 8); break;
    default: return PULSECRASH_ENOTSUP;
    }
    return PULSECRASH_ESUCCESS;
}

// Reads Linux's machine context by field. Runs in a signal handler.
void pulsecrash_thread_state_ucontext_init(pulsecrash_thread_state* state, const mcontext_t* context)
{
#if defined(__x86_64__)
    setLayout(state, PULSECRASH_X86_THREAD_STATE64, PULSECRASH_X86_THREAD_STATE64_COUNT, 8);
    // Linux keeps the general registers in gregs indexed by REG_* constants, so each one is copied
    // by name rather than by position.
    const greg_t* g = context->gregs;
    pulsecrash_x86_thread_state64& r = state->thread_state.ts_x86_64;
    r.rax = static_cast<uint64_t>(g[REG_RAX]);
    r.rbx = static_cast<uint64_t>(g[REG_RBX]);
    r.rcx = static_cast<uint64_t>(g[REG_RCX]);
    r.rdx = static_cast<uint64_t>(g[REG_RDX]);
    r.rdi = static_cast<uint64_t>(g[REG_RDI]);
    r.rsi = static_cast<uint64_t>(g[REG_RSI]);
    r.rbp = static_cast<uint64_t>(g[REG_RBP]);
    r.rsp = static_cast<uint64_t>(g[REG_RSP]);
    r.r8 = static_cast<uint64_t>(g[REG_R8]);
    r.r9 = static_cast<uint64_t>(g[REG_R9]);
    r.r10 = static_cast<uint64_t>(g[REG_R10]);
    r.r11 = static_cast<uint64_t>(g[REG_R11]);
    r.r12 = static_cast<uint64_t>(g[REG_R12]);
    r.r13 = static_cast<uint64_t>(g[REG_R13]);
    r.r14 = static_cast<uint64_t>(g[REG_R14]);
    r.r15 = static_cast<uint64_t>(g[REG_R15]);
    r.rip = static_cast<uint64_t>(g[REG_RIP]);
    r.rflags = static_cast<uint64_t>(g[REG_EFL]);
    // cs, gs and fs share one word, 16 bits each from the bottom.
    const uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    r.cs = segments & 0xffff;
    r.gs = (segments >> 16) & 0xffff;
    r.fs = (segments >> 32) & 0xffff;
#elif defined(__aarch64__)
    setLayout(state, PULSECRASH_ARM_THREAD_STATE64, PULSECRASH_ARM_THREAD_STATE64_COUNT, 8);
    pulsecrash_arm_thread_state64& r = state->thread_state.ts_64;
    // x0-x28 map one to one; regs[29] and regs[30] are the frame pointer and link register, which
    // the record holds in named fields.
    for (int i = 0; i < 29; ++i) r.x[i] = context->regs[i];
    r.fp = context->regs[29];
    r.lr = context->regs[30];
    r.sp = context->sp;
    r.pc = context->pc;
    // pstate is 64 bits wide in the machine context; the record keeps its low 32.
    r.cpsr = static_cast<uint32_t>(context->pstate);
#else
#error "The machine context of this processor is not read"
#endif
    markAllValid(state);
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_thread_state_mach_thread_init(pulsecrash_thread_state* state, pulsecrash_thread_t thread)
{
    // Null when the thread is not held by a stop in progress; the state is then left as it was.
    const mcontext_t* context = Kernel::ThreadStopper::savedContext(thread);
    if (context == nullptr) return PULSECRASH_EINTERNAL;
    pulsecrash_thread_state_ucontext_init(state, context);
    return PULSECRASH_ESUCCESS;
}

// Called by the capture routine (one per processor, in its folder) with the machine context it laid out
// on its stack. Runs in a signal handler.
extern "C" pulsecrash_async_error pulsecrash_thread_state_current_finish(pulsecrash_current_thread_callback callback, void* context, const mcontext_t* machineContext)
{
    // This lives on this frame, so the pointer handed to the callback is good only until the
    // callback returns.
    pulsecrash_thread_state state;
    pulsecrash_thread_state_ucontext_init(&state, machineContext);
    return callback(&state, context);
}

// The capture routines lay out the machine context by these offsets.
#if defined(__x86_64__)
static_assert(sizeof(mcontext_t) == 256 && offsetof(mcontext_t, gregs) == 0 && offsetof(mcontext_t, fpregs) == 184);
// The capture routines store registers at fixed offsets into mcontext_t. These checks turn a
// different C library layout into a build error instead of a misread context.
static_assert(REG_R8 == 0 && REG_RSI == 9 && REG_RBP == 10 && REG_RSP == 15 && REG_RIP == 16 && REG_EFL == 17 && REG_CSGSFS == 18);
#elif defined(__aarch64__)
// The same checks for aarch64, covering regs, sp, pc and pstate.
static_assert(offsetof(mcontext_t, regs) == 8 && offsetof(mcontext_t, sp) == 256 && offsetof(mcontext_t, pc) == 264 &&
              offsetof(mcontext_t, pstate) == 272 && sizeof(mcontext_t) == 4384);
#endif

void pulsecrash_thread_state_copy(pulsecrash_thread_state* dest, const pulsecrash_thread_state* source)
{
    *dest = *source;
}

pulsecrash_greg_t pulsecrash_thread_state_get_reg(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum)
{
    const RegisterTable table = tableOf(state);
    // Out-of-range and invalid registers both read as 0, so a caller needs has_reg to tell a real
    // zero from a missing value.
    if (regnum >= table.count || !pulsecrash_thread_state_has_reg(state, regnum)) return 0;
    const RegisterInfo& info = table.registers[regnum];
    // memcpy through the byte offset avoids misaligned or type-punned access. A 4-byte register,
    // like ARM64 cpsr, is zero-extended to 64 bits.
    if (info.width == 4) {
        uint32_t value;
        pulsecrash_async_memcpy(&value, registerBytes(state, info), sizeof value);
        return value;
    }
    uint64_t value;
    pulsecrash_async_memcpy(&value, registerBytes(state, info), sizeof value);
    return value;
}

void pulsecrash_thread_state_set_reg(pulsecrash_thread_state* state, pulsecrash_regnum_t regnum, pulsecrash_greg_t value)
{
    const RegisterTable table = tableOf(state);
    // There is no validity check because setting is what makes a register valid. Every table has
    // fewer than 64 rows, so the shift below stays in range.
    if (regnum >= table.count) return;
    const RegisterInfo& info = table.registers[regnum];
    if (info.width == 4) {
        // Only the low 32 bits are kept: setting 0x100000002 on ARM r0 (index 3) stores 2.
        const uint32_t narrow = static_cast<uint32_t>(value);
        pulsecrash_async_memcpy(registerBytes(state, info), &narrow, sizeof narrow);
    } else {
        pulsecrash_async_memcpy(registerBytes(state, info), &value, sizeof value);
    }
    state->valid_regs |= 1ull << regnum;
}

bool pulsecrash_thread_state_has_reg(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum)
{
    // The bound guards the shift; any regnum of 64 or more reads as not valid.
    return regnum < 64 && (state->valid_regs & (1ull << regnum)) != 0;
}

void pulsecrash_thread_state_clear_all_regs(pulsecrash_thread_state* state)
{
    // Only the mask changes; the register bytes keep their values but read as 0 through get_reg.
    state->valid_regs = 0;
}

void pulsecrash_thread_state_clear_volatile_regs(pulsecrash_thread_state* state)
{
    const RegisterTable table = tableOf(state);
    for (size_t i = 0; i < table.count; ++i) {
        // This only clears bits, so a callee-saved register that was not valid stays invalid. On
        // x86_64 it leaves indices 1, 4 and 13 to 16 (rbp, rbx, r12-r15).
        if (!table.registers[i].calleeSaved) state->valid_regs &= ~(1ull << i);
    }
}

size_t pulsecrash_thread_state_get_reg_count(const pulsecrash_thread_state* state)
{
    return tableOf(state).count;
}

const char* pulsecrash_thread_state_get_reg_name(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum)
{
    const RegisterTable table = tableOf(state);
    return regnum < table.count ? table.registers[regnum].name : nullptr;
}

pulsecrash_stack_direction pulsecrash_thread_state_get_stackdir(const pulsecrash_thread_state* state)
{
    return static_cast<pulsecrash_stack_direction>(state->stack_direction);
}

size_t pulsecrash_thread_state_get_greg_size(const pulsecrash_thread_state* state)
{
    return state->greg_size;
}

bool pulsecrash_thread_state_map_reg_to_dwarf(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum, uint64_t* dwarf)
{
    const RegisterTable table = tableOf(state);
    // False for indices past the table and for entries marked -1, such as ARM cpsr and ARM64 pc
    // and cpsr.
    if (regnum >= table.count || table.registers[regnum].dwarf < 0) return false;
    *dwarf = static_cast<uint64_t>(table.registers[regnum].dwarf);
    return true;
}

bool pulsecrash_thread_state_map_dwarf_to_reg(const pulsecrash_thread_state* state, uint64_t dwarf, pulsecrash_regnum_t* regnum)
{
    const RegisterTable table = tableOf(state);
    // A linear scan that takes the first match. DWARF 31 on ARM64 gives index 2 (sp), and DWARF 16
    // on x86_64 gives index 0 (rip).
    for (size_t i = 0; i < table.count; ++i) {
        if (table.registers[i].dwarf >= 0 && static_cast<uint64_t>(table.registers[i].dwarf) == dwarf) {
            *regnum = static_cast<pulsecrash_regnum_t>(i);
            return true;
        }
    }
    return false;
}
