#include "platform/kernel/ElfSymbolFile.h"

#include <cstring>
#include <elf.h>

namespace Kernel {

namespace {

// Bounds against absurd section tables (with those of ElfImage.h): no real file comes near it.
constexpr uint64_t kMaxSections = 4096;
// A longer name is taken for damage.
constexpr uint64_t kMaxNameBytes = 16 * 1024;
// Section and program headers are read this many at a time.
constexpr size_t kChunk = 32;

// Whether [offset, offset + length) lies in a file of `size` bytes.
bool inFile(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// Hands each of `count` headers of type T at file offset `table` to `visit`, a chunk at a time; stops
// when `visit` answers false. Runs in a signal handler.
template <class T, class Visit>
ElfResult forEachHeader(const Task& task, const ElfFileFacts& facts, uint64_t table, uint64_t count, Visit visit)
{
    T chunk[kChunk];
    for (uint64_t first = 0; first < count; first += kChunk) {
        const size_t n = count - first < kChunk ? static_cast<size_t>(count - first) : kChunk;
        if (task.read(facts.address + table + first * sizeof(T), chunk, n * sizeof(T)) != ReadResult::ok) return ElfResult::unreadable;
        for (size_t i = 0; i < n; ++i) {
            if (!visit(chunk[i], first + i)) return ElfResult::ok;
        }
    }
    return ElfResult::ok;
}

// The link address of the file's first byte: the loadable segment that maps offset 0. Runs in a signal
// handler.
ElfResult readHeaderLinkAddress(const Task& task, const Elf64_Ehdr& header, ElfFileFacts* facts)
{
    if (header.e_phnum == 0) return ElfResult::ok;
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > kMaxElfProgramHeaders ||
        !inFile(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), facts->size))
        return ElfResult::invalid;
    return forEachHeader<Elf64_Phdr>(task, *facts, header.e_phoff, header.e_phnum, [facts](const Elf64_Phdr& segment, uint64_t) {
        if (segment.p_type != PT_LOAD || segment.p_offset != 0) return true;
        facts->hasHeaderLinkAddress = true;
        facts->headerLinkAddress = segment.p_vaddr;
        return false;
    });
}

// The build id of a note section. Runs in a signal handler.
void readBuildId(const Task& task, const Elf64_Shdr& section, ElfFileFacts* facts)
{
    uint8_t notes[kMaxElfNoteBytes];
    const uint64_t size = section.sh_size < kMaxElfNoteBytes ? section.sh_size : kMaxElfNoteBytes;
    if (task.read(facts->address + section.sh_offset, notes, static_cast<size_t>(size)) != ReadResult::ok) return;
    facts->buildIdLength = buildIdInNotes(notes, size, facts->buildId);
}

// The symbol table and its strings (the section its link names). Runs in a signal handler.
ElfResult takeSymbolTable(const Task& task, const Elf64_Ehdr& header, const Elf64_Shdr& table, ElfFileFacts* facts)
{
    if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_size % sizeof(Elf64_Sym) != 0 || table.sh_size / sizeof(Elf64_Sym) > kMaxElfSymbols ||
        !inFile(table.sh_offset, table.sh_size, facts->size) || table.sh_link == SHN_UNDEF || table.sh_link >= header.e_shnum)
        return ElfResult::invalid;
    Elf64_Shdr strings;
    if (task.read(facts->address + header.e_shoff + uint64_t{table.sh_link} * sizeof strings, &strings, sizeof strings) != ReadResult::ok)
        return ElfResult::unreadable;
    if (strings.sh_type != SHT_STRTAB || !inFile(strings.sh_offset, strings.sh_size, facts->size)) return ElfResult::invalid;
    facts->symbols = facts->address + table.sh_offset;
    facts->symbolCount = table.sh_size / sizeof(Elf64_Sym);
    facts->strings = facts->address + strings.sh_offset;
    facts->stringsSize = strings.sh_size;
    return ElfResult::ok;
}

// Goes through the section headers: the build id's note and the symbol table. Runs in a signal handler.
ElfResult readSections(const Task& task, const Elf64_Ehdr& header, ElfFileFacts* facts)
{
    if (header.e_shnum == 0) return ElfResult::ok;
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > kMaxSections ||
        !inFile(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), facts->size))
        return ElfResult::invalid;
    ElfResult tableResult = ElfResult::ok;
    const ElfResult walked = forEachHeader<Elf64_Shdr>(task, *facts, header.e_shoff, header.e_shnum, [&](const Elf64_Shdr& section, uint64_t) {
        if (section.sh_type == SHT_NOTE && facts->buildIdLength == 0 && inFile(section.sh_offset, section.sh_size, facts->size)) {
            readBuildId(task, section, facts);
        } else if (section.sh_type == SHT_SYMTAB && facts->symbolCount == 0) {
            tableResult = takeSymbolTable(task, header, section, facts);
        }
        return tableResult == ElfResult::ok;
    });
    return walked != ElfResult::ok ? walked : tableResult;
}

bool isFunction(const Elf64_Sym& symbol)
{
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    return (type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF && symbol.st_shndx < SHN_LORESERVE;
}

}  // namespace

// Runs in a signal handler.
ElfResult readElfFile(const Task& task, uint64_t address, uint64_t size, ElfFileFacts* facts)
{
    *facts = ElfFileFacts{};
    facts->address = address;
    facts->size = size;
    Elf64_Ehdr header;
    if (size < sizeof header) return ElfResult::invalid;
    if (task.read(address, &header, sizeof header) != ReadResult::ok) return ElfResult::unreadable;
    if (!isNativeElf64(header.e_ident)) return ElfResult::invalid;
    if (const ElfResult result = readHeaderLinkAddress(task, header, facts); result != ElfResult::ok) return result;
    return readSections(task, header, facts);
}

// Runs in a signal handler.
ElfResult findFunctionInFile(const Task& task, const ElfFileFacts& facts, uint64_t linkAddress, ElfSymbolCallback callback, void* context)
{
    if (facts.symbolCount == 0) return ElfResult::notFound;
    const uint8_t* symbols = task.mapWhole(facts.symbols, facts.symbolCount * sizeof(Elf64_Sym));
    if (symbols == nullptr) return ElfResult::unreadable;
    bool found = false;
    Elf64_Sym best{};
    for (uint64_t i = 0; i < facts.symbolCount; ++i) {
        Elf64_Sym symbol;
        memcpy(&symbol, symbols + i * sizeof symbol, sizeof symbol);
        if (!isFunction(symbol) || symbol.st_value > linkAddress || (found && symbol.st_value <= best.st_value)) continue;
        const bool inside = symbol.st_size == 0 ? symbol.st_value == linkAddress : linkAddress - symbol.st_value < symbol.st_size;
        if (!inside) continue;
        found = true;
        best = symbol;
    }
    if (!found) return ElfResult::notFound;

    // The name and its terminator must lie in the string table.
    if (best.st_name >= facts.stringsSize) return ElfResult::invalid;
    const uint64_t nameAddress = facts.strings + best.st_name;
    const uint64_t rest = facts.stringsSize - best.st_name;
    const size_t readable = task.readablePrefix(nameAddress, static_cast<size_t>(rest < kMaxNameBytes ? rest : kMaxNameBytes));
    const char* name = reinterpret_cast<const char*>(task.localPointer(nameAddress));
    if (name == nullptr || readable == 0 || memchr(name, '\0', readable) == nullptr) return ElfResult::invalid;
    callback(best.st_value, name, context);
    return ElfResult::ok;
}

}  // namespace Kernel
