/*
 * Tests reading ELF images from memory and listing the images loaded in this process. makeElf lays
 * out a small position-independent image in a vector, and ElfFixture::task exposes those bytes at
 * kBase through Task::buffer, so the readers see them as a task's memory. readElfImage must run
 * first. Its ElfImageFacts carry the load bias, build id, text size and dynamic section address
 * that findNearestDynamicSymbol then uses to walk .dynsym through the hash table. The LoadedImages
 * tests run against the test process itself, including a library opened with dlopen and closed
 * again, which shows up only after refresh.
 */
#include "platform/kernel/ElfImage.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/LoadedImages.h"
#include "platform/kernel/MachCPU.h"
#include "tests/support/ElfFile.h"

namespace {

using Kernel::ElfImageFacts;
using Kernel::ElfResult;
using Kernel::Task;

// A small ELF image laid out in a buffer as the loader leaves one in memory, linked at 0 and loaded at
// kBase: header and program headers, a build-id note, the dynamic section, .dynsym, .dynstr and a hash
// table. Offsets of the pieces from the header:
constexpr uint64_t kBase = 0x7f1200000000;
// Each piece ends before the next one begins. kSize bounds the buffer, and a test can shrink the
// vector to cut the image anywhere.
constexpr uint64_t kNote = 0x800, kDynamic = 0x1000, kSymbols = 0x1100, kStrings = 0x1400, kHash = 0x1600, kSize = 0x3000;

// One .dynsym entry. SHN_UNDEF as the section makes it undefined, STT_OBJECT makes it data, and
// st_size is always left 0.
struct ElfSymbolSpec {
    std::string name;
    uint64_t value;
    unsigned char type = STT_FUNC;
    uint16_t section = 1;
};

struct ElfFixture {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kSize, 0);
    // Built from the vector's current data and size on each call, so resizing bytes before calling
    // it cuts what the readers can see.
    Task task() const { return Task::buffer(kBase, bytes.data(), bytes.size()); }

    template <class T>
    void put(uint64_t offset, const T& value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
};

// The defaults give the plain image: a SysV hash table, relative addresses, and every piece at the
// offsets above.
struct ElfOptions {
    std::vector<ElfSymbolSpec> symbols;
    bool gnuHash = false;
    // Table addresses in the dynamic section as the loader leaves them after relocating: absolute.
    bool absolute = false;
    // Moves only the PT_DYNAMIC header's virtual address and the place the table is written; its
    // p_offset stays kDynamic.
    uint64_t dynamicOffset = kDynamic;
    // Where the program headers and the build-id note lie, and how many empty program headers follow the
    // three that matter.
    uint64_t programHeaderOffset = sizeof(Elf64_Ehdr);
    uint64_t noteOffset = kNote;
    // The extra headers stay all zero, so their type is PT_NULL.
    uint16_t emptySegments = 0;
};

ElfFixture makeElf(const ElfOptions& options)
{
    ElfFixture elf;
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_phoff = options.programHeaderOffset;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = static_cast<uint16_t>(3 + options.emptySegments);
    elf.put(0, header);

    const uint64_t noteAt = options.noteOffset;
    // The load segment covers 0x2000 bytes from address 0, which the facts report as the text
    // size. The note segment is 36 bytes: a 12-byte note header, 4 for "GNU" with its nul, and the
    // 20 id bytes. The dynamic segment holds the six entries written below.
    const Elf64_Phdr segments[] = {
        {PT_LOAD, PF_R | PF_X, 0, 0, 0, 0x2000, 0x2000, 0x1000},
        {PT_NOTE, PF_R, noteAt, noteAt, noteAt, 36, 36, 4},
        {PT_DYNAMIC, PF_R | PF_W, kDynamic, options.dynamicOffset, options.dynamicOffset, 6 * sizeof(Elf64_Dyn), 6 * sizeof(Elf64_Dyn), 8},
    };
    for (size_t i = 0; i < 3; ++i) elf.put(options.programHeaderOffset + i * sizeof(Elf64_Phdr), segments[i]);

    const Elf64_Nhdr note{4, 20, NT_GNU_BUILD_ID};
    elf.put(noteAt, note);
    std::memcpy(elf.bytes.data() + noteAt + sizeof note, "GNU", 4);
    // The id bytes run from 0xB0 up to 0xC3; the tests check indices 0 and 15.
    for (uint8_t i = 0; i < 20; ++i) elf.bytes[noteAt + sizeof note + 4 + i] = static_cast<uint8_t>(0xB0 + i);

    // Offset 0 of the string table must be the empty name. Symbol 0 stays all zero as ELF's null
    // symbol, so count is one more than the number of specs.
    std::string strings(1, '\0');
    const size_t count = options.symbols.size() + 1;
    for (size_t i = 0; i < options.symbols.size(); ++i) {
        const ElfSymbolSpec& spec = options.symbols[i];
        Elf64_Sym symbol{};
        symbol.st_name = static_cast<uint32_t>(strings.size());
        symbol.st_info = ELF64_ST_INFO(STB_GLOBAL, spec.type);
        symbol.st_shndx = spec.section;
        symbol.st_value = spec.value;
        elf.put(kSymbols + (i + 1) * sizeof(Elf64_Sym), symbol);
        strings += spec.name + '\0';
    }
    std::memcpy(elf.bytes.data() + kStrings, strings.data(), strings.size());

    if (options.gnuHash) {
        // One bucket starting at symbol 1; the last chain word ends the chain.
        const uint32_t words[] = {1, 1, 1, 6};
        // The words are one bucket, first hashed symbol 1, one bloom word and bloom shift 6. The
        // all-ones bloom word at kHash+16 lets every name through the filter, kHash+24 holds the
        // single bucket, and one chain word per symbol follows from kHash+28. With six symbols,
        // count is 7 and only symbol 6's word is 1.
        elf.put(kHash, words);
        elf.put(kHash + 16, uint64_t{~0ull});
        elf.put(kHash + 24, uint32_t{1});
        for (size_t i = 1; i < count; ++i) elf.put(kHash + 28 + (i - 1) * 4, uint32_t(i + 1 == count ? 1 : 0));
    } else {
        // SysV layout: one bucket, and nchain equal to count, which tells how many .dynsym entries
        // there are, including the null symbol.
        const uint32_t words[] = {1, static_cast<uint32_t>(count)};
        elf.put(kHash, words);
    }

    // Relative table addresses are offsets from the load address; absolute ones add kBase. The
    // lookups must give the same answers either way.
    const uint64_t bias = options.absolute ? kBase : 0;
    const Elf64_Dyn dynamic[] = {
        {DT_SYMTAB, {kSymbols + bias}},
        {DT_STRTAB, {kStrings + bias}},
        {DT_STRSZ, {strings.size()}},
        {options.gnuHash ? static_cast<Elf64_Sxword>(DT_GNU_HASH) : static_cast<Elf64_Sxword>(DT_HASH), {kHash + bias}},
        {DT_SYMENT, {sizeof(Elf64_Sym)}},
        {DT_NULL, {0}},
    };
    // A dynamicOffset too close to or past kSize leaves the table unwritten instead of overrunning
    // the vector.
    if (options.dynamicOffset + sizeof dynamic <= kSize) elf.put(options.dynamicOffset, dynamic);
    return elf;
}

struct Found {
    uint64_t address = 0;
    std::string name;
};

void keep(uint64_t address, const char* name, void* context)
{
    *static_cast<Found*>(context) = Found{address, name};
}

TEST(ElfImage, AnImageInABufferTellsItsFacts)
{
    const ElfFixture elf = makeElf({});
    ElfImageFacts facts;
    ASSERT_EQ(Kernel::readElfImage(elf.task(), kBase, &facts), ElfResult::ok);
    EXPECT_EQ(facts.headerAddress, kBase);
    // Linked at 0 and read at kBase, so the bias is exactly kBase.
    EXPECT_EQ(facts.loadBias, static_cast<int64_t>(kBase));
    EXPECT_EQ(facts.textSize, 0x2000u);
    ASSERT_TRUE(facts.hasBuildId);
    EXPECT_EQ(facts.buildId[0], 0xB0);
    EXPECT_EQ(facts.buildId[15], 0xBF);
    EXPECT_EQ(facts.cpuType, Kernel::kMachCPUTypeX86_64);
    EXPECT_EQ(facts.cpuSubtype, 3);
    // The bias plus PT_DYNAMIC's virtual address.
    EXPECT_EQ(facts.dynamicAddress, kBase + kDynamic);
}

TEST(ElfImage, TheFactsAreTheSameWhereverTheHeadersAndNotesLie)
{
    struct Case {
        const char* name;
        uint64_t programHeaders;
        uint64_t note;
        uint16_t emptySegments;
    };
    // In the first case the program headers end at 64 + 3*56 = 0xe8, so the note at 0x100 follows
    // closely. The second places the headers at 0x900, past the note. The third adds 40 empty
    // headers: 43*56 bytes ending at 0x9a8, below the note at 0xc00.
    const Case cases[] = {
        {"notes right after the program headers", sizeof(Elf64_Ehdr), 0x100, 0},
        {"program headers far from the header", 0x900, kNote, 0},
        {"more program headers than one read takes", sizeof(Elf64_Ehdr), 0xc00, 40},
    };
    for (const Case& c : cases) {
        ElfOptions options;
        options.programHeaderOffset = c.programHeaders;
        options.noteOffset = c.note;
        options.emptySegments = c.emptySegments;
        const ElfFixture elf = makeElf(options);
        ElfImageFacts facts;
        ASSERT_EQ(Kernel::readElfImage(elf.task(), kBase, &facts), ElfResult::ok) << "case " << c.name;
        EXPECT_EQ(facts.loadBias, static_cast<int64_t>(kBase)) << "case " << c.name;
        EXPECT_EQ(facts.textSize, 0x2000u) << "case " << c.name;
        EXPECT_TRUE(facts.hasBuildId && facts.buildId[0] == 0xB0 && facts.buildId[15] == 0xBF) << "case " << c.name;
        EXPECT_EQ(facts.dynamicAddress, kBase + kDynamic) << "case " << c.name;
        EXPECT_EQ(facts.dynamicSymbols, ElfResult::ok) << "case " << c.name;
    }
}

TEST(ElfImage, TheNearestFunctionAtOrBelowThePc)
{
    const std::vector<ElfSymbolSpec> symbols = {
        {"first", 0x200}, {"data", 0x280, STT_OBJECT}, {"undefined", 0x2c0, STT_FUNC, SHN_UNDEF},
        {"second", 0x300}, {"twin", 0x300}, {"third", 0x400},
    };
    struct Case {
        const char* name;
        uint64_t pc;
        ElfResult result;
        const char* symbol;
        uint64_t address;
    };
    // Traced: 0x2ff passes data at 0x280 and undefined at 0x2c0 and lands on first at 0x200.
    // Second and twin share 0x300, and the earlier table entry wins. With no sizes, 0x1fff still
    // names third. 0x1ff lies below first.
    const Case cases[] = {
        {"at a function's start", kBase + 0x200, ElfResult::ok, "first", kBase + 0x200},
        {"objects and undefined symbols are no candidates", kBase + 0x2ff, ElfResult::ok, "first", kBase + 0x200},
        {"equal addresses keep the first", kBase + 0x310, ElfResult::ok, "second", kBase + 0x300},
        {"beyond the last", kBase + 0x1fff, ElfResult::ok, "third", kBase + 0x400},
        {"below every function", kBase + 0x1ff, ElfResult::notFound, "", 0},
    };
    // Every case runs against all four tables: SysV or GNU hash, with relative or absolute
    // addresses.
    for (bool gnuHash : {false, true}) {
        for (bool absolute : {false, true}) {
            const ElfFixture elf = makeElf({symbols, gnuHash, absolute});
            ElfImageFacts facts;
            ASSERT_EQ(Kernel::readElfImage(elf.task(), kBase, &facts), ElfResult::ok);
            for (const Case& c : cases) {
                Found found;
                EXPECT_EQ(Kernel::findNearestDynamicSymbol(elf.task(), facts, c.pc, keep, &found), c.result)
                    << "case " << c.name << (gnuHash ? " (GNU hash)" : "") << (absolute ? " (absolute)" : "");
                EXPECT_EQ(found.name, c.symbol) << "case " << c.name;
                EXPECT_EQ(found.address, c.address) << "case " << c.name;
            }
        }
    }
}

TEST(ElfImage, BrokenImagesGiveResultsNotFaults)
{
    const std::vector<ElfSymbolSpec> symbols = {{"only", 0x200}};
    struct Case {
        const char* name;
        std::function<void(ElfFixture&)> breakIt;
        size_t keep;
        ElfResult facts;
        ElfResult lookup;
    };
    // Cutting to 40 bytes leaves less than the 64-byte header; cutting to 100 ends inside the
    // first program header (64 to 120). The breaks hit the third program header's p_vaddr,
    // DT_SYMTAB's value at kDynamic+8, nchain at kHash+4, and st_name of symbol 1, which lies past
    // DT_STRSZ. For damage in the dynamic tables the facts stay ok and only the lookup reports it.
    const Case cases[] = {
        {"header cut short", {}, 40, ElfResult::unreadable, ElfResult::unreadable},
        {"program headers cut off", {}, 100, ElfResult::unreadable, ElfResult::unreadable},
        {"not ELF", [](ElfFixture& e) { e.bytes[1] = 'X'; }, kSize, ElfResult::invalid, ElfResult::invalid},
        {"32-bit class", [](ElfFixture& e) { e.bytes[EI_CLASS] = ELFCLASS32; }, kSize, ElfResult::invalid, ElfResult::invalid},
        {"absurd program header count", [](ElfFixture& e) { e.put(offsetof(Elf64_Ehdr, e_phnum), uint16_t{60000}); }, kSize,
         ElfResult::invalid, ElfResult::invalid},
        {"dynamic segment pointing outside", [](ElfFixture& e) { e.put(64 + 2 * sizeof(Elf64_Phdr) + offsetof(Elf64_Phdr, p_vaddr), uint64_t{0x900000}); },
         kSize, ElfResult::ok, ElfResult::unreadable},
        {"symbol table pointing outside", [](ElfFixture& e) { e.put(kDynamic + 8, uint64_t{0x900000}); }, kSize, ElfResult::ok, ElfResult::unreadable},
        {"symbol count beyond the image", [](ElfFixture& e) { e.put(kHash + 4, uint32_t{100000}); }, kSize, ElfResult::ok, ElfResult::unreadable},
        {"name beyond the string table", [](ElfFixture& e) { e.put(kSymbols + sizeof(Elf64_Sym), uint32_t{5000}); }, kSize, ElfResult::ok,
         ElfResult::invalid},
        {"image cut before its hash table", {}, kStrings + 2, ElfResult::ok, ElfResult::unreadable},
    };
    for (const Case& c : cases) {
        ElfFixture elf = makeElf({symbols});
        // The break is applied before the cut.
        if (c.breakIt) c.breakIt(elf);
        elf.bytes.resize(c.keep);
        ElfImageFacts facts;
        EXPECT_EQ(Kernel::readElfImage(elf.task(), kBase, &facts), c.facts) << "case " << c.name;
        // The lookup column is not checked when the facts fail.
        if (c.facts != ElfResult::ok) continue;
        Found found;
        // 0x250 lies above "only" at 0x200, so an intact image would name it.
        EXPECT_EQ(Kernel::findNearestDynamicSymbol(elf.task(), facts, kBase + 0x250, keep, &found), c.lookup) << "case " << c.name;
    }
}

}  // namespace

// Named in the program's dynamic symbol table (the test program links with -rdynamic).
extern "C" [[gnu::noinline, gnu::visibility("default")]] int trx_elf_test_known_function(int value)
{
    // The empty asm with a memory clobber keeps the body from being reduced away, so the function
    // keeps code of its own to look up.
    asm volatile("" ::: "memory");
    return value + 1;
}

namespace {

TEST(LoadedImages, TheProgramIsListedFirstWithItsPathBuildIdAndSymbols)
{
    const std::vector<Kernel::LoadedImage> images = Kernel::LoadedImages::images();
    ASSERT_FALSE(images.empty());
    const Kernel::LoadedImage& program = images.front();
    // readlink writes no terminating nul; the zeroed buffer and size - 1 leave one in place.
    char path[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
    EXPECT_EQ(program.path, path);

    const uint64_t function = reinterpret_cast<uintptr_t>(&trx_elf_test_known_function);
    EXPECT_GE(function, program.facts.headerAddress);
    // The function must lie in [headerAddress, headerAddress + textSize).
    EXPECT_LT(function, program.facts.headerAddress + program.facts.textSize);
    EXPECT_EQ(program.facts.cpuType, Kernel::kMachCPUTypeNative);

    const std::vector<uint8_t> fileId = buildIdOfFile(path);
    ASSERT_GE(fileId.size(), 16u);
    ASSERT_TRUE(program.facts.hasBuildId);
    // Only the first 16 bytes are compared.
    EXPECT_TRUE(std::equal(fileId.begin(), fileId.begin() + 16, program.facts.buildId));

    Found found;
    // function + 4 lies inside the body, so the nearest symbol at or below it is the function
    // itself, at its exact address.
    ASSERT_EQ(Kernel::findNearestDynamicSymbol(Task::self(), program.facts, function + 4, keep, &found), ElfResult::ok);
    EXPECT_EQ(found.name, "trx_elf_test_known_function");
    EXPECT_EQ(found.address, function);
}

TEST(LoadedImages, EveryCodeAddressOfAListedLibraryLiesInItsRange)
{
    const uint64_t function = reinterpret_cast<uintptr_t>(&strlen);
    int holders = 0;
    for (const Kernel::LoadedImage& image : Kernel::LoadedImages::images()) {
        // Written as a subtraction so that headerAddress + textSize cannot overflow. Exactly one
        // listed image may hold strlen.
        if (function >= image.facts.headerAddress && function - image.facts.headerAddress < image.facts.textSize) ++holders;
    }
    EXPECT_EQ(holders, 1);
}

TEST(LoadedImages, CallbacksHearOfEveryImageAndOfALibraryOpenedAndClosed)
{
    std::vector<std::string> added, removed;
    // The lambdas capture locals by reference, so both are unregistered at the end, before those
    // locals go away.
    const auto addId = Kernel::LoadedImages::registerAddImageCallback([&](const Kernel::LoadedImage& image) { added.push_back(image.path); });
    const auto removeId = Kernel::LoadedImages::registerRemoveImageCallback([&](const Kernel::LoadedImage& image) { removed.push_back(image.path); });
    // Registering reports every image already loaded, one call per image.
    EXPECT_EQ(added.size(), Kernel::LoadedImages::images().size());
    added.clear();

    void* library = dlopen(TRX_LOADABLE_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlopen alone reports nothing; the new image is heard of only at refresh.
    EXPECT_TRUE(added.empty());
    Kernel::LoadedImages::refresh();
    EXPECT_EQ(added, std::vector<std::string>{TRX_LOADABLE_LIBRARY});

    // Its function is named from the library's own table.
    const auto images = Kernel::LoadedImages::images();
    const auto it = std::find_if(images.begin(), images.end(), [](const auto& image) { return image.path == TRX_LOADABLE_LIBRARY; });
    ASSERT_NE(it, images.end());
    const uint64_t function = reinterpret_cast<uintptr_t>(dlsym(library, "trx_loadable_library_answer"));
    Found found;
    ASSERT_EQ(Kernel::findNearestDynamicSymbol(Task::self(), it->facts, function + 1, keep, &found), ElfResult::ok);
    EXPECT_EQ(found.name, "trx_loadable_library_answer");

    ASSERT_EQ(dlclose(library), 0);
    Kernel::LoadedImages::refresh();
    // After dlclose returns 0, the next refresh reports the library as removed.
    EXPECT_EQ(removed, std::vector<std::string>{TRX_LOADABLE_LIBRARY});
    Kernel::LoadedImages::unregisterCallback(addId);
    Kernel::LoadedImages::unregisterCallback(removeId);
}

}  // namespace
