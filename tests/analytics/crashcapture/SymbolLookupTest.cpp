/*
 * Checks symbol lookup in loaded images. MachOFixtureBuilder lays out a synthetic Mach-O image in
 * memory, or the test uses this process's own ELF program. pulsecrash_macho_image_init parses the
 * image into a pulsecrash_macho_image, the lookups run against it, and pulsecrash_macho_image_free
 * releases it before the next fixture. Lookups by pc report each match through the keep callback
 * into a Found record, so a test can check the returned code and also whether, and with what, the
 * callback ran. The cases cover 64- and 32-bit, byte-swapped and dynamic-table variants, a slide
 * that would push a symbol below address 0, damaged tables, and which sources each strategy of
 * pulsecrash_find_symbol consults.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashMachOSymtab.h"
#include "analytics/crashcapture/PulseCrashSymbolFinder.h"
#include "platform/kernel/LoadedImages.h"
#include "platform/kernel/MachCPU.h"
#include "tests/support/MachOFixtureBuilder.h"

namespace {

constexpr uint8_t kDefinedExternal = 0x0f;  // N_SECT | N_EXT
constexpr uint8_t kDefinedLocal = 0x0e;     // N_SECT
constexpr uint8_t kDebugFunction = 0x24;    // a stab: not a candidate
constexpr uint8_t kUndefined = 0x01;        // N_UNDF | N_EXT
// Passed as a symbol's description word. The lookups report a symbol carrying it one above its
// stored value, so _thumb stored at 0x40 comes back at 0x41.
constexpr uint16_t kThumbDefinition = 0x0008;

// Collects what keep was told. calls stays 0 when a lookup fails, which is how the tests prove the
// callback never ran on an error.
struct Found {
    int calls = 0;
    uint64_t address = 0;
    std::string name;
};

// Lookup callback; context must point at a Found. Each report overwrites address and name, so
// after several reports only the last remains, while calls counts them all.
void keep(uint64_t address, const char* name, void* context)
{
    auto* found = static_cast<Found*>(context);
    ++found->calls;
    found->address = address;
    found->name = name;
}

// Code with symbols at known offsets; locals first (_a, _b), then externals, as a linker orders them.
MachOFixtureBuilder symbolImage(bool is64, bool swapped, bool dynamicTable, int* text)
{
    // The CPU type follows the word size: ARM64 for 64-bit, 32-bit ARM otherwise.
    MachOFixtureBuilder builder(is64, swapped, is64 ? Kernel::kMachCPUTypeARM64 : Kernel::kMachCPUTypeARM, 0);
    *text = builder.addSection("__TEXT", "__text");
    // 0x100 bytes cover every symbol offset placed below (up to 0x40) and every pc probed (up to
    // 0x44), so all of them lie inside __text.
    builder.appendZeros(*text, 0x100);
    builder.addSymbol("_a", kDefinedLocal, 0, *text, 0x10);
    builder.addSymbol("_b", kDefinedLocal, 0, *text, 0x20);
    // Shares _b's address. Which of the two a lookup names at 0x20 is what tells the dynamic-table
    // search from the whole-table search.
    builder.addSymbol("_b2", kDefinedExternal, 0, *text, 0x20);
    // Sits at 0x30, between _b and _thumb. Because it is skipped, a pc at 0x35 still resolves to
    // the pair at 0x20.
    builder.addSymbol("_debug", kDebugFunction, 0, *text, 0x30);
    builder.addSymbol("_thumb", kDefinedExternal, kThumbDefinition, *text, 0x40);
    // Given a raw value 0x1050 past the link address, far outside the 0x100-byte text, and marked
    // undefined, so neither a pc lookup nor the name lookup may return it.
    builder.addRawSymbol("_undefined", kUndefined, 0, 0, builder.linkAddress() + 0x50 + 0x1000);
    // Declares the first two entries (_a, _b) as locals and the next four as externals, in the
    // order they were added.
    if (dynamicTable) builder.setDynamicSymbolTable(0, 2, 2, 4);
    return builder;
}

TEST(SymbolLookup, TheNearestSymbolAtOrBelowThePc)
{
    struct Case {
        const char* name;
        uint64_t offset;
        const char* withDynamicTable;
        const char* wholeTable;
        uint64_t startOffset;
    };
    // Offsets from the start of __text; the dynamic table searches externals first, so of two symbols at
    // one address the external one wins there, the first in table order without it.
    const Case cases[] = {
        {"at a symbol", 0x10, "_a", "_a", 0x10},
        {"one below the next", 0x1f, "_a", "_a", 0x10},
        {"two at one address", 0x20, "_b2", "_b", 0x20},
        {"stabs are no candidates", 0x35, "_b2", "_b", 0x20},
        {"a Thumb function has bit 0 set", 0x44, "_thumb", "_thumb", 0x41},
    };
    // Eight variants in all; each one builds its own fixture and image, and runs every case
    // against it.
    for (const bool is64 : {true, false}) {
        for (const bool swapped : {false, true}) {
            for (const bool dynamicTable : {true, false}) {
                int text = 0;
                // The argument to build is the slide, which the second test reads back as
                // vmaddr_slide. Here every symbol is loaded 0x20000 above its link address, and
                // the lookups must add the slide to match.
                const MachOFixture fixture = symbolImage(is64, swapped, dynamicTable, &text).build(0x20000);
                pulsecrash_macho_image image;
                ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "symbols", fixture.headerAddress()), PULSECRASH_ESUCCESS);
                for (const Case& c : cases) {
                    Found found;
                    // The pc is the section's loaded address plus the offset, so it already
                    // includes the slide.
                    const uint64_t pc = fixture.sectionAddress(text, c.offset);
                    EXPECT_EQ(pulsecrash_macho_find_symbol_by_pc(&image, pc, keep, &found), PULSECRASH_ESUCCESS) << "case " << c.name;
                    // Only the 0x20 and 0x35 cases differ between the two columns. The message
                    // names the variant, so a failure shows which of the eight combinations broke.
                    EXPECT_EQ(found.name, dynamicTable ? c.withDynamicTable : c.wholeTable)
                        << "case " << c.name << (is64 ? " 64" : " 32") << (swapped ? " swapped" : "") << (dynamicTable ? " dysymtab" : "");
                    // The address reported is the symbol's start, not the pc: a pc at 0x1f reports
                    // 0x10, and one at 0x44 reports 0x41.
                    EXPECT_EQ(found.address, fixture.sectionAddress(text, c.startOffset)) << "case " << c.name;
                }
                Found below;
                // 0x0f is one below _a, the lowest symbol in the text, so nothing lies at or below
                // it.
                EXPECT_EQ(pulsecrash_macho_find_symbol_by_pc(&image, fixture.sectionAddress(text, 0x0f), keep, &below), PULSECRASH_ENOTFOUND);
                EXPECT_EQ(below.calls, 0);

                uint64_t address = 0;
                // The name lookup applies the same bit-0 rule: offset 0x40 in the table, 0x41
                // returned.
                EXPECT_EQ(pulsecrash_macho_find_symbol_by_name(&image, "_thumb", &address), PULSECRASH_ESUCCESS);
                EXPECT_EQ(address, fixture.sectionAddress(text, 0x41));
                // Present in the table by name but undefined, so it is not found.
                EXPECT_EQ(pulsecrash_macho_find_symbol_by_name(&image, "_undefined", &address), PULSECRASH_ENOTFOUND);
                // Freed inside the innermost loop because each combination initialises its own
                // image.
                pulsecrash_macho_image_free(&image);
            }
        }
    }
}

TEST(SymbolLookup, ASymbolThatAddsUpToNoAddressOfTheProcessIsNeverNamed)
{
    // The image lies below its link address (a negative slide): a symbol valued below the slide's size
    // would lie below address 0. It is not named, whatever pc is looked up (it was named for a pc in
    // the image, at an address far above that pc).
    MachOFixtureBuilder builder(true, false, Kernel::kMachCPUTypeARM64, 0);
    const int text = builder.addSection("__TEXT", "__text");
    builder.appendZeros(text, 0x100);
    builder.addRawSymbol("_below_zero", kDefinedExternal, 1, 0, 0x10);
    // A negative slide: the image is loaded 0x100000 below its link address.
    constexpr int64_t kSlide = -0x100000;
    const MachOFixture fixture = builder.build(kSlide);
    pulsecrash_macho_image image;
    ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "outside", fixture.headerAddress()), PULSECRASH_ESUCCESS);
    // Confirms the fixture really produced the negative slide, so the checks below exercise the
    // wraparound case.
    ASSERT_EQ(image.vmaddr_slide, kSlide);
    // 0x10 plus the slide wraps to 0xFFFFFFFFFFF00010 in 64 bits. The all-ones pc is the one that
    // would reach that wrapped value; the other two lie in the image itself.
    for (const uint64_t pc : {fixture.sectionAddress(text, 0x0f), fixture.headerAddress(), ~uint64_t(0)}) {
        Found found;
        EXPECT_EQ(pulsecrash_macho_find_symbol_by_pc(&image, pc, keep, &found), PULSECRASH_ENOTFOUND) << "pc " << pc;
        // On failure the message shows the name and address that were wrongly reported.
        EXPECT_EQ(found.calls, 0) << "named " << found.name << " at " << found.address << " for pc " << pc;
    }
    pulsecrash_macho_image_free(&image);
}

TEST(SymbolLookup, BrokenSymbolTablesGiveCodes)
{
    struct Case {
        const char* name;
        // Fills the text section and shapes the symbol table for one case; text is the section
        // index returned by addSection.
        std::function<void(MachOFixtureBuilder&, int text)> build;
        pulsecrash_async_error expected;
    };
    // Every case puts 0x40 bytes in __text so that pc 0x20 lies in the image. A missing or empty
    // table answers ENOTFOUND, while dynamic-table ranges or a name offset (0x7000) past their
    // tables answer EINVAL.
    const Case cases[] = {
        {"no symbol table", [](MachOFixtureBuilder& b, int text) { b.appendZeros(text, 0x40); }, PULSECRASH_ENOTFOUND},
        {"an empty symbol table", [](MachOFixtureBuilder& b, int text) { b.appendZeros(text, 0x40); b.requireSymbolTable(); }, PULSECRASH_ENOTFOUND},
        {"external symbols beyond the table",
         [](MachOFixtureBuilder& b, int text) { b.appendZeros(text, 0x40); b.addSymbol("_f", kDefinedExternal, 0, text, 0); b.setDynamicSymbolTable(0, 0, 0, 2); },
         PULSECRASH_EINVAL},
        {"local symbols beyond the table",
         [](MachOFixtureBuilder& b, int text) { b.appendZeros(text, 0x40); b.addSymbol("_f", kDefinedExternal, 0, text, 0); b.setDynamicSymbolTable(1, 1, 0, 1); },
         PULSECRASH_EINVAL},
        {"a name beyond the string table",
         [](MachOFixtureBuilder& b, int text) { b.appendZeros(text, 0x40); b.addRawSymbol("_f", kDefinedExternal, 1, 0, b.linkAddress(), 0x7000); },
         PULSECRASH_EINVAL},
    };
    for (const Case& c : cases) {
        MachOFixtureBuilder builder(true, false, Kernel::kMachCPUTypeARM64, 0);
        const int text = builder.addSection("__TEXT", "__text");
        c.build(builder, text);
        const MachOFixture fixture = builder.build();
        pulsecrash_macho_image image;
        // Initialisation succeeds for each damaged table; the damage only shows when a lookup
        // reads the table.
        ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "broken", fixture.headerAddress()), PULSECRASH_ESUCCESS) << "case " << c.name;
        Found found;
        EXPECT_EQ(pulsecrash_macho_find_symbol_by_pc(&image, fixture.sectionAddress(text, 0x20), keep, &found), c.expected) << "case " << c.name;
        // No case may report a symbol before returning its error.
        EXPECT_EQ(found.calls, 0) << "case " << c.name;
        pulsecrash_macho_image_free(&image);
    }
}

TEST(SymbolFinder, TheStrategyChoosesTheSources)
{
    int text = 0;
    // A 64-bit, unswapped image without the dynamic table, at the default slide.
    const MachOFixture fixture = symbolImage(true, false, false, &text).build();
    pulsecrash_macho_image image;
    ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "symbols", fixture.headerAddress()), PULSECRASH_ESUCCESS);
    pulsecrash_objc_cache cache;
    // pulsecrash_find_symbol takes the class-metadata cache even for strategies that do not
    // consult it.
    ASSERT_EQ(pulsecrash_objc_cache_init(&cache), PULSECRASH_ESUCCESS);
    // 0x12 lies between _a (0x10) and _b (0x20), so any source that answers must name _a.
    const uint64_t pc = fixture.sectionAddress(text, 0x12);

    Found found;
    // The empty strategy consults no source.
    EXPECT_EQ(pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_NONE, &cache, pc, keep, &found), PULSECRASH_ENOTFOUND);
    EXPECT_EQ(found.calls, 0);
    EXPECT_EQ(pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_SYMBOL_TABLE, &cache, pc, keep, &found), PULSECRASH_ESUCCESS);
    EXPECT_EQ(found.name, "_a");
    // The image has no class metadata: the symbol table alone answers.
    found = Found{};
    EXPECT_EQ(pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_ALL, &cache, pc, keep, &found), PULSECRASH_ESUCCESS);
    EXPECT_EQ(found.name, "_a");
    // Exactly one report: ALL does not name the pc a second time from another source.
    EXPECT_EQ(found.calls, 1);
    // The class-metadata source alone finds nothing in this image.
    EXPECT_EQ(pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_OBJC, &cache, pc, keep, &found), PULSECRASH_ENOTFOUND);
    pulsecrash_objc_cache_free(&cache);
    pulsecrash_macho_image_free(&image);
}

}  // namespace

// Named in the program's dynamic symbol table (the test program links with -rdynamic).
extern "C" [[gnu::noinline, gnu::visibility("default")]] int trx_symbol_test_known_function(int value)
{
    // An empty asm with a memory clobber that the compiler has to keep, so the function keeps a
    // body of its own for the test's pc at its start plus 3.
    asm volatile("" ::: "memory");
    return value * 3;
}

namespace {

TEST(SymbolFinder, AnELFImageOfThisProcessNamesItsFunctionsWithTheTablesPrefix)
{
    // The first loaded image is taken to be this test program.
    const Kernel::LoadedImage program = Kernel::LoadedImages::images().front();
    pulsecrash_macho_image image;
    ASSERT_EQ(pulsecrash_macho_image_init(&image, Kernel::Task::self(), program.path.c_str(), program.facts.headerAddress), PULSECRASH_ESUCCESS);
    EXPECT_EQ(image.format, PULSECRASH_IMAGE_FORMAT_ELF);
    // For ELF, the slide is the program's load bias.
    EXPECT_EQ(image.vmaddr_slide, program.facts.loadBias);
    EXPECT_EQ(image.text_size, program.facts.textSize);
    EXPECT_EQ(pulsecrash_macho_cpu_type(&image), static_cast<uint32_t>(Kernel::kMachCPUTypeNative));
    // An ELF image has no LC_UUID command, yet the next call still yields a UUID: the first 16
    // bytes of the build id.
    EXPECT_EQ(pulsecrash_macho_find_command(&image, PULSECRASH_LC_UUID), nullptr);
    uint8_t uuid[16];
    ASSERT_TRUE(pulsecrash_macho_image_uuid(&image, uuid));
    EXPECT_EQ(std::vector<uint8_t>(uuid, uuid + 16), std::vector<uint8_t>(program.facts.buildId, program.facts.buildId + 16));

    const uint64_t function = reinterpret_cast<uintptr_t>(&trx_symbol_test_known_function);
    // The function must lie within the image for the lookup below to consult it.
    ASSERT_TRUE(pulsecrash_macho_contains_address(&image, function));
    pulsecrash_objc_cache cache;
    ASSERT_EQ(pulsecrash_objc_cache_init(&cache), PULSECRASH_ESUCCESS);
    Found found;
    // function + 3 lies inside the function's body, so the nearest symbol at or below it is the
    // function itself.
    EXPECT_EQ(pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_ALL, &cache, function + 3, keep, &found), PULSECRASH_ESUCCESS);
    // The reported name carries a leading underscore that the C name in the ELF table lacks.
    EXPECT_EQ(found.name, "_trx_symbol_test_known_function");
    EXPECT_EQ(found.address, function);
    // Programs here carry no class metadata.
    EXPECT_EQ(pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_OBJC, &cache, function + 3, keep, &found), PULSECRASH_ENOTFOUND);
    pulsecrash_objc_cache_free(&cache);
    pulsecrash_macho_image_free(&image);
}

}  // namespace
