// The call-frame reader over image bytes, as the crash engines read the tables of a crashed process: the
// input places bytes at an address (fuzz/FuzzSupport.h, placed) whose start is taken as an .eh_frame_hdr,
// read through a buffer task; the frame's registers point into the same bytes, so saved registers and
// expressions read from them too.
//
// Properties: nothing is read outside the buffer (the input is copied into an allocation of its own
// size); every step ends with a result, never a fault or a hang; a step that succeeds gives the caller a
// pc and a stack pointer.

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/kernel/CallFrameInfo.h"
#include "platform/kernel/LoadedImages.h"
#include "tests/platform/kernel/CallFrameTableBuilder.h"

namespace {

// The small table the unit tests use, and the search tables of the smallest libraries of this process
// with what follows them (their .eh_frame), as the loader mapped them.
std::vector<std::pair<std::string, std::string>> seeds()
{
    std::vector<std::pair<std::string, std::string>> made;
    CallFrameTableBuilder builder;
    builder.frameProgram = {0x41, 0x0e, 16, 0x86, 2, 0x43, 0x0d, 6, 0x4c, 0x0a, 0x0c, 7, 8, 0xc6, 0x41, 0x0b};
    const std::vector<uint8_t> table = builder.bytes();
    made.push_back({"built-table", FuzzSupport::placedInput(CallFrameTableBuilder::kBase, table.data(), table.size())});

    constexpr uint64_t kLargest = 64 * 1024;
    std::vector<std::pair<uint64_t, std::pair<std::string, std::string>>> candidates;
    const auto self = Kernel::Task::self();
    for (const Kernel::LoadedImage& image : Kernel::LoadedImages::images()) {
        const uint64_t header = image.facts.ehFrameHeader;
        if (header == 0 || image.path.empty()) continue;
        const uint64_t length = self.readablePrefix(header, kLargest);
        if (length < 64) continue;
        std::vector<uint8_t> bytes(length);
        if (self.read(header, bytes.data(), length) != Kernel::ReadResult::ok) continue;
        const std::string name = "loaded-" + image.path.substr(image.path.rfind('/') + 1);
        candidates.push_back({length, {name, FuzzSupport::placedInput(header, bytes.data(), bytes.size())}});
    }
    std::sort(candidates.begin(), candidates.end());
    for (size_t i = 0; i < candidates.size() && i < 2; ++i) made.push_back(candidates[i].second);
    return made;
}

// The pcs the table's first entries start at (as a linker writes them: 32-bit offsets from the header),
// and one byte into each.
std::vector<uint64_t> entryPcs(const std::vector<uint8_t>& memory, uint64_t address)
{
    std::vector<uint64_t> pcs{address};
    for (size_t at = 12; at + 4 <= memory.size() && pcs.size() < 16; at += 8) {
        int32_t offset;
        memcpy(&offset, memory.data() + at, sizeof offset);
        const uint64_t pc = address + static_cast<uint64_t>(static_cast<int64_t>(offset));
        pcs.push_back(pc);
        pcs.push_back(pc + 1);
    }
    return pcs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = FuzzSupport::placed(data, size);
    if (!input) return 0;
    const std::vector<uint8_t>& memory = input->memory;
    const auto task = Kernel::Task::buffer(input->address, memory.data(), memory.size());
    for (const uint64_t pc : entryPcs(memory, input->address)) {
        for (const bool exact : {true, false}) {
            Kernel::UnwindRegisters frame;
            for (unsigned reg = 0; reg < Kernel::kUnwindRegisterCount; ++reg) frame.set(reg, input->address + memory.size() / 2 + 8 * reg);
            frame.set(Kernel::kUnwindPC, pc);
            frame.pcIsExact = exact;
            Kernel::UnwindRegisters caller;
            if (Kernel::stepByCallFrameInfo(task, input->address, frame, &caller) == Kernel::UnwindResult::ok) {
                FUZZ_CHECK(caller.has(Kernel::kUnwindPC) && caller.has(Kernel::kUnwindSP), "a step gives the caller a pc and a stack pointer");
            }
            (void)Kernel::stepThroughSignalFrame(task, frame, &caller);
        }
    }
    return 0;
}
