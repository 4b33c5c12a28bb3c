#pragma once
// One step up a stack by what the code itself says of its frames, where frame pointers cannot be trusted
// (the C library and other code built without them):
//
//   - the call-frame information of the image holding the pc: its .eh_frame_hdr (PT_GNU_EH_FRAME) is
//     binary-searched for the entry that covers the pc, and the entry's CIE and FDE programs are run up to
//     the pc to learn where the caller's registers were saved;
//   - the kernel's signal-return trampoline (the code a signal handler returns into): the interrupted
//     registers are read from the signal frame's user context, so a walk goes on below a nested signal.
//
// Both crash engines step with this inside their crash handlers. Async-signal-safe: every byte of the
// tables and the stack is read through task memory, so a bad or hostile table gives a result, never a
// fault; nothing allocates or locks; the state is of fixed size and every loop is bounded (instructions
// run, remembered states, expression length and stack, bytes of augmentation).

#include <cstddef>
#include <cstdint>
#include <sys/ucontext.h>

#include "platform/kernel/TaskMemory.h"

namespace Kernel {

// The registers a walk carries, by this processor's DWARF numbers: x86_64 rax rdx rcx rbx rsi rdi rbp rsp
// r8-r15 (0-15) and the return address, rip (16); aarch64 x0-x30 (0-30), sp (31) and the pc in slot 32.
#if defined(__x86_64__)
inline constexpr unsigned kUnwindRegisterCount = 17;
inline constexpr unsigned kUnwindPC = 16;
inline constexpr unsigned kUnwindSP = 7;
inline constexpr unsigned kUnwindFP = 6;
#elif defined(__aarch64__)
inline constexpr unsigned kUnwindRegisterCount = 33;
inline constexpr unsigned kUnwindPC = 32;
inline constexpr unsigned kUnwindSP = 31;
inline constexpr unsigned kUnwindFP = 29;
#else
#error "Call-frame unwinding knows the registers of x86_64 and aarch64 only"
#endif

struct UnwindRegisters {
    uint64_t value[kUnwindRegisterCount] = {};
    // Bit n: value[n] is known.
    uint64_t valid = 0;
    // The pc is the instruction that was running (the innermost frame, a frame interrupted by a signal),
    // not a return address: its own entry covers it, where a return address is looked up one byte back
    // (a call may be a function's last instruction).
    bool pcIsExact = true;

    bool has(unsigned n) const { return n < kUnwindRegisterCount && (valid >> n & 1) != 0; }
    void set(unsigned n, uint64_t v)
    {
        if (n >= kUnwindRegisterCount) return;
        value[n] = v;
        valid |= uint64_t{1} << n;
    }
};

enum class UnwindResult {
    ok,
    // The frame's entry marks the return address undefined: the outermost frame of the thread.
    endOfStack,
    // No entry covers the pc (no table, or the pc lies outside every entry).
    notCovered,
    // The table or the stack cannot be read where it points.
    unreadable,
    // The table contradicts itself, or a rule needs a register the frame does not have.
    invalid,
    // The table uses something this reader does not run (an unknown instruction or table encoding).
    unsupported,
};

// The caller of `frame` by the call-frame information at `ehFrameHeader` (the address of an image's
// .eh_frame_hdr in the task): its pc, its stack pointer (the frame's canonical frame address) and every
// register the entry says where to find; registers the entry does not touch keep their value. Anything
// but ok leaves `caller` unspecified. Runs in a signal handler.
[[nodiscard]] UnwindResult stepByCallFrameInfo(const Task& task, uint64_t ehFrameHeader, const UnwindRegisters& frame, UnwindRegisters* caller);

// Every register a walk carries, from a signal's machine context (the pc exact). Runs in a signal handler.
void unwindRegistersFromMachineContext(const mcontext_t& context, UnwindRegisters* registers);

// Whether the code at `pc` is the kernel's signal-return trampoline. Runs in a signal handler.
bool isSignalReturn(const Task& task, uint64_t pc);

// When `frame`'s pc is the kernel's signal-return trampoline, the registers the signal interrupted, read
// from the user context on the frame's stack (all of them, the pc exact): ok. notCovered for any other
// code; unreadable when the context cannot be read. Runs in a signal handler.
[[nodiscard]] UnwindResult stepThroughSignalFrame(const Task& task, const UnwindRegisters& frame, UnwindRegisters* caller);

// The .eh_frame_hdr of the image holding `pc` (0 when it has none), or false when no image holds it.
using CallFrameTableFinder = bool (*)(uint64_t pc, void* context, uint64_t* ehFrameHeader);

// One step by the unwind tables: the signal-return trampoline first, then the call-frame information of
// the image `find` names for the frame's pc. The result of the step tried; notCovered when neither applies.
// A walker falls back to its frame-pointer step on anything but ok and endOfStack. Runs in a signal
// handler.
[[nodiscard]] UnwindResult stepByUnwindTables(const Task& task, const UnwindRegisters& frame, CallFrameTableFinder find, void* context,
                                              UnwindRegisters* caller);

}  // namespace Kernel
