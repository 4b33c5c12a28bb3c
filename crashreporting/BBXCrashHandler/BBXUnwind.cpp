#include "crashreporting/BBXCrashHandler/BBXUnwind.h"

#include "crashreporting/BBXCrashHandler/BBXContext.h"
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
// The DWARF number of each register of the list (rflags and the segment registers have none a walk uses).
constexpr int kDwarf[kBBXRegisterCount] = {0, 3, 2, 1, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -1, -1, -1, -1};
#else
constexpr const char* kNames[kBBXRegisterCount] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",  "x9",  "x10",
                                                   "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21",
                                                   "x22", "x23", "x24", "x25", "x26", "x27", "x28", "fp",  "sp",  "lr",  "pc", "cpsr"};
constexpr size_t kFP = 29;
constexpr size_t kSP = 30;
constexpr size_t kLR = 31;
constexpr size_t kPC = 32;
constexpr int kDwarf[kBBXRegisterCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 30, 32, -1};
#endif

// Reads one field of a list node through the task, as the record's image line does. Runs in a signal
// handler.
template <class T>
bool readField(const Kernel::Task& task, const void* field, T* value)
{
    return task.read(reinterpret_cast<uint64_t>(field), value, sizeof(T)) == Kernel::ReadResult::ok;
}

// The .eh_frame_hdr of the listed image whose code holds `pc`; `context` is the cursor. Nodes are read
// through the cursor's task, and no more of them than a process has images. Runs in a signal handler.
bool findCallFrameTable(uint64_t pc, void* context, uint64_t* ehFrameHeader)
{
    const auto* cursor = static_cast<const BBXUnwindCursor*>(context);
    const BBXBinaryImageDetails* node = cursor->images;
    for (int visited = 0; node != nullptr && visited < 65536; ++visited) {
        uint64_t address = 0, size = 0;
        BBXBinaryImageDetails* next = nullptr;
        if (!readField(*cursor->task, &node->loadAddress, &address) || !readField(*cursor->task, &node->textSize, &size)) return false;
        if (pc >= address && pc - address < size) return readField(*cursor->task, &node->ehFrameHeader, ehFrameHeader);
        if (!readField(*cursor->task, &node->next, &next)) return false;
        node = next;
    }
    return false;
}

// The cursor's current frame is now `registers`. Runs in a signal handler.
void moveTo(BBXUnwindCursor* cursor, const Kernel::UnwindRegisters& registers)
{
    cursor->registers = registers;
    cursor->pc = registers.value[Kernel::kUnwindPC];
    cursor->fp = registers.has(Kernel::kUnwindFP) ? registers.value[Kernel::kUnwindFP] : 0;
    cursor->sp = registers.has(Kernel::kUnwindSP) ? registers.value[Kernel::kUnwindSP] : 0;
}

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
bool BBXUnwindInit(BBXUnwindCursor* cursor, const BBXThreadState* state, const Kernel::Task* task, const BBXBinaryImageDetails* images)
{
    if (cursor == nullptr || state == nullptr || task == nullptr) return false;
    *cursor = {};
    cursor->pc = BBXThreadStatePC(*state);
    cursor->fp = BBXThreadStateFP(*state);
    cursor->lr = BBXThreadStateLR(*state);
    cursor->sp = BBXThreadStateSP(*state);
    cursor->task = task;
    cursor->images = images;
    for (size_t i = 0; i < kBBXRegisterCount; ++i) {
        if (kDwarf[i] >= 0) cursor->registers.set(static_cast<unsigned>(kDwarf[i]), state->registers[i]);
    }
    return true;
}

// Runs in a signal handler.
bool BBXUnwindStep(BBXUnwindCursor* cursor)
{
    if (++cursor->frame > kBBXMaximumFrames) return false;
    if (cursor->frame == 1) return true;
    if (cursor->images != nullptr) {
        Kernel::UnwindRegisters caller;
        const Kernel::UnwindResult result = Kernel::stepByUnwindTables(*cursor->task, cursor->registers, findCallFrameTable, cursor, &caller);
        if (result == Kernel::UnwindResult::endOfStack) return false;
        if (result == Kernel::UnwindResult::ok) {
            if (caller.value[Kernel::kUnwindPC] == 0) return false;
            moveTo(cursor, caller);
            cursor->lr = 0;
            return true;
        }
    }
    Kernel::UnwindRegisters next;
    next.pcIsExact = false;
    if (cursor->lr != 0) {
        // A leaf function: its caller's frame is still the current one.
        next = cursor->registers;
        next.pcIsExact = false;
        next.set(Kernel::kUnwindPC, cursor->lr);
        moveTo(cursor, next);
        cursor->lr = 0;
        return true;
    }
    Kernel::FrameRecord record;
    if (Kernel::readFrameRecord(*cursor->task, cursor->fp, 8, &record) != Kernel::ReadResult::ok) return false;
    if (record.returnAddress == 0 || record.callerFramePointer == 0) return false;
    next.set(Kernel::kUnwindPC, record.returnAddress);
    next.set(Kernel::kUnwindFP, record.callerFramePointer);
#if defined(__x86_64__)
    // The record sits just below the return address; the caller's stack resumes above both.
    next.set(Kernel::kUnwindSP, cursor->fp + 16);
#endif
    moveTo(cursor, next);
    return true;
}

// Runs in a signal handler.
uint64_t BBXUnwindGetPC(const BBXUnwindCursor* cursor) { return cursor->pc; }
