// The ELF image reader and the .dynsym lookup over an image in memory, as the crash engines read the
// images of a crashed process: the input places an image at an address (fuzz/FuzzSupport.h, placed),
// read through a buffer task.
//
// Properties: nothing is read outside the buffer (the input is copied into an allocation of its own
// size); every answer is a result, never a fault; a found symbol lies at or below the address looked up
// and has a name.

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/kernel/ElfImage.h"
#include "platform/kernel/LoadedImages.h"

namespace {

struct Lookup {
    uint64_t pc = 0;
    int found = 0;
};

void found(uint64_t address, const char* name, void* context)
{
    auto* lookup = static_cast<Lookup*>(context);
    ++lookup->found;
    FUZZ_CHECK(name != nullptr, "a found symbol has a name");
    (void)std::strlen(name);
    FUZZ_CHECK(address <= lookup->pc, "a found symbol starts at or below the address looked up");
}

// The smallest libraries of this process as the loader left them in memory (their dynamic tables
// relocated to absolute addresses), from the header to the end of their symbol tables.
std::vector<std::pair<std::string, std::string>> seeds()
{
    constexpr uint64_t kLargest = 256 * 1024;
    std::vector<std::pair<uint64_t, std::pair<std::string, std::string>>> candidates;
    for (const Kernel::LoadedImage& image : Kernel::LoadedImages::images()) {
        const Kernel::ElfImageFacts& facts = image.facts;
        if (facts.dynamicSymbols != Kernel::ElfResult::ok || image.path.empty()) continue;
        const uint64_t end = std::max({facts.stringTable + facts.stringTableSize, facts.symbolTable + facts.symbolCount * 24,
                                       facts.dynamicAddress + facts.dynamicCount * 16}) + 4096;
        const uint64_t length = end - facts.headerAddress;
        if (end <= facts.headerAddress || length > kLargest) continue;
        const auto self = Kernel::Task::self();
        if (self.readablePrefix(facts.headerAddress, length) < length) continue;
        std::vector<uint8_t> bytes(length);
        if (self.read(facts.headerAddress, bytes.data(), length) != Kernel::ReadResult::ok) continue;
        const std::string name = "loaded-" + image.path.substr(image.path.rfind('/') + 1);
        candidates.push_back({length, {name, FuzzSupport::placedInput(facts.headerAddress, bytes.data(), bytes.size())}});
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::pair<std::string, std::string>> made;
    for (size_t i = 0; i < candidates.size() && i < 3; ++i) made.push_back(candidates[i].second);
    return made;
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
    Kernel::ElfImageFacts facts;
    if (Kernel::readElfImage(task, input->address, &facts) != Kernel::ElfResult::ok) return 0;
    std::vector<uint64_t> pcs{input->address, input->address + memory.size() - 1};
    for (uint64_t step = 1; step <= 16; ++step) pcs.push_back(input->address + facts.textSize * step / 16);
    for (const uint64_t pc : pcs) {
        Lookup lookup{pc};
        if (Kernel::findNearestDynamicSymbol(task, facts, pc, found, &lookup) != Kernel::ElfResult::ok)
            FUZZ_CHECK(lookup.found == 0, "a failed lookup names nothing");
        FUZZ_CHECK(lookup.found <= 1, "a lookup names one symbol");
    }
    return 0;
}
