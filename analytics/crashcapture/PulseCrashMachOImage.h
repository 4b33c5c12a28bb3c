#pragma once
// pulsecrash_macho_image: one loaded image as the crash engine knows it: where its header lies, its
// slide, path, processor, the range of its code, and (for a Mach-O image) its load commands, segments
// and sections read from task memory through memory objects (PulseCrashMObject.h), so that a damaged
// or unmapped image gives a code, never a fault.
//
// Two formats: a Mach-O header (thin, 32- or 64-bit, either byte order) is parsed here; an ELF header
// (the images of this system) takes its record from the ELF reader (platform/kernel/ElfImage.h): its
// slide is the load bias, its code runs from the header to the end of its last executable segment, its
// UUID is its build id, and it has no load commands.
//
// pulsecrash_macho_image_init and _free are ordinary code (they copy the path); everything else is
// async-signal-safe. Load commands are local pointers into the image's load-command object, their
// fields still in the image's byte order.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncMemory.h"
#include "analytics/crashcapture/PulseCrashMObject.h"
#include "platform/kernel/ElfImage.h"

inline constexpr uint32_t PULSECRASH_MH_MAGIC = 0xfeedface;
inline constexpr uint32_t PULSECRASH_MH_MAGIC_64 = 0xfeedfacf;
inline constexpr uint32_t PULSECRASH_MH_CIGAM = 0xcefaedfe;
inline constexpr uint32_t PULSECRASH_MH_CIGAM_64 = 0xcffaedfe;
inline constexpr uint32_t PULSECRASH_LC_SEGMENT = 0x1;
inline constexpr uint32_t PULSECRASH_LC_SYMTAB = 0x2;
inline constexpr uint32_t PULSECRASH_LC_DYSYMTAB = 0xb;
inline constexpr uint32_t PULSECRASH_LC_SEGMENT_64 = 0x19;
inline constexpr uint32_t PULSECRASH_LC_UUID = 0x1b;

enum pulsecrash_image_format : int32_t {
    PULSECRASH_IMAGE_FORMAT_MACHO = 0,
    PULSECRASH_IMAGE_FORMAT_ELF = 1,
};

// The first 28 bytes of a Mach header, as stored (the image's byte order).
struct pulsecrash_macho_header {
    uint32_t magic;
    uint32_t cputype;
    uint32_t cpusubtype;
    uint32_t filetype;
    uint32_t ncmds;
    uint32_t sizeofcmds;
    uint32_t flags;
};

// The start of every load command.
struct pulsecrash_load_command {
    uint32_t cmd;
    uint32_t cmdsize;
};

struct pulsecrash_macho_image {
    pulsecrash_task_t task = pulsecrash_task_t::self();
    uint64_t header_addr = 0;
    // Header address minus the __TEXT segment's link address (an ELF image: its load bias).
    int64_t vmaddr_slide = 0;
    // The image's path, a private copy.
    char* name = nullptr;
    pulsecrash_macho_header header{};
    uint32_t header_size = 0;
    // Number of load commands, host order.
    uint32_t ncmds = 0;
    pulsecrash_mobject load_cmds;
    // The __TEXT segment's link address and size, host order (an ELF image: the header's link address
    // and the size of its code).
    uint64_t text_vmaddr = 0;
    uint64_t text_size = 0;
    bool m64 = false;
    const pulsecrash_async_byteorder* byteorder = nullptr;
    pulsecrash_image_format format = PULSECRASH_IMAGE_FORMAT_MACHO;
    Kernel::ElfImageFacts elf;
    // The loaded-image list's node that holds the image; set once, by compare-and-swap from null.
    std::atomic<void*> node{nullptr};
};

// A mapped segment: its memory object and, in host order, its file offset and size.
struct pulsecrash_macho_mapped_segment {
    pulsecrash_mobject mobj;
    uint64_t fileoff = 0;
    uint64_t filesize = 0;
};

// Reads the image whose header lies at `header_addr` of the task. 6 when the header cannot be read, 5
// for an unknown magic (a fat file included), no __TEXT segment or a segment command outside the
// load-command area, 3 when the load commands cannot be mapped. A failed record holds nothing.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_image_init(pulsecrash_macho_image* image, const pulsecrash_task_t& task, const char* path, uint64_t header_addr);
void pulsecrash_macho_image_free(pulsecrash_macho_image* image);

// The load command after `current` (null: the first one); null at the end, or when the next one does
// not lie wholly in the load-command area. A command smaller than 8 bytes ends the walk.
const pulsecrash_load_command* pulsecrash_macho_next_command(const pulsecrash_macho_image* image, const pulsecrash_load_command* current);
// The next command of `type` after `current`; null when there is none.
const pulsecrash_load_command* pulsecrash_macho_next_command_type(const pulsecrash_macho_image* image, const pulsecrash_load_command* current, uint32_t type);
// The first command of `type`; null when there is none.
const pulsecrash_load_command* pulsecrash_macho_find_command(const pulsecrash_macho_image* image, uint32_t type);
// The segment command (LC_SEGMENT_64 or LC_SEGMENT by the image's width) named `segname`; null when
// there is none or it does not lie wholly in the load-command area.
const pulsecrash_load_command* pulsecrash_macho_find_segment_cmd(const pulsecrash_macho_image* image, const char* segname);

// Maps the named segment's memory (its readable prefix); 8 when the image has no such segment.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_map_segment(const pulsecrash_macho_image* image, const char* segname, pulsecrash_macho_mapped_segment* segment);
void pulsecrash_macho_mapped_segment_free(pulsecrash_macho_mapped_segment* segment);

// Maps the named section whole; 8 without such segment or section, 5 for section records outside the
// load-command area, 3 when its memory is not all readable.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_map_section(const pulsecrash_macho_image* image, const char* segname, const char* sectname, pulsecrash_mobject* mobj);

// header address <= address < header address + text size.
bool pulsecrash_macho_contains_address(const pulsecrash_macho_image* image, uint64_t address);

// The header's CPU type and subtype in host order.
uint32_t pulsecrash_macho_cpu_type(const pulsecrash_macho_image* image);
uint32_t pulsecrash_macho_cpu_subtype(const pulsecrash_macho_image* image);
bool pulsecrash_macho_is_arm64(const pulsecrash_macho_image* image);

// The image's 16-byte UUID: the bytes of a Mach-O image's UUID command, an ELF image's build id.
// False when it has none.
bool pulsecrash_macho_image_uuid(const pulsecrash_macho_image* image, uint8_t uuid[16]);
