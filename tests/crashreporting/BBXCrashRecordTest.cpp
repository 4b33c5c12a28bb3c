/*
 * Checks that a crash record written from a fixed context, state and source reads back whole, with
 * every text as it was, and on x86_64 also matches a golden file byte for byte. Before each test
 * the fixture builds a FixedCrashContext in the test's data folder and writes a session log there.
 * writeAndRead writes a record with the fixture's signal through BBXCrashRecordWrite, then parses
 * the file at recordPath with BBXFileReadRecord. The statistics test changes the source's
 * availability flags before each write. A last test parses sample meminfo and statm text and reads
 * the live process's own figures.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "crashreporting/BBXCrashHandler/BBXCrashRecord.h"
#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "crashreporting/BBXCrashHandler/BBXLiveCrashSource.h"
#include "crashreporting/BBXFileRead.h"
#include "tests/crashreporting/CrashContextTestSupport.h"
#include "tests/crashreporting/CrashRecordFixture.h"
#include "tests/support/GoldenFile.h"

namespace {

class BBXCrashRecordTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        fixed = std::make_unique<FixedCrashContext>(dataFolder().string());
        // The session log must exist before a write: the golden test checks that afterwards it is
        // gone and its text is in the crash log.
        std::ofstream(fixed->sessionLogPath) << "log of the session\n";
    }

    // Writes a record from the fixture and the current state of source, then parses it back; the
    // statistics test calls it once per case after changing the source.
    Value::Dictionary writeAndRead()
    {
        BBXCrashRecordWrite(fixed->context, fixed->state, source, nullptr, 0, &fixed->signal);
        return BBXFileReadRecord(fixed->recordPath.c_str());
    }

    std::unique_ptr<FixedCrashContext> fixed;
    FixedCrashSource source;
};

#if defined(__x86_64__)
// Only x86_64 builds compare against the golden text; the tests after it check single fields and
// run on every build.
TEST_F(BBXCrashRecordTest, FixedFactsGiveTheGoldenRecord)
{
    BBXCrashRecordWrite(fixed->context, fixed->state, source, nullptr, 0, &fixed->signal);
    EXPECT_TRUE(matchesGoldenFile(fileText(fixed->recordPath), "crashreporting/record.bbxrecord"));
    // The write must both suspend and resume the source, and it leaves an empty marker file.
    EXPECT_TRUE(source.suspended);
    EXPECT_TRUE(source.resumed);
    EXPECT_TRUE(std::filesystem::exists(fixed->markerPath));
    EXPECT_EQ(std::filesystem::file_size(fixed->markerPath), 0u);
    EXPECT_FALSE(std::filesystem::exists(fixed->sessionLogPath));
    EXPECT_EQ(fileText(fixed->crashLogPath), "log of the session\n");
}
#endif

TEST_F(BBXCrashRecordTest, TheRecordReadsBackWholeWithEveryTextAsItWas)
{
    Value::Dictionary record = writeAndRead();
    // Reading 21 lines, the same count the schema expects, shows that texts holding quotes and
    // escaped line ends did not split or merge any line.
    EXPECT_EQ(record["file_lines"], Value(21));
    EXPECT_EQ(*record["schema"].get("expected_lines"), Value(21));
    // With no Mach exception given, the entry is still present as an empty dictionary.
    EXPECT_EQ(record["mach_exception"], Value::dictionary());
    const Value& signal = record["signal"];
    EXPECT_EQ(*signal.get("number"), Value(SIGSEGV));
    EXPECT_EQ(*signal.get("name"), Value("SIGSEGV"));
    EXPECT_EQ(*signal.get("code_name"), Value("SEGV_MAPERR"));
    EXPECT_EQ(*signal.get("address"), Value(16));
    EXPECT_EQ(*signal.get("preexisting_handlers"), Value(false));
    EXPECT_EQ(*record["exception"].get("name"), Value("NSInvalidArgument\"Exception\""));
    EXPECT_EQ(record["exception"].get("backtrace")->count(), 2u);
    EXPECT_EQ(*record["binary_images"].at(2).get("path"), Value("/usr/lib/x86_64-linux-gnu/ld \"linux\".so"));
    EXPECT_EQ(*record["binary_images"].at(2).get("uuid"), Value("(invalid)"));
    EXPECT_EQ(*record["custom_attributes"].get("a \"quoted\" key"), Value("value%0A"));
    EXPECT_EQ(record["thread_names"].at(1), Value("worker \"one\""));
    // The thread that did not stop has no frames, and the indices stay aligned.
    const Value& threads = record["threads"];
    ASSERT_EQ(threads.get("threads")->count(), 3u);
    EXPECT_EQ(threads.get("threads")->at(0).count(), 3u);
    EXPECT_EQ(threads.get("threads")->at(1).count(), 2u);
    EXPECT_EQ(threads.get("threads")->at(2).count(), 0u);
    // Index 1 points into the threads list, at the entry with two frames.
    EXPECT_EQ(*threads.get("crashed_thread"), Value(1));
    EXPECT_EQ(*threads.get("threads")->at(1).at(1).get("address"), Value(0x555555556100));
    EXPECT_EQ(record["thread_state"].count(), kBBXRegisterCount);
    // Null texts are written as the literal "(null)".
    EXPECT_EQ(*record["user"].get("email"), Value("(null)"));
    EXPECT_EQ(*record["executable"].get("dev_platform"), Value("(null)"));
}

TEST_F(BBXCrashRecordTest, StatisticsThatCouldNotBeReadStillGiveTheirLine)
{
    struct Case {
        const char* name;
        bool host;
        bool task;
        bool times;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"none", false, false, false, {}},
        {"host memory only", true, false, false, {"active", "freeMem", "inactive", "wired"}},
        {"task and times", false, true, true, {"resident", "sys_time", "user_time", "virtual"}},
    };
    // The record keeps its 21 lines in every case; process_stats holds only the keys of the groups
    // the source could read, so "none" gives an empty dictionary, and keys come out in the
    // dictionary's sorted order.
    for (const Case& c : cases) {
        source.statistics.hasHostMemory = c.host;
        source.statistics.hasTaskMemory = c.task;
        source.statistics.hasTimes = c.times;
        Value::Dictionary record = writeAndRead();
        EXPECT_EQ(record["file_lines"], Value(21)) << "case " << c.name;
        std::vector<std::string> keys;
        for (const auto& [key, value] : *record["process_stats"].asDictionary()) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << "case " << c.name;
    }
}

TEST(BBXLiveCrashSource, StatisticsFilesAreParsedAsLinuxWritesThem)
{
    const std::string meminfo =
        "MemTotal:       32768000 kB\nMemFree:         1000000 kB\nMemAvailable:   20000000 kB\nActive:          8000000 kB\n"
        "Inactive:        4000000 kB\nActive(anon):    2000000 kB\nUnevictable:       12345 kB\n";
    BBXProcessStats stats;
    // meminfo figures are in kB and are multiplied by 1024: MemFree 1000000 gives 1024000000
    // bytes, and wired is taken from Unevictable.
    ASSERT_TRUE(BBXParseMeminfo(meminfo.data(), meminfo.size(), &stats));
    EXPECT_EQ(stats.freeMemory, 1000000ull * 1024);
    EXPECT_EQ(stats.active, 8000000ull * 1024);
    EXPECT_EQ(stats.inactive, 4000000ull * 1024);
    EXPECT_EQ(stats.wired, 12345ull * 1024);
    const std::string withoutWired = "MemFree: 1 kB\nActive: 2 kB\nInactive: 3 kB\n";
    // Without an Unevictable line the parse fails.
    EXPECT_FALSE(BBXParseMeminfo(withoutWired.data(), withoutWired.size(), &stats));

    const std::string statm = "2345 678 90 1 0 500 0\n";
    // statm fields count pages: the first, 2345, gives a virtual size of 2345 × 4096 = 9605120
    // bytes, and the second, 678, gives the resident size.
    ASSERT_TRUE(BBXParseStatm(statm.data(), statm.size(), 4096, &stats));
    EXPECT_EQ(stats.virtualSize, 2345ull * 4096);
    EXPECT_EQ(stats.residentSize, 678ull * 4096);
    // A single field is too few for a parse.
    EXPECT_FALSE(BBXParseStatm("12", 2, 4096, &stats));

    // A live source with null arguments still reads this test process's own figures, so all three
    // groups are present and the resident size is above zero.
    BBXLiveCrashSource live(nullptr, nullptr);
    BBXProcessStats own;
    live.processStats(&own);
    EXPECT_TRUE(own.hasHostMemory);
    EXPECT_TRUE(own.hasTaskMemory);
    EXPECT_TRUE(own.hasTimes);
    EXPECT_GT(own.residentSize, 0u);
}

}  // namespace
