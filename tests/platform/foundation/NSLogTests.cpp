/*
 * Tests NSLog's routing of lines. Lines go to a file opened by NSLogToFile, and also to standard
 * error when echo is asked for. A sink function set with NSLogSetSink takes lines in place of the
 * file, and lines stay on standard error while no file is open. The fixture's TearDown closes the
 * file and clears the sink, so the next test starts with neither. The tests read the log back
 * whole with fileText and catch standard error with gtest's capture helpers.
 */
#include "platform/foundation/NSLog.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a missing file leaves the stream failed, so the iterator range is
// empty and the result is "".
std::string fileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class NSLogTest : public TrxTest {
protected:
    void TearDown() override
    {
        (void)NSLogToFile({}, false);
        NSLogSetSink(nullptr);
        TrxTest::TearDown();
    }
    fs::path logFile() const { return dataFolder() / "trevanolix.log"; }
};

TEST_F(NSLogTest, LinesGoToTheLogFileAndToStandardErrorOnlyWhenEchoed)
{
    // Runs the same checks with echo off and then on; removing the file first means each pass
    // reads only its own two lines.
    for (const bool echo : {false, true}) {
        fs::remove(logFile());
        ASSERT_TRUE(NSLogToFile(logFile(), echo));
        testing::internal::CaptureStderr();
        NSLog("Pulse: Starting session on Agent Version [%@]", "5.4.0");
        NSLog("second line %d", 2);
        const std::string terminal = testing::internal::GetCapturedStderr();
        const std::string log = fileText(logFile());
        // The expected line has the process name and, in brackets, this process's pid right before
        // the message, so the search anchors on both.
        EXPECT_NE(log.find(" trevanolix[" + std::to_string(getpid()) + "] Pulse: Starting session on Agent Version [5.4.0]\n"), std::string::npos)
            << "echo " << echo << ": " << log;
        EXPECT_NE(log.find("] second line 2\n"), std::string::npos) << "echo " << echo << ": " << log;
        // With echo on, standard error gets exactly the bytes written to the file; with it off,
        // nothing.
        EXPECT_EQ(terminal, echo ? log : "") << "echo " << echo;
        // Group and others must have no permission bits on the log file.
        EXPECT_EQ(fs::status(logFile()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
}

TEST_F(NSLogTest, TheFileIsAppendedToAndASinkTakesLinesInsteadOfIt)
{
    // Puts a line there first; opening appends instead of truncating, so it must still be the
    // first line afterwards.
    std::ofstream(logFile()) << "an earlier start's line\n";
    ASSERT_TRUE(NSLogToFile(logFile(), false));
    NSLog("kept");
    std::vector<std::string> sunk;
    NSLogSetSink([&sunk](const std::string& line) { sunk.push_back(line); });
    NSLog("to the sink");
    NSLogSetSink(nullptr);
    const std::string log = fileText(logFile());
    // rfind starting at position 0 checks that the log starts with that text.
    EXPECT_EQ(log.rfind("an earlier start's line\n", 0), 0u) << log;
    EXPECT_NE(log.find("] kept\n"), std::string::npos) << log;
    // While the sink is set the line goes only to it, and it gets the bare message with no prefix.
    EXPECT_EQ(log.find("to the sink"), std::string::npos) << log;
    EXPECT_EQ(sunk, std::vector<std::string>{"to the sink"});
}

// A log past the limit is kept as "<file>.1" (replacing the one kept before) when the next start opens
// the log; one at the limit goes on.
TEST_F(NSLogTest, ALogPastItsLimitIsKeptAsideAndANewOneBegins)
{
    struct Case {
        const char* name;
        uintmax_t size;
        bool kept;
    };
    // Exactly kNSLogFileLimit bytes is kept and appended to; kNSLogFileLimit + 1 is moved to ".1".
    // That replaces the older ".1", whose size then becomes the old log's size.
    const Case cases[] = {{"at the limit", kNSLogFileLimit, false}, {"one byte past it", kNSLogFileLimit + 1, true}};
    for (const Case& c : cases) {
        fs::path kept = logFile();
        kept += ".1";
        std::ofstream(kept) << "the log before\n";
        std::ofstream(logFile(), std::ios::trunc) << std::string(c.size, 'x');
        ASSERT_TRUE(NSLogToFile(logFile(), false)) << "case " << c.name;
        NSLog("new");
        const uintmax_t now = fs::file_size(logFile());
        // After rotation the fresh file holds only the "new" line, so it is smaller than c.size;
        // without rotation that line was appended, so it is larger.
        EXPECT_EQ(now < c.size, c.kept) << "case " << c.name << ": " << now << " bytes";
        EXPECT_EQ(fs::file_size(kept), c.kept ? c.size : std::string("the log before\n").size()) << "case " << c.name;
    }
}

TEST_F(NSLogTest, WithoutALogFileLinesStayOnStandardError)
{
    fs::create_directories(dataFolder() / "a folder");
    // A folder cannot be opened as a log file, so NSLogToFile returns false and lines fall back to
    // standard error.
    EXPECT_FALSE(NSLogToFile(dataFolder() / "a folder", false));
    testing::internal::CaptureStderr();
    NSLog("still said");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("] still said\n"), std::string::npos);

    ASSERT_TRUE(NSLogToFile(logFile(), false));
    // Closing with an empty path succeeds; later lines go to standard error and none of them reach
    // the closed file.
    ASSERT_TRUE(NSLogToFile({}, false));
    testing::internal::CaptureStderr();
    NSLog("after closing");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("] after closing\n"), std::string::npos);
    EXPECT_EQ(fileText(logFile()).find("after closing"), std::string::npos);
}

}  // namespace
