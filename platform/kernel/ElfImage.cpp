#include "platform/kernel/ElfImage.h"

#include <cstring>
#include <elf.h>

#include "platform/kernel/MachCPU.h"

namespace Kernel {

namespace {

// Bounds against absurd headers: no real image comes near them.
constexpr size_t kMaxProgramHeaders = 512;
constexpr size_t kMaxDynamicEntries = 4096;
constexpr size_t kMaxNoteBytes = 4096;
constexpr uint64_t kMaxSymbols = 1u << 24;

// Reads one value of type T. Runs in a signal handler.
template <class T>
bool readValue(const Task& task, uint64_t address, T* value)
{
    return task.read(address, value, sizeof(T)) == ReadResult::ok;
}

// A range of task memory that is readable in place; null when not all of it is. Runs in a signal handler.
const uint8_t* mapWhole(const Task& task, uint64_t address, uint64_t length)
{
    if (length == 0 || length > SIZE_MAX || address + length < address) return nullptr;
    if (task.readablePrefix(address, static_cast<size_t>(length)) != length) return nullptr;
    return task.localPointer(address);
}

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

// Takes the build id from a PT_NOTE segment, when it holds one. Runs in a signal handler.
void readBuildId(const Task& task, uint64_t address, uint64_t size, ElfImageFacts* facts)
{
    if (size > kMaxNoteBytes) size = kMaxNoteBytes;
    uint8_t notes[kMaxNoteBytes];
    if (size < sizeof(Elf64_Nhdr) || task.read(address, notes, static_cast<size_t>(size)) != ReadResult::ok) return;
    for (uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= size;) {
        Elf64_Nhdr note;
        memcpy(&note, notes + at, sizeof note);
        const uint64_t name = at + sizeof note;
        const uint64_t desc = name + ((static_cast<uint64_t>(note.n_namesz) + 3) & ~3ull);
        const uint64_t next = desc + ((static_cast<uint64_t>(note.n_descsz) + 3) & ~3ull);
        if (next > size) return;
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && memcmp(notes + name, "GNU", 4) == 0) {
            facts->hasBuildId = true;
            memcpy(facts->buildId, notes + desc, note.n_descsz < 16 ? note.n_descsz : 16);
            return;
        }
        at = next;
    }
}

// Goes through the program headers: load bias, end of code, build id, dynamic section. Runs in a
// signal handler.
ElfResult readProgramHeaders(const Task& task, const Elf64_Ehdr& header, ElfImageFacts* facts)
{
    const uint64_t table = facts->headerAddress + header.e_phoff;
    bool biasKnown = false;
    uint64_t codeEnd = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            if (!readValue(task, table + i * sizeof segment, &segment)) return ElfResult::unreadable;
            if (pass == 0) {
                // The segment that maps the start of the file holds the header.
                if (!biasKnown && segment.p_type == PT_LOAD && segment.p_offset == 0) {
                    facts->loadBias = static_cast<int64_t>(facts->headerAddress - segment.p_vaddr);
                    biasKnown = true;
                } else if (!biasKnown && segment.p_type == PT_PHDR) {
                    facts->loadBias = static_cast<int64_t>(table - segment.p_vaddr);
                }
                continue;
            }
            const uint64_t start = segment.p_vaddr + static_cast<uint64_t>(facts->loadBias);
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 && start + segment.p_memsz > codeEnd)
                codeEnd = start + segment.p_memsz;
            if (segment.p_type == PT_NOTE && !facts->hasBuildId) readBuildId(task, start, segment.p_filesz, facts);
            if (segment.p_type == PT_GNU_EH_FRAME) facts->ehFrameHeader = start;
            if (segment.p_type == PT_DYNAMIC) {
                facts->dynamicAddress = start;
                facts->dynamicCount = static_cast<size_t>(segment.p_memsz / sizeof(Elf64_Dyn));
            }
        }
    }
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

// The number of symbols a GNU hash table covers: one past the highest index any bucket's chain reaches.
// Runs in a signal handler.
ElfResult gnuHashSymbolCount(const Task& task, uint64_t table, uint64_t* count)
{
    uint32_t header[4];
    if (task.read(table, header, sizeof header) != ReadResult::ok) return ElfResult::unreadable;
    const uint32_t buckets = header[0], symbolOffset = header[1], bloomWords = header[2];
    const uint64_t bucketTable = table + sizeof header + static_cast<uint64_t>(bloomWords) * 8;
    const auto* bucket = reinterpret_cast<const uint32_t*>(mapWhole(task, bucketTable, static_cast<uint64_t>(buckets) * 4));
    if (buckets == 0 || bucket == nullptr) return ElfResult::unreadable;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < buckets; ++i) {
        uint32_t value;
        memcpy(&value, bucket + i, sizeof value);
        if (value > highest) highest = value;
    }
    if (highest < symbolOffset) {
        *count = symbolOffset;
        return ElfResult::ok;
    }
    // Follows the highest bucket's chain to its end, a page of chain words at a time.
    const uint64_t chains = bucketTable + static_cast<uint64_t>(buckets) * 4;
    uint64_t index = highest;
    while (index < kMaxSymbols) {
        const uint64_t address = chains + (index - symbolOffset) * 4;
        const size_t readable = task.readablePrefix(address, pageSize());
        const uint8_t* words = task.localPointer(address);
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
    if (count > kMaxSymbols) return ElfResult::invalid;
    facts->symbolTable = tables.symbols;
    facts->symbolCount = count;
    facts->stringTable = tables.strings;
    facts->stringTableSize = tables.stringsSize;
    return ElfResult::ok;
}

}  // namespace

// Runs in a signal handler.
bool isElfHeader(const Task& task, uint64_t address)
{
    unsigned char magic[SELFMAG];
    return task.read(address, magic, SELFMAG) == ReadResult::ok && memcmp(magic, ELFMAG, SELFMAG) == 0;
}

// Runs in a signal handler.
ElfResult readElfImage(const Task& task, uint64_t headerAddress, ElfImageFacts* facts)
{
    Elf64_Ehdr header;
    if (!readValue(task, headerAddress, &header)) return ElfResult::unreadable;
    if (memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return ElfResult::invalid;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (header.e_ident[EI_DATA] != ELFDATA2LSB) return ElfResult::invalid;
#else
    if (header.e_ident[EI_DATA] != ELFDATA2MSB) return ElfResult::invalid;
#endif
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders) return ElfResult::invalid;
    *facts = ElfImageFacts{};
    facts->headerAddress = headerAddress;
    machCPU(header.e_machine, facts);
    const ElfResult result = readProgramHeaders(task, header, facts);
    if (result == ElfResult::ok) facts->dynamicSymbols = readDynamicSymbols(task, facts);
    return result;
}

// Runs in a signal handler.
const uint8_t* mapDynamicSymbols(const Task& task, const ElfImageFacts& facts, ElfResult* result)
{
    *result = facts.dynamicSymbols;
    if (facts.dynamicSymbols != ElfResult::ok) return nullptr;
    const uint8_t* symbols = mapWhole(task, facts.symbolTable, facts.symbolCount * sizeof(Elf64_Sym));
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
