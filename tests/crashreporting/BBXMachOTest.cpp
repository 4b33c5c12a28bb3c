/*
 * Checks the Mach-O readers against images built in memory and against files written to disk.
 * thinImage builds a thin image with a 100-byte __text section, the fixed UUID and any extra raw
 * load commands, and bytesOf copies the built image out of the fixture's task memory. The tests
 * then read image facts, walk load commands, split thin and fat files into slices and name
 * architectures. Cut, garbage and zero-size inputs show where reading stops early and where it
 * fails outright.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXMachO.h"
#include "platform/kernel/LoadedImages.h"
#include "platform/kernel/MachCPU.h"
#include "tests/crashreporting/CrashContextTestSupport.h"
#include "tests/support/MachOFixtureBuilder.h"

namespace {

// The UUID every built image carries; its bytes in order spell the hex string the slice test
// expects.
constexpr std::array<uint8_t, 16> kUUID = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// The bytes of a built image.
std::vector<uint8_t> bytesOf(const MachOFixture& image)
{
    std::vector<uint8_t> bytes(image.size());
    // Reads the whole image from the fixture's task, starting at its header; a failed read is
    // reported, but the zero-filled buffer is still returned.
    EXPECT_EQ(image.task().read(image.headerAddress(), bytes.data(), bytes.size()), Kernel::ReadResult::ok);
    return bytes;
}

// A thin image with a __TEXT section, a UUID and the given extra load commands.
std::vector<uint8_t> thinImage(bool is64, bool swapped, uint32_t cpuType, uint32_t cpuSubtype,
                               const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& commands = {})
{
    MachOFixtureBuilder builder(is64, swapped, cpuType, cpuSubtype);
    builder.append(builder.addSection("__TEXT", "__text"), std::string(100, '\x90'));
    builder.setUUID(kUUID);
    for (const auto& [command, words] : commands) {
        // Each extra command is an 8-byte header (command and size) followed by one 32-bit word
        // per value, so three values make a 20-byte command.
        std::vector<uint8_t> bytes = builder.loadCommandBytes(command, static_cast<uint32_t>(8 + 4 * words.size()), 8 + 4 * words.size());
        for (size_t i = 0; i < words.size(); ++i) {
            // In a swapped image every word is stored byte-reversed, so the reader has to swap it
            // back to see the values given here.
            const uint32_t word = swapped ? __builtin_bswap32(words[i]) : words[i];
            memcpy(bytes.data() + 8 + 4 * i, &word, 4);
        }
        builder.addRawLoadCommand(bytes);
    }
    return bytesOf(builder.build());
}

TEST(BBXMachO, LoadCommandsGiveTheImageFactsInEitherByteOrderAndWidth)
{
    struct Case {
        const char* name;
        bool is64;
        bool swapped;
    };
    // All four combinations of width and byte order must yield the same facts.
    const Case cases[] = {{"64-bit", true, false}, {"64-bit swapped", true, true}, {"32-bit", false, false}, {"32-bit swapped", false, true}};
    for (const Case& c : cases) {
        // Encryption info (cryptoff, cryptsize, cryptid 1) and the system's version minimum 7.1.2, SDK 8.0.
        const std::vector<uint8_t> image =
            thinImage(c.is64, c.swapped, 12, 9, {{0x21, {0x1000, 0x2000, 1}}, {0x25, {0x070102, 0x080000}}});
        BBXMachOImageFacts facts;
        ASSERT_TRUE(BBXMachOReadImageFacts(image.data(), image.size(), &facts)) << "case " << c.name;
        EXPECT_GT(facts.textSize, 0u) << "case " << c.name;
        // The __text section holds only 100 bytes, yet textSize comes out as a nonzero multiple of
        // 4096, a whole number of pages.
        EXPECT_EQ(facts.textSize % 4096, 0u) << "case " << c.name;
        EXPECT_TRUE(facts.hasUUID) << "case " << c.name;
        EXPECT_EQ(std::vector<uint8_t>(facts.uuid, facts.uuid + 16), std::vector<uint8_t>(kUUID.begin(), kUUID.end())) << "case " << c.name;
        EXPECT_TRUE(facts.encrypted) << "case " << c.name;
        // A version packs the major number in the high 16 bits and minor and patch in one byte
        // each: 0x070102 reads as 7.1.2, and 0x080000 as 8.0.0, with the patch written even when
        // it is zero.
        EXPECT_EQ(BBXMachOVersionString(facts.minimumVersion), "7.1.2") << "case " << c.name;
        EXPECT_EQ(BBXMachOVersionString(facts.sdkVersion), "8.0.0") << "case " << c.name;
        int32_t type = 0;
        int32_t subtype = 0;
        int commands = 0;
        // The callback only counts commands; type and subtype come back through the out-parameters
        // with the image's byte order already undone.
        EXPECT_TRUE(BBXMachOEnumerateLoadCommands(image.data(), image.size(), [&](uint32_t, uint32_t, const uint8_t*, bool) { ++commands; },
                                                  &type, &subtype));
        EXPECT_EQ(type, 12) << "case " << c.name;
        EXPECT_EQ(subtype, 9) << "case " << c.name;
        // Four is every load command in the image, the two added here included.
        EXPECT_EQ(commands, 4) << "case " << c.name;
    }
}

TEST(BBXMachO, OnlyThe32BitEncryptionCommandCountsAndACryptIdOfZeroIsNone)
{
    struct Case {
        const char* name;
        uint32_t command;
        uint32_t cryptId;
        bool expected;
    };
    // Only the 32-bit command with a nonzero id marks the image encrypted; the same words under
    // the 64-bit command leave it unencrypted.
    const Case cases[] = {{"32-bit command", 0x21, 1, true}, {"32-bit command, id 0", 0x21, 0, false}, {"64-bit command", 0x2C, 1, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = thinImage(true, false, Kernel::kMachCPUTypeARM64, 0, {{c.command, {0, 0, c.cryptId, 0}}});
        BBXMachOImageFacts facts;
        ASSERT_TRUE(BBXMachOReadImageFacts(image.data(), image.size(), &facts));
        EXPECT_EQ(facts.encrypted, c.expected) << "case " << c.name;
    }
}

TEST(BBXMachO, BrokenLoadCommandsEndTheWalk)
{
    MachOFixtureBuilder builder(true, false, Kernel::kMachCPUTypeARM64, 0);
    builder.append(builder.addSection("__TEXT", "__text"), "x");
    // A command whose size field is 0, placed before the others, ends the walk at once: the read
    // still succeeds, but neither the UUID nor the text size after it is seen.
    builder.addRawLoadCommand(builder.loadCommandBytes(0x1B, 0, 8), true);   // size 0, first
    builder.setUUID(kUUID);
    const std::vector<uint8_t> image = bytesOf(builder.build());
    BBXMachOImageFacts facts;
    ASSERT_TRUE(BBXMachOReadImageFacts(image.data(), image.size(), &facts));
    EXPECT_FALSE(facts.hasUUID);
    EXPECT_EQ(facts.textSize, 0u);

    const std::vector<uint8_t> whole = thinImage(true, false, Kernel::kMachCPUTypeARM64, 0);
    // With only 200 bytes the header is still readable, so the call succeeds, but the UUID command
    // lies past the cut and is not reported.
    ASSERT_TRUE(BBXMachOReadImageFacts(whole.data(), 200, &facts));   // cut inside the commands
    EXPECT_FALSE(facts.hasUUID);
    const uint8_t garbage[64] = {1, 2, 3};
    // Bytes with no Mach-O header fail outright, as does a 20-byte buffer, too short for a whole
    // header.
    EXPECT_FALSE(BBXMachOReadImageFacts(garbage, sizeof garbage, &facts));
    EXPECT_FALSE(BBXMachOReadImageFacts(whole.data(), 20, &facts));
}

class BBXExecutableFileTest : public TrxTest {
protected:
    // Writes the bytes under the test's data folder, using the case name as the file name, and
    // returns the path for the C-string API.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dataFolder() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
};

TEST_F(BBXExecutableFileTest, SlicesOfThinAndFatFilesWithTheirUUIDs)
{
    const std::vector<uint8_t> arm64 = thinImage(true, false, Kernel::kMachCPUTypeARM64, 0);
    const std::vector<uint8_t> armv7 = thinImage(false, false, Kernel::kMachCPUTypeARM, 9);
    // A fat file: header, two entries, the slices at 4096 and after.
    std::vector<uint8_t> fat = MachOFixtureBuilder::fatHeader(2);
    // Fat headers and their entries are big-endian whatever the host, so each value goes in most
    // significant byte first.
    auto putBig = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) fat[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    fat.resize(8 + 2 * 20);
    // The second slice starts at the first page boundary after the armv7 slice: a 5000-byte armv7
    // image, for example, gives 4096 + 8192 = 12288.
    const uint32_t secondOffset = static_cast<uint32_t>(4096 + ((armv7.size() + 4095) / 4096) * 4096);
    // The first entry starts at offset 8 (type, subtype, offset 4096, size); its alignment word at
    // 24 stays zero, and the second entry follows at 28.
    putBig(8, static_cast<uint32_t>(Kernel::kMachCPUTypeARM));
    putBig(12, 9);
    putBig(16, 4096);
    putBig(20, static_cast<uint32_t>(armv7.size()));
    putBig(28, static_cast<uint32_t>(Kernel::kMachCPUTypeARM64));
    putBig(32, 0);
    putBig(36, secondOffset);
    putBig(40, static_cast<uint32_t>(arm64.size()));
    // Padding to 4096 puts the armv7 slice where its entry says it is, and the resize to
    // secondOffset does the same for arm64.
    fat.resize(4096);
    fat.insert(fat.end(), armv7.begin(), armv7.end());
    fat.resize(secondOffset);
    fat.insert(fat.end(), arm64.begin(), arm64.end());

    const std::string uuid = "00112233445566778899aabbccddeeff";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string architectures;
        std::string uuids;
    };
    // Slices are listed in file order and joined with colons, one UUID per slice; files too short
    // or of neither kind give empty lists.
    const Case cases[] = {
        {"thin", arm64, "arm64", uuid},
        {"fat", fat, "armv7:arm64", uuid + ":" + uuid},
        {"too short", std::vector<uint8_t>(15, 0xfe), "", ""},
        {"neither", std::vector<uint8_t>(64, 0x42), "", ""},
    };
    for (const Case& c : cases) {
        const BBXSliceLists lists = BBXExecutableFileSlices(write(c.name, c.bytes).c_str());
        EXPECT_EQ(lists.architectures, c.architectures) << "case " << c.name;
        EXPECT_EQ(lists.uuids, c.uuids) << "case " << c.name;
    }
    // A directory and a missing path both give empty lists rather than an error.
    EXPECT_EQ(BBXExecutableFileSlices(dataFolder().c_str()).architectures, "");
    EXPECT_EQ(BBXExecutableFileSlices((dataFolder() / "missing").c_str()).architectures, "");
}

TEST_F(BBXExecutableFileTest, TheProgramsOwnFileCarriesTheBuildIdTheLoaderReports)
{
    Kernel::LoadedImages::refresh();
    // The first loaded image is taken as the program itself, whose loader facts must include a
    // build id.
    const Kernel::LoadedImage program = Kernel::LoadedImages::images().front();
    ASSERT_TRUE(program.facts.hasBuildId);
    BBXMachOFile file;
    ASSERT_TRUE(BBXMachOFileOpen(program.path.c_str(), &file));
    uint8_t uuid[16];
    // The id read from the file on disk must match the 16 bytes the loader reported for the
    // running image.
    ASSERT_TRUE(BBXElfFileBuildId(file.bytes, file.size, uuid));
    EXPECT_EQ(std::memcmp(uuid, program.facts.buildId, 16), 0);
    int slices = 0;
    // The program's file holds exactly one slice, of the native type and subtype.
    EXPECT_TRUE(BBXMachOEnumerateSlices(file.bytes, file.size, [&](int32_t type, int32_t subtype, const uint8_t*, size_t) {
        EXPECT_EQ(type, Kernel::kMachCPUTypeNative);
        EXPECT_EQ(subtype, Kernel::kMachCPUSubtypeNative);
        ++slices;
    }));
    EXPECT_EQ(slices, 1);
    // A cut file keeps no build id past its end.
    EXPECT_FALSE(BBXElfFileBuildId(file.bytes, 64, uuid));
    BBXMachOFileClose(&file);
}

TEST(BBXMachO, ArchitectureNames)
{
    // Type and subtype pairs map to names; a pair with no name gives "unknown" rather than
    // failing.
    EXPECT_STREQ(BBXArchitectureName(0x0100000C, 0), "arm64");
    EXPECT_STREQ(BBXArchitectureName(12, 11), "armv7s");
    EXPECT_STREQ(BBXArchitectureName(12, 9), "armv7");
    EXPECT_STREQ(BBXArchitectureName(0x01000007, 3), "x86_64");
    EXPECT_STREQ(BBXArchitectureName(7, 3), "i386");
    EXPECT_STREQ(BBXArchitectureName(18, 0), "unknown");
}

}  // namespace
