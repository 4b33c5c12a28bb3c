/*
 * Checks the crash report reader and its text formatter against one kept report and variations of
 * it. The kept file must equal, byte for byte, what ReportFixture packs, so tests that read the
 * file and tests that first change one fixture field start from the same report. Decoding either
 * yields a report, whose info objects are read back and printed, or returns null with an error in
 * the reporter's domain, code 2 and a fixed message. The last test cuts and corrupts the kept file
 * thousands of times and accepts only those two outcomes, with logging silenced while it runs.
 */
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashReport.h"
#include "analytics/crashcapture/PulseCrashReportTextFormatter.h"
#include "analytics/crashcapture/PulseCrashReporterError.h"
#include "platform/foundation/NSLog.h"
#include "tests/analytics/crashcapture/ReportFixture.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace {

// The packed report, with its 8-byte header, and the text the iOS format must print for it; both
// paths go to the test-data helpers.
constexpr const char* kReportFile = "analytics/crashcapture/report.pcrash";
constexpr const char* kReportText = "analytics/crashcapture/report.crash.txt";

class ReportReaderTest : public TrxTest {};

// If the fixture's values or the packing change, this golden comparison fails first, which keeps
// the kept file and the fixture-based variations below describing the same report.
TEST_F(ReportReaderTest, TheKeptReportIsTheFixtureMadeWithProtobufC)
{
    ReportFixture fixture;
    EXPECT_TRUE(matchesGoldenFile(fixture.bytes(), kReportFile));
}

TEST_F(ReportReaderTest, TheKeptReportDecodesIntoItsInfoObjects)
{
    NSError error;
    // reportWithData returns null and fills error when decoding fails; the streamed description is
    // printed only if the assertion fails.
    const auto report = PulseCrashReport::reportWithData(readTestDataFile(kReportFile), &error);
    ASSERT_TRUE(report) << error.localizedDescription();

    ASSERT_TRUE(report->uuid());
    EXPECT_EQ((*report->uuid())[0], 0xA0);
    EXPECT_EQ((*report->uuid())[15], 0xAF);
    const auto& system = *report->systemInfo();
    EXPECT_EQ(system.operatingSystem(), PulseCrashReportOperatingSystemiPhoneOS);
    EXPECT_EQ(system.operatingSystemVersion(), "7.1");
    EXPECT_EQ(system.operatingSystemBuild(), "#1 SMP PREEMPT_DYNAMIC");
    EXPECT_EQ(system.architecture(), PulseCrashReportArchitectureUnknown);
    // Times read back as seconds since 1970, and the expected values are whole seconds, so exact
    // double equality holds.
    EXPECT_EQ(system.timestamp()->timeIntervalSince1970(), 1393837200.0);

    ASSERT_TRUE(report->hasMachineInfo());
    EXPECT_EQ(report->machineInfo()->modelName(), "x86_64");
    EXPECT_EQ(report->machineInfo()->processorInfo()->type(), 0x01000007u);
    EXPECT_EQ(report->machineInfo()->processorCount(), 4u);
    EXPECT_EQ(report->machineInfo()->logicalProcessorCount(), 8u);
    EXPECT_EQ(report->applicationInfo()->applicationIdentifier(), "com.trevanolix.app");
    EXPECT_EQ(report->applicationInfo()->applicationVersion(), "1.4");

    ASSERT_TRUE(report->hasProcessInfo());
    const auto& process = *report->processInfo();
    EXPECT_EQ(process.processName(), "trevanolix");
    EXPECT_EQ(process.processID(), 4242u);
    EXPECT_EQ(process.processPath(), "/opt/trevanolix/bin/trevanolix");
    EXPECT_EQ(process.parentProcessName(), "bash");
    EXPECT_EQ(process.parentProcessID(), 4000u);
    EXPECT_TRUE(process.native());
    EXPECT_EQ(process.processStartTime()->timeIntervalSince1970(), 1393837100.0);

    EXPECT_EQ(report->signalInfo()->name(), "SIGABRT");
    EXPECT_EQ(report->signalInfo()->code(), "#0");
    EXPECT_EQ(report->signalInfo()->address(), 0x7f3a00000123u);
    // The kept report yields no Mach exception info; a test further down fills machCodes and then
    // gets one.
    EXPECT_FALSE(report->machExceptionInfo());

    ASSERT_EQ(report->threads().size(), 2u);
    const auto& crashed = *report->threads()[0];
    EXPECT_TRUE(crashed.crashed());
    EXPECT_EQ(crashed.registers().size(), 21u);
    EXPECT_EQ(crashed.registers()[0]->registerName(), "rip");
    EXPECT_EQ(crashed.registers()[0]->registerValue(), 0x11u);
    ASSERT_EQ(crashed.stackFrames().size(), 3u);
    EXPECT_EQ(crashed.stackFrames()[1]->symbolInfo()->symbolName(), "__ZN7Workout5crashEv");
    EXPECT_EQ(crashed.stackFrames()[1]->symbolInfo()->startAddress(), 0x555500001000u);
    // A symbol with no stored end reads back as end address 0.
    EXPECT_EQ(crashed.stackFrames()[1]->symbolInfo()->endAddress(), 0u);
    EXPECT_FALSE(report->threads()[1]->crashed());
    EXPECT_TRUE(report->threads()[1]->registers().empty());
    // The other thread has no registers, and its frame 1 has no symbol, which reads as a null
    // symbol info rather than an empty one.
    EXPECT_FALSE(report->threads()[1]->stackFrames()[1]->symbolInfo());

    ASSERT_EQ(report->images().size(), 3u);
    // Image 1's 16 UUID bytes read back as 32 lowercase hex characters; image 0 has none.
    EXPECT_TRUE(report->images()[1]->hasImageUUID());
    EXPECT_EQ(report->images()[1]->imageUUID(), "00112233445566778899aabbccddeeff");
    EXPECT_FALSE(report->images()[0]->hasImageUUID());
    // imageForAddress uses a half-open range: image 1 starts at 0x555500000000, so that start and
    // 0x55550000ffff map to it, while 0x555500010000, one past its last byte, and 0x7f3b00000000
    // map to no image.
    EXPECT_EQ(report->imageForAddress(0x555500000000), report->images()[1]);
    EXPECT_EQ(report->imageForAddress(0x55550000ffff), report->images()[1]);
    EXPECT_EQ(report->imageForAddress(0x555500010000), nullptr);
    EXPECT_EQ(report->imageForAddress(0x7f3b00000000), nullptr);

    ASSERT_TRUE(report->hasExceptionInfo());
    EXPECT_EQ(report->exceptionInfo()->exceptionName(), "NSInvalidArgumentException");
    EXPECT_EQ(report->exceptionInfo()->stackFrames().size(), 2u);
}

TEST_F(ReportReaderTest, TheKeptReportPrintsAsTheGoldenCrashLog)
{
    const auto report = PulseCrashReport::reportWithData(readTestDataFile(kReportFile));
    ASSERT_TRUE(report);
    // The static entry point and a formatter instance with UTF-8 encoding must give the same text,
    // so both paths are held to the golden file.
    const std::string text = PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
    EXPECT_TRUE(matchesGoldenFile(text, kReportText));

    const PulseCrashReportTextFormatter formatter(PulseCrashReportTextFormatiOS, PulseCrashUTF8StringEncoding);
    const std::optional<Value::Data> bytes = formatter.formatReport(*report, nullptr);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text);
}

TEST_F(ReportReaderTest, SymbolsKeepTheirPrefixWhereTheSystemsRuleIsUnknown)
{
    ReportFixture fixture;
    // With the system unknown, the OS line prints the raw number, and the formatter keeps each
    // symbol's leading underscore and logs a warning instead of stripping it.
    fixture.systemInfo.operating_system = PULSECRASH__CRASH_REPORT__SYSTEM_INFO__OPERATING_SYSTEM__OS_UNKNOWN;
    // A name with a two-byte UTF-8 character, for the ASCII check at the end.
    fixture.processInfo.process_name = const_cast<char*>("caf\xc3\xa9");
    const auto report = PulseCrashReport::reportWithData(fixture.bytes());
    ASSERT_TRUE(report);
    const LogCapture log;
    const std::string text = PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
    EXPECT_NE(text.find("OS Version:      Unknown (3) 7.1"), std::string::npos);
    EXPECT_NE(text.find("__ZN7Workout5crashEv + 66"), std::string::npos);
    const std::vector<std::string> lines = log.lines();
    // Four lines are expected; only the first is checked by its text.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "Symbol prefix rules are unknown for this OS!");

    // In ASCII every other character is one "?".
    const std::optional<Value::Data> ascii = PulseCrashReportTextFormatter(PulseCrashReportTextFormatiOS, PulseCrashASCIIStringEncoding).formatReport(*report, nullptr);
    ASSERT_TRUE(ascii);
    EXPECT_NE(std::string(ascii->begin(), ascii->end()).find("Process:         caf? [4242]"), std::string::npos);
}

// bytes builds each input only when its case runs, so every case packs a fresh fixture; name
// labels failure output and message is the expected localized description.
struct FailureCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    const char* message;
};

TEST_F(ReportReaderTest, EachDecodingFailureHasCodeTwoAndItsMessage)
{
    // The first input is the header alone: seven magic bytes and the version byte, no body. Byte 0
    // is part of the magic and byte 7 is the version, whose number appears in the message. A body
    // protobuf-c cannot unpack and a report packed without its signal section reach the same
    // generic message. 256 Mach codes fail while the next test accepts 255, so 255 is the largest
    // count read.
    const FailureCase cases[] = {
        {"eight bytes", [] { return std::vector<uint8_t>{'p', 'c', 'r', 'a', 's', 'h', 'r', 1}; }, "Could not decode truncated crash log"},
        {"another header", [] { auto b = ReportFixture().bytes(); b[0] = 'P'; return b; }, "Could not decode invalid crash log header"},
        {"another version", [] { auto b = ReportFixture().bytes(); b[7] = 2; return b; }, "Could not decode unsupported crash report version: 2"},
        {"a body that is no message", [] { return std::vector<uint8_t>{'p', 'c', 'r', 'a', 's', 'h', 'r', 1, 0xff, 0xff}; },
         "An unknown error occured decoding the crash report"},
        {"a required section missing", [] { ReportFixture f; f.report.signal = nullptr; return f.bytes(); },
         "An unknown error occured decoding the crash report"},
        {"a report UUID of 15 bytes", [] { ReportFixture f; f.reportInfo.uuid.len = 15; return f.bytes(); },
         "Report UUID value is not a standard 16 bytes"},
        {"no threads", [] { ReportFixture f; f.report.n_threads = 0; return f.bytes(); }, "Crash report is missing thread state information"},
        {"no images", [] { ReportFixture f; f.report.n_binary_images = 0; return f.bytes(); }, "Crash report is missing binary image information"},
        {"256 Mach exception codes", [] { ReportFixture f; f.machCodes.assign(256, 7); return f.bytes(); },
         "Crash report includes too many Mach Exception codes"},
    };
    // Each case must return null and set domain, code 2 and its own message; every failing check
    // names the case.
    for (const FailureCase& c : cases) {
        NSError error;
        EXPECT_EQ(PulseCrashReport::reportWithData(c.bytes(), &error), nullptr) << "case " << c.name;
        EXPECT_EQ(error.domain, PulseCrashReporterErrorDomain) << "case " << c.name;
        EXPECT_EQ(error.code, 2) << "case " << c.name;
        EXPECT_EQ(error.localizedDescription(), c.message) << "case " << c.name;
    }
}

TEST_F(ReportReaderTest, OptionalPartsMayBeAbsentAnd255MachCodesAreAccepted)
{
    ReportFixture fixture;
    fixture.machCodes.assign(255, 7);
    fixture.report.machine_info = nullptr;
    fixture.report.process_info = nullptr;
    fixture.report.exception = nullptr;
    fixture.report.report_info = nullptr;
    fixture.systemInfo.os_build = nullptr;
    const auto report = PulseCrashReport::reportWithData(fixture.bytes());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->machExceptionInfo()->codes().size(), 255u);
    EXPECT_FALSE(report->hasMachineInfo());
    EXPECT_FALSE(report->hasProcessInfo());
    EXPECT_FALSE(report->hasExceptionInfo());
    EXPECT_EQ(report->uuidRef(), nullptr);
    EXPECT_FALSE(report->systemInfo()->operatingSystemBuild());

    const std::string text = PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
    EXPECT_NE(text.find("Incident Identifier: ???\n"), std::string::npos);
    EXPECT_NE(text.find("Process:         ??? [???]\n"), std::string::npos);
    // The ?\?\? escape keeps the three question marks and the parenthesis from being read as a
    // trigraph.
    EXPECT_NE(text.find("OS Version:      iPhone OS 7.1 (?\?\?)\n"), std::string::npos);
    EXPECT_EQ(text.find("Application Specific Information"), std::string::npos);
}

// Stores a number into a generated enumeration field as the decoder would from a file, whatever it names.
template <typename Field>
void storeNumber(Field& field, uint32_t number)
{
    // Compilation stops if the field is not four bytes; memcpy then writes the number's bits
    // without converting to the enumeration type, so values with no enumerator can be stored.
    static_assert(sizeof field == sizeof number);
    memcpy(&field, &number, sizeof number);
}

TEST_F(ReportReaderTest, NumbersOutsideTheFormatsEnumerationsReadAsItsUnknownValues)
{
    struct Case {
        const char* name;
        uint32_t operatingSystem, architecture, encoding;
        PulseCrashReportOperatingSystem expectedSystem;
        PulseCrashReportArchitecture expectedArchitecture;
        PulseCrashReportProcessorTypeEncoding expectedEncoding;
    };
    // Rows hold named values, a large value, the value just past each last named one, and negative
    // numbers stored as unsigned bits, e.g. uint32_t(-1) is 4294967295. Every row must decode, an
    // unknown value being no decoding error, and read as the matching Unknown.
    const Case cases[] = {
        {"known values", 1, 5, 1, PulseCrashReportOperatingSystemiPhoneOS, PulseCrashReportArchitectureARMv7,
         PulseCrashReportProcessorTypeEncodingMach},
        {"an architecture a fuzzer found", 1, 3541320848u, 1, PulseCrashReportOperatingSystemiPhoneOS,
         PulseCrashReportArchitectureUnknown, PulseCrashReportProcessorTypeEncodingMach},
        {"one past each last value", 4, 7, 2, PulseCrashReportOperatingSystemUnknown, PulseCrashReportArchitectureUnknown,
         PulseCrashReportProcessorTypeEncodingUnknown},
        {"negative numbers", uint32_t(-1), uint32_t(-7), uint32_t(-2), PulseCrashReportOperatingSystemUnknown,
         PulseCrashReportArchitectureUnknown, PulseCrashReportProcessorTypeEncodingUnknown},
    };
    for (const Case& c : cases) {
        // Each row packs a fresh fixture; the formatting at the end of the loop must also complete
        // with these values, though its text is not checked.
        ReportFixture fixture;
        storeNumber(fixture.systemInfo.operating_system, c.operatingSystem);
        storeNumber(fixture.systemInfo.architecture, c.architecture);
        storeNumber(fixture.machineProcessor.encoding, c.encoding);
        // The same encoding goes to the machine's processor and to image 0's, read back through
        // images().front().
        storeNumber(fixture.imageProcessors[0].encoding, c.encoding);
        NSError error;
        const auto report = PulseCrashReport::reportWithData(fixture.bytes(), &error);
        ASSERT_TRUE(report) << "case " << c.name << ": " << error.description();
        EXPECT_EQ(report->systemInfo()->operatingSystem(), c.expectedSystem) << "case " << c.name;
        EXPECT_EQ(report->systemInfo()->architecture(), c.expectedArchitecture) << "case " << c.name;
        EXPECT_EQ(report->machineInfo()->processorInfo()->typeEncoding(), c.expectedEncoding) << "case " << c.name;
        EXPECT_EQ(report->images().front()->processorInfo()->typeEncoding(), c.expectedEncoding) << "case " << c.name;
        (void)PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
    }
}

// Decodes (and prints, when it decodes) one candidate: a report or a clean code-2 error, nothing else.
void decodeAndPrint(const std::vector<uint8_t>& bytes, const std::string& what)
{
    // ASSERT_* here returns only from this helper, so a failure is recorded and the calling loop
    // goes on with the next candidate.
    NSError error;
    const auto report = PulseCrashReport::reportWithData(bytes, &error);
    if (report) {
        (void)PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
    } else {
        ASSERT_EQ(error.code, 2) << what;
        ASSERT_EQ(error.domain, PulseCrashReporterErrorDomain) << what;
    }
}

TEST_F(ReportReaderTest, TruncatedAndCorruptedReportsGiveAReportOrACleanError)
{
    // The size check makes sure cuts and mutations reach the body, and keeps bytes.size() - 8 at
    // least 1 for below() further down.
    const std::vector<uint8_t> original = readTestDataFile(kReportFile);
    ASSERT_GT(original.size(), 100u);
    // The failing decodes would log thousands of lines, so a sink that drops them is installed;
    // restoring it at the end is always reached, since no ASSERT in this body can return early.
    NSLogSink previous = NSLogSetSink([](const std::string&) {});
    // Every prefix from empty up to one byte short of the whole file is decoded once.
    for (size_t length = 0; length < original.size(); ++length)
        decodeAndPrint(std::vector<uint8_t>(original.begin(), original.begin() + static_cast<long>(length)), "cut at " + std::to_string(length));

    // A fixed seed makes every round repeatable, so a failing round number can be rerun.
    std::mt19937 random(20140303);
    // below(n) draws uniformly from 0 to n - 1 and needs n of at least 1.
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bytes = original;
        // One to three mutations per round, each applied on top of the previous one.
        const int mutations = 1 + static_cast<int>(below(3));
        for (int m = 0; m < mutations; ++m) {
            // Offsets start at 8 so the magic and version byte stay intact and the damage lands in
            // the protobuf body; for a 120-byte buffer, at runs from 8 to 119.
            const size_t at = 8 + below(bytes.size() - 8);
            switch (below(4)) {
            case 0: bytes[at] ^= static_cast<uint8_t>(1u << below(8)); break;           // a flipped bit
            // Adds 1 to 3, wrapping past 255 as a uint8_t.
            case 1: bytes[at] = static_cast<uint8_t>(bytes[at] + 1 + below(3)); break;  // a length (or value) off by a little
            case 2: bytes[at] = static_cast<uint8_t>(below(256)); break;                // any byte
            default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(below(256))); break;  // an inserted byte
            }
        }
        // A candidate that still decodes is printed too, so formatting is exercised on damaged but
        // readable reports.
        decodeAndPrint(bytes, "round " + std::to_string(round));
    }
    NSLogSetSink(previous);
}

}  // namespace
