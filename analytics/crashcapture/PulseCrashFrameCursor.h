#pragma once
// pulsecrash_frame_cursor: walks one thread's stack frame by frame, from a thread state (registers at
// the innermost frame) outward. Each step first asks the unwind tables of the image holding the pc (its
// call-frame information, or the signal-return trampoline: platform/kernel/CallFrameInfo.h), which
// also find the callers of code that keeps no frame pointer (the C library); where they have nothing to
// say (no image list, an image without tables, code outside every image) the frame-pointer chain is
// followed (platform/kernel/FramePointerStep.h). Frame 0 is the state itself; a frame the tables gave has
// the registers they recovered, one the chain gave only its pc and frame pointer. Memory is read through
// task memory: a walk ends with a code, never a fault. Everything here is async-signal-safe.

#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncMemory.h"
#include "analytics/crashcapture/PulseCrashThreadState.h"

// The loaded-image list a walker may consult (the call-frame reader does, the frame-pointer reader not).
struct pulsecrash_image_list;

enum pulsecrash_frame_error : int32_t {
    PULSECRASH_FRAME_ESUCCESS = 0,
    PULSECRASH_FRAME_EUNKNOWN = 1,
    // No further frame: the end of the stack.
    PULSECRASH_FRAME_ENOFRAME = 2,
    PULSECRASH_FRAME_EBADFRAME = 3,
    PULSECRASH_FRAME_ENOTSUP = 4,
    PULSECRASH_FRAME_EINVAL = 5,
    PULSECRASH_FRAME_EINTERNAL = 6,
    PULSECRASH_FRAME_EBADREG = 7,
};

// The code's text; "Unhandled error code" for a value outside the list.
const char* pulsecrash_frame_strerror(pulsecrash_frame_error error);

struct pulsecrash_frame_cursor {
    pulsecrash_task_t task = pulsecrash_task_t::self();
    pulsecrash_image_list* image_list = nullptr;
    // Frames produced so far.
    uint32_t depth = 0;
    pulsecrash_thread_state prev_frame;
    pulsecrash_thread_state frame;
};

// Starts a walk at `state` over the task's memory. The task's buffer (if any) must outlive the cursor.
void pulsecrash_frame_cursor_init(pulsecrash_frame_cursor* cursor, const pulsecrash_task_t& task, const pulsecrash_thread_state* state, pulsecrash_image_list* image_list);

// Starts a walk at a thread held by the thread stopper's current stop; 6 when it is not stopped.
[[nodiscard]] pulsecrash_frame_error pulsecrash_frame_cursor_thread_init(pulsecrash_frame_cursor* cursor, const pulsecrash_task_t& task, pulsecrash_thread_t thread, pulsecrash_image_list* image_list);

// One step of a walk: given the current frame (and the previous one, or null below depth 2), fills
// `next`. The first reader that succeeds wins.
using pulsecrash_frame_reader = pulsecrash_frame_error (*)(const pulsecrash_task_t& task, pulsecrash_image_list* image_list,
                                                           const pulsecrash_thread_state* current,
                                                           const pulsecrash_thread_state* previous, pulsecrash_thread_state* next);

// Moves to the next frame (the first call yields the initial state as frame 0) with the call-frame
// reader, then the frame-pointer reader. 2 at the end of the stack (no frame pointer, or a pc of 0x4000
// or below), 3 for a corrupted chain.
[[nodiscard]] pulsecrash_frame_error pulsecrash_frame_cursor_next(pulsecrash_frame_cursor* cursor);
[[nodiscard]] pulsecrash_frame_error pulsecrash_frame_cursor_next_with_readers(pulsecrash_frame_cursor* cursor, const pulsecrash_frame_reader* readers, size_t count);

// The frame-pointer reader: the caller's frame pointer and return address from the record at the
// current frame pointer. 2 for a frame pointer of 0; 3 when it is missing, does not move toward the
// stack's base (it must rise on a stack growing down), or its record cannot be read.
pulsecrash_frame_error pulsecrash_frame_read_frame_ptr(const pulsecrash_task_t& task, pulsecrash_image_list* image_list,
                                                       const pulsecrash_thread_state* current,
                                                       const pulsecrash_thread_state* previous, pulsecrash_thread_state* next);

// The call-frame reader: the caller's registers by the unwind tables of the listed image holding the
// current pc (the signal-return trampoline's user context first). 4 when they do not cover the pc (or
// without an image list, or for another processor's state), 2 where they mark the outermost frame, 3
// when a table or the stack cannot be read or contradicts itself.
pulsecrash_frame_error pulsecrash_frame_read_call_frame_info(const pulsecrash_task_t& task, pulsecrash_image_list* image_list,
                                                             const pulsecrash_thread_state* current,
                                                             const pulsecrash_thread_state* previous, pulsecrash_thread_state* next);

// The current frame's register; 4 when this frame does not have it.
[[nodiscard]] pulsecrash_frame_error pulsecrash_frame_cursor_get_reg(const pulsecrash_frame_cursor* cursor, pulsecrash_regnum_t regnum, pulsecrash_greg_t* value);
size_t pulsecrash_frame_cursor_get_regcount(const pulsecrash_frame_cursor* cursor);
const char* pulsecrash_frame_cursor_get_regname(const pulsecrash_frame_cursor* cursor, pulsecrash_regnum_t regnum);

// Ends the walk (the cursor holds nothing that needs giving back; kept for symmetry with init).
void pulsecrash_frame_cursor_free(pulsecrash_frame_cursor* cursor);

// Register indices every architecture shares.
inline constexpr pulsecrash_regnum_t PULSECRASH_REG_IP = 0;
inline constexpr pulsecrash_regnum_t PULSECRASH_REG_FP = 1;
inline constexpr pulsecrash_regnum_t PULSECRASH_REG_SP = 2;
