#pragma once
// Thread state and unwinding for the crash record: one thread's registers as this processor names them,
// read from a machine context (a signal's, or the one a stopped thread saved), and a cursor that walks up
// the stack. Each step asks the unwind tables of the listed image holding the pc first (its call-frame
// information, or the signal-return trampoline: platform/kernel/CallFrameInfo.h), which also find the
// callers of code that keeps no frame pointer (the C library); where they have nothing to say it follows
// the link register and the frame records. Memory is read only through task memory, so a bad frame
// pointer or table ends a walk instead of faulting.
//
// Registers, in the order the record writes them:
//   x86_64:  rax rbx rcx rdx rdi rsi rbp rsp r8-r15 rip rflags cs fs gs
//   aarch64: x0-x28 fp sp lr pc cpsr
// x86_64 has no link register: the second frame of a walk comes from the frame chain.
//
// Everything here runs in a signal handler.

#include <cstddef>
#include <cstdint>
#include <sys/ucontext.h>

#include "platform/kernel/CallFrameInfo.h"
#include "platform/kernel/TaskMemory.h"

struct BBXBinaryImageDetails;

#if defined(__x86_64__)
inline constexpr size_t kBBXRegisterCount = 21;
#elif defined(__aarch64__)
inline constexpr size_t kBBXRegisterCount = 34;
#else
#error "The crash context knows the registers of x86_64 and aarch64 only"
#endif

struct BBXThreadState {
    uint64_t registers[kBBXRegisterCount] = {};
};

// The record's name of register `index` (< kBBXRegisterCount).
const char* BBXRegisterName(size_t index);

uint64_t BBXThreadStatePC(const BBXThreadState& state);
uint64_t BBXThreadStateFP(const BBXThreadState& state);
uint64_t BBXThreadStateSP(const BBXThreadState& state);
// 0 where the processor has no link register.
uint64_t BBXThreadStateLR(const BBXThreadState& state);

void BBXThreadStateFromMachineContext(const mcontext_t* context, BBXThreadState* state);

// The walk: the first step yields pc; every further one the caller the unwind tables give, or where they
// do not cover the frame, lr while it is set (and clears it, which the tables also do once they have
// stepped), else the return address of the frame record at fp. The walk ends where the tables mark the
// outermost frame, when a record cannot be read, when it holds a zero return address or frame pointer,
// and after 511 frames.
struct BBXUnwindCursor {
    uint64_t pc = 0;
    uint64_t fp = 0;
    uint64_t lr = 0;
    uint64_t sp = 0;
    uint32_t frame = 0;
    uint8_t flag = 0;
    const Kernel::Task* task = nullptr;
    // The listed images whose tables the walk asks (none: frame records only), and the registers the
    // walk knows of the current frame.
    const BBXBinaryImageDetails* images = nullptr;
    Kernel::UnwindRegisters registers;
};

inline constexpr uint32_t kBBXMaximumFrames = 511;

// Starts a walk over `state` reading through `task`, with the unwind tables of the images listed from
// `images` on (null: frame records only); task and list must outlive the cursor. False for a null state
// or task.
[[nodiscard]] bool BBXUnwindInit(BBXUnwindCursor* cursor, const BBXThreadState* state, const Kernel::Task* task,
                                 const BBXBinaryImageDetails* images = nullptr);
// True while there is a frame; its address is then BBXUnwindGetPC.
[[nodiscard]] bool BBXUnwindStep(BBXUnwindCursor* cursor);
uint64_t BBXUnwindGetPC(const BBXUnwindCursor* cursor);
