/*
 * Reads executable files to get each slice's CPU numbers and identifier. BBXExecutableFileSlices
 * maps a file and hands its bytes to BBXMachOEnumerateSlices, which splits a fat file by its
 * big-endian table or passes a thin Mach-O or ELF file on whole. Each Mach-O slice is then walked
 * with BBXMachOEnumerateLoadCommands, and each ELF slice is searched for its build-id note.
 * MachOKind carries a slice's byte order, so every multi-byte field is read through word or quad.
 * The walkers compare each offset and size with the length they were given before reading there.
 */
#include "crashreporting/BBXMachO.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Digest.h"
#include "platform/kernel/MachCPU.h"

namespace {

// These magics are compared with a native-order read of the first four bytes. The two Cigam values
// are how the Mach-O magics appear when the image's byte order is the opposite of this machine's,
// which is why they set the swapped flag.
constexpr uint32_t kFatMagic = 0xCAFEBABE;
constexpr uint32_t kMagic32 = 0xFEEDFACE;
constexpr uint32_t kMagic64 = 0xFEEDFACF;
constexpr uint32_t kCigam32 = 0xCEFAEDFE;
constexpr uint32_t kCigam64 = 0xCFFAEDFE;

constexpr uint32_t kSegment = 0x1;
constexpr uint32_t kSegment64 = 0x19;
constexpr uint32_t kUUID = 0x1B;
constexpr uint32_t kEncryptionInfo = 0x21;
constexpr uint32_t kVersionMinMacOS = 0x24;
constexpr uint32_t kVersionMinIPhoneOS = 0x25;

uint32_t load32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, sizeof value);
    return value;
}

uint64_t load64(const uint8_t* p)
{
    uint64_t value;
    memcpy(&value, p, sizeof value);
    return value;
}

uint16_t load16(const uint8_t* p)
{
    uint16_t value;
    memcpy(&value, p, sizeof value);
    return value;
}

uint32_t loadBigEndian32(const uint8_t* p) { return __builtin_bswap32(load32(p)); }

// How one Mach-O image is laid out: its byte order and header size.
struct MachOKind {
    bool swapped = false;
    bool is64 = false;
    uint32_t word(const uint8_t* p) const { return swapped ? __builtin_bswap32(load32(p)) : load32(p); }
    uint64_t quad(const uint8_t* p) const { return swapped ? __builtin_bswap64(load64(p)) : load64(p); }
};

// 28 bytes is the 32-bit header. A 64-bit header needs 32, so a 64-bit magic in a 28- to 31-byte
// buffer is rejected, and every later header read stays inside the buffer.
bool machOKind(const uint8_t* image, size_t size, MachOKind* kind)
{
    if (size < 28) return false;
    switch (load32(image)) {
    case kMagic32: *kind = {false, false}; break;
    case kMagic64: *kind = {false, true}; break;
    case kCigam32: *kind = {true, false}; break;
    case kCigam64: *kind = {true, true}; break;
    default: return false;
    }
    return !kind->is64 || size >= 32;
}

bool isElf(const uint8_t* bytes, size_t size) { return size >= 4 && memcmp(bytes, "\x7f" "ELF", 4) == 0; }

// The Mach CPU numbers of an ELF file's machine; 0 and 0 for one the engines do not know.
void elfCPU(const uint8_t* bytes, size_t size, int32_t* cpuType, int32_t* cpuSubtype)
{
    *cpuType = 0;
    *cpuSubtype = 0;
    if (size < 20) return;
    const uint16_t machine = load16(bytes + 18);
    if (machine == 62) {   // x86-64
        *cpuType = Kernel::kMachCPUTypeX86_64;
        *cpuSubtype = Kernel::kMachCPUSubtypeX86_64All;
    } else if (machine == 183) {   // AArch64
        *cpuType = Kernel::kMachCPUTypeARM64;
        *cpuSubtype = Kernel::kMachCPUSubtypeARM64All;
    }
}

// The build id in one note area [notes, notes + size): notes are 4-byte aligned name and description.
bool buildIdInNotes(const uint8_t* notes, size_t size, uint8_t uuid[16])
{
    // Each note is a 12-byte header (name size, description size, type), then the name and the
    // description, each padded up to a multiple of 4. Example: sizes 4 and 20 give spaces 4 and
    // 20, so the next note starts 12 + 4 + 20 = 36 bytes later. A note whose padded parts run past
    // the area ends the search with false. The subtractions cannot wrap, because the loop keeps at
    // least 12 bytes left.
    size_t at = 0;
    while (size - at >= 12) {
        const uint64_t nameSize = load32(notes + at);
        const uint64_t descriptionSize = load32(notes + at + 4);
        const uint32_t type = load32(notes + at + 8);
        const uint64_t nameSpace = (nameSize + 3) & ~uint64_t(3);
        const uint64_t descriptionSpace = (descriptionSize + 3) & ~uint64_t(3);
        if (nameSpace > size - at - 12 || descriptionSpace > size - at - 12 - nameSpace) return false;
        const uint8_t* name = notes + at + 12;
        // The type 3 note whose 4-byte name is "GNU" (terminating zero included) supplies the id.
        // A description longer than 16 bytes is cut to its first 16; a shorter one is zero-padded.
        if (type == 3 && nameSize == 4 && memcmp(name, "GNU", 4) == 0 && descriptionSize > 0) {
            memset(uuid, 0, 16);
            memcpy(uuid, name + nameSpace, descriptionSize < 16 ? descriptionSize : 16);
            return true;
        }
        at += 12 + nameSpace + descriptionSpace;
    }
    return false;
}

}  // namespace

// The descriptor stays open alongside the mapping until BBXMachOFileClose. On any failure the
// descriptor is closed here and `file` is left untouched.
bool BBXMachOFileOpen(const char* path, BBXMachOFile* file)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 16) {
        close(fd);
        return false;
    }
    void* bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
        close(fd);
        return false;
    }
    *file = {fd, static_cast<const uint8_t*>(bytes), static_cast<size_t>(info.st_size)};
    return true;
}

void BBXMachOFileClose(BBXMachOFile* file)
{
    if (file->bytes) munmap(const_cast<uint8_t*>(file->bytes), file->size);
    if (file->fd >= 0) close(file->fd);
    *file = {};
}

bool BBXMachOEnumerateSlices(const uint8_t* bytes, size_t size, const BBXMachOSliceVisitor& visitor)
{
    if (size >= 8 && loadBigEndian32(bytes) == kFatMagic) {
        const uint64_t count = loadBigEndian32(bytes + 4);
        // The table has 8 header bytes, then 20 bytes per entry, and an entry is read only when it
        // fits whole. With count 3 and a 50-byte buffer, entries end at 28 and 48, so the third
        // (ending at 68) is never read. Each slice runs from its offset to the end of the buffer,
        // and only the offset is checked here.
        for (uint64_t i = 0; i < count && 8 + (i + 1) * 20 <= size; ++i) {
            const uint8_t* entry = bytes + 8 + i * 20;
            const uint64_t offset = loadBigEndian32(entry + 8);
            if (offset >= size) continue;
            visitor(static_cast<int32_t>(loadBigEndian32(entry)), static_cast<int32_t>(loadBigEndian32(entry + 4)), bytes + offset, size - offset);
        }
        return true;
    }
    MachOKind kind;
    if (machOKind(bytes, size, &kind)) {
        visitor(static_cast<int32_t>(kind.word(bytes + 4)), static_cast<int32_t>(kind.word(bytes + 8)), bytes, size);
        return true;
    }
    if (isElf(bytes, size)) {
        int32_t type = 0;
        int32_t subtype = 0;
        elfCPU(bytes, size, &type, &subtype);
        visitor(type, subtype, bytes, size);
        return true;
    }
    return false;
}

// Commands follow the 28- or 32-byte header, and the walk advances by each command's own size.
// Example: in a 64-bit image with a 72-byte first command, the second starts at 104. A size under
// 8 or past the end stops the walk, so a zero size cannot stall it. The CPU numbers are written
// before the walk.
bool BBXMachOEnumerateLoadCommands(const uint8_t* image, size_t size, const BBXMachOLoadCommandVisitor& visitor, int32_t* cpuType,
                                   int32_t* cpuSubtype)
{
    MachOKind kind;
    if (!machOKind(image, size, &kind)) return false;
    if (cpuType) *cpuType = static_cast<int32_t>(kind.word(image + 4));
    if (cpuSubtype) *cpuSubtype = static_cast<int32_t>(kind.word(image + 8));
    const uint32_t count = kind.word(image + 16);
    size_t at = kind.is64 ? 32 : 28;
    for (uint32_t i = 0; i < count && size - at >= 8; ++i) {
        const uint32_t command = kind.word(image + at);
        const uint32_t commandSize = kind.word(image + at + 4);
        if (commandSize < 8 || commandSize > size - at) break;
        visitor(command, commandSize, image + at, kind.swapped);
        at += commandSize;
    }
    return true;
}

// The visitor gets only the swapped flag, so MachOKind is rebuilt just to reuse word and quad. A
// later command of the same kind overwrites what an earlier one set.
bool BBXMachOReadImageFacts(const uint8_t* image, size_t size, BBXMachOImageFacts* facts)
{
    *facts = {};
    return BBXMachOEnumerateLoadCommands(image, size, [&](uint32_t command, uint32_t commandSize, const uint8_t* bytes, bool swapped) {
        const MachOKind order{swapped, true};
        if ((command == kSegment && commandSize >= 56) || (command == kSegment64 && commandSize >= 72)) {
            // Segment names are 16 bytes and have no terminator when full, so they are copied into
            // a zeroed 17-byte buffer before comparing.
            char name[17] = {};
            memcpy(name, bytes + 8, 16);
            if (strcmp(name, "__TEXT") == 0) facts->textSize = command == kSegment64 ? order.quad(bytes + 32) : order.word(bytes + 28);
        } else if (command == kUUID && commandSize >= 24) {
            facts->hasUUID = true;
            memcpy(facts->uuid, bytes + 8, 16);
        } else if (command == kEncryptionInfo && commandSize >= 20) {
            facts->encrypted = order.word(bytes + 16) != 0;
        } else if ((command == kVersionMinMacOS || command == kVersionMinIPhoneOS) && commandSize >= 16) {
            facts->hasVersionMinimum = true;
            facts->minimumVersion = order.word(bytes + 8);
            facts->sdkVersion = order.word(bytes + 12);
        }
    });
}

// Example: 0x000E0501 gives "14.5.1". The top 16 bits are the major number, then one byte each for
// minor and patch.
std::string BBXMachOVersionString(uint32_t packed)
{
    return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 255) + "." + std::to_string(packed & 255);
}

bool BBXElfFileBuildId(const uint8_t* bytes, size_t size, uint8_t uuid[16])
{
    // ELF64, little-endian: class 2, data 1.
    if (!isElf(bytes, size) || size < 64 || bytes[4] != 2 || bytes[5] != 1) return false;
    const uint64_t tableOffset = load64(bytes + 32);
    const uint16_t entrySize = load16(bytes + 54);
    const uint16_t count = load16(bytes + 56);
    if (entrySize < 56 || tableOffset > size) return false;
    for (uint64_t i = 0; i < count; ++i) {
        // Dividing instead of multiplying keeps the bound free of overflow. With 200 bytes after
        // the table and 56-byte entries, 200 / 56 = 3, so entries 0 to 2 are read and i = 3 ends
        // the search.
        if ((size - tableOffset) / entrySize <= i) return false;
        const uint8_t* header = bytes + tableOffset + i * entrySize;
        if (load32(header) != 4) continue;   // PT_NOTE
        const uint64_t offset = load64(header + 8);
        const uint64_t fileSize = load64(header + 32);
        if (offset > size || fileSize > size - offset) continue;
        if (buildIdInNotes(bytes + offset, fileSize, uuid)) return true;
    }
    return false;
}

const char* BBXArchitectureName(int32_t cpuType, int32_t cpuSubtype)
{
    if (cpuType == Kernel::kMachCPUTypeARM64 && cpuSubtype == 0) return "arm64";
    if (cpuType == Kernel::kMachCPUTypeARM) {
        if (cpuSubtype == 11) return "armv7s";
        if (cpuSubtype == 9) return "armv7";
        if (cpuSubtype == 6) return "armv6";
    }
    if (cpuType == Kernel::kMachCPUTypeX86_64) return "x86_64";
    if (cpuType == Kernel::kMachCPUTypeX86) return "i386";
    return "unknown";
}

// Each UUID found appends one name and one UUID, so the two lists stay the same length. A fat file
// with arm64 and x86_64 slices gives "arm64:x86_64" and two 32-digit UUIDs, in table order. A
// slice without a UUID command or build id adds nothing.
BBXSliceLists BBXExecutableFileSlices(const char* path)
{
    BBXSliceLists lists;
    BBXMachOFile file;
    if (path == nullptr || !BBXMachOFileOpen(path, &file)) return lists;
    auto add = [&](int32_t cpuType, int32_t cpuSubtype, const uint8_t* uuid) {
        if (!lists.architectures.empty()) {
            lists.architectures += ':';
            lists.uuids += ':';
        }
        lists.architectures += BBXArchitectureName(cpuType, cpuSubtype);
        lists.uuids += Digest::hexString(uuid, 16);
    };
    BBXMachOEnumerateSlices(file.bytes, file.size, [&](int32_t cpuType, int32_t cpuSubtype, const uint8_t* slice, size_t size) {
        uint8_t uuid[16];
        if (isElf(slice, size)) {
            if (BBXElfFileBuildId(slice, size, uuid)) add(cpuType, cpuSubtype, uuid);
            return;
        }
        BBXMachOEnumerateLoadCommands(slice, size, [&](uint32_t command, uint32_t commandSize, const uint8_t* bytes, bool) {
            if (command == kUUID && commandSize >= 24) add(cpuType, cpuSubtype, bytes + 8);
        });
    });
    BBXMachOFileClose(&file);
    return lists;
}
