// A data folder the program cannot write, met by a user without root's rights (the program runs as
// "nobody": the tests may run as root, who writes anyway): a file in the folder's place, or a folder its
// owner made read-only. The user is told at start where the folder is and what to do, trains a day and
// is told it is kept only while the program runs; the folder is mended while the program still runs,
// and the next store (a set of the next day) writes the progress and the kept day at once: the program
// is then killed, and the next start shows the day in the statistics.

#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"
#include "tests/app/progress/ProgressState.h"
#include "tests/app/progress/ScriptedProgram.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using OtherUser::kNobody;

namespace {

std::string fileContents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Feeds the lines one at a time, each once the program has carried out the one before (it waits for the
// next line when called); false when the program ended.
bool perform(ScriptedProgram& run, const std::vector<std::string>& lines)
{
    int64_t steps = 0;
    for (const std::string& line : lines)
        if (!run.feed(line) || !run.waitForReading(steps)) return false;
    return true;
}

// Starts the program and waits until it reads its first line.
bool start(ScriptedProgram& run, std::string& error)
{
    int64_t steps = 0;
    if (!run.start(error)) return false;
    if (run.waitForReading(steps)) return true;
    error = "the program ended at start: " + run.errors();
    return false;
}

// The endurance test and a day of five sets of push-ups, to the congratulations.
const std::vector<std::string> kDay {
    "tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 45", "tap Done", "tap No",
    "tap Start", "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done",
    "tap Stop", "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done", "expect Well done!",
};

class UnwritableFolderTest : public TrxTest {};

TEST_F(UnwritableFolderTest, TheDayIsKeptWhileTheProgramRunsAndWrittenAtTheFirstStoreOnceTheFolderIsMended)
{
    if (::geteuid() != 0 && ::geteuid() != kNobody)
        GTEST_SKIP() << "the program runs as nobody, which only root can arrange";
    struct Case {
        const char* name;
        const char* toldAtStart;
        const char* why;   // the system's words for a write there
        std::function<void(const fs::path&)> spoil;
        std::function<void(const fs::path&)> mend;
    } const cases[] = {
        { "a file in the folder's place", "but a file is in its place. Rename or move that file", "Not a directory",
            [](const fs::path& data) {
                std::ofstream(data) << "my notes";
                ASSERT_EQ(0, ::chown(data.c_str(), kNobody, kNobody));
            },
            [](const fs::path& data) { fs::rename(data, data.string() + ".notes"); } },
        { "a read-only folder", "but may not write there. Make it writable for your user", "Permission denied",
            [](const fs::path& data) {
                fs::create_directory(data);
                ASSERT_EQ(0, ::chown(data.c_str(), kNobody, kNobody));
                fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
            },
            [](const fs::path& data) { fs::permissions(data, fs::perms::owner_all); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A home of nobody's, where the program may make the data folder once the file has gone.
        const fs::path home = fs::temp_directory_path() / ("trx-unwritable-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "work");
        ASSERT_EQ(0, ::chown(home.c_str(), kNobody, kNobody));
        const fs::path data = home / "data";
        c.spoil(data);

        ScriptedProgram run({.dataFolder = data, .workFolder = home / "work", .runAs = kNobody});
        std::string error;
        ASSERT_TRUE(start(run, error)) << error;
        ASSERT_TRUE(perform(run, {"dump", "tap OK"})) << run.errors();
        std::string shown = fileContents(home / "work/stdout.txt");
        EXPECT_NE(shown.find("\"Trevanolix cannot save\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("Trevanolix keeps your progress in the folder " + data.string() + ", " + c.toldAtStart), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("kept only while Trevanolix runs"), std::string::npos) << shown;

        std::vector<std::string> day = kDay;
        day.insert(day.end(), {"dump", "tap OK", "tap-at 160 486", "expect Week 1 · Day 2"});
        ASSERT_TRUE(perform(run, day)) << run.errors();
        shown = fileContents(home / "work/stdout.txt");
        EXPECT_NE(shown.find("\"This day is not saved yet\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("This day could not be saved in " + (data / "Preferences").string() + ": " + c.why +
                             ". It is kept only while Trevanolix runs"),
                  std::string::npos) << shown;
        EXPECT_EQ(shown.find("next start"), std::string::npos) << "nothing promises a later start: " << shown;
        if (fs::is_directory(data)) {
            EXPECT_TRUE(fs::is_empty(data)) << "nothing could be written";
        } else {
            EXPECT_EQ(fileContents(data), "my notes");
        }

        // Mended while the program runs: the first set of the next day is the next store.
        c.mend(data);
        ASSERT_TRUE(perform(run, {"tap Push-ups", "tap Start", "tap-at 160 384", "tap Done"})) << run.errors();
        run.kill();
        const std::optional<Value> stored = PropertyList::fromFile(data / "Preferences/com.trevanolix.Trevanolix.plist");
        ASSERT_TRUE(stored && stored->get("pendingTrainingRecords")) << "the kept day is written at that store";
        EXPECT_EQ(stored->get("pendingTrainingRecords")->count(), 1u);
        const ProgressState written = ProgressState::read(data);
        EXPECT_EQ(written.day, 1) << written.describe();
        EXPECT_FALSE(written.userSets.empty()) << "the set that was the store: " << written.describe();

        // The next start stores the kept day in the database: the statistics show it.
        ScriptedProgram again({.dataFolder = data, .workFolder = home / "again", .runAs = kNobody});
        ASSERT_TRUE(start(again, error)) << error;
        ASSERT_TRUE(perform(again, {"expect Week 1 · Day 2", "expect-not cannot save", "tap Push-ups", "tap Statistics",
                                    "expect Week 1 · Day 1", "expect Total: 76 reps"}))
            << again.errors();
        EXPECT_EQ(again.finish(), 0) << again.errors();
        const ProgressState after = ProgressState::read(data);
        EXPECT_EQ(after.recordSets, std::vector<std::string>{"15, 17, 18, 15, 11"}) << after.describe();
        fs::remove_all(home);
    }
}

}  // namespace
