#pragma once
// pulsecrash_thread_state: one thread's registers in a machine-independent record, for 32-bit ARM, 64-bit
// ARM and x86_64, filled from a signal's machine context, from a thread stopped by the thread stopper
// (platform/kernel/ThreadStopper.h), or from the calling thread itself. Registers are reached by index;
// indices 0, 1 and 2 are always the instruction, frame and stack pointers:
//
//   index  ARM      ARM64      x86_64
//   0      pc       pc         rip
//   1      r7       fp (x29)   rbp
//   2      sp       sp         rsp
//   3-9    r0-r6    x0-x6      rax rbx rcx rdx rdi rsi r8
//   10-14  r8-r12   x7-x11     r9-r13
//   15     lr       x12        r14
//   16     cpsr     x13        r15
//   17-20  -        x14-x17    rflags cs fs gs
//   21-31  -        x18-x28    -
//   32, 33 -        lr, cpsr   -
//
// Everything here is async-signal-safe. An index outside the architecture's range is a caller error.

#include <cstddef>
#include <cstdint>
#include <sys/ucontext.h>

#include "analytics/crashcapture/PulseCrashAsyncError.h"
#include "analytics/crashcapture/PulseCrashAsyncMemory.h"

using pulsecrash_greg_t = uint64_t;
using pulsecrash_regnum_t = uint32_t;

enum pulsecrash_stack_direction : int32_t {
    PULSECRASH_STACK_DIRECTION_UP = 1,
    PULSECRASH_STACK_DIRECTION_DOWN = 2,
};

// Flavours and sizes (in 32-bit words) of the register blocks, as the platform numbers them.
inline constexpr int32_t PULSECRASH_ARM_THREAD_STATE32 = 9;
inline constexpr int32_t PULSECRASH_ARM_THREAD_STATE32_COUNT = 17;
inline constexpr int32_t PULSECRASH_ARM_THREAD_STATE64 = 6;
inline constexpr int32_t PULSECRASH_ARM_THREAD_STATE64_COUNT = 68;
inline constexpr int32_t PULSECRASH_X86_THREAD_STATE64 = 4;
inline constexpr int32_t PULSECRASH_X86_THREAD_STATE64_COUNT = 42;

struct pulsecrash_arm_thread_state32 {
    uint32_t r[13];
    uint32_t sp, lr, pc, cpsr;
};

struct pulsecrash_arm_thread_state64 {
    uint64_t x[29];
    uint64_t fp, lr, sp, pc;
    uint32_t cpsr;
    uint32_t pad;
};

struct pulsecrash_x86_thread_state64 {
    uint64_t rax, rbx, rcx, rdx, rdi, rsi, rbp, rsp;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip, rflags, cs, fs, gs;
};

struct pulsecrash_unified_thread_state {
    int32_t flavor = 0;
    int32_t count = 0;
    union {
        pulsecrash_arm_thread_state32 ts_32;
        pulsecrash_arm_thread_state64 ts_64;
        pulsecrash_x86_thread_state64 ts_x86_64;
    };
};

struct pulsecrash_thread_state {
    int32_t stack_direction = PULSECRASH_STACK_DIRECTION_DOWN;
    // Bytes of a general register: 4 (ARM) or 8.
    uint64_t greg_size = 0;
    // Bit n set: register n is available.
    uint64_t valid_regs = 0;
    pulsecrash_unified_thread_state thread_state{};
};

// An empty state for the Mach CPU type (ARM, ARM64, x86_64), no register valid; 4 for another type.
[[nodiscard]] pulsecrash_async_error pulsecrash_thread_state_init(pulsecrash_thread_state* state, int32_t cpu_type);

// The state a signal's machine context holds (x86_64 into the x86_64 record, aarch64 into the ARM64
// record), every register valid. Runs in a signal handler.
void pulsecrash_thread_state_ucontext_init(pulsecrash_thread_state* state, const mcontext_t* context);

// The state of a thread held by the current stop of the thread stopper, every register valid; 6 when the
// thread is not stopped (the calling thread, a thread that did not answer, no stop in progress). Runs in
// a signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_thread_state_mach_thread_init(pulsecrash_thread_state* state, pulsecrash_thread_t thread);

using pulsecrash_current_thread_callback = pulsecrash_async_error (*)(pulsecrash_thread_state* state, void* context);

// Captures the calling thread's registers as they are just after this call in the caller (pc: the
// instruction after the call; fp, sp: the caller's), calls callback(state, context) and returns its
// result. The state lives on the stack until the callback returns. Runs in a signal handler.
extern "C" pulsecrash_async_error pulsecrash_thread_state_current(pulsecrash_current_thread_callback callback, void* context);

void pulsecrash_thread_state_copy(pulsecrash_thread_state* dest, const pulsecrash_thread_state* source);

// The register's value; 0 when it is not valid.
pulsecrash_greg_t pulsecrash_thread_state_get_reg(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum);
// Sets the register and marks it valid (4-byte registers keep the low 32 bits).
void pulsecrash_thread_state_set_reg(pulsecrash_thread_state* state, pulsecrash_regnum_t regnum, pulsecrash_greg_t value);
bool pulsecrash_thread_state_has_reg(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum);
void pulsecrash_thread_state_clear_all_regs(pulsecrash_thread_state* state);
// Keeps only the callee-saved registers valid: ARM r4-r8, r10, r11; ARM64 x19-x28; x86_64 rbx, rbp,
// r12-r15.
void pulsecrash_thread_state_clear_volatile_regs(pulsecrash_thread_state* state);

// 17 (ARM), 34 (ARM64), 21 (x86_64); 0 for an empty state of no architecture.
size_t pulsecrash_thread_state_get_reg_count(const pulsecrash_thread_state* state);
const char* pulsecrash_thread_state_get_reg_name(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum);
pulsecrash_stack_direction pulsecrash_thread_state_get_stackdir(const pulsecrash_thread_state* state);
size_t pulsecrash_thread_state_get_greg_size(const pulsecrash_thread_state* state);

// Register index <-> DWARF register number (ARM and ARM64 as their DWARF tables, x86_64 as its psABI);
// false when the register has none, or no register has that number.
[[nodiscard]] bool pulsecrash_thread_state_map_reg_to_dwarf(const pulsecrash_thread_state* state, pulsecrash_regnum_t regnum, uint64_t* dwarf);
[[nodiscard]] bool pulsecrash_thread_state_map_dwarf_to_reg(const pulsecrash_thread_state* state, uint64_t dwarf, pulsecrash_regnum_t* regnum);
