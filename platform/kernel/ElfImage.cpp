#include "platform/kernel/ElfImage.h"

#include <cstring>
#include <elf.h>

#include "platform/kernel/MachCPU.h"

namespace Kernel {

namespace {

// Bounds against absurd dynamic sections: no real image comes near it.
constexpr size_t kMaxDynamicEntries = 4096;
// Header, program headers and notes of the usual image lie in its first 2 KiB.
constexpr size_t kHeadBlockBytes = 2048;
// The GNU hash table of the usual library fits in 64 KiB.
constexpr size_t kHashWindowBytes = 64 * 1024;

void machCPU(uint16_t machine, ElfImageFacts* facts)
{
    if (machine == EM_X86_64) {
        facts->cpuType = kMachCPUTypeX86_64;
        facts->cpuSubtype = kMachCPUSubtypeX86_64All;
    } else if (machine == EM_AARCH64) {
        facts->cpuType = kMachCPUTypeARM64;
        facts->cpuSubtype = kMachCPUSubtypeARM64All;
    }
}

// The first bytes of an image, read with one copy: the ELF header, and in the usual layout the program
// header table and the notes right after it. Never more than the rest of the header's page, which is
// readable when the header is.
struct HeadBlock {
    uint64_t address = 0;
    size_t length = 0;
    uint8_t bytes[kHeadBlockBytes];

    // The block's copy of [address, address + size), or null when the range does not lie in it.
    const uint8_t* holding(uint64_t start, uint64_t size) const
    {
        if (start < address || start - address > length || size > length - (start - address)) return nullptr;
        return bytes + (start - address);
    }
};

// Runs in a signal handler.
bool readHeadBlock(const Task& task, uint64_t address, HeadBlock* head)
{
    size_t length = kHeadBlockBytes;
    if (task.isSelf()) {
        const size_t restOfPage = pageSize() - static_cast<size_t>(address & (pageSize() - 1));
        if (restOfPage < length) length = restOfPage;
    } else {
        length = task.readablePrefix(address, length);
    }
    head->address = address;
    head->length = length;
    return length >= sizeof(Elf64_Ehdr) && task.read(address, head->bytes, length) == ReadResult::ok;
}

// Runs in a signal handler.
void takeBuildId(const uint8_t* notes, uint64_t size, ElfImageFacts* facts)
{
    facts->buildIdLength = buildIdInNotes(notes, size, facts->buildId);
    facts->hasBuildId = facts->buildIdLength > 0;
}

// Takes the build id from a PT_NOTE segment: from the head block when the notes lie in it, else read.
// Runs in a signal handler.
void readBuildId(const Task& task, const HeadBlock& head, uint64_t address, uint64_t size, ElfImageFacts* facts)
{
    if (size > kMaxElfNoteBytes) size = kMaxElfNoteBytes;
    if (size < sizeof(Elf64_Nhdr)) return;
    if (const uint8_t* inHead = head.holding(address, size)) {
        takeBuildId(inHead, size, facts);
        return;
    }
    uint8_t notes[kMaxElfNoteBytes];
    if (task.read(address, notes, static_cast<size_t>(size)) == ReadResult::ok) takeBuildId(notes, size, facts);
}

// Hands each program header to `visit`: from the head block when the table lies in it, else read a few
// at a time. Runs in a signal handler.
template <class Visit>
ElfResult forEachProgramHeader(const Task& task, const HeadBlock& head, uint64_t table, size_t count, Visit visit)
{
    if (const uint8_t* inHead = head.holding(table, count * sizeof(Elf64_Phdr))) {
        for (size_t i = 0; i < count; ++i) {
            Elf64_Phdr segment;
            memcpy(&segment, inHead + i * sizeof segment, sizeof segment);
            visit(segment);
        }
        return ElfResult::ok;
    }
    constexpr size_t kChunk = 32;
    Elf64_Phdr chunk[kChunk];
    for (size_t first = 0; first < count; first += kChunk) {
        const size_t n = count - first < kChunk ? count - first : kChunk;
        if (task.read(table + first * sizeof(Elf64_Phdr), chunk, n * sizeof(Elf64_Phdr)) != ReadResult::ok) return ElfResult::unreadable;
        for (size_t i = 0; i < n; ++i) visit(chunk[i]);
    }
    return ElfResult::ok;
}

// Goes through the program headers: load bias, end of code, build id, dynamic section. Runs in a
// signal handler.
ElfResult readProgramHeaders(const Task& task, const HeadBlock& head, const Elf64_Ehdr& header, ElfImageFacts* facts)
{
    const uint64_t table = facts->headerAddress + header.e_phoff;
    bool biasKnown = false;
    const ElfResult found = forEachProgramHeader(task, head, table, header.e_phnum, [&](const Elf64_Phdr& segment) {
        // The segment that maps the start of the file holds the header.
        if (!biasKnown && segment.p_type == PT_LOAD && segment.p_offset == 0) {
            facts->loadBias = static_cast<int64_t>(facts->headerAddress - segment.p_vaddr);
            biasKnown = true;
        } else if (!biasKnown && segment.p_type == PT_PHDR) {
            facts->loadBias = static_cast<int64_t>(table - segment.p_vaddr);
        }
    });
    if (found != ElfResult::ok) return found;
    uint64_t codeEnd = 0;
    const ElfResult read = forEachProgramHeader(task, head, table, header.e_phnum, [&](const Elf64_Phdr& segment) {
        const uint64_t start = segment.p_vaddr + static_cast<uint64_t>(facts->loadBias);
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 && start + segment.p_memsz > codeEnd)
            codeEnd = start + segment.p_memsz;
        if (segment.p_type == PT_NOTE && !facts->hasBuildId) readBuildId(task, head, start, segment.p_filesz, facts);
        if (segment.p_type == PT_GNU_EH_FRAME) facts->ehFrameHeader = start;
        if (segment.p_type == PT_DYNAMIC) {
            facts->dynamicAddress = start;
            facts->dynamicCount = static_cast<size_t>(segment.p_memsz / sizeof(Elf64_Dyn));
        }
    });
    if (read != ElfResult::ok) return read;
    if (codeEnd > facts->headerAddress) facts->textSize = codeEnd - facts->headerAddress;
    return ElfResult::ok;
}

struct DynamicTables {
    uint64_t symbols = 0;
    uint64_t strings = 0;
    uint64_t stringsSize = 0;
    uint64_t hash = 0;
    uint64_t gnuHash = 0;
};

// Reads the dynamic section's table addresses, in place. The loader relocates them in most images; in
// images it did not touch (the kernel's vDSO) they stay relative to the load bias. Runs in a signal
// handler.
ElfResult readDynamicTables(const Task& task, const ElfImageFacts& facts, DynamicTables* tables)
{
    if (facts.dynamicAddress == 0) return ElfResult::notFound;
    const size_t wanted = (facts.dynamicCount < kMaxDynamicEntries ? facts.dynamicCount : kMaxDynamicEntries) * sizeof(Elf64_Dyn);
    const size_t readable = task.readablePrefix(facts.dynamicAddress, wanted);
    const uint8_t* entries = task.localPointer(facts.dynamicAddress);
    if (readable < sizeof(Elf64_Dyn) || entries == nullptr) return ElfResult::unreadable;
    for (size_t i = 0; i < readable / sizeof(Elf64_Dyn); ++i) {
        Elf64_Dyn entry;
        memcpy(&entry, entries + i * sizeof entry, sizeof entry);
        if (entry.d_tag == DT_NULL) break;
        uint64_t value = entry.d_un.d_ptr;
        if (entry.d_tag != DT_STRSZ && value < facts.headerAddress) value += static_cast<uint64_t>(facts.loadBias);
        switch (entry.d_tag) {
        case DT_SYMTAB: tables->symbols = value; break;
        case DT_STRTAB: tables->strings = value; break;
        case DT_STRSZ: tables->stringsSize = entry.d_un.d_val; break;
        case DT_HASH: tables->hash = value; break;
        case DT_GNU_HASH: tables->gnuHash = value; break;
        default: break;
        }
    }
    if (tables->symbols == 0 || tables->strings == 0 || (tables->hash == 0 && tables->gnuHash == 0)) return ElfResult::notFound;
    return ElfResult::ok;
}

// Task memory found readable from one address on, in one probe, and read in place; a range outside it
// is probed on its own. Runs in a signal handler.
class ReadableWindow {
public:
    ReadableWindow(const Task& task, uint64_t address, size_t length)
        : task_(task), address_(address), length_(task.readablePrefix(address, length)), local_(task.localPointer(address))
    {
    }

    // [start, start + size) for reading in place; null when not all of it is readable.
    const uint8_t* map(uint64_t start, uint64_t size) const
    {
        if (local_ != nullptr && start >= address_ && start - address_ <= length_ && size <= length_ - (start - address_))
            return local_ + (start - address_);
        return task_.mapWhole(start, size);
    }

    // How many bytes from `start` on are readable in place, up to `size`, and where (null when none are).
    const uint8_t* prefix(uint64_t start, size_t size, size_t* readable) const
    {
        if (local_ != nullptr && start >= address_ && start - address_ < length_) {
            const size_t rest = length_ - static_cast<size_t>(start - address_);
            *readable = rest < size ? rest : size;
            return local_ + (start - address_);
        }
        *readable = task_.readablePrefix(start, size);
        return task_.localPointer(start);
    }

private:
    const Task& task_;
    uint64_t address_;
    size_t length_;
    const uint8_t* local_;
};

// The number of symbols a GNU hash table covers: one past the highest index any bucket's chain reaches.
// Runs in a signal handler.
ElfResult gnuHashSymbolCount(const Task& task, uint64_t table, uint64_t* count)
{
    // Header, bloom filter, buckets and chains of the usual table lie in one window.
    const ReadableWindow window(task, table, kHashWindowBytes);
    uint32_t header[4];
    const uint8_t* start = window.map(table, sizeof header);
    if (start == nullptr) return ElfResult::unreadable;
    memcpy(header, start, sizeof header);
    const uint32_t buckets = header[0], symbolOffset = header[1], bloomWords = header[2];
    const uint64_t bucketTable = table + sizeof header + static_cast<uint64_t>(bloomWords) * 8;
    const uint8_t* bucket = window.map(bucketTable, static_cast<uint64_t>(buckets) * 4);
    if (buckets == 0 || bucket == nullptr) return ElfResult::unreadable;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < buckets; ++i) {
        uint32_t value;
        memcpy(&value, bucket + static_cast<size_t>(i) * 4, sizeof value);
        if (value > highest) highest = value;
    }
    if (highest < symbolOffset) {
        *count = symbolOffset;
        return ElfResult::ok;
    }
    // Follows the highest bucket's chain to its end, at most a page of chain words at a time.
    const uint64_t chains = bucketTable + static_cast<uint64_t>(buckets) * 4;
    uint64_t index = highest;
    while (index < kMaxElfSymbols) {
        const uint64_t address = chains + (index - symbolOffset) * 4;
        size_t readable = 0;
        const uint8_t* words = window.prefix(address, pageSize(), &readable);
        if (readable < 4 || words == nullptr) return ElfResult::unreadable;
        for (size_t at = 0; at + 4 <= readable; at += 4, ++index) {
            uint32_t chain;
            memcpy(&chain, words + at, sizeof chain);
            if (chain & 1) {
                *count = index + 1;
                return ElfResult::ok;
            }
        }
    }
    return ElfResult::invalid;
}

// Finds the dynamic symbol table, its size and its strings. Runs in a signal handler.
ElfResult readDynamicSymbols(const Task& task, ElfImageFacts* facts)
{
    DynamicTables tables;
    if (const ElfResult result = readDynamicTables(task, *facts, &tables); result != ElfResult::ok) return result;
    uint64_t count = 0;
    if (tables.hash != 0) {
        uint32_t header[2];
        if (task.read(tables.hash, header, sizeof header) != ReadResult::ok) return ElfResult::unreadable;
        count = header[1];
    } else if (const ElfResult result = gnuHashSymbolCount(task, tables.gnuHash, &count); result != ElfResult::ok) {
        return result;
    }
    if (count == 0) return ElfResult::notFound;
    if (count > kMaxElfSymbols) return ElfResult::invalid;
    facts->symbolTable = tables.symbols;
    facts->symbolCount = count;
    facts->stringTable = tables.strings;
    facts->stringTableSize = tables.stringsSize;
    return ElfResult::ok;
}

}  // namespace

// Runs in a signal handler.
size_t buildIdInNotes(const uint8_t* notes, uint64_t size, uint8_t (&buildId)[kMaxBuildIdBytes])
{
    for (uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= size;) {
        Elf64_Nhdr note;
        memcpy(&note, notes + at, sizeof note);
        const uint64_t name = at + sizeof note;
        const uint64_t desc = name + ((static_cast<uint64_t>(note.n_namesz) + 3) & ~3ull);
        const uint64_t next = desc + ((static_cast<uint64_t>(note.n_descsz) + 3) & ~3ull);
        if (next > size) return 0;
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && note.n_descsz > 0 && memcmp(notes + name, "GNU", 4) == 0) {
            const size_t length = note.n_descsz < kMaxBuildIdBytes ? note.n_descsz : kMaxBuildIdBytes;
            memcpy(buildId, notes + desc, length);
            return length;
        }
        at = next;
    }
    return 0;
}

// Runs in a signal handler.
bool isNativeElf64(const unsigned char* ident)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr unsigned char kNativeData = ELFDATA2LSB;
#else
    constexpr unsigned char kNativeData = ELFDATA2MSB;
#endif
    return memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_CLASS] == ELFCLASS64 && ident[EI_DATA] == kNativeData;
}

// Runs in a signal handler.
bool isElfHeader(const Task& task, uint64_t address)
{
    unsigned char magic[SELFMAG];
    return task.read(address, magic, SELFMAG) == ReadResult::ok && memcmp(magic, ELFMAG, SELFMAG) == 0;
}

// Runs in a signal handler.
ElfResult readElfImage(const Task& task, uint64_t headerAddress, ElfImageFacts* facts)
{
    HeadBlock head;
    if (!readHeadBlock(task, headerAddress, &head)) return ElfResult::unreadable;
    Elf64_Ehdr header;
    memcpy(&header, head.bytes, sizeof header);
    if (!isNativeElf64(header.e_ident)) return ElfResult::invalid;
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > kMaxElfProgramHeaders) return ElfResult::invalid;
    *facts = ElfImageFacts{};
    facts->headerAddress = headerAddress;
    machCPU(header.e_machine, facts);
    const ElfResult result = readProgramHeaders(task, head, header, facts);
    if (result == ElfResult::ok) facts->dynamicSymbols = readDynamicSymbols(task, facts);
    return result;
}

// Runs in a signal handler.
const uint8_t* mapDynamicSymbols(const Task& task, const ElfImageFacts& facts, ElfResult* result)
{
    *result = facts.dynamicSymbols;
    if (facts.dynamicSymbols != ElfResult::ok) return nullptr;
    const uint8_t* symbols = task.mapWhole(facts.symbolTable, facts.symbolCount * sizeof(Elf64_Sym));
    if (symbols == nullptr) *result = ElfResult::unreadable;
    return symbols;
}

// Runs in a signal handler.
ElfResult findNearestDynamicSymbolIn(const Task& task, const ElfImageFacts& facts, const uint8_t* symbols, uint64_t pc,
                                     ElfSymbolCallback callback, void* context)
{
    bool found = false;
    Elf64_Sym best{};
    uint64_t bestAddress = 0;
    for (uint64_t i = 0; i < facts.symbolCount; ++i) {
        Elf64_Sym symbol;
        memcpy(&symbol, symbols + i * sizeof symbol, sizeof symbol);
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_value == 0) continue;
        const uint64_t address = symbol.st_value + static_cast<uint64_t>(facts.loadBias);
        if (address > pc || (found && address <= bestAddress)) continue;
        found = true;
        best = symbol;
        bestAddress = address;
    }
    if (!found) return ElfResult::notFound;

    // The name and its terminator must lie in the string table.
    if (best.st_name >= facts.stringTableSize) return ElfResult::invalid;
    const uint64_t nameAddress = facts.stringTable + best.st_name;
    const size_t readable = task.readablePrefix(nameAddress, static_cast<size_t>(facts.stringTableSize - best.st_name));
    const char* name = reinterpret_cast<const char*>(task.localPointer(nameAddress));
    if (name == nullptr || readable == 0 || memchr(name, '\0', readable) == nullptr) return ElfResult::invalid;
    callback(bestAddress, name, context);
    return ElfResult::ok;
}

// Runs in a signal handler.
ElfResult findNearestDynamicSymbol(const Task& task, const ElfImageFacts& facts, uint64_t pc, ElfSymbolCallback callback, void* context)
{
    ElfResult result;
    const uint8_t* symbols = mapDynamicSymbols(task, facts, &result);
    if (symbols == nullptr) return result;
    return findNearestDynamicSymbolIn(task, facts, symbols, pc, callback, context);
}

}  // namespace Kernel
