/*
 * Resolves a program counter, or a name, to a symbol of a loaded image. For a Mach-O image,
 * pulsecrash_macho_symtab_reader_init finds the symbol-table and dynamic-symbol-table commands,
 * maps __LINKEDIT once and points the reader's tables into that mapping; _read decodes one entry
 * into host order, and _symbol_name accepts a name only when it and its terminator lie in the
 * mapping. The pc search keeps the nearest candidate at or below pc across the global and local
 * ranges, or the whole table, then reports its slid address and name through the callback. ELF
 * images take a separate path: their debug file first, then their dynamic symbols, both optionally
 * kept in the report's cache across lookups.
 */
#include "analytics/crashcapture/PulseCrashMachOSymtab.h"

#include "platform/kernel/DebugFile.h"

namespace {

// The last field read from the symbol-table command is the 4-byte one at offset 20, so 24 bytes
// must lie in the load-command area before any field is read.
constexpr uint32_t kSymtabCommandSize = 24;
// The dynamic-symbol-table command must lie whole, at this size, in the load-command area before
// its index and count fields at offsets 8 to 20 are read.
constexpr uint32_t kDysymtabCommandSize = 80;
// Thumb flag of n_desc; it becomes bit 0 of normalized_value, so the reported address carries it.
constexpr uint16_t kThumbDefinition = 0x0008;
// No debugging bits and defined in a section.
constexpr uint8_t kCandidateMask = 0xEE;
// Only the bits of the mask are compared, so the external bit and bit 4 do not matter: 0x0F & 0xEE
// = 0x0E passes, while 0x01 & 0xEE = 0x00 fails.
constexpr uint8_t kCandidateType = 0x0E;

// Copies the 4 bytes byte-wise, because a load command need not be aligned, then swaps them into
// host order. The caller has already verified that offset + 4 lies in the load-command area.
uint32_t commandField(const pulsecrash_macho_image* image, const pulsecrash_load_command* command, size_t offset)
{
    uint32_t value;
    pulsecrash_async_memcpy(&value, reinterpret_cast<const uint8_t*>(command) + offset, sizeof value);
    return image->byteorder->swap32(value);
}

// An entry holds strx (4 bytes), type, sect, desc (2 bytes) and a value of 4 or 8 bytes, as
// decoded in pulsecrash_macho_symtab_reader_read.
uint32_t entrySize(const pulsecrash_macho_image* image)
{
    return image->m64 ? 16 : 12;
}

bool isCandidate(const pulsecrash_macho_symtab_entry& entry)
{
    return (entry.n_type & kCandidateMask) == kCandidateType;
}

// Maps a range of the link-edit segment given by its file offset. Runs in a signal handler.
const uint8_t* linkeditRange(const pulsecrash_macho_symtab_reader* reader, uint64_t fileOffset, uint64_t length)
{
    // Turns a file offset into an offset from the segment's start: a table at file offset 0x5000
    // in a segment with fileoff 0x4000 lies 0x1000 into the mapping. A null result is checked by
    // the caller.
    const int64_t offset = static_cast<int64_t>(fileOffset - reader->linkedit.fileoff);
    return static_cast<const uint8_t*>(
        pulsecrash_mobject_remap_address(&reader->linkedit.mobj, reader->linkedit.mobj.task_address, offset, length));
}

// best is meaningful only once found is true; one Nearest is carried across both table scans.
struct Nearest {
    bool found = false;
    pulsecrash_macho_symtab_entry best;
};

// Keeps the candidate nearest at or below pc (an address of the process); on equal values the earlier
// one. A symbol whose value and the image's slide add up to no address of the process (past either end of
// it) is none. Runs in a signal handler.
void searchTable(const pulsecrash_macho_symtab_reader* reader, const uint8_t* table, uint32_t count, uint64_t pc, Nearest* nearest)
{
    const int64_t slide = reader->image->vmaddr_slide;
    for (uint32_t i = 0; i < count; ++i) {
        const pulsecrash_macho_symtab_entry entry = pulsecrash_macho_symtab_reader_read(reader, table, i);
        uint64_t address = 0;
        // A candidate is skipped when its slid address falls outside 64 bits (n_value 0x10 with
        // slide -0x20 overflows) or lies above pc.
        if (!isCandidate(entry) || __builtin_add_overflow(entry.n_value, slide, &address) || address > pc) continue;
        // The slide is the same for every entry, so comparing raw values orders them as addresses
        // do; only a strictly greater value replaces the kept one.
        if (nearest->found && entry.n_value <= nearest->best.n_value) continue;
        nearest->found = true;
        nearest->best = entry;
    }
}

struct ElfLookup {
    pulsecrash_macho_found_symbol_cb callback;
    void* context;
    // Added to the address the table gives: a debug file's link addresses become the image's.
    uint64_t bias;
};

// Hands an ELF name on with the leading "_" of Mach-O tables, in a buffer of 256 bytes. Runs in a
// signal handler.
void handOnElfSymbol(uint64_t address, const char* name, void* context)
{
    const auto* lookup = static_cast<const ElfLookup*>(context);
    // One byte for "_", up to 254 bytes of the name and a NUL; longer names are cut short.
    char prefixed[256];
    prefixed[0] = '_';
    size_t length = 1;
    // Copies name[length - 1] into prefixed[length], so "main" becomes "_main"; the loop stops at
    // the name's NUL or when the buffer is full.
    for (; length < sizeof prefixed - 1 && name[length - 1] != '\0'; ++length) prefixed[length] = name[length - 1];
    prefixed[length] = '\0';
    lookup->callback(address + lookup->bias, prefixed, lookup->context);
}

// unreadable, and any value not listed, gives EINTERNAL.
pulsecrash_async_error codeOf(Kernel::ElfResult result)
{
    switch (result) {
    case Kernel::ElfResult::ok: return PULSECRASH_ESUCCESS;
    case Kernel::ElfResult::notFound: return PULSECRASH_ENOTFOUND;
    case Kernel::ElfResult::invalid: return PULSECRASH_EINVAL;
    case Kernel::ElfResult::unreadable: break;
    }
    return PULSECRASH_EINTERNAL;
}

// The debug file of the image, from the report's cache (opened at the image's first lookup, its absence
// remembered too) or, without a cache, opened into `own` for this lookup. Null without one. Runs in a
// signal handler.
const Kernel::DebugFile* debugFileOf(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, Kernel::DebugFile* own)
{
    // A debug file is looked up by path and build id, so without either there is none to seek.
    if (!image->elf.hasBuildId || image->name == nullptr) return nullptr;
    if (cache == nullptr) {
        // Without a cache the file is opened into the caller's `own`, and the caller closes it
        // after the lookup.
        return Kernel::openDebugFile(image->name, image->elf.buildId, image->elf.buildIdLength, own) == Kernel::ElfResult::ok ? own : nullptr;
    }
    // A slot found for this image answers at once, including a remembered miss, so a missing debug
    // file is not searched for again.
    for (const pulsecrash_elf_debug_slot& slot : cache->elfDebug) {
        if (slot.image == image) return slot.found ? &slot.debug : nullptr;
    }
    // Slots are reused in turn: elfDebugNext modulo the slot count picks the oldest, and whatever
    // file it held is closed before the slot is reopened for this image.
    pulsecrash_elf_debug_slot& slot = cache->elfDebug[cache->elfDebugNext++ % PULSECRASH_ELF_DEBUG_SLOTS];
    Kernel::closeDebugFile(&slot.debug);
    slot.image = image;
    slot.found = Kernel::openDebugFile(image->name, image->elf.buildId, image->elf.buildIdLength, &slot.debug) == Kernel::ElfResult::ok;
    return slot.found ? &slot.debug : nullptr;
}

// The function of the image's debug file that holds pc: notFound without debug file or function. Runs
// in a signal handler.
pulsecrash_async_error findDebugSymbol(const pulsecrash_macho_image* image, uint64_t pc, pulsecrash_objc_cache* cache,
                                       pulsecrash_macho_found_symbol_cb callback, void* context)
{
    Kernel::DebugFile own;
    const Kernel::DebugFile* debug = debugFileOf(image, cache, &own);
    if (debug == nullptr) return PULSECRASH_ENOTFOUND;
    const uint64_t bias = static_cast<uint64_t>(image->elf.loadBias);
    ElfLookup lookup{callback, context, bias};
    // The debug file is searched at link addresses: with loadBias 0x7f0000000000 and pc
    // 0x7f0000001234 it looks for 0x1234, and handOnElfSymbol adds the bias back.
    const Kernel::ElfResult result = Kernel::findFunctionInFile(image->task, debug->facts, pc - bias, handOnElfSymbol, &lookup);
    // Only a file opened for this lookup is closed; cached files stay open until
    // pulsecrash_objc_cache_free.
    if (debug == &own) Kernel::closeDebugFile(&own);
    return codeOf(result);
}

// The function its debug file names (the local ones too), else the nearest of its dynamic symbol
// table. Runs in a signal handler.
pulsecrash_async_error findElfSymbol(const pulsecrash_macho_image* image, uint64_t pc, pulsecrash_objc_cache* cache, pulsecrash_macho_found_symbol_cb callback,
                                     void* context)
{
    // Any failure of the debug-file path, not only notFound, falls back to the dynamic symbols.
    if (findDebugSymbol(image, pc, cache, callback, context) == PULSECRASH_ESUCCESS) return PULSECRASH_ESUCCESS;
    // Cached symbols are reused only when the cache holds them for this same image; otherwise they
    // are mapped again and, with a cache, recorded for this image in its place.
    const uint8_t* symbols = cache != nullptr && cache->elfImage == image ? cache->elfSymbols : nullptr;
    if (symbols == nullptr) {
        Kernel::ElfResult mapped;
        symbols = Kernel::mapDynamicSymbols(image->task, image->elf, &mapped);
        if (symbols == nullptr) return codeOf(mapped);
        if (cache != nullptr) {
            cache->elfImage = image;
            cache->elfSymbols = symbols;
        }
    }
    // The dynamic-symbol search receives the process pc unshifted, so no bias is added back.
    ElfLookup lookup{callback, context, 0};
    return codeOf(Kernel::findNearestDynamicSymbolIn(image->task, image->elf, symbols, pc, handOnElfSymbol, &lookup));
}

}  // namespace

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_macho_symtab_reader_init(pulsecrash_macho_symtab_reader* reader, const pulsecrash_macho_image* image)
{
    *reader = pulsecrash_macho_symtab_reader{};
    reader->image = image;
    const pulsecrash_load_command* symtab = pulsecrash_macho_find_command(image, PULSECRASH_LC_SYMTAB);
    const pulsecrash_load_command* dysymtab = pulsecrash_macho_find_command(image, PULSECRASH_LC_DYSYMTAB);
    // An ELF image has no load commands, so it always ends here.
    if (symtab == nullptr) return PULSECRASH_ENOTFOUND;
    if (!pulsecrash_mobject_verify_local_pointer(&image->load_cmds, reinterpret_cast<uintptr_t>(symtab), 0, kSymtabCommandSize)) return PULSECRASH_EINVAL;
    if (dysymtab != nullptr && !pulsecrash_mobject_verify_local_pointer(&image->load_cmds, reinterpret_cast<uintptr_t>(dysymtab), 0, kDysymtabCommandSize))
        return PULSECRASH_EINVAL;
    // The linkedit mapping is the only resource the reader holds; from here on, failures free it
    // before returning.
    if (pulsecrash_macho_map_segment(image, "__LINKEDIT", &reader->linkedit) != PULSECRASH_ESUCCESS) return PULSECRASH_EINTERNAL;

    reader->nsyms = commandField(image, symtab, 12);
    // The table's byte length is computed in 64 bits, so a count of 0x20000000 with 16-byte
    // entries gives 0x200000000 instead of wrapping.
    reader->symtab = linkeditRange(reader, commandField(image, symtab, 8), static_cast<uint64_t>(reader->nsyms) * entrySize(image));
    reader->string_table_size = commandField(image, symtab, 20);
    reader->string_table = reinterpret_cast<const char*>(linkeditRange(reader, commandField(image, symtab, 16), reader->string_table_size));
    if (reader->symtab == nullptr || reader->string_table == nullptr) {
        pulsecrash_macho_symtab_reader_free(reader);
        return PULSECRASH_EINTERNAL;
    }
    if (dysymtab != nullptr) {
        const uint64_t localIndex = commandField(image, dysymtab, 8), localCount = commandField(image, dysymtab, 12);
        const uint64_t globalIndex = commandField(image, dysymtab, 16), globalCount = commandField(image, dysymtab, 20);
        // The 32-bit index and count are added in 64 bits: index 0xFFFFFFF0 with count 0x20 gives
        // 0x100000010, which exceeds nsyms instead of wrapping to 0x10.
        if (localIndex + localCount > reader->nsyms || globalIndex + globalCount > reader->nsyms) {
            pulsecrash_macho_symtab_reader_free(reader);
            return PULSECRASH_EINVAL;
        }
        // Both ranges lie inside the symtab mapping, by the check above.
        reader->symtab_global = reader->symtab + globalIndex * entrySize(image);
        reader->nsyms_global = static_cast<uint32_t>(globalCount);
        reader->symtab_local = reader->symtab + localIndex * entrySize(image);
        reader->nsyms_local = static_cast<uint32_t>(localCount);
    }
    return PULSECRASH_ESUCCESS;
}

void pulsecrash_macho_symtab_reader_free(pulsecrash_macho_symtab_reader* reader)
{
    pulsecrash_macho_mapped_segment_free(&reader->linkedit);
}

// Runs in a signal handler.
pulsecrash_macho_symtab_entry pulsecrash_macho_symtab_reader_read(const pulsecrash_macho_symtab_reader* reader, const uint8_t* table, uint32_t index)
{
    const pulsecrash_macho_image* image = reader->image;
    // The 64-bit product keeps a large index from wrapping; the caller keeps index below the
    // table's count.
    const uint8_t* raw = table + static_cast<uint64_t>(index) * entrySize(image);
    pulsecrash_macho_symtab_entry entry;
    uint32_t strx;
    uint16_t desc;
    pulsecrash_async_memcpy(&strx, raw, 4);
    pulsecrash_async_memcpy(&desc, raw + 6, 2);
    entry.n_strx = image->byteorder->swap32(strx);
    entry.n_type = raw[4];
    entry.n_sect = raw[5];
    entry.n_desc = image->byteorder->swap16(desc);
    if (image->m64) {
        uint64_t value;
        pulsecrash_async_memcpy(&value, raw + 8, 8);
        entry.n_value = image->byteorder->swap64(value);
    } else {
        uint32_t value;
        pulsecrash_async_memcpy(&value, raw + 8, 4);
        entry.n_value = image->byteorder->swap32(value);
    }
    // For example, n_value 0x1000 with desc 0x0008 gives 0x1001; without the flag it stays 0x1000.
    entry.normalized_value = entry.n_value | ((entry.n_desc & kThumbDefinition) ? 1 : 0);
    return entry;
}

// Runs in a signal handler.
const char* pulsecrash_macho_symtab_reader_symbol_name(const pulsecrash_macho_symtab_reader* reader, uint32_t n_strx)
{
    // An offset past the table gives null at once; longer names are checked further below.
    if (n_strx >= reader->string_table_size) return nullptr;
    const pulsecrash_mobject* mobj = &reader->linkedit.mobj;
    const uintptr_t start = reinterpret_cast<uintptr_t>(reader->string_table) + n_strx;
    // Each byte is verified to lie in the linkedit mapping before it is read, so a name with no
    // terminator inside the mapping gives null instead of a read past its end.
    for (uintptr_t at = start;; ++at) {
        if (!pulsecrash_mobject_verify_local_pointer(mobj, at, 0, 1)) return nullptr;
        if (*reinterpret_cast<const char*>(at) == '\0') return reinterpret_cast<const char*>(start);
    }
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_macho_find_symbol_by_pc(const pulsecrash_macho_image* image, uint64_t pc, pulsecrash_macho_found_symbol_cb callback, void* context)
{
    return pulsecrash_macho_find_symbol_by_pc_cached(image, pc, nullptr, callback, context);
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_macho_find_symbol_by_pc_cached(const pulsecrash_macho_image* image, uint64_t pc, pulsecrash_objc_cache* cache,
                                                               pulsecrash_macho_found_symbol_cb callback, void* context)
{
    // ELF images never reach the Mach-O reader, which would find no symbol-table command.
    if (image->format == PULSECRASH_IMAGE_FORMAT_ELF) return findElfSymbol(image, pc, cache, callback, context);
    pulsecrash_macho_symtab_reader reader;
    const pulsecrash_async_error error = pulsecrash_macho_symtab_reader_init(&reader, image);
    if (error != PULSECRASH_ESUCCESS) return error;

    Nearest nearest;
    // The global range is scanned first, so on equal values its entry beats a local one; without a
    // dynamic-symbol-table command the whole table is scanned.
    if (reader.symtab_global != nullptr) {
        searchTable(&reader, reader.symtab_global, reader.nsyms_global, pc, &nearest);
        searchTable(&reader, reader.symtab_local, reader.nsyms_local, pc, &nearest);
    } else {
        searchTable(&reader, reader.symtab, reader.nsyms, pc, &nearest);
    }
    pulsecrash_async_error result = PULSECRASH_ENOTFOUND;
    if (nearest.found) {
        const char* name = pulsecrash_macho_symtab_reader_symbol_name(&reader, nearest.best.n_strx);
        // When the name cannot be read the callback is not called, and EINVAL is returned.
        result = name == nullptr ? PULSECRASH_EINVAL : PULSECRASH_ESUCCESS;
        // The reported address includes the Thumb bit through normalized_value, plus the slide.
        if (name != nullptr) callback(static_cast<uint64_t>(image->vmaddr_slide) + nearest.best.normalized_value, name, context);
    }
    pulsecrash_macho_symtab_reader_free(&reader);
    return result;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_macho_find_symbol_by_name(const pulsecrash_macho_image* image, const char* name, uint64_t* address)
{
    pulsecrash_macho_symtab_reader reader;
    const pulsecrash_async_error error = pulsecrash_macho_symtab_reader_init(&reader, image);
    if (error != PULSECRASH_ESUCCESS) return error;
    pulsecrash_async_error result = PULSECRASH_ENOTFOUND;
    // Searches the whole table in order and stops at the first candidate whose name matches; an
    // ELF image returns at init with ENOTFOUND.
    for (uint32_t i = 0; i < reader.nsyms; ++i) {
        const pulsecrash_macho_symtab_entry entry = pulsecrash_macho_symtab_reader_read(&reader, reader.symtab, i);
        if (!isCandidate(entry)) continue;
        const char* candidate = pulsecrash_macho_symtab_reader_symbol_name(&reader, entry.n_strx);
        if (candidate == nullptr || pulsecrash_async_strcmp(candidate, name) != 0) continue;
        *address = static_cast<uint64_t>(image->vmaddr_slide) + entry.normalized_value;
        result = PULSECRASH_ESUCCESS;
        break;
    }
    pulsecrash_macho_symtab_reader_free(&reader);
    return result;
}
