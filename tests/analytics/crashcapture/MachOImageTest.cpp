/*
 * Tests the memory-object mapping and Mach-O image parsing used by crash capture. The MObject
 * tests map ranges from buffer tasks and from the own process. They check page rounding, cutting
 * at unreadable memory, bounds checks and reads in either byte order. The MachOImage tests build
 * fixture images in all four width and byte-order variants and read headers, segments, sections,
 * UUID and address ranges at two slides. They also patch fixtures to check that malformed load
 * commands and sections give error codes or stop the walk instead of reading past the buffer.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "analytics/crashcapture/PulseCrashMObject.h"
#include "platform/kernel/MachCPU.h"
#include "tests/support/MachOFixtureBuilder.h"

namespace {

// Read once at start-up; the sizes below are counted in whole pages of this size.
const uint64_t kPage = Kernel::pageSize();

TEST(MObject, RequestsMapWholePagesOfTheirRun)
{
    const uint64_t base = 0x7f0000000000;
    std::vector<uint8_t> bytes(3 * kPage);
    // Each byte holds the low eight bits of its offset, so a read shows which offset it came from.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    const auto task = Kernel::Task::buffer(base, bytes.data(), bytes.size());

    pulsecrash_mobject mobj;
    // One byte at the last address of the first page: the mapping is rounded out to one whole
    // page, while length keeps the requested 1.
    ASSERT_EQ(pulsecrash_mobject_init(&mobj, task, base + kPage - 1, 1, true), PULSECRASH_ESUCCESS);
    EXPECT_EQ(mobj.mapping_length, kPage);
    EXPECT_EQ(mobj.length, 1u);
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(mobj.address), static_cast<uint8_t>(kPage - 1));
    // vm_slide is the task address minus the local address, so adding it to a local pointer gives
    // the task address back.
    EXPECT_EQ(static_cast<uint64_t>(mobj.vm_slide), base + kPage - 1 - mobj.address);
    pulsecrash_mobject_free(&mobj);

    // Two bytes from the last byte of page one cross into page two, so two pages are mapped.
    ASSERT_EQ(pulsecrash_mobject_init(&mobj, task, base + kPage - 1, 2, true), PULSECRASH_ESUCCESS);
    EXPECT_EQ(mobj.mapping_length, 2 * kPage);
    pulsecrash_mobject_free(&mobj);

    // Later pages beyond the readable memory: cut without require-full, refused with it.
    ASSERT_EQ(pulsecrash_mobject_init(&mobj, task, base + 16, 4 * kPage, false), PULSECRASH_ESUCCESS);
    // Only three pages exist, so a four-page request from base+16 maps all three and keeps a
    // length of three pages minus the 16-byte offset.
    EXPECT_EQ(mobj.mapping_length, 3 * kPage);
    EXPECT_EQ(mobj.length, 3 * kPage - 16);
    EXPECT_EQ(pulsecrash_mobject_init(&mobj, task, base + 16, 4 * kPage, true), PULSECRASH_ENOMEM);
    // A start exactly at the buffer's end has no readable page at all, which fails even without
    // require-full.
    EXPECT_EQ(pulsecrash_mobject_init(&mobj, task, base + 3 * kPage, 8, false), PULSECRASH_ENOMEM);
}

TEST(MObject, InTheOwnProcessTheLocalAddressIsTheAddressUpToTheFirstUnreadablePage)
{
    // Three pages with the third made unreadable, so the object must stop 100 bytes short of two
    // pages.
    char* pages = static_cast<char*>(mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    mprotect(pages + 2 * kPage, kPage, PROT_NONE);
    const uint64_t address = reinterpret_cast<uint64_t>(pages) + 100;

    pulsecrash_mobject mobj;
    ASSERT_EQ(pulsecrash_mobject_init(&mobj, Kernel::Task::self(), address, 3 * kPage, false), PULSECRASH_ESUCCESS);
    // Here the local address equals the task address and the slide is 0.
    EXPECT_EQ(mobj.address, address);
    EXPECT_EQ(mobj.vm_slide, 0);
    EXPECT_EQ(mobj.length, 2 * kPage - 100);
    pulsecrash_mobject_free(&mobj);
    EXPECT_EQ(pulsecrash_mobject_init(&mobj, Kernel::Task::self(), address, 3 * kPage, true), PULSECRASH_ENOMEM);
    munmap(pages, 3 * kPage);
}

TEST(MObject, LocalPointersAndReadsStayInsideTheObject)
{
    const uint64_t base = 0x500000;
    std::vector<uint8_t> bytes(kPage);
    const uint8_t value[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    std::memcpy(bytes.data() + 0x20, value, sizeof value);
    pulsecrash_mobject mobj;
    // The object covers base+0x10 up to base+0x30, with the eight value bytes at base+0x20.
    ASSERT_EQ(pulsecrash_mobject_init(&mobj, Kernel::Task::buffer(base, bytes.data(), bytes.size()), base + 0x10, 0x20, true), PULSECRASH_ESUCCESS);

    struct Case {
        const char* name;
        int64_t offset;
        uint64_t length;
        bool inside;
    };
    // Each case is checked against the object's local start; INT64_MAX plus 2 and 0 plus
    // UINT64_MAX would wrap if added plainly, and both must report outside.
    const Case cases[] = {
        {"the whole object", 0, 0x20, true},  {"one past its end", 0, 0x21, false},  {"below its start", -1, 1, false},
        {"its last byte", 0x1f, 1, true},      {"overflowing offset", INT64_MAX, 2, false}, {"overflowing length", 0, UINT64_MAX, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pulsecrash_mobject_verify_local_pointer(&mobj, mobj.address, c.offset, c.length), c.inside) << "case " << c.name;

    // A buffer task maps onto the buffer itself: base+0x20 gives the buffer's own byte 0x20, while
    // eight bytes from base+0x2c would reach base+0x34, past the end at base+0x30, so that remap
    // gives null.
    EXPECT_EQ(pulsecrash_mobject_remap_address(&mobj, base + 0x20, 0, 8), bytes.data() + 0x20);
    EXPECT_EQ(pulsecrash_mobject_remap_address(&mobj, base + 0x2c, 0, 8), nullptr);
    uint32_t word = 0;
    // The direct read of bytes 01 to 08 below gives 0x0807060504030201, so direct is the host's
    // little-endian order here, and swapped reads 01 02 03 04 as 0x01020304.
    EXPECT_EQ(pulsecrash_mobject_read_uint32(&mobj, pulsecrash_async_byteorder_swapped(), base + 0x20, 0, &word), PULSECRASH_ESUCCESS);
    EXPECT_EQ(word, 0x01020304u);
    uint64_t wide = 0;
    EXPECT_EQ(pulsecrash_mobject_read_uint64(&mobj, pulsecrash_async_byteorder_direct(), base + 0x20, 0, &wide), PULSECRASH_ESUCCESS);
    EXPECT_EQ(wide, 0x0807060504030201u);
    // Eight bytes from base+0x2c would end past base+0x30, so the read is refused with EINVAL
    // rather than reaching beyond the object.
    EXPECT_EQ(pulsecrash_mobject_read_uint64(&mobj, pulsecrash_async_byteorder_direct(), base + 0x2c, 0, &wide), PULSECRASH_EINVAL);
    pulsecrash_mobject_free(&mobj);
}

// One build setting of the fixture: 64- or 32-bit headers, and host or swapped byte order.
struct Variant {
    const char* name;
    bool is64;
    bool swapped;
};

const Variant kVariants[] = {
    {"64-bit native", true, false},
    {"64-bit swapped", true, true},
    {"32-bit native", false, false},
    {"32-bit swapped", false, true},
};

// Sixteen distinct bytes, 0xC0 to 0xCF, so a UUID read from the wrong place or in the wrong order
// cannot match.
std::array<uint8_t, 16> sampleUUID()
{
    std::array<uint8_t, 16> uuid;
    for (uint8_t i = 0; i < 16; ++i) uuid[i] = static_cast<uint8_t>(0xC0 + i);
    return uuid;
}

// A small image: code, data and a UUID.
MachOFixtureBuilder sampleImage(const Variant& variant, int* text = nullptr, int* data = nullptr)
{
    // 64-bit variants use the ARM64 CPU type and 32-bit ones ARM, both with subtype 9, which the
    // tests read back.
    MachOFixtureBuilder builder(variant.is64, variant.swapped, variant.is64 ? Kernel::kMachCPUTypeARM64 : Kernel::kMachCPUTypeARM, 9);
    const int code = builder.addSection("__TEXT", "__text");
    builder.appendZeros(code, 0x200);
    const int values = builder.addSection("__DATA", "__data");
    builder.append(values, "data section");
    builder.setUUID(sampleUUID());
    // Section indexes are handed out only when asked for, for later sectionAddress lookups.
    if (text) *text = code;
    if (data) *data = values;
    // The builder itself is returned, so callers can add commands to it or build it at different
    // slides.
    return builder;
}

TEST(MachOImage, ThinImagesOfBothWidthsAndByteOrdersAreRead)
{
    for (const Variant& variant : kVariants) {
        int text = 0, data = 0;
        const MachOFixtureBuilder builder = sampleImage(variant, &text, &data);
        // Each variant is built unslid and slid by 0x30000; the slide must be reported while
        // text_vmaddr stays the link address.
        for (int64_t slide : {int64_t{0}, int64_t{0x30000}}) {
            const MachOFixture fixture = builder.build(slide);
            pulsecrash_macho_image image;
            ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "/usr/lib/sample", fixture.headerAddress()), PULSECRASH_ESUCCESS)
                << "case " << variant.name;
            EXPECT_STREQ(image.name, "/usr/lib/sample");
            EXPECT_EQ(image.m64, variant.is64) << "case " << variant.name;
            EXPECT_EQ(image.byteorder, variant.swapped ? pulsecrash_async_byteorder_swapped() : pulsecrash_async_byteorder_direct());
            EXPECT_EQ(image.vmaddr_slide, slide) << "case " << variant.name;
            EXPECT_EQ(image.text_vmaddr, builder.linkAddress()) << "case " << variant.name;
            // The 0x200 bytes of code still take one whole page, so __TEXT is one page long.
            EXPECT_EQ(image.text_size, kPage) << "case " << variant.name;
            EXPECT_EQ(image.ncmds, 3u) << "case " << variant.name;
            EXPECT_EQ(pulsecrash_macho_cpu_type(&image), static_cast<uint32_t>(variant.is64 ? Kernel::kMachCPUTypeARM64 : Kernel::kMachCPUTypeARM));
            EXPECT_EQ(pulsecrash_macho_cpu_subtype(&image), 9u);

            uint8_t uuid[16];
            ASSERT_TRUE(pulsecrash_macho_image_uuid(&image, uuid)) << "case " << variant.name;
            const std::array<uint8_t, 16> expected = sampleUUID();
            EXPECT_EQ(std::vector<uint8_t>(uuid, uuid + 16), std::vector<uint8_t>(expected.begin(), expected.end()));
            EXPECT_NE(pulsecrash_macho_find_segment_cmd(&image, "__DATA"), nullptr);
            // Segment names are matched in full: the prefix __DAT finds nothing.
            EXPECT_EQ(pulsecrash_macho_find_segment_cmd(&image, "__DAT"), nullptr);

            pulsecrash_macho_mapped_segment segment;
            ASSERT_EQ(pulsecrash_macho_map_segment(&image, "__DATA", &segment), PULSECRASH_ESUCCESS);
            // __DATA follows the one-page __TEXT, so it starts one page after the header at file
            // offset one page.
            EXPECT_EQ(segment.mobj.task_address, fixture.headerAddress() + kPage);
            EXPECT_EQ(segment.fileoff, kPage);
            EXPECT_EQ(segment.filesize, kPage);
            pulsecrash_macho_mapped_segment_free(&segment);
            EXPECT_EQ(pulsecrash_macho_map_segment(&image, "__NONE", &segment), PULSECRASH_ENOTFOUND);

            pulsecrash_mobject section;
            ASSERT_EQ(pulsecrash_macho_map_section(&image, "__DATA", "__data", &section), PULSECRASH_ESUCCESS);
            EXPECT_EQ(section.task_address, fixture.sectionAddress(data));
            // The section's length is exactly the 12 bytes appended, not a padded page.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(section.address), section.length), "data section");
            pulsecrash_mobject_free(&section);
            EXPECT_EQ(pulsecrash_macho_map_section(&image, "__DATA", "__const", &section), PULSECRASH_ENOTFOUND);
            EXPECT_EQ(pulsecrash_macho_map_section(&image, "__NONE", "__data", &section), PULSECRASH_ENOTFOUND);

            // Containment covers just the one-page __TEXT range from the header: its last byte is
            // inside, while the byte after it and the byte before the header are not.
            EXPECT_TRUE(pulsecrash_macho_contains_address(&image, fixture.headerAddress()));
            EXPECT_TRUE(pulsecrash_macho_contains_address(&image, fixture.headerAddress() + kPage - 1));
            EXPECT_FALSE(pulsecrash_macho_contains_address(&image, fixture.headerAddress() + kPage));
            EXPECT_FALSE(pulsecrash_macho_contains_address(&image, fixture.headerAddress() - 1));
            pulsecrash_macho_image_free(&image);
        }
    }
}

TEST(MachOImage, BrokenImagesGiveCodesWithoutReadingOutsideTheirBuffer)
{
    // A load command type the sample image never uses, so finding it means the walk reached the
    // added command.
    constexpr uint32_t kOther = 0x99;
    struct Case {
        const char* name;
        std::function<void(MachOFixtureBuilder&)> build;
        std::function<void(MachOFixture&)> patch;
        pulsecrash_async_error init;
        // After a successful init: whether a command of type kOther is found.
        bool findsOther;
    };
    // A zero-size command placed first fails init, but zero-size or too-short commands after the
    // valid ones only stop the walk, so the kOther command behind them is not found. Offset 20 of
    // the header holds the load commands' total size; patched too large it fails with ENOMEM, and
    // patched to 40 it cuts the first segment command.
    const Case cases[] = {
        {"bad magic", {}, [](MachOFixture& f) { f.put32(f.headerAddress(), 0xfeedfeed); }, PULSECRASH_EINVAL, false},
        {"a command size of 0 before all others ends the walk", [](MachOFixtureBuilder& b) { b.addRawLoadCommand(b.loadCommandBytes(kOther, 0, 8), true); }, {},
         PULSECRASH_EINVAL, false},
        {"a command size of 0 after the others", [](MachOFixtureBuilder& b) { b.addRawLoadCommand(b.loadCommandBytes(0x42, 0, 8)); b.addRawLoadCommand(b.loadCommandBytes(kOther, 8, 8)); },
         {}, PULSECRASH_ESUCCESS, false},
        {"a command shorter than its header", [](MachOFixtureBuilder& b) { b.addRawLoadCommand(b.loadCommandBytes(0x42, 4, 8)); b.addRawLoadCommand(b.loadCommandBytes(kOther, 8, 8)); },
         {}, PULSECRASH_ESUCCESS, false},
        {"a command reaching past the area", [](MachOFixtureBuilder& b) { b.addRawLoadCommand(b.loadCommandBytes(kOther, 0x10000, 8)); }, {},
         PULSECRASH_ESUCCESS, false},
        {"a well-formed extra command", [](MachOFixtureBuilder& b) { b.addRawLoadCommand(b.loadCommandBytes(kOther, 8, 8)); }, {}, PULSECRASH_ESUCCESS, true},
        {"load commands larger than the image", {}, [](MachOFixture& f) { f.put32(f.headerAddress() + 20, 0x100000); }, PULSECRASH_ENOMEM, false},
        {"a segment command cut by the area", {}, [](MachOFixture& f) { f.put32(f.headerAddress() + 20, 40); }, PULSECRASH_EINVAL, false},
        {"no __TEXT segment", {}, [](MachOFixture& f) { f.putBytes(f.loadCommandAddress(0) + 8, "__TEXX"); }, PULSECRASH_EINVAL, false},
    };
    // Every case is applied to all four variants with the same patch offsets.
    for (const Variant& variant : kVariants) {
        for (const Case& c : cases) {
            MachOFixtureBuilder builder = sampleImage(variant);
            if (c.build) c.build(builder);
            MachOFixture fixture = builder.build(0x10000);
            if (c.patch) c.patch(fixture);
            pulsecrash_macho_image image;
            ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "broken", fixture.headerAddress()), c.init)
                << "case " << c.name << ", " << variant.name;
            // A failed init must leave name null; the test then frees nothing for it.
            if (c.init != PULSECRASH_ESUCCESS) {
                EXPECT_EQ(image.name, nullptr) << "case " << c.name;
                continue;
            }
            EXPECT_EQ(pulsecrash_macho_find_command(&image, kOther) != nullptr, c.findsOther) << "case " << c.name << ", " << variant.name;
            pulsecrash_macho_image_free(&image);
        }
    }
}

TEST(MachOImage, SectionRecordsOutsideTheLoadCommandsAreMalformed)
{
    for (const Variant& variant : kVariants) {
        MachOFixture fixture = sampleImage(variant).build();
        pulsecrash_macho_image image;
        // Init succeeds first; the section count is patched afterwards, and the lookups below
        // still see the change.
        ASSERT_EQ(pulsecrash_macho_image_init(&image, fixture.task(), "sections", fixture.headerAddress()), PULSECRASH_ESUCCESS);
        // The __DATA command claims 200 sections; the walk for one it lacks runs out of the area.
        fixture.put32(fixture.loadCommandAddress(1) + (variant.is64 ? 64 : 48), 200);
        pulsecrash_mobject section;
        EXPECT_EQ(pulsecrash_macho_map_section(&image, "__DATA", "__missing", &section), PULSECRASH_EINVAL) << "case " << variant.name;
        // __data is the segment's first section record, so the lookup finds it before reaching the
        // records past the area.
        EXPECT_EQ(pulsecrash_macho_map_section(&image, "__DATA", "__data", &section), PULSECRASH_ESUCCESS) << "case " << variant.name;
        pulsecrash_mobject_free(&section);
        pulsecrash_macho_image_free(&image);
    }
}

TEST(MachOImage, WhatCannotBeAnImageInMemory)
{
    const std::vector<uint8_t> fat = MachOFixtureBuilder::fatHeader(2);
    std::vector<uint8_t> bytes(kPage, 0);
    std::copy(fat.begin(), fat.end(), bytes.begin());
    pulsecrash_macho_image image;
    // A fat header is not a thin image, so init refuses it with EINVAL.
    EXPECT_EQ(pulsecrash_macho_image_init(&image, Kernel::Task::buffer(0x10000, bytes.data(), bytes.size()), "fat", 0x10000), PULSECRASH_EINVAL);
    // 0x20000 lies outside the one-page buffer starting at 0x10000, so the header cannot be read
    // at all; init fails with EINTERNAL and leaves name null.
    EXPECT_EQ(pulsecrash_macho_image_init(&image, Kernel::Task::buffer(0x10000, bytes.data(), bytes.size()), "outside", 0x20000), PULSECRASH_EINTERNAL);
    EXPECT_EQ(image.name, nullptr);
}

}  // namespace
