#pragma once
// One step up a chain of frame records: a frame pointer points at the caller's frame pointer, followed by
// the return address into the caller (x86_64 and aarch64 with 8-byte words; 32-bit ARM with 4-byte
// words). Both crash engines walk stacks with this one step; each applies its own rules on where a walk
// ends. Async-signal-safe: the words are read through task memory, so a bad frame pointer gives a
// result, never a fault.

#include <cstdint>

#include "platform/kernel/TaskMemory.h"

namespace Kernel {

struct FrameRecord {
    uint64_t callerFramePointer = 0;
    uint64_t returnAddress = 0;
};

// Reads the frame record at `framePointer`, words of `wordSize` bytes (4 or 8) in the machine's byte
// order. Anything but ok leaves `record` unspecified. Runs in a signal handler.
[[nodiscard]] ReadResult readFrameRecord(const Task& task, uint64_t framePointer, unsigned wordSize, FrameRecord* record);

}  // namespace Kernel
