// The ELF file reader and the symbol-table lookup over a file in memory, as the crash engines read an
// image's debug file or its file on disk, mapped: the input places a file at an address
// (fuzz/FuzzSupport.h, placed), read through a buffer task.
//
// Properties: nothing is read outside the buffer (the input is copied into an allocation of its own
// size); every answer is a result, never a fault; what the reader found lies in the file; a found
// function starts at or below the address looked up and has a name.

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/kernel/ElfSymbolFile.h"
#include "tests/platform/kernel/ElfFileBuilder.h"

namespace {

constexpr uint64_t kAt = 0x7f3400000000;

struct Lookup {
    uint64_t address = 0;
    int found = 0;
};

void found(uint64_t address, const char* name, void* context)
{
    auto* lookup = static_cast<Lookup*>(context);
    ++lookup->found;
    FUZZ_CHECK(name != nullptr, "a found function has a name");
    (void)std::strlen(name);
    FUZZ_CHECK(address <= lookup->address, "a found function starts at or below the address looked up");
}

// The builder's small file, and the smallest debug files of the system's debug folder (as objcopy
// --only-keep-debug writes them), whole.
std::vector<std::pair<std::string, std::string>> seeds()
{
    std::vector<std::pair<std::string, std::string>> made;
    const std::vector<uint8_t> built = ElfFileBuilder{{{"outer", 0x401000, 0x100}, {"inner", 0x401040, 0x10}, {"sizeless", 0x401400, 0}}}.bytes();
    made.push_back({"built-file", FuzzSupport::placedInput(kAt, built.data(), built.size())});

    constexpr uintmax_t kLargest = 64 * 1024;
    std::vector<std::pair<uintmax_t, std::filesystem::path>> candidates;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/lib/debug/.build-id", ec); !ec && it != decltype(it)(); it.increment(ec)) {
        if (it->path().extension() != ".debug" || !it->is_regular_file(ec)) continue;
        const uintmax_t size = it->file_size(ec);
        if (!ec && size <= kLargest) candidates.push_back({size, it->path()});
    }
    std::sort(candidates.begin(), candidates.end());
    for (size_t i = 0; i < candidates.size() && i < 2; ++i) {
        std::ifstream file(candidates[i].second, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        made.push_back({"debug-" + candidates[i].second.stem().string().substr(0, 12), FuzzSupport::placedInput(kAt, bytes.data(), bytes.size())});
    }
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
    Kernel::ElfFileFacts facts;
    if (Kernel::readElfFile(task, input->address, memory.size(), &facts) != Kernel::ElfResult::ok) return 0;
    FUZZ_CHECK(facts.buildIdLength <= Kernel::kMaxBuildIdBytes, "a build id fits its buffer");
    if (facts.symbolCount > 0) {
        FUZZ_CHECK(facts.symbols >= input->address && facts.symbols - input->address + facts.symbolCount * sizeof(Elf64_Sym) <= memory.size(),
                   "the symbol table lies in the file");
        FUZZ_CHECK(facts.strings >= input->address && facts.strings - input->address + facts.stringsSize <= memory.size(),
                   "the strings lie in the file");
    }
    // The starts of the first symbols, a byte into each, and a spread of addresses.
    std::vector<uint64_t> addresses{0, UINT64_MAX};
    for (uint64_t i = 0; i < facts.symbolCount && i < 8; ++i) {
        Elf64_Sym symbol;
        memcpy(&symbol, memory.data() + (facts.symbols - input->address) + i * sizeof symbol, sizeof symbol);
        addresses.push_back(symbol.st_value);
        addresses.push_back(symbol.st_value + 1);
    }
    for (uint64_t step = 1; step <= 8; ++step) addresses.push_back(facts.headerLinkAddress + memory.size() * step / 8);
    for (const uint64_t address : addresses) {
        Lookup lookup{address};
        if (Kernel::findFunctionInFile(task, facts, address, found, &lookup) != Kernel::ElfResult::ok)
            FUZZ_CHECK(lookup.found == 0, "a failed lookup names nothing");
        FUZZ_CHECK(lookup.found <= 1, "a lookup names one function");
    }
    return 0;
}
