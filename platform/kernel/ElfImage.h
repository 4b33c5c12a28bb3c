#pragma once
// Reading a loaded ELF image (64-bit, the machine's byte order) from task memory: what its header and
// program headers say of it (load bias, where its code ends, its build id, its processor) and the
// nearest function in its dynamic symbol table (.dynsym) for a program counter. Both crash engines use
// this for the images of the process. Async-signal-safe: every read goes through task memory, so a cut
// or damaged image gives a result, never a fault; nothing allocates.
// Reads are few: the header, program headers and notes come with one copy where they lie together in the
// image's first 2 KiB (as linkers lay them out), a GNU hash table is probed for readability once.

#include <cstddef>
#include <cstdint>

#include "platform/kernel/TaskMemory.h"

namespace Kernel {

// The longest GNU build id kept (linkers write 8, 16 or 20 bytes).
inline constexpr size_t kMaxBuildIdBytes = 32;
// Bounds against absurd headers, for the readers of images and of files: no real one comes near them.
inline constexpr size_t kMaxElfProgramHeaders = 512;
inline constexpr size_t kMaxElfNoteBytes = 4096;
inline constexpr uint64_t kMaxElfSymbols = 1u << 24;

enum class ElfResult {
    ok,
    // Not an ELF image this reader knows, or one whose headers contradict themselves.
    invalid,
    // The image has no such thing (no dynamic table, no function at or below the address).
    notFound,
    // A part of the image the headers point at cannot be read.
    unreadable,
};

struct ElfImageFacts {
    // Address of the ELF header in memory.
    uint64_t headerAddress = 0;
    // What the loader added to the image's link addresses.
    int64_t loadBias = 0;
    // From the header to the end of the last executable segment: every code address of the image lies
    // in headerAddress ... headerAddress + textSize - 1. 0 when the image has no executable segment.
    uint64_t textSize = 0;
    // The GNU build id: its first 16 bytes, zero-padded when shorter, are the image's identity to the
    // engines; all of it (up to kMaxBuildIdBytes) names its debug file (DebugFile.h).
    bool hasBuildId = false;
    uint8_t buildId[kMaxBuildIdBytes] = {};
    size_t buildIdLength = 0;
    // The processor as Mach CPU numbers (MachCPU.h); 0 and 0 for a processor the engines do not know.
    int32_t cpuType = 0;
    int32_t cpuSubtype = 0;
    // Address of the call-frame information's search table (.eh_frame_hdr, PT_GNU_EH_FRAME); 0 without one.
    uint64_t ehFrameHeader = 0;
    // Address and entry count of the dynamic section; 0 and 0 without one.
    uint64_t dynamicAddress = 0;
    size_t dynamicCount = 0;
    // The dynamic symbol table and its strings as the dynamic section gives them (read once here, so
    // that a lookup at crash time only maps them), and what reading them gave: notFound without dynamic
    // section or tables, unreadable or invalid when they could not be read.
    ElfResult dynamicSymbols = ElfResult::notFound;
    uint64_t symbolTable = 0;
    uint64_t symbolCount = 0;
    uint64_t stringTable = 0;
    uint64_t stringTableSize = 0;
};

// The GNU build id in a block of ELF notes (`size` bytes, a note section or segment), copied to
// `buildId`: its length (at most kMaxBuildIdBytes), 0 when the notes hold none or are cut. Runs in a
// signal handler.
size_t buildIdInNotes(const uint8_t* notes, uint64_t size, uint8_t (&buildId)[kMaxBuildIdBytes]);

// Whether an ELF identification (the header's first EI_NIDENT bytes) names a 64-bit file in this
// machine's byte order, the only kind these readers know. Runs in a signal handler.
bool isNativeElf64(const unsigned char* ident);

// Whether `address` holds the ELF magic ("\x7f" "ELF"). Runs in a signal handler.
bool isElfHeader(const Task& task, uint64_t address);

// Reads the facts of the image whose ELF header lies at `headerAddress`. Runs in a signal handler.
[[nodiscard]] ElfResult readElfImage(const Task& task, uint64_t headerAddress, ElfImageFacts* facts);

// Receives a symbol: its address (with the load bias) and its NUL-terminated name, readable only during
// the call.
using ElfSymbolCallback = void (*)(uint64_t address, const char* name, void* context);

// The defined function of .dynsym whose address is the nearest at or below `pc` (equal addresses: the
// first in table order), handed to `callback`. The table is the one readElfImage found through the
// dynamic section (its size from DT_HASH or DT_GNU_HASH; table addresses absolute, or relative to the
// load bias as in images the loader did not relocate): its result when that failed; notFound without a
// candidate; unreadable when the table cannot be mapped; invalid for a name outside the string table.
// Runs in a signal handler.
[[nodiscard]] ElfResult findNearestDynamicSymbol(const Task& task, const ElfImageFacts& facts, uint64_t pc, ElfSymbolCallback callback, void* context);

// The two halves of findNearestDynamicSymbol, for a caller that looks up many addresses of one image
// while its memory cannot change (a crash handler with the other threads stopped): the table mapped for
// reading in place once (null, with *result saying why, when it cannot be), then searched as often as
// needed. Run in a signal handler.
const uint8_t* mapDynamicSymbols(const Task& task, const ElfImageFacts& facts, ElfResult* result);
[[nodiscard]] ElfResult findNearestDynamicSymbolIn(const Task& task, const ElfImageFacts& facts, const uint8_t* symbols, uint64_t pc,
                                                   ElfSymbolCallback callback, void* context);

}  // namespace Kernel
