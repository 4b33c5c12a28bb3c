#include "crashreporting/BBXUnwind.h"

#include "platform/kernel/FramePointerStep.h"

namespace {

#if defined(__x86_64__)
constexpr const char* kNames[kBBXRegisterCount] = {"rax", "rbx", "rcx", "rdx", "rdi", "rsi", "rbp", "rsp", "r8",     "r9", "r10",
                                                   "r11", "r12", "r13", "r14", "r15", "rip", "rflags", "cs", "fs", "gs"};
// Where each register of the list lies in the machine context's general registers; the last three
// share one word (cs, gs, fs, padding: 16 bits each).
constexpr int kContextSlots[18] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RBP, REG_RSP, REG_R8,
                                   REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
constexpr size_t kPC = 16;
constexpr size_t kFP = 6;
constexpr size_t kSP = 7;
#else
constexpr const char* kNames[kBBXRegisterCount] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",  "x9",  "x10",
                                                   "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21",
                                                   "x22", "x23", "x24", "x25", "x26", "x27", "x28", "fp",  "sp",  "lr",  "pc", "cpsr"};
constexpr size_t kFP = 29;
constexpr size_t kSP = 30;
constexpr size_t kLR = 31;
constexpr size_t kPC = 32;
#endif

}  // namespace

// Runs in a signal handler.
const char* BBXRegisterName(size_t index) { return index < kBBXRegisterCount ? kNames[index] : "unknown"; }

// Runs in a signal handler.
uint64_t BBXThreadStatePC(const BBXThreadState& state) { return state.registers[kPC]; }
// Runs in a signal handler.
uint64_t BBXThreadStateFP(const BBXThreadState& state) { return state.registers[kFP]; }
// Runs in a signal handler.
uint64_t BBXThreadStateSP(const BBXThreadState& state) { return state.registers[kSP]; }

// Runs in a signal handler.
uint64_t BBXThreadStateLR(const BBXThreadState& state)
{
#if defined(__x86_64__)
    (void)state;
    return 0;
#else
    return state.registers[kLR];
#endif
}

// Runs in a signal handler.
void BBXThreadStateFromMachineContext(const mcontext_t* context, BBXThreadState* state)
{
#if defined(__x86_64__)
    for (size_t i = 0; i < 18; ++i) state->registers[i] = static_cast<uint64_t>(context->gregs[kContextSlots[i]]);
    const auto segments = static_cast<uint64_t>(context->gregs[REG_CSGSFS]);
    state->registers[18] = segments & 0xffff;           // cs
    state->registers[19] = (segments >> 32) & 0xffff;   // fs
    state->registers[20] = (segments >> 16) & 0xffff;   // gs
#else
    for (size_t i = 0; i < 29; ++i) state->registers[i] = context->regs[i];
    state->registers[kFP] = context->regs[29];
    state->registers[kSP] = context->sp;
    state->registers[kLR] = context->regs[30];
    state->registers[kPC] = context->pc;
    state->registers[33] = context->pstate;
#endif
}

// Runs in a signal handler.
bool BBXUnwindInit(BBXUnwindCursor* cursor, const BBXThreadState* state, const Kernel::Task* task)
{
    if (cursor == nullptr || state == nullptr || task == nullptr) return false;
    *cursor = {};
    cursor->pc = BBXThreadStatePC(*state);
    cursor->fp = BBXThreadStateFP(*state);
    cursor->lr = BBXThreadStateLR(*state);
    cursor->sp = BBXThreadStateSP(*state);
    cursor->task = task;
    return true;
}

// Runs in a signal handler.
bool BBXUnwindStep(BBXUnwindCursor* cursor)
{
    if (++cursor->frame > kBBXMaximumFrames) return false;
    if (cursor->frame == 1) return true;
    if (cursor->lr != 0) {
        cursor->pc = cursor->lr;
        cursor->lr = 0;
        return true;
    }
    Kernel::FrameRecord record;
    if (Kernel::readFrameRecord(*cursor->task, cursor->fp, 8, &record) != Kernel::ReadResult::ok) return false;
    if (record.returnAddress == 0 || record.callerFramePointer == 0) return false;
    cursor->pc = record.returnAddress;
    cursor->fp = record.callerFramePointer;
    return true;
}

// Runs in a signal handler.
uint64_t BBXUnwindGetPC(const BBXUnwindCursor* cursor) { return cursor->pc; }
