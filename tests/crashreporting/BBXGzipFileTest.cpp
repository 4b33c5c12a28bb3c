/*
 * Checks the gzip helper end to end: each case writes plain bytes to 0.log, compresses them to
 * 0.log.zip, checks the header, and inflates the result with the shared gunzip support to compare
 * against the input. A second test covers a source or destination that cannot be opened and a
 * stream whose writes fail, each reported as -1.
 */
#include "crashreporting/BBXGzipFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <string>

#include "tests/crashreporting/EventLogTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class BBXGzipFileTest : public TrxTest {};

std::string randomBytes(size_t count)
{
    // A fixed seed gives the same bytes on every run, so a failure repeats.
    std::mt19937 generator(40);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

std::string eventLines(size_t count)
{
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += "1393837200250\tapp_became_active\t17\t{\"eventId\":\"E-1\"}\n";
    return lines;
}

TEST_F(BBXGzipFileTest, CompressedFilesInflateToTheirExactBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one line", eventLines(1)},
        {"exactly one input buffer", std::string(5120, 'x')},
        {"many lines", eventLines(4000)},
        {"200 KiB of random bytes, larger compressed than plain", randomBytes(200 * 1024)},
    };
    // Every case reuses the same two paths, overwriting the previous case's files.
    for (const Case& c : cases) {
        const auto source = dataFolder() / "0.log";
        const auto destination = dataFolder() / "0.log.zip";
        writeBytes(source, c.bytes);
        ASSERT_EQ(BBXGzipFileAtPath(source, destination), 0) << "case " << c.name;
        const std::string compressed = readBytes(destination);
        ASSERT_GE(compressed.size(), 2u) << "case " << c.name;
        EXPECT_EQ(static_cast<uint8_t>(compressed[0]), 0x1f) << "case " << c.name << ": a gzip header";
        EXPECT_EQ(static_cast<uint8_t>(compressed[1]), 0x8b) << "case " << c.name << ": a gzip header";
        std::optional<std::string> inflated = gunzip(compressed);
        ASSERT_TRUE(inflated) << "case " << c.name;
        // Comparing with == inside EXPECT_TRUE keeps a 200 KiB mismatch from being printed in
        // full; only the sizes are shown.
        EXPECT_TRUE(*inflated == c.bytes) << "case " << c.name << ": " << inflated->size() << " bytes back of " << c.bytes.size();
    }
}

TEST_F(BBXGzipFileTest, FilesThatCannotBeOpenedFail)
{
    // A missing source and a destination in a missing folder both fail to open and give -1.
    EXPECT_EQ(BBXGzipFileAtPath(dataFolder() / "missing.log", dataFolder() / "missing.log.zip"), -1);
    writeBytes(dataFolder() / "0.log", "x");
    EXPECT_EQ(BBXGzipFileAtPath(dataFolder() / "0.log", dataFolder() / "no-such-folder" / "0.log.zip"), -1);
    // A stream that cannot be written.
    std::FILE* input = std::fopen((dataFolder() / "0.log").c_str(), "rb");
    // /dev/full opens for writing but fails every write, so compression must report the write
    // error.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_TRUE(input && full);
    EXPECT_EQ(BBXGzipFile(input, full), -1);
    std::fclose(input);
    std::fclose(full);
}

}  // namespace
