/*
 * Reads one frame record through task memory as two words, caller frame pointer then return
 * address, and widens them into a FrameRecord.
 */
#include "platform/kernel/FramePointerStep.h"

namespace Kernel {

// Runs in a signal handler.
ReadResult readFrameRecord(const Task& task, uint64_t framePointer, unsigned wordSize, FrameRecord* record)
{
    if (wordSize == 8) {
        uint64_t words[2];
        const ReadResult result = task.read(framePointer, words, sizeof words);
        if (result != ReadResult::ok) return result;
        *record = FrameRecord{words[0], words[1]};
        return result;
    }
    if (wordSize == 4) {
        uint32_t words[2];
        // Both words come with one read, so a record that is only partly readable fails whole.
        const ReadResult result = task.read(framePointer, words, sizeof words);
        if (result != ReadResult::ok) return result;
        *record = FrameRecord{words[0], words[1]};
        return result;
    }
    // Any word size but 4 or 8 fails without reading memory.
    return ReadResult::failure;
}

}  // namespace Kernel
