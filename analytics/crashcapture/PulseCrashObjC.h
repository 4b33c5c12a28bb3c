#pragma once
// The Objective-C metadata reader: finds, for a program counter, the method implementation of an image
// that starts nearest below it, by walking the image's classes, metaclasses and categories straight from
// task memory, in the legacy layout (module information in "__OBJC") and the modern one (class and
// category lists in "__DATA"). What it learns is kept in a cache the caller owns for one report.
//
// Programs of this system carry no such metadata: an ELF image has none of these sections, and a lookup
// in it finds nothing (8). Async-signal-safe: reads go through memory objects and guarded copies; the
// only allocation is the class cache's one region from the kernel.

#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "platform/kernel/DebugFile.h"

// A debug file the symbol finder opened for an image (PulseCrashMachOSymtab.h); `found` false: the
// image has none.
struct pulsecrash_elf_debug_slot {
    const pulsecrash_macho_image* image = nullptr;
    bool found = false;
    Kernel::DebugFile debug;
};
inline constexpr size_t PULSECRASH_ELF_DEBUG_SLOTS = 8;

struct pulsecrash_objc_cache {
    // Set after a complete walk of modern metadata: the legacy lookup is skipped from then on.
    bool gotObjC2Info = false;
    // The image whose sections are mapped.
    const pulsecrash_macho_image* lastImage = nullptr;
    pulsecrash_mobject objcConstMobj;
    bool objcConstMobjInitialized = false;
    pulsecrash_mobject classMobj;
    bool classMobjInitialized = false;
    pulsecrash_mobject catMobj;
    bool catMobjInitialized = false;
    pulsecrash_mobject objcDataMobj;
    bool objcDataMobjInitialized = false;
    // Not Objective-C: the symbol finder keeps here, for the lookups of one report, the ELF image whose
    // dynamic symbol table it mapped last and that mapping (PulseCrashMachOSymtab.h).
    const pulsecrash_macho_image* elfImage = nullptr;
    const uint8_t* elfSymbols = nullptr;
    // The debug files of the last images looked up, taken in turn.
    pulsecrash_elf_debug_slot elfDebug[PULSECRASH_ELF_DEBUG_SLOTS];
    size_t elfDebugNext = 0;
    // Address of a class's read-write data -> address of its read-only data; 1024 slots once allocated.
    size_t classCacheSize = 0;
    uint64_t* classCacheKeys = nullptr;
    uint64_t* classCacheValues = nullptr;
};

// A string in task memory, read on first use in 16384-byte steps.
struct pulsecrash_remote_string {
    const pulsecrash_macho_image* image = nullptr;
    uint64_t address = 0;
    pulsecrash_mobject mobj;
    bool mapped = false;
    size_t length = 0;
    bool read = false;
    pulsecrash_async_error error = PULSECRASH_ESUCCESS;
};

// Always 0.
pulsecrash_async_error pulsecrash_objc_cache_init(pulsecrash_objc_cache* cache);
// Releases the mapped sections, the class cache's region and the debug files.
void pulsecrash_objc_cache_free(pulsecrash_objc_cache* cache);

void pulsecrash_remote_string_init(pulsecrash_remote_string* string, const pulsecrash_macho_image* image, uint64_t address);
// The string's length without terminator: 7 when it cannot be mapped at all, 5 when it runs into
// unreadable memory before its terminator.
[[nodiscard]] pulsecrash_async_error pulsecrash_remote_string_length(pulsecrash_remote_string* string, size_t* length);
// A local pointer to its bytes (not NUL-terminated for the caller's purposes: use the length). Codes as
// for the length.
[[nodiscard]] pulsecrash_async_error pulsecrash_remote_string_bytes(pulsecrash_remote_string* string, const char** bytes);
void pulsecrash_remote_string_free(pulsecrash_remote_string* string);

// Receives the found method once: whether it is a class method, the class's and the method's names
// (readable during the call), and its implementation's address.
using pulsecrash_objc_found_method_cb = void (*)(bool isClassMethod, pulsecrash_remote_string* className,
                                                 pulsecrash_remote_string* methodName, uint64_t imp, void* context);

// The method whose implementation starts nearest at or below `pc`; when two share that address, the one
// met first (classes before categories, instance before class methods). 7 without cache, 8 when the
// image has no metadata or no implementation lies at or below pc, 9 for metadata outside its sections,
// 5 for a string that runs past readable memory.
[[nodiscard]] pulsecrash_async_error pulsecrash_objc_find_method(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, uint64_t pc,
                                                                 pulsecrash_objc_found_method_cb callback, void* context);
