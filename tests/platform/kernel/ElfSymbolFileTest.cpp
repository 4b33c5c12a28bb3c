/*
 * Tests readElfFile and findFunctionInFile on files from ElfFileBuilder placed in a buffer task at
 * kAt. readElfFile takes the file's start address and size and fills ElfFileFacts with the build
 * id, the header's link address, and where the symbol table lies in the task. findFunctionInFile
 * then reads the symbols through the task and reports the function whose range holds a link-time
 * address. Damaged headers or tables must come back as results, and a task shorter than the stated
 * size as unreadable.
 */
#include "platform/kernel/ElfSymbolFile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/kernel/ElfFileBuilder.h"

namespace {

using Kernel::ElfFileFacts;
using Kernel::ElfResult;
using Kernel::Task;

// Where the tests place a file in a buffer task.
constexpr uint64_t kAt = 0x7f3400000000;

struct FoundFunction {
    uint64_t address = 0;
    std::string name;
};

// Stores the address and name in the FoundFunction that context points to.
void keepFunction(uint64_t address, const char* name, void* context)
{
    *static_cast<FoundFunction*>(context) = FoundFunction{address, name};
}

// The symbols cover every filter the lookup applies: nesting, non-functions, undefined entries,
// zero size and indirect functions.
const std::vector<ElfFileBuilder::Symbol> kFileSymbols = {
    {"outer", 0x401000, 0x100},
    {"inner", 0x401040, 0x10},          // lies inside outer: the nearest start wins
    {"data", 0x401200, 0x100, STT_OBJECT},
    {"imported", 0x401300, 0x100, STT_FUNC, SHN_UNDEF},
    {"sizeless", 0x401400, 0},
    {"resolver", 0x401500, 0x20, STT_GNU_IFUNC},
};

TEST(ElfSymbolFile, AFileInABufferTellsItsBuildIdLinkAddressAndSymbolTable)
{
    const ElfFileBuilder builder{kFileSymbols};
    const std::vector<uint8_t> bytes = builder.bytes();
    ElfFileFacts facts;
    ASSERT_EQ(Kernel::readElfFile(Task::buffer(kAt, bytes.data(), bytes.size()), kAt, bytes.size(), &facts), ElfResult::ok);
    EXPECT_EQ(std::vector<uint8_t>(facts.buildId, facts.buildId + facts.buildIdLength), builder.buildId);
    ASSERT_TRUE(facts.hasHeaderLinkAddress);
    // The link address of the PT_LOAD segment that starts at offset 0.
    EXPECT_EQ(facts.headerLinkAddress, ElfFileBuilder::kLinkAddress);
    // The symbol table's file offset becomes a task address by adding kAt. The count includes the
    // null symbol, so six entries give 7.
    EXPECT_EQ(facts.symbols, kAt + ElfFileBuilder::kSymbols);
    EXPECT_EQ(facts.symbolCount, kFileSymbols.size() + 1);
}

TEST(ElfSymbolFile, TheFunctionThatHoldsTheAddress)
{
    const std::vector<uint8_t> bytes = ElfFileBuilder{kFileSymbols}.bytes();
    const Task task = Task::buffer(kAt, bytes.data(), bytes.size());
    ElfFileFacts facts;
    ASSERT_EQ(Kernel::readElfFile(task, kAt, bytes.size(), &facts), ElfResult::ok);
    struct Case {
        const char* name;
        uint64_t address;
        ElfResult result;
        const char* symbol;
    };
    // Addresses are link-time values, unrelated to kAt. outer spans 0x401000 to 0x4010ff and inner
    // 0x401040 to 0x40104f, so 0x40104f names inner and 0x401050 falls back to outer. 0x401100 is
    // past outer's end and inside no other function. A size of 0 matches only the exact start.
    const Case cases[] = {
        {"at a function's start", 0x401000, ElfResult::ok, "outer"},
        {"inside a function", 0x401020, ElfResult::ok, "outer"},
        {"inside two: the nearer start", 0x40104f, ElfResult::ok, "inner"},
        {"past the inner one's end", 0x401050, ElfResult::ok, "outer"},
        {"the last byte of a function", 0x4010ff, ElfResult::ok, "outer"},
        {"just past a function's end", 0x401100, ElfResult::notFound, ""},
        {"objects are no functions", 0x401210, ElfResult::notFound, ""},
        {"undefined symbols are no functions", 0x401310, ElfResult::notFound, ""},
        {"a function without size, at its start", 0x401400, ElfResult::ok, "sizeless"},
        {"a function without size, past its start", 0x401401, ElfResult::notFound, ""},
        {"an indirect function", 0x401510, ElfResult::ok, "resolver"},
        {"below every function", 0x400fff, ElfResult::notFound, ""},
    };
    for (const Case& c : cases) {
        FoundFunction found;
        EXPECT_EQ(Kernel::findFunctionInFile(task, facts, c.address, keepFunction, &found), c.result) << "case " << c.name;
        EXPECT_EQ(found.name, c.symbol) << "case " << c.name;
    }
}

TEST(ElfSymbolFile, BrokenFilesGiveResultsNotFaults)
{
    auto at = [](std::vector<uint8_t>& bytes, uint64_t offset, const auto& value) { std::memcpy(bytes.data() + offset, &value, sizeof value); };
    using Bytes = std::vector<uint8_t>;
    const uint64_t symtab = ElfFileBuilder::symbolSection();
    const uint64_t strtab = ElfFileBuilder::stringSection();
    struct Case {
        const char* name;
        std::function<void(Bytes&)> breakIt;
        size_t keep;
        ElfResult facts;
        ElfResult lookup;
    };
    // The lookup column is not checked for failing facts. A string size of 3 keeps only "\0on", so
    // the name at offset 1 has no nul. descsz 4000 runs past the file, yet facts and lookup stay
    // ok. With e_shnum 0 there is no symbol table to search.
    const Case cases[] = {
        {"shorter than a header", {}, sizeof(Elf64_Ehdr) - 1, ElfResult::invalid, ElfResult::notFound},
        {"not ELF", [](Bytes& b) { b[1] = 'X'; }, ElfFileBuilder::kSize, ElfResult::invalid, ElfResult::notFound},
        {"32-bit class", [](Bytes& b) { b[EI_CLASS] = ELFCLASS32; }, ElfFileBuilder::kSize, ElfResult::invalid, ElfResult::notFound},
        {"section headers cut off", {}, ElfFileBuilder::kSections + 10, ElfResult::invalid, ElfResult::notFound},
        {"absurd section count", [&](Bytes& b) { at(b, offsetof(Elf64_Ehdr, e_shnum), uint16_t{60000}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"section headers of another size", [&](Bytes& b) { at(b, offsetof(Elf64_Ehdr, e_shentsize), uint16_t{32}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"program headers outside", [&](Bytes& b) { at(b, offsetof(Elf64_Ehdr, e_phoff), uint64_t{0x900000}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"symbols of another size", [&](Bytes& b) { at(b, symtab + offsetof(Elf64_Shdr, sh_entsize), uint64_t{16}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"symbol table outside", [&](Bytes& b) { at(b, symtab + offsetof(Elf64_Shdr, sh_offset), uint64_t{0x900000}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"symbol table linked to itself", [&](Bytes& b) { at(b, symtab + offsetof(Elf64_Shdr, sh_link), uint32_t{3}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"symbol table linked past the sections", [&](Bytes& b) { at(b, symtab + offsetof(Elf64_Shdr, sh_link), uint32_t{9}); },
         ElfFileBuilder::kSize, ElfResult::invalid, ElfResult::notFound},
        {"strings outside", [&](Bytes& b) { at(b, strtab + offsetof(Elf64_Shdr, sh_size), uint64_t{0x900000}); }, ElfFileBuilder::kSize,
         ElfResult::invalid, ElfResult::notFound},
        {"a name beyond the strings", [&](Bytes& b) { at(b, ElfFileBuilder::kSymbols + sizeof(Elf64_Sym), uint32_t{5000}); },
         ElfFileBuilder::kSize, ElfResult::ok, ElfResult::invalid},
        {"a name without its end", [&](Bytes& b) { at(b, strtab + offsetof(Elf64_Shdr, sh_size), uint64_t{3}); }, ElfFileBuilder::kSize,
         ElfResult::ok, ElfResult::invalid},
        {"a note cut short", [&](Bytes& b) { at(b, ElfFileBuilder::kNote + offsetof(Elf64_Nhdr, n_descsz), uint32_t{4000}); },
         ElfFileBuilder::kSize, ElfResult::ok, ElfResult::ok},
        {"no section headers", [&](Bytes& b) { at(b, offsetof(Elf64_Ehdr, e_shnum), uint16_t{0}); }, ElfFileBuilder::kSize, ElfResult::ok,
         ElfResult::notFound},
    };
    for (const Case& c : cases) {
        // One function at 0x401000 of 0x100 bytes, so 0x401010 is found when the file is intact.
        Bytes bytes = ElfFileBuilder{{{"only", 0x401000, 0x100}}}.bytes();
        if (c.breakIt) c.breakIt(bytes);
        bytes.resize(c.keep);
        const Task task = Task::buffer(kAt, bytes.data(), bytes.size());
        ElfFileFacts facts;
        EXPECT_EQ(Kernel::readElfFile(task, kAt, bytes.size(), &facts), c.facts) << "case " << c.name;
        if (c.facts != ElfResult::ok) continue;
        FoundFunction found;
        EXPECT_EQ(Kernel::findFunctionInFile(task, facts, 0x401010, keepFunction, &found), c.lookup) << "case " << c.name;
    }
}

TEST(ElfSymbolFile, AFileThatTheBufferCutsIsUnreadableWhereItIsCut)
{
    // The headers say the file is whole, but the task holds only its first part: its symbols are beyond
    // what can be read.
    const std::vector<uint8_t> bytes = ElfFileBuilder{kFileSymbols}.bytes();
    ElfFileFacts facts;
    ASSERT_EQ(Kernel::readElfFile(Task::buffer(kAt, bytes.data(), bytes.size()), kAt, bytes.size(), &facts), ElfResult::ok);
    // kSymbols + 8 ends inside the null symbol entry, so no symbol can be read whole, and the
    // section headers at kSections are gone too.
    const Task cut = Task::buffer(kAt, bytes.data(), ElfFileBuilder::kSymbols + 8);
    FoundFunction found;
    EXPECT_EQ(Kernel::findFunctionInFile(cut, facts, 0x401010, keepFunction, &found), ElfResult::unreadable);
    ElfFileFacts again;
    // The stated size still claims the whole file, so the short task gives unreadable. When the
    // stated size itself is cut, as in the broken-file cases, the answer is invalid.
    EXPECT_EQ(Kernel::readElfFile(cut, kAt, bytes.size(), &again), ElfResult::unreadable);
}

}  // namespace
