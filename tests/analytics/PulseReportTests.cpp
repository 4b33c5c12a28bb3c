/*
 * Checks the binary session report byte for byte against a hex fixture, then the pieces it is
 * built from: capped strings, big-endian primitives, bounds-checked readers and the CRC-32
 * checksum. The fixture class points DeviceFacts at fake /proc and /sys trees and fixed disk and
 * vendor values, so the device figures in the report do not vary between machines. The report test
 * runs one session on a fixed clock and expects the fixture bytes followed by their CRC-32, most
 * significant byte first.
 */
#include "analytics/PulseReportWriter.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseProtocolData.h"
#include "analytics/PulseSession.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/system/DeviceFacts.h"
#include "tests/analytics/AnalyticsTestSupport.h"
#include "tests/support/PulseReportReader.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kReportApiKey = "QW7PE9TMF1XXZQ7FJX8D";

// Copies the characters as raw bytes, so "22" becomes 0x32 0x32.
Value::Data reportBytesOf(const std::string& text) { return Value::Data(text.begin(), text.end()); }

// Hex bytes, one field a line, "#" starting a comment.
Value::Data readHexFixture(const fs::path& file)
{
    std::ifstream in(file);
    Value::Data bytes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        // Each whitespace-separated word is one byte in base 16, and the uint8_t cast keeps only
        // its low byte. A missing file reads no lines and yields empty data.
        std::istringstream words(line);
        std::string word;
        while (words >> word) bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

std::string hex(const Value::Data& bytes) { return Digest::hexString(bytes.data(), bytes.size()); }

// Seed 0 gives the plain CRC-32 of the bytes, 0xcbf43926 for "123456789", as the checksum test
// checks.
uint32_t zlibCrc(const Value::Data& bytes) { return uint32_t(crc32(0L, bytes.data(), uInt(bytes.size()))); }

// Fixed device facts: memory, boot time and processor load from a fixture /proc, a battery from a
// fixture /sys, fixed disk figures and vendor identifier.
class PulseReportTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        const fs::path proc = dataFolder() / "proc";
        fs::create_directories(proc / "self");
        std::ofstream(proc / "meminfo") << "MemFree: 8192 kB\nActive: 2048 kB\nInactive: 4096 kB\nUnevictable: 1024 kB\n";
        std::ofstream(proc / "stat") << "cpu 1 2 3\nbtime 1393836000\n";
        // 0.5 s of processor time over the 2 s the process has run: 25 %.
        const long ticks = sysconf(_SC_CLK_TCK);
        // Fields 1 to 3 are pid, name and state, and the loop writes fields 4 to 22. Fields 14 and
        // 15 (user and system time) get ticks/4 each, half a second together. Field 22, the start
        // in ticks since boot, is 100 s, so against the 102 s uptime the process has run 2 s.
        std::string stat = "77 (trevanolix) S";
        for (int field = 4; field <= 22; ++field) {
            long value = field == 14 || field == 15 ? ticks / 4 : field == 22 ? 100 * ticks : 0;
            stat += " " + std::to_string(value);
        }
        std::ofstream(proc / "self" / "stat") << stat << "\n";
        std::ofstream(proc / "uptime") << "102.00 0.00\n";
        DeviceFacts::setProcRoot(proc);
        const fs::path battery = dataFolder() / "sys" / "class" / "power_supply" / "BAT0";
        fs::create_directories(battery);
        std::ofstream(battery / "type") << "Battery\n";
        std::ofstream(battery / "capacity") << "80\n";
        std::ofstream(battery / "status") << "Discharging\n";
        DeviceFacts::setSysRoot(dataFolder() / "sys");
        // Total and free bytes; by the rule the session tests show, used is their difference,
        // 48000000000.
        DeviceFacts::setFixedFileSystemSpace(DeviceFacts::FileSystemSpace{64000000000ull, 16000000000ull});
        fs::create_directories(dataFolder() / "Library");
        std::ofstream(dataFolder() / "Library" / "identifierForVendor") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    }

    // Sets the clock to the start plus the given seconds rather than moving it on, so the calls
    // below read as offsets from the start.
    void advanceTo(double secondsAfterStart) { Clock::advanceTo(startDate().dateByAddingTimeInterval(secondsAfterStart)); }
};

TEST_F(PulseReportTest, AReportIsLaidOutByteForByteAsItsFieldTables)
{
    struct utsname names{};
    uname(&names);
    // The 25 % load is exact only when ticks/4 leaves no remainder, so tick rates not divisible by
    // 4 skip as well.
    if (std::string(names.machine) != "x86_64" || sysconf(_SC_CLK_TCK) % 4 != 0)
        GTEST_SKIP() << "the fixture is written for an x86_64 machine";
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    settings->setApiKey(kReportApiKey);
    settings->setLaunchOption("UIApplicationLaunchOptionsURLKey", {Value("trevanolix://open")});
    settings->recordOrigin("newsletter", "1.0", {{"campaign", "spring"}});
    ASSERT_TRUE(settings->updateIfChangedCookieValue(reportBytesOf("22"), reportBytesOf("b")));
    ASSERT_TRUE(settings->updateIfChangedCookieValue(reportBytesOf("1"), reportBytesOf("a")));

    // A session archived without a version, as older agents wrote them.
    Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(PulseSession::sessionWithAPIKey(kReportApiKey, "1", startDate()));
    // Drops the version key from each archived dictionary, and the decoder then reports version 0.
    for (Value& object : *archive["$objects"].asArray()) {
        if (object.asDictionary()) object.remove("serializationVersion");
    }
    auto old = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<PulseSession>(archive);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->serializationVersion(), 0);

    // Timeline from the start: session at 1 s, "open" at 2 s, "workout" from 3 s to 5.5 s, errors
    // at 6 s and 7 s, end set to 10 s, report built at 20 s.
    advanceTo(1);
    auto session = PulseSession::sessionWithAPIKey(kReportApiKey, "1", NSDate::date());
    advanceTo(2);
    session->recordEvent(std::string("open"), {{"count", Value(3)}});
    advanceTo(3);
    session->recordEvent(std::string("workout"), {}, true);
    advanceTo(5.5);
    session->endTimedEvent("workout", {{"reps", Value("20")}});
    advanceTo(6);
    // One error carries an exception and the next an NSError; the reader expects the last one back
    // with type 3.
    const NSException boom("Boom", "why");
    session->recordError("E1", "message one", &boom, Value::Data{});
    advanceTo(7);
    const NSError failed = NSError::errorWithDomain("D", 3, {{NSLocalizedDescriptionKey, Value("failed")}});
    session->recordError("E2", "message two", &failed, Value::Data{});
    session->setCrashReportData(Value::Data{0xca, 0xfe, 0x01});
    session->setEndTime(startDate().dateByAddingTimeInterval(10));
    advanceTo(20);

    // The version-0 session and the new one become the reader's two records.
    auto report = session->dataForSessions({old, session});
    ASSERT_TRUE(report);
    Value::Data expected = readHexFixture(fs::path(std::getenv("TREVANOLIX_TEST_DATA")) / "analytics" / "golden-report.hex");
    const uint32_t crc = zlibCrc(expected);
    // Appends the CRC most significant byte first, so 0xcbf43926 would become cb f4 39 26.
    for (int shift = 24; shift >= 0; shift -= 8) expected.push_back(uint8_t(crc >> shift));
    ASSERT_EQ(report->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ((*report)[i], expected[i]) << "byte " << i;

    std::string problem;
    auto read = PulseReportReader::read(std::string(report->begin(), report->end()), &problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->records.size(), 2u);
    EXPECT_EQ(read->records[1].errors.back().type, 3);
}

TEST(PulseProtocolDataTest, StringsAreCutAtTwoHundredFiftyFiveUnitsWithoutSplittingACharacter)
{
    const std::string smiley = "\xf0\x9f\x98\x80";   // one character, two UTF-16 units
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::string expected;   // hex
    };
    // Lengths count UTF-8 bytes, but the cap counts UTF-16 units. The accented pair is two units
    // in five bytes, hence 0005. 253 'a' plus the smiley is 255 units and stays whole, 257 bytes
    // (0x0101). 254 'a' plus the smiley is 256 units; a cut at 255 would split the pair, so the
    // smiley goes whole and 0x00fe remains.
    const Case cases[] = {
        {"255 units whole", std::string(255, 'a'), "00ff" + hex(Value::Data(255, 'a'))},
        {"256 units cut to 255", std::string(256, 'a'), "00ff" + hex(Value::Data(255, 'a'))},
        {"non-ASCII counts bytes", std::string("\xc3\xa9\xe2\x82\xac"), "0005c3a9e282ac"},
        {"absent", std::nullopt, "0000"},
        {"a pair at the cut goes whole", std::string(254, 'a') + smiley, "00fe" + hex(Value::Data(254, 'a'))},
        {"a pair before the cut stays", std::string(253, 'a') + smiley, "0101" + hex(Value::Data(253, 'a')) + "f09f9880"},
    };
    for (const Case& c : cases) {
        Value::Data out;
        PulseProtocolData::appendString(c.text, out);
        EXPECT_EQ(hex(out), c.expected) << "case " << c.name;
    }
}

TEST(PulseProtocolDataTest, PrimitivesAreBigEndian)
{
    Value::Data out;
    // Wider values keep only their low bytes: 65536 + 0x1234 gives 1234 and 0x1ff gives ff. -2 is
    // written in two's complement, and the float and double as their IEEE 754 bits.
    PulseProtocolData::appendUshort(65536 + 0x1234, out);
    PulseProtocolData::appendInt(-2, out);
    PulseProtocolData::appendLong(0x0102030405060708, out);
    PulseProtocolData::appendFloat(1.5f, out);
    PulseProtocolData::appendDouble(-2.0, out);
    PulseProtocolData::appendBoolean(true, out);
    PulseProtocolData::appendByte(0x1ff, out);
    // Tiny, short and large data put their length first, in one, two and four bytes.
    PulseProtocolData::appendTinyData(Value::Data{9}, out);
    PulseProtocolData::appendShortData(Value::Data{8}, out);
    PulseProtocolData::appendLargeData(Value::Data{7}, out);
    // Milliseconds since 1970 in 8 bytes: -1.9 ms comes out as -1, all ff, so the fraction is cut
    // toward zero.
    PulseProtocolData::appendTimestamp(NSDate::dateWithTimeIntervalSince1970(-0.0019), out);
    EXPECT_EQ(hex(out), "1234" "fffffffe" "0102030405060708" "3fc00000" "c000000000000000" "01" "ff" "0109" "000108" "0000000107"
                        "ffffffffffffffff");
    EXPECT_EQ(PulseProtocolData::timeIntervalFrom(std::nullopt, NSDate{}), 0);
    // Intervals are in milliseconds, so 1 s to 2.5 s gives 1500; a missing start gives 0.
    EXPECT_EQ(PulseProtocolData::timeIntervalFrom(NSDate{1}, NSDate{2.5}), 1500);
}

TEST(PulseProtocolDataTest, ReadersTakeBigEndianValuesAndRefuseWhatLiesOutside)
{
    const Value::Data data{0xff, 0xfe, 0x00, 0x01, 0x7f};
    // 0xfffe read as a signed 16-bit value is -2. From index 1 the bytes fe 00 01 7f are read high
    // byte first.
    EXPECT_EQ(PulseProtocolData::getInt16FromData(data, 0), -2);
    EXPECT_EQ(PulseProtocolData::getInt32FromData(data, 1), int32_t(0xfe00017f));
    struct Case {
        int32_t index;
        bool sixteen;
    };
    // With five bytes, a 16-bit read fits at indexes 0 to 3 and a 32-bit read at 0 and 1, so 4 and
    // 2 overrun. Negative indexes are refused as well.
    for (const Case& c : {Case{4, true}, Case{-1, true}, Case{2, false}, Case{-3, false}}) {
        try {
            if (c.sixteen) (void)PulseProtocolData::getInt16FromData(data, c.index);
            else (void)PulseProtocolData::getInt32FromData(data, c.index);
            ADD_FAILURE() << "case " << c.index;
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), "Malformed data") << "case " << c.index;
            EXPECT_NE(e.reason().find("data len=5, ix=" + std::to_string(c.index)), std::string::npos) << e.reason();
        }
    }
}

TEST(PulseChecksumTest, TheChecksumIsZlibsCrc32)
{
    EXPECT_EQ(PulseUtil::dataChecksum({}), 0u);
    // The inputs include a long run of 0xa5 bytes and three zero bytes, which the length-taking
    // string constructor keeps.
    for (const std::string& text : {std::string("a"), std::string("123456789"), std::string(1000, '\xa5'), std::string("\0\0\0", 3)}) {
        const Value::Data bytes = reportBytesOf(text);
        EXPECT_EQ(PulseUtil::dataChecksum(bytes), zlibCrc(bytes)) << "case of " << text.size() << " bytes";
    }
    EXPECT_EQ(PulseUtil::dataChecksum(reportBytesOf("123456789")), 0xcbf43926u);
}

}  // namespace
