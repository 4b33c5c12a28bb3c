/*
 * Walks a stack one frame per call. cursor_next hands the current frame, and the previous one once
 * there is one, to each reader in turn and keeps the first success. It then checks the new pc and
 * shifts frame into prev_frame. The call-frame reader converts the state to DWARF-numbered
 * registers and steps through the unwind tables. It finds those tables via findCallFrameTable,
 * which brackets its image lookup with the list's reading flag, and then converts the result back.
 * The frame-pointer reader reads the record at the current frame pointer.
 */
#include "analytics/crashcapture/PulseCrashFrameCursor.h"

#include "analytics/crashcapture/PulseCrashImageList.h"
#include "platform/kernel/CallFrameInfo.h"
#include "platform/kernel/FramePointerStep.h"

namespace {

// Return addresses at or below this lie in the null page region and end a walk.
constexpr pulsecrash_greg_t kLowestReturnAddress = 0x4000;

// The register record of this processor, the one the unwind tables describe.
#if defined(__x86_64__)
constexpr int32_t kNativeFlavor = PULSECRASH_X86_THREAD_STATE64;
#else
// Any build other than x86_64 takes the ARM64 flavor; a state of any other flavor makes the
// call-frame reader return ENOTSUP.
constexpr int32_t kNativeFlavor = PULSECRASH_ARM_THREAD_STATE64;
#endif

// The .eh_frame_hdr of the listed image holding `pc`. Runs in a signal handler.
bool findCallFrameTable(uint64_t pc, void* context, uint64_t* ehFrameHeader)
{
    // The image list arrives as the opaque context that pulsecrash_frame_read_call_frame_info
    // passes to stepByUnwindTables.
    auto* list = static_cast<pulsecrash_image_list*>(context);
    pulsecrash_image_list_set_reading(list, true);
    const pulsecrash_macho_image* image = pulsecrash_image_list_image_containing_address(list, pc);
    // Only ELF records carry an eh_frame_hdr address; any other format, or no containing image,
    // returns false with *ehFrameHeader untouched. The result is stored so that the reading flag
    // is cleared on both paths.
    const bool found = image != nullptr && image->format == PULSECRASH_IMAGE_FORMAT_ELF;
    if (found) *ehFrameHeader = image->elf.ehFrameHeader;
    pulsecrash_image_list_set_reading(list, false);
    return found;
}

// The state's registers by DWARF number. Runs in a signal handler.
void toUnwindRegisters(const pulsecrash_thread_state* state, Kernel::UnwindRegisters* registers)
{
    *registers = Kernel::UnwindRegisters{};
    // Only registers that the state holds and that map to a DWARF number below
    // kUnwindRegisterCount are copied; all others keep the reset values.
    const auto count = static_cast<pulsecrash_regnum_t>(pulsecrash_thread_state_get_reg_count(state));
    for (pulsecrash_regnum_t reg = 0; reg < count; ++reg) {
        uint64_t dwarf;
        if (pulsecrash_thread_state_has_reg(state, reg) && pulsecrash_thread_state_map_reg_to_dwarf(state, reg, &dwarf) && dwarf < Kernel::kUnwindRegisterCount)
            registers->set(static_cast<unsigned>(dwarf), pulsecrash_thread_state_get_reg(state, reg));
    }
    // The pc goes into the dedicated kUnwindPC slot, apart from the DWARF-numbered loop.
    if (pulsecrash_thread_state_has_reg(state, PULSECRASH_REG_IP)) registers->set(Kernel::kUnwindPC, pulsecrash_thread_state_get_reg(state, PULSECRASH_REG_IP));
}

// The caller's state from the registers a step recovered: the known ones valid, the others not.
// Runs in a signal handler.
void fromUnwindRegisters(const Kernel::UnwindRegisters& registers, const pulsecrash_thread_state* current, pulsecrash_thread_state* next)
{
    // The copy keeps the state's non-register parts, such as its flavor. Clearing then leaves
    // every register invalid, so only those the step marked recovered become valid.
    pulsecrash_thread_state_copy(next, current);
    pulsecrash_thread_state_clear_all_regs(next);
    const auto count = static_cast<pulsecrash_regnum_t>(pulsecrash_thread_state_get_reg_count(current));
    for (pulsecrash_regnum_t reg = 0; reg < count; ++reg) {
        uint64_t dwarf;
        if (pulsecrash_thread_state_map_reg_to_dwarf(current, reg, &dwarf) && registers.has(static_cast<unsigned>(dwarf)))
            pulsecrash_thread_state_set_reg(next, reg, registers.value[dwarf]);
    }
    // The pc is written from the PC slot unconditionally, whether or not the step marked it
    // recovered.
    pulsecrash_thread_state_set_reg(next, PULSECRASH_REG_IP, registers.value[Kernel::kUnwindPC]);
}

}  // namespace

const char* pulsecrash_frame_strerror(pulsecrash_frame_error error)
{
    // A value outside the enum falls out of the switch and gets the fallback text.
    switch (error) {
    case PULSECRASH_FRAME_ESUCCESS: return "No error";
    case PULSECRASH_FRAME_EUNKNOWN: return "Unknown error";
    case PULSECRASH_FRAME_ENOFRAME: return "No frames are available";
    case PULSECRASH_FRAME_EBADFRAME: return "Corrupted frame";
    case PULSECRASH_FRAME_ENOTSUP: return "Operation not supported";
    case PULSECRASH_FRAME_EINVAL: return "Invalid argument";
    case PULSECRASH_FRAME_EINTERNAL: return "Internal error";
    case PULSECRASH_FRAME_EBADREG: return "Invalid register";
    }
    return "Unhandled error code";
}

// Runs in a signal handler.
void pulsecrash_frame_cursor_init(pulsecrash_frame_cursor* cursor, const pulsecrash_task_t& task, const pulsecrash_thread_state* state, pulsecrash_image_list* image_list)
{
    cursor->task = task;
    cursor->image_list = image_list;
    cursor->depth = 0;
    pulsecrash_thread_state_copy(&cursor->frame, state);
    // prev_frame is zeroed only for tidiness: readers receive it only from depth 2 on, after the
    // first real step has filled it.
    pulsecrash_async_memset(&cursor->prev_frame, 0, sizeof cursor->prev_frame);
}

// Runs in a signal handler.
pulsecrash_frame_error pulsecrash_frame_cursor_thread_init(pulsecrash_frame_cursor* cursor, const pulsecrash_task_t& task, pulsecrash_thread_t thread, pulsecrash_image_list* image_list)
{
    pulsecrash_thread_state state;
    // When the thread's registers cannot be fetched, the cursor is left uninitialised and
    // EINTERNAL is returned.
    if (pulsecrash_thread_state_mach_thread_init(&state, thread) != PULSECRASH_ESUCCESS) return PULSECRASH_FRAME_EINTERNAL;
    pulsecrash_frame_cursor_init(cursor, task, &state, image_list);
    return PULSECRASH_FRAME_ESUCCESS;
}

// Runs in a signal handler.
pulsecrash_frame_error pulsecrash_frame_cursor_next_with_readers(pulsecrash_frame_cursor* cursor, const pulsecrash_frame_reader* readers, size_t count)
{
    // The first call yields the initial state as frame 0 without running any reader.
    if (cursor->depth == 0) {
        cursor->depth = 1;
        return PULSECRASH_FRAME_ESUCCESS;
    }
    pulsecrash_thread_state next;
    // At depth 1 the readers get a null previous frame, which makes the call-frame reader treat
    // the pc as the exact instruction.
    const pulsecrash_thread_state* previous = cursor->depth < 2 ? nullptr : &cursor->prev_frame;
    // With a count of 0 this stays EUNKNOWN; when every reader fails, the last reader's error is
    // returned.
    pulsecrash_frame_error result = PULSECRASH_FRAME_EUNKNOWN;
    for (size_t i = 0; i < count; ++i) {
        result = readers[i](cursor->task, cursor->image_list, &cursor->frame, previous, &next);
        if (result == PULSECRASH_FRAME_ESUCCESS) break;
    }
    if (result != PULSECRASH_FRAME_ESUCCESS) return result;

    // These checks end the walk without changing the cursor: a step with no pc, or a return
    // address such as 0 from an outermost record, counts as the end of the stack.
    if (!pulsecrash_thread_state_has_reg(&next, PULSECRASH_REG_IP)) return PULSECRASH_FRAME_ENOFRAME;
    if (pulsecrash_thread_state_get_reg(&next, PULSECRASH_REG_IP) <= kLowestReturnAddress) return PULSECRASH_FRAME_ENOFRAME;

    // The old frame is saved before it is overwritten; reversing these two copies would make
    // prev_frame equal the new frame.
    pulsecrash_thread_state_copy(&cursor->prev_frame, &cursor->frame);
    pulsecrash_thread_state_copy(&cursor->frame, &next);
    cursor->depth++;
    return PULSECRASH_FRAME_ESUCCESS;
}

// Runs in a signal handler.
pulsecrash_frame_error pulsecrash_frame_cursor_next(pulsecrash_frame_cursor* cursor)
{
    // The call-frame reader comes first, so the frame-pointer reader runs only when it fails; the
    // count of 2 matches the array.
    static const pulsecrash_frame_reader readers[] = {pulsecrash_frame_read_call_frame_info, pulsecrash_frame_read_frame_ptr};
    return pulsecrash_frame_cursor_next_with_readers(cursor, readers, 2);
}

// Runs in a signal handler.
pulsecrash_frame_error pulsecrash_frame_read_call_frame_info(const pulsecrash_task_t& task, pulsecrash_image_list* image_list,
                                                             const pulsecrash_thread_state* current,
                                                             const pulsecrash_thread_state* previous, pulsecrash_thread_state* next)
{
    // ENOTSUP here lets the cursor fall through to the frame-pointer reader.
    if (image_list == nullptr || current->thread_state.flavor != kNativeFlavor) return PULSECRASH_FRAME_ENOTSUP;
    Kernel::UnwindRegisters frame;
    toUnwindRegisters(current, &frame);
    // The first frame's pc, and one a signal interrupted, is the instruction that ran; later ones are
    // return addresses.
    frame.pcIsExact = previous == nullptr ||
                      (pulsecrash_thread_state_has_reg(previous, PULSECRASH_REG_IP) &&
                       Kernel::isSignalReturn(task, pulsecrash_thread_state_get_reg(previous, PULSECRASH_REG_IP)));
    Kernel::UnwindRegisters caller;
    // Unwind results become frame codes: tables that do not cover the pc, or are unsupported, give
    // ENOTSUP so the next reader is tried. The marked outermost frame gives ENOFRAME, and any
    // other result gives EBADFRAME.
    switch (Kernel::stepByUnwindTables(task, frame, findCallFrameTable, image_list, &caller)) {
    case Kernel::UnwindResult::ok: break;
    case Kernel::UnwindResult::endOfStack: return PULSECRASH_FRAME_ENOFRAME;
    case Kernel::UnwindResult::notCovered:
    case Kernel::UnwindResult::unsupported: return PULSECRASH_FRAME_ENOTSUP;
    default: return PULSECRASH_FRAME_EBADFRAME;
    }
    fromUnwindRegisters(caller, current, next);
    return PULSECRASH_FRAME_ESUCCESS;
}

// Runs in a signal handler.
pulsecrash_frame_error pulsecrash_frame_read_frame_ptr(const pulsecrash_task_t& task, pulsecrash_image_list*,
                                                       const pulsecrash_thread_state* current,
                                                       const pulsecrash_thread_state* previous, pulsecrash_thread_state* next)
{
    if (!pulsecrash_thread_state_has_reg(current, PULSECRASH_REG_FP)) return PULSECRASH_FRAME_EBADFRAME;
    const pulsecrash_greg_t fp = pulsecrash_thread_state_get_reg(current, PULSECRASH_REG_FP);
    // A frame pointer of 0 is the end of the chain, not an error.
    if (fp == 0) return PULSECRASH_FRAME_ENOFRAME;

    if (previous != nullptr && pulsecrash_thread_state_has_reg(previous, PULSECRASH_REG_FP)) {
        const pulsecrash_greg_t previousFp = pulsecrash_thread_state_get_reg(previous, PULSECRASH_REG_FP);
        // A frame linked to itself would repeat until the writer's frame cap.
        if (fp == previousFp) return PULSECRASH_FRAME_EBADFRAME;
        const pulsecrash_stack_direction direction = pulsecrash_thread_state_get_stackdir(current);
        // On a stack growing down each caller's frame pointer must be higher: a previous fp of
        // 0x7000 followed by 0x6ff0 is rejected.
        if (direction == PULSECRASH_STACK_DIRECTION_DOWN && fp < previousFp) return PULSECRASH_FRAME_EBADFRAME;
        if (direction == PULSECRASH_STACK_DIRECTION_UP && fp > previousFp) return PULSECRASH_FRAME_EBADFRAME;
    }

    Kernel::FrameRecord record;
    // The register width gives the size of each word in the frame record.
    const unsigned wordSize = static_cast<unsigned>(pulsecrash_thread_state_get_greg_size(current));
    if (Kernel::readFrameRecord(task, fp, wordSize, &record) != Kernel::ReadResult::ok) return PULSECRASH_FRAME_EBADFRAME;

    // The caller's state keeps only the frame pointer and pc, so every other register reads as
    // absent in that frame.
    pulsecrash_thread_state_copy(next, current);
    pulsecrash_thread_state_clear_all_regs(next);
    pulsecrash_thread_state_set_reg(next, PULSECRASH_REG_FP, record.callerFramePointer);
    pulsecrash_thread_state_set_reg(next, PULSECRASH_REG_IP, record.returnAddress);
    return PULSECRASH_FRAME_ESUCCESS;
}

// Runs in a signal handler.
pulsecrash_frame_error pulsecrash_frame_cursor_get_reg(const pulsecrash_frame_cursor* cursor, pulsecrash_regnum_t regnum, pulsecrash_greg_t* value)
{
    // After a frame-pointer step, only the pc and frame pointer are present; asking for any other
    // register gives ENOTSUP.
    if (!pulsecrash_thread_state_has_reg(&cursor->frame, regnum)) return PULSECRASH_FRAME_ENOTSUP;
    *value = pulsecrash_thread_state_get_reg(&cursor->frame, regnum);
    return PULSECRASH_FRAME_ESUCCESS;
}

size_t pulsecrash_frame_cursor_get_regcount(const pulsecrash_frame_cursor* cursor)
{
    return pulsecrash_thread_state_get_reg_count(&cursor->frame);
}

const char* pulsecrash_frame_cursor_get_regname(const pulsecrash_frame_cursor* cursor, pulsecrash_regnum_t regnum)
{
    return pulsecrash_thread_state_get_reg_name(&cursor->frame, regnum);
}

// The cursor owns nothing, so there is nothing to release.
void pulsecrash_frame_cursor_free(pulsecrash_frame_cursor*)
{
}
