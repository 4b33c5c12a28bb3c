/*
 * Reads a loaded image's header into a pulsecrash_macho_image, either as ELF through the kernel
 * helper or as Mach-O. For Mach-O, the header's magic sets the width and byte order, and the load
 * commands are mapped as one mobject. The command walkers step through that mapping, checking each
 * command's header and full size against its bounds before it is used; the segment, section and
 * UUID lookups are built on these walkers. Fields inside commands are copied out by byte offset
 * and converted to host order, with different offsets for 64-bit and 32-bit layouts.
 * pulsecrash_macho_image_init allocates the name, and pulsecrash_macho_image_free or a failed init
 * releases it.
 */
#include "analytics/crashcapture/PulseCrashMachOImage.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/MachCPU.h"

namespace {

// Fixed sizes of the 64-bit and 32-bit Mach-O segment and section records, and of the UUID
// command.
constexpr uint32_t kSegmentCommand64Size = 72;
constexpr uint32_t kSegmentCommand32Size = 56;
constexpr uint32_t kSection64Size = 80;
constexpr uint32_t kSection32Size = 68;
constexpr uint32_t kUUIDCommandSize = 24;

// Converts a value stored in the image's byte order to host order; byteorder is chosen in initElf
// or initMachO before any call.
uint32_t host32(const pulsecrash_macho_image* image, uint32_t value)
{
    return image->byteorder->swap32(value);
}

uint32_t field32(const pulsecrash_macho_image* image, const void* record, size_t offset)
{
    uint32_t value;
    // Records inside the mapping may be unaligned, so fields are copied out rather than
    // dereferenced.
    pulsecrash_async_memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return host32(image, value);
}

uint64_t field64(const pulsecrash_macho_image* image, const void* record, size_t offset)
{
    uint64_t value;
    pulsecrash_async_memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return image->byteorder->swap64(value);
}

// A field that is 64-bit in a 64-bit image and 32-bit in a 32-bit one.
uint64_t fieldWord(const pulsecrash_macho_image* image, const void* record, size_t offset64, size_t offset32)
{
    // For example, vmsize in a segment command is read at offset 32 in a 64-bit image and at
    // offset 28 in a 32-bit one.
    return image->m64 ? field64(image, record, offset64) : field32(image, record, offset32);
}

bool verifyCommand(const pulsecrash_macho_image* image, const void* command, uint64_t length)
{
    // Every check is made against the load-command mapping, so commands and section records
    // outside it are refused.
    return pulsecrash_mobject_verify_local_pointer(&image->load_cmds, reinterpret_cast<uintptr_t>(command), 0, length);
}

uint32_t segmentCommandType(const pulsecrash_macho_image* image)
{
    return image->m64 ? PULSECRASH_LC_SEGMENT_64 : PULSECRASH_LC_SEGMENT;
}

uint32_t segmentCommandSize(const pulsecrash_macho_image* image)
{
    return image->m64 ? kSegmentCommand64Size : kSegmentCommand32Size;
}

bool namesEqual(const void* field, const char* name)
{
    // Segment and section names are 16-byte fields with no guaranteed NUL, so the comparison stops
    // at 16 bytes.
    return pulsecrash_async_strncmp(static_cast<const char*>(field), name, 16) == 0;
}

void releaseRecord(pulsecrash_macho_image* image)
{
    // Works on a partly built image: free accepts null, and pulsecrash_mobject_free only clears
    // fields.
    free(image->name);
    image->name = nullptr;
    pulsecrash_mobject_free(&image->load_cmds);
}

pulsecrash_async_error initElf(pulsecrash_macho_image* image)
{
    // An unreadable image maps to an internal error; any other reader failure means the bytes are
    // not a usable ELF image.
    switch (Kernel::readElfImage(image->task, image->header_addr, &image->elf)) {
    case Kernel::ElfResult::ok: break;
    case Kernel::ElfResult::unreadable: return PULSECRASH_EINTERNAL;
    default: return PULSECRASH_EINVAL;
    }
    image->format = PULSECRASH_IMAGE_FORMAT_ELF;
    image->m64 = true;
    image->byteorder = pulsecrash_async_byteorder_direct();
    // For ELF the load bias is the slide, and the text address is the header address taken back by
    // that bias.
    image->vmaddr_slide = image->elf.loadBias;
    image->text_vmaddr = image->header_addr - static_cast<uint64_t>(image->elf.loadBias);
    image->text_size = image->elf.textSize;
    // The CPU fields are stored in host order, so the cpu accessors below skip swapping for ELF.
    image->header.cputype = static_cast<uint32_t>(image->elf.cpuType);
    image->header.cpusubtype = static_cast<uint32_t>(image->elf.cpuSubtype);
    return PULSECRASH_ESUCCESS;
}

// Steps 3 to 6 of reading a Mach-O header: byte order and width, load commands, the __TEXT segment.
pulsecrash_async_error initMachO(pulsecrash_macho_image* image)
{
    // The magic's value decides both the width and whether stored fields must be byte-swapped.
    switch (image->header.magic) {
    case PULSECRASH_MH_MAGIC: image->m64 = false; image->byteorder = pulsecrash_async_byteorder_direct(); break;
    case PULSECRASH_MH_MAGIC_64: image->m64 = true; image->byteorder = pulsecrash_async_byteorder_direct(); break;
    case PULSECRASH_MH_CIGAM: image->m64 = false; image->byteorder = pulsecrash_async_byteorder_swapped(); break;
    case PULSECRASH_MH_CIGAM_64: image->m64 = true; image->byteorder = pulsecrash_async_byteorder_swapped(); break;
    default: return PULSECRASH_EINVAL;
    }
    // Load commands start right after the header, which is 32 bytes in a 64-bit image and 28 in a
    // 32-bit one.
    image->header_size = image->m64 ? 32 : 28;
    image->ncmds = host32(image, image->header.ncmds);
    // With require_full, every byte of sizeofcmds must be readable or the image fails.
    const pulsecrash_async_error mapped = pulsecrash_mobject_init(&image->load_cmds, image->task, image->header_addr + image->header_size,
                                                                  host32(image, image->header.sizeofcmds), true);
    if (mapped != PULSECRASH_ESUCCESS) return mapped;

    bool foundText = false;
    for (const pulsecrash_load_command* command = nullptr;
         (command = pulsecrash_macho_next_command_type(image, command, segmentCommandType(image))) != nullptr;) {
        // Every segment command, even after __TEXT was found, must hold its full fixed size; a
        // short one fails the image.
        if (!verifyCommand(image, command, segmentCommandSize(image))) return PULSECRASH_EINVAL;
        // Only the first __TEXT segment supplies the text address and size.
        if (foundText || !namesEqual(reinterpret_cast<const uint8_t*>(command) + 8, "__TEXT")) continue;
        image->text_vmaddr = fieldWord(image, command, 24, 24);
        image->text_size = fieldWord(image, command, 32, 28);
        foundText = true;
    }
    if (!foundText) return PULSECRASH_EINVAL;
    // Example: __TEXT at vmaddr 0x100000000 with the header loaded at 0x104a00000 gives a slide of
    // 0x4a00000.
    image->vmaddr_slide = static_cast<int64_t>(image->header_addr - image->text_vmaddr);
    return PULSECRASH_ESUCCESS;
}

}  // namespace

pulsecrash_async_error pulsecrash_macho_image_init(pulsecrash_macho_image* image, const pulsecrash_task_t& task, const char* path, uint64_t header_addr)
{
    image->task = task;
    image->header_addr = header_addr;
    // A null path is stored as an empty name; the copy is owned by the image.
    image->name = strdup(path != nullptr ? path : "");
    image->node.store(nullptr);

    pulsecrash_async_error result;
    // ELF is tried first; anything else must yield a readable Mach-O header.
    if (Kernel::isElfHeader(task, header_addr)) {
        result = initElf(image);
    } else if (pulsecrash_async_read_addr(task, header_addr, &image->header, sizeof image->header) != PULSECRASH_KERN_SUCCESS) {
        result = PULSECRASH_EINTERNAL;
    } else {
        image->format = PULSECRASH_IMAGE_FORMAT_MACHO;
        result = initMachO(image);
    }
    // A failed init releases the name and the mapping itself, leaving nothing for the caller to
    // free.
    if (result != PULSECRASH_ESUCCESS) releaseRecord(image);
    return result;
}

void pulsecrash_macho_image_free(pulsecrash_macho_image* image)
{
    releaseRecord(image);
}

// Runs in a signal handler.
const pulsecrash_load_command* pulsecrash_macho_next_command(const pulsecrash_macho_image* image, const pulsecrash_load_command* current)
{
    // ELF images have no load commands to walk.
    if (image->format != PULSECRASH_IMAGE_FORMAT_MACHO) return nullptr;
    if (current == nullptr) {
        // The first command is returned only if sizeofcmds holds at least one command header and
        // that header lies in the mapping.
        if (host32(image, image->header.sizeofcmds) < sizeof(pulsecrash_load_command)) return nullptr;
        const auto* first = reinterpret_cast<const pulsecrash_load_command*>(image->load_cmds.address);
        return verifyCommand(image, first, sizeof *first) ? first : nullptr;
    }
    if (!verifyCommand(image, current, sizeof *current)) return nullptr;
    // A command smaller than its own header would return itself again and again.
    const uint32_t size = host32(image, current->cmdsize);
    if (size < sizeof(pulsecrash_load_command)) return nullptr;
    // Commands are laid out on 4-byte boundaries; another size would put the next one out of line.
    if (size % 4 != 0) return nullptr;
    const uintptr_t next = reinterpret_cast<uintptr_t>(current);
    // The next header must lie in the mapping before its cmdsize is read, and then the whole
    // command it claims must fit as well.
    if (!pulsecrash_mobject_verify_local_pointer(&image->load_cmds, next, size, sizeof(pulsecrash_load_command))) return nullptr;
    const auto* command = reinterpret_cast<const pulsecrash_load_command*>(next + size);
    if (!verifyCommand(image, command, host32(image, command->cmdsize))) return nullptr;
    return command;
}

// Runs in a signal handler.
const pulsecrash_load_command* pulsecrash_macho_next_command_type(const pulsecrash_macho_image* image, const pulsecrash_load_command* current, uint32_t type)
{
    // The search starts after current, so passing a previous result continues from there.
    for (const pulsecrash_load_command* command = current; (command = pulsecrash_macho_next_command(image, command)) != nullptr;) {
        if (host32(image, command->cmd) == type) return command;
    }
    return nullptr;
}

// Runs in a signal handler.
const pulsecrash_load_command* pulsecrash_macho_find_command(const pulsecrash_macho_image* image, uint32_t type)
{
    return pulsecrash_macho_next_command_type(image, nullptr, type);
}

// Runs in a signal handler.
const pulsecrash_load_command* pulsecrash_macho_find_segment_cmd(const pulsecrash_macho_image* image, const char* segname)
{
    for (const pulsecrash_load_command* command = nullptr;
         (command = pulsecrash_macho_next_command_type(image, command, segmentCommandType(image))) != nullptr;) {
        // A segment command shorter than its fixed record ends the search with null.
        if (!verifyCommand(image, command, segmentCommandSize(image))) return nullptr;
        if (namesEqual(reinterpret_cast<const uint8_t*>(command) + 8, segname)) return command;
    }
    return nullptr;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_macho_map_segment(const pulsecrash_macho_image* image, const char* segname, pulsecrash_macho_mapped_segment* segment)
{
    const pulsecrash_load_command* command = pulsecrash_macho_find_segment_cmd(image, segname);
    if (command == nullptr) return PULSECRASH_ENOTFOUND;
    const uint64_t vmaddr = fieldWord(image, command, 24, 24);
    const uint64_t vmsize = fieldWord(image, command, 32, 28);
    const pulsecrash_async_error result =
        pulsecrash_mobject_init(&segment->mobj, image->task, vmaddr + static_cast<uint64_t>(image->vmaddr_slide), vmsize, false);
    if (result != PULSECRASH_ESUCCESS) return result;
    // The file offset and size are stored only after the mapping succeeded.
    segment->fileoff = fieldWord(image, command, 40, 32);
    segment->filesize = fieldWord(image, command, 48, 36);
    return PULSECRASH_ESUCCESS;
}

void pulsecrash_macho_mapped_segment_free(pulsecrash_macho_mapped_segment* segment)
{
    pulsecrash_mobject_free(&segment->mobj);
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_macho_map_section(const pulsecrash_macho_image* image, const char* segname, const char* sectname, pulsecrash_mobject* mobj)
{
    const pulsecrash_load_command* command = pulsecrash_macho_find_segment_cmd(image, segname);
    if (command == nullptr) return PULSECRASH_ENOTFOUND;
    // nsects follows the fixed segment fields, and the section records start right after the
    // segment command.
    const uint32_t count = field32(image, command, image->m64 ? 64 : 48);
    const uint32_t sectionSize = image->m64 ? kSection64Size : kSection32Size;
    const auto* section = reinterpret_cast<const uint8_t*>(command) + segmentCommandSize(image);
    for (uint32_t i = 0; i < count; ++i, section += sectionSize) {
        // Each section record must lie within the load-command mapping before its fields are read.
        if (!verifyCommand(image, section, sectionSize)) return PULSECRASH_EINVAL;
        // Sections are matched on their own name, at offset 0 of the record.
        if (!namesEqual(section, sectname)) continue;
        const uint64_t address = fieldWord(image, section, 32, 32);
        const uint64_t size = fieldWord(image, section, 40, 36);
        // The whole section must be readable.
        return pulsecrash_mobject_init(mobj, image->task, address + static_cast<uint64_t>(image->vmaddr_slide), size, true);
    }
    return PULSECRASH_ENOTFOUND;
}

// Runs in a signal handler.
bool pulsecrash_macho_contains_address(const pulsecrash_macho_image* image, uint64_t address)
{
    // Written as a difference so that nothing overflows; it covers [header_addr, header_addr +
    // text_size).
    return address >= image->header_addr && address - image->header_addr < image->text_size;
}

uint32_t pulsecrash_macho_cpu_type(const pulsecrash_macho_image* image)
{
    // Mach-O header fields keep the image's byte order, while the ELF values were stored in host
    // order.
    return image->format == PULSECRASH_IMAGE_FORMAT_ELF ? image->header.cputype : host32(image, image->header.cputype);
}

uint32_t pulsecrash_macho_cpu_subtype(const pulsecrash_macho_image* image)
{
    return image->format == PULSECRASH_IMAGE_FORMAT_ELF ? image->header.cpusubtype : host32(image, image->header.cpusubtype);
}

bool pulsecrash_macho_is_arm64(const pulsecrash_macho_image* image)
{
    return pulsecrash_macho_cpu_type(image) == static_cast<uint32_t>(Kernel::kMachCPUTypeARM64);
}

// Runs in a signal handler.
bool pulsecrash_macho_image_uuid(const pulsecrash_macho_image* image, uint8_t uuid[16])
{
    if (image->format == PULSECRASH_IMAGE_FORMAT_ELF) {
        // ELF uses the first 16 bytes of its build id as the UUID, when it has one.
        if (!image->elf.hasBuildId) return false;
        pulsecrash_async_memcpy(uuid, image->elf.buildId, 16);
        return true;
    }
    const pulsecrash_load_command* command = pulsecrash_macho_find_command(image, PULSECRASH_LC_UUID);
    // LC_UUID is an 8-byte command header followed by the 16 UUID bytes, 24 bytes in all.
    if (command == nullptr || !verifyCommand(image, command, kUUIDCommandSize)) return false;
    pulsecrash_async_memcpy(uuid, reinterpret_cast<const uint8_t*>(command) + 8, 16);
    return true;
}
