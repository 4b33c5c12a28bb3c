/*
 * Tests the identity facts recorded with crash reports: a token read from a font's CRSH table,
 * jailbreak detection, bundle values stored in the context, the identity mask choosing which
 * identifiers are collected, and detection of app extensions. The context tests rewrite the
 * bundle's info through changeBundle and reset Environment for each case. fontFile builds minimal
 * sfnt data in memory, so the token reader can be fed well-formed and truncated files.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXIdentityFacts.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

using BBXIdentityFactsTest = CrashContextTest;

// An sfnt file with the given tables (tag, bytes), offsets after the directory.
std::string fontFile(const std::vector<std::pair<std::string, std::string>>& tables)
{
    // Writes a 32-bit word most significant byte first, as the sfnt format stores it.
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The header is a version word, the table count in a 16-bit field with only its low byte set,
    // and six zero bytes.
    std::string out = be32(0x00010000) + std::string{char(0), char(tables.size())} + std::string(6, '\0');
    // Table data starts after the 12-byte header and one 16-byte entry per table; two tables, for
    // example, start at offset 44.
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    std::string data;
    for (const auto& [tag, bytes] : tables) {
        // Each entry is the tag, a zero checksum, the offset and the length.
        out += tag + be32(0) + be32(offset) + be32(static_cast<uint32_t>(bytes.size()));
        data += bytes;
        offset += static_cast<uint32_t>(bytes.size());
    }
    return out + data;
}

// The same word writer, at namespace level so the case tables can build table contents.
std::string be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

TEST(BBXFontToken, TheTokenIsTheCRSHTablesCountedText)
{
    struct Case {
        const char* name;
        std::string font;
        std::optional<std::string> expected;
    };
    // A CRSH table holds the word 1, a length word, then that many token bytes, and trailing bytes
    // are ignored. Any bound that runs past the table or the file gives no token: the single-table
    // file is 41 bytes, so cutting it to 40 leaves the table one byte short.
    const Case cases[] = {
        {"a token", fontFile({{"head", "xxxx"}, {"CRSH", be32(1) + be32(5) + "tokenrest"}}), "token"},
        {"an empty token", fontFile({{"CRSH", be32(1) + be32(0)}}), ""},
        {"no such table", fontFile({{"head", "xxxx"}}), std::nullopt},
        {"first word not 1", fontFile({{"CRSH", be32(2) + be32(5) + "token"}}), std::nullopt},
        {"length past the table", fontFile({{"CRSH", be32(1) + be32(6) + "token"}}), std::nullopt},
        {"table shorter than its head", fontFile({{"CRSH", be32(1)}}), std::nullopt},
        {"table past the file", fontFile({{"CRSH", be32(1) + be32(5) + "token"}}).substr(0, 40), std::nullopt},
        {"directory past the file", fontFile({{"head", "x"}, {"CRSH", "y"}}).substr(0, 20), std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(BBXFontTokenFromFontData(c.font), c.expected) << "case " << c.name;
}

TEST_F(BBXIdentityFactsTest, JailbreakMarkersAreTestedInOrder)
{
    // The marker exists as an empty file; absent never does.
    const std::string marker = (dataFolder() / "marker").string();
    std::ofstream(marker) << "";
    const std::string absent = (dataFolder() / "absent").string();
    struct Case {
        const char* name;
        std::vector<std::string> markers;
        bool signerIdentity;
        bool preload;
        bool debugger;
        bool expected;
    };
    // Only the first two marker paths are checked, and a signer identity entry also marks the
    // host; preloaded libraries count too, unless a debugger is attached.
    const Case cases[] = {
        {"nothing", {}, false, false, false, false},
        {"first marker", {marker}, false, false, false, true},
        {"second marker", {absent, marker}, false, false, false, true},
        {"absent markers", {absent, absent}, false, false, false, false},
        {"a third marker is not read", {absent, absent, marker}, false, false, false, false},
        {"signer identity", {}, true, false, false, true},
        {"preloaded libraries", {}, false, true, false, true},
        {"preloaded libraries under a debugger", {}, false, true, true, false},
    };
    for (const Case& c : cases) {
        changeBundle([&](Value& info) {
            Value::Array paths;
            for (const std::string& path : c.markers) paths.push_back(Value(path));
            if (!paths.empty()) info["BlackboxJailbreakMarkerPaths"] = Value(paths);
            if (c.signerIdentity) info["SignerIdentity"] = Value("someone");
        });
        Environment::resetAll();
        Environment::setBundleFolder(dataFolder() / "bundle");
        // An empty LD_PRELOAD still counts as set.
        if (c.preload) setenv("LD_PRELOAD", "", 1);
        int asked = 0;
        EXPECT_EQ(BBXHostIsJailbroken([&] {
                      ++asked;
                      return c.debugger;
                  }),
                  c.expected)
            << "case " << c.name;
        // The debugger (a read of the kernel's process files) is asked only about preloaded libraries.
        EXPECT_EQ(asked, c.preload ? 1 : 0) << "case " << c.name;
        // Unset here so the next case starts with no preloaded libraries.
        unsetenv("LD_PRELOAD");
    }
}

TEST_F(BBXIdentityFactsTest, BundleValuesAsTheAgentRecordsThem)
{
    changeBundle([](Value& info) {
        info["CFBundleIdentifier"] = Value("com.trevanolix/Trevanolix");
        info["CFBundleVersion"] = Value("");
        info["CFBundleShortVersionString"] = Value("");
        info.remove("CFBundleDisplayName");
        info["CFBundleName"] = Value("Trevanolix Lite");
    });
    BBXContextInitialize(&data);
    const BBXExecutableInfo& executable = BBXContextGet()->executable;
    // The slash in the identifier is recorded as an underscore, empty versions fall back to 0 and
    // 0.0, and with no display name the bundle name is used.
    EXPECT_STREQ(executable.bundleIdentifier, "com.trevanolix_Trevanolix");
    EXPECT_STREQ(executable.version, "0");
    EXPECT_STREQ(executable.displayVersion, "0.0");
    EXPECT_STREQ(executable.name, "Trevanolix Lite");
}

TEST_F(BBXIdentityFactsTest, TheIdentityMaskChoosesTheIdentifiersCollected)
{
    // A font whose CRSH table carries the six-byte token tester.
    const std::string token = fontFile({{"CRSH", be32(1) + be32(6) + "tester"}});
    struct Case {
        const char* name;
        uint32_t mask;
        bool signedForDistribution;
        bool vendor;
        bool fontToken;
    };
    // Mask value 1 brings the font token and 4 the vendor identifier; the font token also needs a
    // bundle signed for distribution, and no case here yields a device identifier.
    const Case cases[] = {
        {"everything, signed", 15, true, true, true},
        {"everything, not signed", 15, false, true, false},
        {"no vendor identifier", 1, true, false, true},
        {"vendor identifier only", 4, true, true, false},
        {"nothing", 0, true, false, false},
    };
    for (const Case& c : cases) {
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        changeBundle([&](Value& info) { info["BlackboxSignedForDistribution"] = Value(c.signedForDistribution); });
        std::filesystem::remove(dataFolder() / "bundle" / "fonts");
        std::filesystem::create_directories(dataFolder() / "bundle" / "fonts");
        std::ofstream(dataFolder() / "bundle" / "fonts" / "Blackbox.ttf", std::ios::binary) << token;
        // The mask goes into the init data before the context is built from it.
        data.identityMask = c.mask;
        BBXContextInitialize(&data);
        const BBXHostInfo& host = BBXContextGet()->host;
        EXPECT_EQ(host.vendorIdentifier != nullptr, c.vendor) << "case " << c.name;
        EXPECT_EQ(host.fontToken ? std::string(host.fontToken) : "", c.fontToken ? "tester" : "") << "case " << c.name;
        EXPECT_EQ(host.deviceIdentifier, nullptr) << "case " << c.name;
        EXPECT_EQ(host.identityMask, c.mask) << "case " << c.name;
        // A bundle signed for distribution gives delivery mechanism 3, otherwise 1, and also turns
        // beta distribution on.
        EXPECT_EQ(BBXDeliveryMechanism(), c.signedForDistribution ? 3 : 1) << "case " << c.name;
        EXPECT_EQ(BBXBetaDistributionEnabled(), c.signedForDistribution) << "case " << c.name;
        Environment::resetAll();
    }
}

TEST_F(BBXIdentityFactsTest, AnExtensionIsNamedByAWellFormedExtensionEntry)
{
    struct Case {
        const char* name;
        std::optional<Value> entry;
        bool expected;
    };
    // Only a dictionary holding a text NSExtensionPointIdentifier marks an extension, and then no
    // shared application is reported.
    const Case cases[] = {
        {"none", std::nullopt, false},
        {"well formed", Value(Value::Dictionary{{"NSExtensionPointIdentifier", Value("com.example.widget")}}), true},
        {"not a dictionary", Value("widget"), false},
        {"identifier missing", Value(Value::Dictionary{}), false},
        {"identifier not a text", Value(Value::Dictionary{{"NSExtensionPointIdentifier", Value(3)}}), false},
    };
    for (const Case& c : cases) {
        changeBundle([&](Value& info) {
            if (c.entry) info["NSExtension"] = *c.entry;
        });
        Environment::resetAll();
        Environment::setBundleFolder(dataFolder() / "bundle");
        EXPECT_EQ(BBXIsAppExtension(), c.expected) << "case " << c.name;
        EXPECT_EQ(BBXSharedApplication() == nullptr, c.expected) << "case " << c.name;
    }
}

TEST(BBXIdentityHelpers, DigestsAndHexAreLowerCase)
{
    // Each byte becomes two lowercase hex digits, leading zero kept.
    EXPECT_EQ(BBXHexStringFromData(std::string("\x01\xab", 2)), "01ab");
    EXPECT_EQ(BBXSHA1HexString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The concatenated digest hashes the second argument first: ab followed by c gives abc.
    EXPECT_EQ(BBXSHA1HexStringFromConcatenation("c", "ab"), BBXSHA1HexString("abc"));
    // 36 characters is the hyphenated text form of a UUID.
    EXPECT_EQ(BBXGenerateUUIDString().size(), 36u);
}

}  // namespace
