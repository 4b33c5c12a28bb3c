#pragma once
// An image's separate debug file, found by its build id the way debuggers find one: the file
// .build-id/<first byte>/<other bytes>.debug (lower-case hex) of a debug folder, which is that of the
// image's own prefix (<folder of the image>/../debug: the program installed in <prefix>/lib/trevanolix/
// keeps its debug file in <prefix>/lib/debug/, a library of /usr/lib/ in /usr/lib/debug/) or the
// system's /usr/lib/debug. A lean install strips the program of its symbol table and debug information
// and puts them there; the debug file's symbol table names every function of the image, the local ones
// too. A file is taken only when its own build id is the image's.
//
// Both crash engines name frames with it: the analytics engine in its crash handler, the crash-reporting
// kit when the next launch symbolicates a record. Async-signal-safe: paths are built in fixed buffers,
// a file is opened and mapped read-only with system calls alone (open, fstat, mmap), and read through
// task memory (ElfSymbolFile.h), so a file cut short while it is mapped gives a result, never a fault.

#include <cstddef>
#include <cstdint>

#include "platform/kernel/ElfSymbolFile.h"

namespace Kernel {

// A file mapped read-only; `bytes` is null when none is.
struct MappedFile {
    int fd = -1;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Larger files are not mapped.
inline constexpr uint64_t kMaxMappedFileBytes = uint64_t{4} << 30;

// Maps the regular file at `path`; false, with `file` left empty, when it cannot be opened or mapped,
// is empty, or is larger than kMaxMappedFileBytes. Runs in a signal handler.
[[nodiscard]] bool mapFile(const char* path, MappedFile* file);
// Unmaps and closes; an empty one is left alone. Runs in a signal handler.
void unmapFile(MappedFile* file);

// A debug file mapped, with what it says of itself. Unmap it with closeDebugFile.
struct DebugFile {
    MappedFile file;
    ElfFileFacts facts;
};

// Finds and maps the debug file of the image at `imagePath` (absolute) with build id `buildId`
// (`length` bytes): ok with `debug` filled; notFound when no folder holds one, the build id is empty or
// a path would be longer than PATH_MAX; otherwise what reading the file found wrong (invalid for a file
// that is no ELF file or whose build id is another's), with nothing left mapped. Runs in a signal
// handler.
[[nodiscard]] ElfResult openDebugFile(const char* imagePath, const uint8_t* buildId, size_t length, DebugFile* debug);
// Runs in a signal handler.
void closeDebugFile(DebugFile* debug);

// The folder a look-up tries after the image's prefix: `folder` (absolute, without a trailing '/', and
// outliving every look-up) from now on, /usr/lib/debug again for nullptr. Tests point it into their data
// folder; set it while no crash handler may look.
void setSystemDebugFolder(const char* folder);

}  // namespace Kernel
