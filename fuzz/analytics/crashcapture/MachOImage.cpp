// The crash engine's image reader and symbol lookup over an image in memory: the input places an image
// at an address (fuzz/FuzzSupport.h, placed); it is read through a buffer task as the engine reads the
// images of a crashed process, its load commands, segments, sections and UUID are looked at, and
// addresses in and around its code are named from the symbol table (and by the whole finder).
//
// Properties: nothing is read outside the buffer (AddressSanitizer sees the buffer's bounds exactly:
// the input is copied into an allocation of its own size); every answer is a code, never a fault; a
// found symbol starts at or below the address looked up and has a name.

#include <array>
#include <cstring>
#include <vector>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "analytics/crashcapture/PulseCrashMachOSymtab.h"
#include "analytics/crashcapture/PulseCrashObjC.h"
#include "analytics/crashcapture/PulseCrashSymbolFinder.h"
#include "fuzz/FuzzSupport.h"

#include "platform/kernel/MachCPU.h"
#include "tests/support/MachOFixtureBuilder.h"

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
    // A Thumb function's address has bit 0 set: it may lie one above the address looked up.
    FUZZ_CHECK(address <= lookup->pc + 1, "a found symbol starts at or below the address looked up");
}

// Addresses to name: the code's start and a walk through it, the header, and just past the buffer.
std::vector<uint64_t> addresses(const pulsecrash_macho_image& image, uint64_t base, size_t size)
{
    std::vector<uint64_t> pcs{base, base + size, base + size / 2};
    const uint64_t text = image.text_vmaddr + uint64_t(image.vmaddr_slide);
    for (uint64_t offset = 0; offset < 0x200; offset += 0x12) pcs.push_back(text + offset);
    return pcs;
}

void lookUp(const pulsecrash_macho_image& image, uint64_t base, size_t size)
{
    uint8_t uuid[16];
    (void)pulsecrash_macho_image_uuid(&image, uuid);
    (void)pulsecrash_macho_cpu_type(&image);
    (void)pulsecrash_macho_cpu_subtype(&image);
    for (const pulsecrash_load_command* command = pulsecrash_macho_next_command(&image, nullptr); command;
         command = pulsecrash_macho_next_command(&image, command)) {
    }
    for (const char* segment : {"__TEXT", "__DATA", "__LINKEDIT"}) {
        pulsecrash_macho_mapped_segment mapped;
        if (pulsecrash_macho_map_segment(&image, segment, &mapped) == PULSECRASH_ESUCCESS) pulsecrash_macho_mapped_segment_free(&mapped);
    }
    pulsecrash_mobject section;
    if (pulsecrash_macho_map_section(&image, "__TEXT", "__text", &section) == PULSECRASH_ESUCCESS) pulsecrash_mobject_free(&section);

    pulsecrash_objc_cache cache;
    (void)pulsecrash_objc_cache_init(&cache);
    for (const uint64_t pc : addresses(image, base, size)) {
        (void)pulsecrash_macho_contains_address(&image, pc);
        Lookup table{pc};
        if (pulsecrash_macho_find_symbol_by_pc(&image, pc, found, &table) != PULSECRASH_ESUCCESS)
            FUZZ_CHECK(table.found == 0, "a failed lookup names nothing");
        Lookup all{pc};
        (void)pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_ALL, &cache, pc, found, &all);
        FUZZ_CHECK(all.found <= 1, "the finder names an address once");
    }
    pulsecrash_objc_cache_free(&cache);
    uint64_t address = 0;
    (void)pulsecrash_macho_find_symbol_by_name(&image, "_main", &address);
}

// Images as the engine's tests lay them out: code with local and external symbols, with and without a
// dynamic symbol table, in both widths and byte orders.
std::vector<std::pair<std::string, std::string>> seeds()
{
    std::vector<std::pair<std::string, std::string>> made;
    for (const bool is64 : {true, false}) {
        for (const bool swapped : {false, true}) {
            for (const bool dynamicTable : {false, true}) {
                MachOFixtureBuilder builder(is64, swapped, is64 ? Kernel::kMachCPUTypeARM64 : Kernel::kMachCPUTypeARM, 9);
                const int text = builder.addSection("__TEXT", "__text");
                builder.appendZeros(text, 0x100);
                builder.addSymbol("_a", 0x0e, 0, text, 0x10);
                builder.addSymbol("_b", 0x0e, 0, text, 0x20);
                builder.addSymbol("_main", 0x0f, 0, text, 0x20);
                builder.addSymbol("_debug", 0x24, 0, text, 0x30);
                builder.addSymbol("_thumb", 0x0f, 0x0008, text, 0x41);
                builder.addRawSymbol("_undefined", 0x01, 0, 0, builder.linkAddress() + 0x1050);
                if (dynamicTable) builder.setDynamicSymbolTable(0, 2, 2, 3);
                const int data = builder.addSection("__DATA", "__data");
                builder.append(data, "data section");
                std::array<uint8_t, 16> uuid;
                for (uint8_t i = 0; i < 16; ++i) uuid[i] = uint8_t(0xC0 + i);
                builder.setUUID(uuid);
                const MachOFixture fixture = builder.build(0x20000);
                made.emplace_back(std::string("image-") + (is64 ? "64" : "32") + (swapped ? "-swapped" : "") + (dynamicTable ? "-dysymtab" : ""),
                                  FuzzSupport::placedInput(fixture.headerAddress(), fixture.task().localPointer(fixture.headerAddress()), fixture.size()));
            }
        }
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
    pulsecrash_macho_image image;
    if (pulsecrash_macho_image_init(&image, task, "fuzzed", input->address) != PULSECRASH_ESUCCESS) {
        FUZZ_CHECK(image.name == nullptr, "a refused image keeps nothing");
        return 0;
    }
    lookUp(image, input->address, memory.size());
    pulsecrash_macho_image_free(&image);
    return 0;
}
