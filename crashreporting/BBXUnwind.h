#pragma once
// Thread state and frame-pointer unwinding for the crash record: one thread's registers as this processor
// names them, read from a machine context (a signal's, or the one a stopped thread saved), and a cursor
// that walks the frame records up the stack. Memory is read only through task memory, so a bad frame
// pointer ends a walk instead of faulting.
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

#include "platform/kernel/TaskMemory.h"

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

// The Part's walk: the first step yields pc, the next lr while it is set (and clears it), every further
// one the return address of the frame record at fp. The walk ends when a record cannot be read, when it
// holds a zero return address or frame pointer, and after 511 frames.
struct BBXUnwindCursor {
    uint64_t pc = 0;
    uint64_t fp = 0;
    uint64_t lr = 0;
    uint64_t sp = 0;
    uint32_t frame = 0;
    uint8_t flag = 0;
    const Kernel::Task* task = nullptr;
};

inline constexpr uint32_t kBBXMaximumFrames = 511;

// Starts a walk over `state` reading through `task` (which must outlive the cursor). False for a null
// state or task.
[[nodiscard]] bool BBXUnwindInit(BBXUnwindCursor* cursor, const BBXThreadState* state, const Kernel::Task* task);
// True while there is a frame; its address is then BBXUnwindGetPC.
[[nodiscard]] bool BBXUnwindStep(BBXUnwindCursor* cursor);
uint64_t BBXUnwindGetPC(const BBXUnwindCursor* cursor);
