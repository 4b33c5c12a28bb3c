#pragma once
// Reading executable files for the crash context's executable facts: a file mapped read-only, its slices
// (each architecture of a fat file, or the thin file itself: Mach-O, or ELF as the programs here are),
// the load commands of a Mach-O slice and the facts they give (text size, UUID, encryption, version
// minimum), and the slice lists of the context (architecture names and UUIDs).
//
// These read outside input: every offset and size is checked against the bytes at hand, and a damaged
// file gives fewer results, never a read outside them. Ordinary code (set-up time).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A file mapped read-only: bytes[0 ... size - 1].
struct BBXMachOFile {
    int fd = -1;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Opens and maps `path`: only a regular file of at least 16 bytes. False (nothing to close) otherwise.
[[nodiscard]] bool BBXMachOFileOpen(const char* path, BBXMachOFile* file);
void BBXMachOFileClose(BBXMachOFile* file);

// A slice: the CPU numbers (Mach numbers; an ELF file's machine turned into them) and its bytes, from the
// slice's header to the end of the file's bytes that belong to it.
using BBXMachOSliceVisitor = std::function<void(int32_t cpuType, int32_t cpuSubtype, const uint8_t* slice, size_t size)>;
// Visits the slices of a fat file (big-endian header; entries that point outside the file are skipped),
// or the thin Mach-O or ELF file once. False for anything else.
bool BBXMachOEnumerateSlices(const uint8_t* bytes, size_t size, const BBXMachOSliceVisitor& visitor);

// A load command: its type and size (in the machine's byte order), where it starts (at least 8 and at most
// `size` bytes readable there), and whether its numbers are in the other byte order than the machine's.
using BBXMachOLoadCommandVisitor = std::function<void(uint32_t command, uint32_t size, const uint8_t* bytes, bool swapped)>;
// Visits the load commands of the Mach-O image at `image` (one of the four Mach-O magics). The walk ends at the header's command count, at
// a command smaller than 8 bytes, or at one that runs past `size`. False when `image` is no Mach-O header.
bool BBXMachOEnumerateLoadCommands(const uint8_t* image, size_t size, const BBXMachOLoadCommandVisitor& visitor,
                                   int32_t* cpuType = nullptr, int32_t* cpuSubtype = nullptr);

// What the load commands say of an image.
struct BBXMachOImageFacts {
    uint64_t textSize = 0;          // vmsize of the "__TEXT" segment
    bool hasUUID = false;
    uint8_t uuid[16] = {};
    bool encrypted = false;         // the 32-bit encryption-info command's cryptid is not 0
    bool hasVersionMinimum = false;
    uint32_t minimumVersion = 0;    // packed as major << 16 | minor << 8 | patch
    uint32_t sdkVersion = 0;
};
// False when `image` is no Mach-O header.
bool BBXMachOReadImageFacts(const uint8_t* image, size_t size, BBXMachOImageFacts* facts);

// "%d.%d.%d" of a packed version.
std::string BBXMachOVersionString(uint32_t packed);

// The GNU build id of an ELF file's bytes (64-bit, little-endian): its first 16 bytes, zero-padded.
// False without one.
bool BBXElfFileBuildId(const uint8_t* bytes, size_t size, uint8_t uuid[16]);

// The name of a Mach CPU type and subtype: "arm64", "armv7s", "armv7", "armv6", "x86_64", "i386";
// "unknown" for others.
const char* BBXArchitectureName(int32_t cpuType, int32_t cpuSubtype);

// The slices of an executable file as two ":"-joined lists: each slice's architecture name once for each
// UUID it has, and that UUID as 32 lower-case hex digits. Empty lists when the file cannot be read.
struct BBXSliceLists {
    std::string architectures;
    std::string uuids;
};
BBXSliceLists BBXExecutableFileSlices(const char* path);
