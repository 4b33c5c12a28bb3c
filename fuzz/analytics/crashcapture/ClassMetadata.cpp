// The crash engine's class-metadata reader over an image in memory: the input places an image at an
// address (fuzz/FuzzSupport.h, placed); it is read through a buffer task, and addresses through its code
// are named from the class and category lists, as the engine names the methods of a crashed process.
//
// Properties: nothing is read outside the buffer (the input is copied into an allocation of its own
// size); every answer is a code, never a fault; a found method has readable class and method names and
// an implementation at or below the address looked up.

#include <vector>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "analytics/crashcapture/PulseCrashObjC.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/ObjCMetadataBuilder.h"

namespace {

struct Lookup {
    uint64_t pc = 0;
    int found = 0;
};

void readName(pulsecrash_remote_string* string)
{
    size_t length = 0;
    const char* bytes = nullptr;
    if (pulsecrash_remote_string_length(string, &length) != PULSECRASH_ESUCCESS) return;
    if (pulsecrash_remote_string_bytes(string, &bytes) != PULSECRASH_ESUCCESS) return;
    FUZZ_CHECK(bytes != nullptr || length == 0, "a readable name has bytes");
    volatile char sum = 0;
    for (size_t i = 0; i < length; ++i) sum = char(sum + bytes[i]);
}

void foundMethod(bool, pulsecrash_remote_string* className, pulsecrash_remote_string* methodName, uint64_t imp, void* context)
{
    auto* lookup = static_cast<Lookup*>(context);
    ++lookup->found;
    FUZZ_CHECK(imp <= lookup->pc, "a found method starts at or below the address looked up");
    readName(className);
    readName(methodName);
}

// Images with classes, metaclasses and a category, in both layouts the engine's tests use.
std::vector<std::pair<std::string, std::string>> seeds()
{
    std::vector<std::pair<std::string, std::string>> made;
    for (const bool is64 : {true, false}) {
        ModernMetadata metadata(is64, !is64);
        const uint64_t workout = metadata.addClass("Workout", {{"start", 0x100}, {"stop", 0x140}}, {{"sharedWorkout", 0x180}});
        metadata.addClass("Lazy", {{"neverRealized", 0x1c0}}, {}, false);
        metadata.addCategory(workout, {{"pause", 0x200}}, {{"defaultLength", 0x240}});
        const MachOFixture fixture = metadata.builder.build(0x40000);
        made.emplace_back(is64 ? "classes-64" : "classes-32-swapped",
                          FuzzSupport::placedInput(fixture.headerAddress(), fixture.task().localPointer(fixture.headerAddress()), fixture.size()));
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
    pulsecrash_macho_image image;
    if (pulsecrash_macho_image_init(&image, Kernel::Task::buffer(input->address, memory.data(), memory.size()), "fuzzed", input->address) !=
        PULSECRASH_ESUCCESS)
        return 0;
    pulsecrash_objc_cache cache;
    (void)pulsecrash_objc_cache_init(&cache);
    const uint64_t text = image.text_vmaddr + uint64_t(image.vmaddr_slide);
    for (uint64_t offset = 0; offset < 0x400; offset += 0x30) {
        Lookup lookup{text + offset};
        if (pulsecrash_objc_find_method(&image, &cache, lookup.pc, foundMethod, &lookup) != PULSECRASH_ESUCCESS)
            FUZZ_CHECK(lookup.found == 0, "a failed lookup names nothing");
        FUZZ_CHECK(lookup.found <= 1, "a lookup names one method");
    }
    pulsecrash_objc_cache_free(&cache);
    pulsecrash_macho_image_free(&image);
    return 0;
}
