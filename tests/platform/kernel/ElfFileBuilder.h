#pragma once
// A small ELF file as a linker (or objcopy --only-keep-debug) writes one, for the tests and the seeds of
// the ELF file reader: the header, one loadable segment at offset 0, a build-id note section, a symbol
// table with its string table, and the section headers at the end. Fields can be spoiled after
// building to make damaged files. Header-only.

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

struct ElfFileBuilder {
    struct Symbol {
        std::string name;
        uint64_t value;
        uint64_t size;
        unsigned char type = STT_FUNC;
        uint16_t section = 1;
    };

    // Offsets of the pieces in the file.
    static constexpr uint64_t kNote = 0x100, kSymbols = 0x200, kSections = 0x1000, kSize = 0x1000 + 5 * sizeof(Elf64_Shdr);
    static constexpr uint64_t kLinkAddress = 0x400000;

    std::vector<Symbol> symbols;
    std::vector<uint8_t> buildId = std::vector<uint8_t>{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9,
                                                        0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3};

    // Where the section headers of the symbol table and its strings lie once built.
    static constexpr uint64_t symbolSection() { return kSections + 3 * sizeof(Elf64_Shdr); }
    static constexpr uint64_t stringSection() { return kSections + 4 * sizeof(Elf64_Shdr); }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> file(kSize, 0);
        auto put = [&file](uint64_t offset, const auto& value) { std::memcpy(file.data() + offset, &value, sizeof value); };

        Elf64_Ehdr header{};
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_EXEC;
        header.e_machine = EM_X86_64;
        header.e_phoff = sizeof(Elf64_Ehdr);
        header.e_phentsize = sizeof(Elf64_Phdr);
        header.e_phnum = 1;
        header.e_shoff = kSections;
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 5;
        header.e_shstrndx = SHN_UNDEF;
        put(0, header);
        put(sizeof(Elf64_Ehdr), Elf64_Phdr{PT_LOAD, PF_R | PF_X, 0, kLinkAddress, kLinkAddress, 0x1000, 0x10000, 0x1000});

        const Elf64_Nhdr note{4, static_cast<Elf64_Word>(buildId.size()), NT_GNU_BUILD_ID};
        put(kNote, note);
        std::memcpy(file.data() + kNote + sizeof note, "GNU", 4);
        std::memcpy(file.data() + kNote + sizeof note + 4, buildId.data(), buildId.size());
        const uint64_t noteSize = sizeof note + 4 + ((buildId.size() + 3) & ~size_t{3});

        std::string strings(1, '\0');
        for (size_t i = 0; i < symbols.size(); ++i) {
            Elf64_Sym symbol{};
            symbol.st_name = static_cast<uint32_t>(strings.size());
            symbol.st_info = ELF64_ST_INFO(STB_LOCAL, symbols[i].type);
            symbol.st_shndx = symbols[i].section;
            symbol.st_value = symbols[i].value;
            symbol.st_size = symbols[i].size;
            put(kSymbols + (i + 1) * sizeof(Elf64_Sym), symbol);
            strings += symbols[i].name + '\0';
        }
        const uint64_t symbolsSize = (symbols.size() + 1) * sizeof(Elf64_Sym);
        const uint64_t stringsAt = kSymbols + symbolsSize;
        std::memcpy(file.data() + stringsAt, strings.data(), strings.size());

        const Elf64_Shdr sections[] = {
            {},
            {0, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, kLinkAddress + 0x1000, 0, 0, 0, 0, 16, 0},   // .text, its bits stripped
            {0, SHT_NOTE, SHF_ALLOC, kLinkAddress + kNote, kNote, noteSize, 0, 0, 4, 0},
            {0, SHT_SYMTAB, 0, 0, kSymbols, symbolsSize, 4, 1, 8, sizeof(Elf64_Sym)},
            {0, SHT_STRTAB, 0, 0, stringsAt, strings.size(), 0, 0, 1, 0},
        };
        for (size_t i = 0; i < 5; ++i) put(kSections + i * sizeof(Elf64_Shdr), sections[i]);
        return file;
    }
};
