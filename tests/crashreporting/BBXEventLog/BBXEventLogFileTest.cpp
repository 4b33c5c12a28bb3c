/*
 * Tests the bytes of an event log line and the file that stores those lines. A line is the
 * timestamp, a tab and the name, then, only when there is a payload, a tab, its byte length, a tab
 * and the raw payload, and finally a newline. Events compare equal over all four constructor
 * fields. The file tests cover appending at the end, tracking size, reading while open, resetting,
 * replacing a directory in the file's place, and failing writes.
 */
#include "crashreporting/BBXEventLog/BBXEventLogEventFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace {

class BBXEventLogFileTest : public TrxTest {};

std::string text(const Value::Data& data) { return std::string(data.begin(), data.end()); }
Value::Data bytes(const std::string& s) { return Value::Data(s.begin(), s.end()); }

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(BBXEventLogFileTest, EventLinesAreExactlyTheseBytes)
{
    // A payload of exactly 43 bytes, so the length field reads 43.
    const std::string payload43 = R"({"session_id":"0123456789abcdef0123456789"})";
    ASSERT_EQ(payload43.size(), 43u);
    struct Case {
        const char* name;
        BBXEventLogEvent event;
        std::string line;
    };
    // The first constructor field (0, 1 or 2) appears in no line.
    const Case cases[] = {
        {"no payload", {1, 1393837200000, "app_became_active", std::nullopt}, "1393837200000\tapp_became_active\n"},
        {"an empty payload", {1, 1393837200000, "app_became_active", Value::Data{}}, "1393837200000\tapp_became_active\t0\t\n"},
        {"a payload", {0, 1393837200123, "app_launched", bytes(payload43)}, "1393837200123\tapp_launched\t43\t" + payload43 + "\n"},
        {"a payload with tabs, line ends and any byte", {2, 5, "metadata", bytes(std::string("a\tb\nc\0\xff", 7))},
         std::string("5\tmetadata\t7\ta\tb\nc\0\xff\n", 21)},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.event.eventData()), c.line) << "case " << c.name;
}

TEST_F(BBXEventLogFileTest, EventsAreEqualByTheirFourFields)
{
    const BBXEventLogEvent event(1, 42, "app_launched", bytes("x"));
    EXPECT_EQ(event, BBXEventLogEvent(1, 42, "app_launched", bytes("x")));
    EXPECT_EQ(event.hash(), BBXEventLogEvent(1, 42, "app_launched", bytes("x")).hash());
    EXPECT_FALSE(event == BBXEventLogEvent(2, 42, "app_launched", bytes("x")));
    EXPECT_FALSE(event == BBXEventLogEvent(1, 43, "app_launched", bytes("x")));
    EXPECT_FALSE(event == BBXEventLogEvent(1, 42, "app_backgrounded", bytes("x")));
    EXPECT_FALSE(event == BBXEventLogEvent(1, 42, "app_launched", bytes("y")));
    // No payload and an empty payload are different events, just as their lines differ.
    EXPECT_FALSE(BBXEventLogEvent(1, 42, "k", std::nullopt) == BBXEventLogEvent(1, 42, "k", Value::Data{}));
    EXPECT_EQ(BBXEventLogEvent(1, 42, "k", std::nullopt), BBXEventLogEvent(1, 42, "k", std::nullopt));
}

TEST_F(BBXEventLogFileTest, AFileAppendsAtItsEndAndKnowsItsSize)
{
    const auto path = dataFolder() / "1.log";
    std::ofstream(path) << "older\n";
    // Opening an existing file keeps its 6 bytes. Appending "7\ta\n" (4 bytes) and "raw" (3 bytes)
    // brings it to 13.
    auto file = BBXEventLogEventFile::fileWithName("1.log", dataFolder());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileURL(), path);
    EXPECT_EQ(file->fileSize(), 6u);
    ASSERT_TRUE(file->appendEvent(BBXEventLogEvent(1, 7, "a", std::nullopt)));
    ASSERT_TRUE(file->appendData(bytes("raw")));
    EXPECT_EQ(file->fileSize(), 13u);
    EXPECT_EQ(fileText(path), "older\n7\ta\nraw");

    // Reading leaves the file open for writing at its end.
    NSError error;
    EXPECT_EQ(file->readFromFile(&error), bytes("older\n7\ta\nraw"));
    EXPECT_TRUE(file->hasOpenFileHandle());
    ASSERT_TRUE(file->appendData(bytes("!")));
    EXPECT_EQ(fileText(path), "older\n7\ta\nraw!");

    // Reset truncates to zero, and later appends start from the beginning.
    ASSERT_TRUE(file->resetFile());
    EXPECT_EQ(file->fileSize(), 0u);
    ASSERT_TRUE(file->appendData(bytes("new")));
    EXPECT_EQ(fileText(path), "new");
    // Destroying the object leaves the written bytes in place.
    file.reset();
    EXPECT_EQ(fileText(path), "new");
}

TEST_F(BBXEventLogFileTest, ADirectoryWhereTheFileBelongsMakesWayForAnEmptyFile)
{
    const auto path = dataFolder() / "fragment" / "0.log";
    // A directory with contents at the file's path is replaced by an empty regular file. A missing
    // parent folder makes the open fail.
    std::filesystem::create_directories(path / "inside");
    auto file = BBXEventLogEventFile::fileWithURL(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(file->fileSize(), 0u);

    EXPECT_FALSE(BBXEventLogEventFile::fileWithURL(dataFolder() / "missing" / "0.log")) << "no folder to make it in";
}

TEST_F(BBXEventLogFileTest, AFailedWriteIsAFailureAndLeavesTheSize)
{
    // A device that takes no bytes: every write fails for want of space.
    auto file = BBXEventLogEventFile::fileWithURL("/dev/full");
    ASSERT_TRUE(file);
    // The size is noted before the failing write, so the test can show the write did not change it
    // and the error came back in the Cocoa domain.
    const uint64_t size = file->fileSize();
    NSError error;
    EXPECT_FALSE(file->appendEvent(BBXEventLogEvent(0, 1, "app_launched", bytes("payload")), &error));
    EXPECT_EQ(error.domain, NSCocoaErrorDomain);
    EXPECT_EQ(file->fileSize(), size);
}

}  // namespace
