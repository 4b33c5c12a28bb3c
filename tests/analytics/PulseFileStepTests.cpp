#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "analytics/PulseFileStep.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/BackupExclusion.h"
#include "platform/foundation/NSFileManager.h"
#include "tests/analytics/AgentTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Counts, per file name, the files renamed into the folders while it lives: every atomic replacement
// of a file ends with one.
class RenameWatch {
public:
    explicit RenameWatch(const std::vector<fs::path>& folders) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const fs::path& folder : folders) {
            fs::create_directories(folder);
            // With the temporary files' moves between them, two replacements of one file never make two
            // identical events in a row, which the kernel would merge into one.
            EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0) << folder;
        }
    }
    ~RenameWatch() { close(fd_); }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    // The renames since the last call.
    std::map<std::string, int> renames()
    {
        std::map<std::string, int> counted;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0) ++counted[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counted;
    }

private:
    int fd_;
};

std::string text(const std::optional<Value::Data>& bytes) { return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)"; }
Value::Data bytes(const std::string& text) { return Value::Data(text.begin(), text.end()); }

class PulseFileStepTest : public AgentTest {
protected:
    std::string file(const std::string& name) const { return (dataFolder() / name).string(); }
};

TEST_F(PulseFileStepTest, AStepKeepsTheLastStateOfEachFileForItsEndAndReadsItBack)
{
    ASSERT_TRUE(PulseFileStep::write(file("gone"), bytes("old")));
    ASSERT_TRUE(PulseFileStep::write(file("kept"), bytes("old")));
    RenameWatch watch({dataFolder()});
    {
        PulseFileStep step;
        ASSERT_TRUE(PulseFileStep::write(file("kept"), bytes("one")));
        ASSERT_TRUE(PulseFileStep::write(file("new"), bytes("first")));
        ASSERT_TRUE(PulseFileStep::write(file("kept"), bytes("two")));
        EXPECT_TRUE(PulseFileStep::remove(file("gone")));
        EXPECT_FALSE(PulseFileStep::remove(file("never")));
        EXPECT_TRUE(PulseFileStep::excludeFromBackup(file("new")));
        {
            PulseFileStep nested;
            ASSERT_TRUE(PulseFileStep::write(file("new"), bytes("second")));
        }

        EXPECT_EQ(text(PulseFileStep::read(file("kept"))), "two");
        EXPECT_EQ(text(PulseFileStep::read(file("new"))), "second");
        NSError error;
        EXPECT_FALSE(PulseFileStep::read(file("gone"), &error));
        EXPECT_EQ(error.code, NSFileReadNoSuchFileError);
        EXPECT_FALSE(PulseFileStep::exists(file("gone")));
        EXPECT_TRUE(PulseFileStep::exists(file("new")));

        EXPECT_EQ(text(readFile(file("kept"))), "old") << "the disk keeps the state from before the step";
        EXPECT_TRUE(fs::exists(file("gone")));
        EXPECT_FALSE(fs::exists(file("new")));
    }
    EXPECT_EQ(text(readFile(file("kept"))), "two");
    EXPECT_EQ(text(readFile(file("new"))), "second");
    EXPECT_EQ(BackupExclusion::isExcluded(file("new")), std::optional<bool>(true)) << "marked once written";
    EXPECT_FALSE(fs::exists(file("gone")));
    EXPECT_EQ(watch.renames(), (std::map<std::string, int>{{"kept", 1}, {"new", 1}}));

    ASSERT_TRUE(PulseFileStep::write(file("kept"), bytes("three")));
    EXPECT_EQ(text(readFile(file("kept"))), "three") << "outside a step, at once";
}

// A file written (or deleted) at once while an older write of it still waits, for the end of an outer
// gathering of this thread or for another thread's step, keeps the later state: the waiting write
// is dropped, not done over it when its gathering ends.
TEST_F(PulseFileStepTest, AWaitingWriteNeverOverwritesALaterOneDoneAtOnce)
{
    struct Case {
        const char* name;
        bool otherThread;   // the later change comes from a thread without a step, during the step
        bool remove;        // the later change deletes the file
        std::string after;  // the file's bytes at the end ("(none)": gone)
    };
    const Case cases[] = {
        {"written once the step is over, its gathering still open", false, false, "later"},
        {"deleted once the step is over, its gathering still open", false, true, "(none)"},
        {"written by another thread during the step", true, false, "later"},
        {"deleted by another thread during the step", true, true, "(none)"},
    };
    for (const Case& c : cases) {
        const std::string path = file("current");
        ASSERT_TRUE(PulseFileStep::write(path, bytes("before")));
        auto laterChange = [&] {
            if (c.remove) EXPECT_TRUE(PulseFileStep::remove(path)) << "case " << c.name;
            else EXPECT_TRUE(PulseFileStep::write(path, bytes("later"))) << "case " << c.name;
        };
        {
            WriteGathering launch;
            {
                PulseFileStep step;
                ASSERT_TRUE(PulseFileStep::write(path, bytes("stale")));
                if (c.otherThread) std::thread(laterChange).join();
            }
            if (!c.otherThread) laterChange();
            EXPECT_EQ(text(readFile(path)), c.after) << "case " << c.name << ": at once";
        }
        EXPECT_EQ(text(readFile(path)), c.after) << "case " << c.name << ": after the gathering";
        EXPECT_EQ(text(PulseFileStep::read(path)), c.after) << "case " << c.name;
    }
}

// The launch's session start (a new session taking over the one a killed run left, the user's facts
// set on it, its report) writes each of the agent's files once, and the keychain once.
TEST_F(PulseFileStepTest, TheLaunchStepWritesEachOfTheAgentsFilesOnce)
{
    const auto setFacts = [] {
        Pulse::setUserID("U1");
        Pulse::setAge(30);
        Pulse::setGender(Value("f"));
    };
    const std::string current = fs::path(PulseSession::currentSessionFilePath(kApiKey)).filename();
    const std::string stored = fs::path(PulseSession::sessionsFilePath(kApiKey)).filename();
    RenameWatch watch({PulseUtil::filePathDirectory(), dataFolder() / "Keychains"});

    setFacts();
    start();
    std::map<std::string, int> renames = watch.renames();
    EXPECT_EQ(renames[current], 1) << "the new session with the user's facts";
    EXPECT_EQ(renames["keychain.plist"], 1) << "the install's first timestamp and its API key";
    Pulse::logEvent("before the kill");
    settle();
    (void)watch.renames();

    restart();
    setFacts();
    start();
    renames = watch.renames();
    EXPECT_EQ(renames[current], 1);
    EXPECT_EQ(renames[stored], 1) << "the taken-over session joins the saved ones, which the report then empties";
    EXPECT_EQ(renames.count("keychain.plist"), 0u);

    bool takenOver = false;
    for (const auto& record : records()) {
        for (const auto& [name, count] : record.eventCounts) takenOver = takenOver || name == "before the kill";
    }
    EXPECT_TRUE(takenOver) << "the killed run's session was reported";
    const auto session = PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseSession>(PulseSession::currentSessionFilePath(kApiKey));
    ASSERT_TRUE(session) << "the new session is on disk when the step ends";
    EXPECT_EQ(session->userID(), "U1");
    EXPECT_EQ(session->gender(), 0);
    EXPECT_TRUE(session->age().has_value());
}

}  // namespace
