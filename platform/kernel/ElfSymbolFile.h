#pragma once
// Reading an ELF file (64-bit, the machine's byte order) that lies in task memory, mapped whole: what a
// crash engine needs of an image's file or of its separate debug file. Its build id (the GNU note of its
// note sections), the link address of its first byte (the loadable segment that starts at offset 0), and
// its full symbol table (.symtab, which names the local functions too, unlike the dynamic symbol table a
// stripped image keeps).
//
// Async-signal-safe: every byte is read through task memory, so a cut, damaged or hostile file gives a
// result, never a fault; nothing allocates; every count is bounded.

#include <cstddef>
#include <cstdint>

#include "platform/kernel/ElfImage.h"
#include "platform/kernel/TaskMemory.h"

namespace Kernel {

struct ElfFileFacts {
    // Where the file lies in task memory.
    uint64_t address = 0;
    uint64_t size = 0;
    // The GNU build id (at most kMaxBuildIdBytes of it); length 0 without one.
    uint8_t buildId[kMaxBuildIdBytes] = {};
    size_t buildIdLength = 0;
    // The link address of the file's first byte: what an address in the loaded image minus the image's
    // header address is added to. False without a loadable segment at offset 0.
    bool hasHeaderLinkAddress = false;
    uint64_t headerLinkAddress = 0;
    // The symbol table and its strings, as addresses in task memory; a count of 0 without them.
    uint64_t symbols = 0;
    uint64_t symbolCount = 0;
    uint64_t strings = 0;
    uint64_t stringsSize = 0;
};

// Reads the facts of the file at [address, address + size). ok; invalid when it is not an ELF file this
// reader knows or its headers point outside it or contradict themselves; unreadable when part of it
// cannot be read. A file without symbol table, build id or loadable segment is ok with those left out.
// Runs in a signal handler.
[[nodiscard]] ElfResult readElfFile(const Task& task, uint64_t address, uint64_t size, ElfFileFacts* facts);

// The function of the file's symbol table that holds `linkAddress` (its start at or below it, and the
// address inside its size; one of size 0 only at its start), the nearest start when several do, handed
// to `callback` with its link address. notFound without one or without a symbol table; unreadable when
// the table cannot be read; invalid for a name outside the string table. Runs in a signal handler.
[[nodiscard]] ElfResult findFunctionInFile(const Task& task, const ElfFileFacts& facts, uint64_t linkAddress, ElfSymbolCallback callback,
                                           void* context);

}  // namespace Kernel
