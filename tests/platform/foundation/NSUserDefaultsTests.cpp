#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/WriteGathering.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteReports.h"

namespace fs = std::filesystem;
using OtherUser::kNobody;

namespace {

constexpr const char* kGroup = "group.TrevanolixWatch";

class NSUserDefaultsTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        log_.emplace();
    }
    void TearDown() override
    {
        log_.reset();
        TrxTest::TearDown();
    }

    static void writeFile(const fs::path& file, std::string_view bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::optional<LogCapture> log_;
};

TEST_F(NSUserDefaultsTest, AbsentAndPresentAreToldApart)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults->objectForKey("dbVersion"));
    EXPECT_EQ(0, defaults->integerForKey("dbVersion"));
    EXPECT_FALSE(defaults->boolForKey("soundOn"));
    EXPECT_FALSE(defaults->stringForKey("snName"));
    EXPECT_FALSE(defaults->arrayForKey("days"));

    defaults->setInteger(0, "dbVersion");
    defaults->setBool(false, "soundOn");
    defaults->setObject("", "snName");
    ASSERT_TRUE(defaults->objectForKey("dbVersion"));
    EXPECT_EQ(Value(0), *defaults->objectForKey("dbVersion"));
    EXPECT_EQ(Value(false), *defaults->objectForKey("soundOn"));
    EXPECT_EQ(std::optional<std::string>(""), defaults->stringForKey("snName"));

    defaults->removeObjectForKey("dbVersion");
    EXPECT_FALSE(defaults->objectForKey("dbVersion"));
    defaults->setObject(Value(), "soundOn");   // a null value removes, as setting nil does
    EXPECT_FALSE(defaults->objectForKey("soundOn"));
}

TEST_F(NSUserDefaultsTest, TypedReadingsConvertAsThePlatformDoes)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject("12", "text");
    defaults->setDouble(2.75, "real");
    defaults->setBool(true, "flag");
    defaults->setObject(Value::Array{1, 2}, "list");
    defaults->setObject(Value::Data{9}, "bytes");
    EXPECT_EQ(12, defaults->integerForKey("text"));
    EXPECT_DOUBLE_EQ(12.0, defaults->doubleForKey("text"));
    EXPECT_TRUE(defaults->boolForKey("text"));
    EXPECT_EQ(2, defaults->integerForKey("real"));
    EXPECT_EQ(std::optional<std::string>("2.75"), defaults->stringForKey("real"));
    EXPECT_EQ(1, defaults->integerForKey("flag"));
    EXPECT_EQ(0, defaults->integerForKey("list"));
    EXPECT_FALSE(defaults->boolForKey("list"));
    EXPECT_FALSE(defaults->stringForKey("list"));
    EXPECT_EQ((Value::Array{1, 2}), defaults->arrayForKey("list"));
    EXPECT_FALSE(defaults->dictionaryForKey("list"));
    EXPECT_EQ((Value::Data{9}), defaults->dataForKey("bytes"));
    EXPECT_FLOAT_EQ(2.75f, defaults->floatForKey("real"));
}

TEST_F(NSUserDefaultsTest, ValuesSurviveTheProcessInTheBundlesFile)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    const fs::path file = defaults->filePath();
    EXPECT_EQ(Environment::defaultsFolder(), file.parent_path());
    defaults->setObject(Value::Array{3, 0, 18, 0, 0}, "days");
    defaults->setObject(Value::Dictionary{{"a", NSDate{100.25}}}, "nested");
    ASSERT_TRUE(defaults->synchronize());
    defaults->setBool(true, "unsynchronized");
    EXPECT_EQ((Value::Array{3, 0, 18, 0, 0}), PropertyList::fromFile(file)->get("days")->asArray() ? *PropertyList::fromFile(file)->get("days")->asArray() : Value::Array{});

    // A new process: the shared objects are made afresh and read the file. A write that was never
    // synchronized still reaches the file at the end of the process, as on the platform.
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    auto reopened = NSUserDefaults::standardUserDefaults();
    EXPECT_NE(defaults, reopened);
    EXPECT_EQ((Value::Array{3, 0, 18, 0, 0}), reopened->arrayForKey("days"));
    EXPECT_EQ((Value::Dictionary{{"a", NSDate{100.25}}}), reopened->dictionaryForKey("nested"));
    EXPECT_TRUE(reopened->boolForKey("unsynchronized"));
}

TEST_F(NSUserDefaultsTest, SynchronizeReplacesTheFileAtomically)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setInteger(1, "version");
    ASSERT_TRUE(defaults->synchronize());
    std::ifstream oldReader(defaults->filePath(), std::ios::binary);
    defaults->setInteger(2, "version");
    ASSERT_TRUE(defaults->synchronize());
    const std::string oldBytes((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Value(1), *PropertyList::fromData(std::string_view(oldBytes))->get("version"));
    EXPECT_EQ(Value(2), *PropertyList::fromFile(defaults->filePath())->get("version"));
    for (const auto& entry : fs::directory_iterator(defaults->filePath().parent_path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
}

TEST_F(NSUserDefaultsTest, AGatheredStepWritesEachSynchronizedFileOnceAtItsEnd)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    NSUserDefaults group(kGroup);
    NSUserDefaults untouched("com.example.other");
    untouched.setBool(true, "notSynchronized");
    {
        WriteGathering step;
        defaults->setObject("A-1", "installUUID");
        EXPECT_TRUE(defaults->synchronize());
        {
            WriteGathering nested;
            defaults->setBool(true, "first_run");
            EXPECT_TRUE(defaults->synchronize());
            group.setInteger(3, "day");
            EXPECT_TRUE(group.synchronize());
        }
        EXPECT_FALSE(fs::exists(defaults->filePath())) << "nothing is written while the outer step lasts";
        EXPECT_FALSE(fs::exists(group.filePath()));
        EXPECT_EQ(Value("A-1"), *defaults->objectForKey("installUUID")) << "pending writes are read back";
    }
    const auto written = PropertyList::fromFile(defaults->filePath());
    ASSERT_TRUE(written);
    EXPECT_EQ(Value("A-1"), *written->get("installUUID"));
    EXPECT_EQ(Value(true), *written->get("first_run"));
    EXPECT_EQ(Value(3), *PropertyList::fromFile(group.filePath())->get("day"));
    EXPECT_FALSE(fs::exists(untouched.filePath())) << "a file nobody synchronized waits for its own synchronize";

    defaults->setInteger(2, "after");
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(Value(2), *PropertyList::fromFile(defaults->filePath())->get("after")) << "outside a step, at once again";
}

TEST_F(NSUserDefaultsTest, AGatheringHoldsBackTheWritesOfItsOwnThreadOnly)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    NSUserDefaults group(kGroup);
    WriteGathering launch;
    defaults->setInteger(1, "main");
    EXPECT_TRUE(defaults->synchronize());
    std::thread([&] {
        group.setInteger(2, "queue");
        EXPECT_TRUE(group.synchronize());
        EXPECT_EQ(Value(2), *PropertyList::fromFile(group.filePath())->get("queue")) << "at once, beside the other gathering";
        {
            WriteGathering step;
            group.setInteger(3, "queue");
            EXPECT_TRUE(group.synchronize());
            EXPECT_EQ(Value(2), *PropertyList::fromFile(group.filePath())->get("queue"));
        }
        EXPECT_EQ(Value(3), *PropertyList::fromFile(group.filePath())->get("queue")) << "the thread's own step ends on its own";
    }).join();
    EXPECT_FALSE(fs::exists(defaults->filePath())) << "the main thread's write waits for its own gathering";
}

// Without a last good copy (none was ever written here) a damaged file leaves the defaults empty; with
// one, the copy comes back; either way the damaged bytes are kept aside.
TEST_F(NSUserDefaultsTest, AnUnreadableFileIsMovedAsideAndTheLastGoodCopyOrNothingComesBack)
{
    const fs::path file = NSUserDefaults::standardUserDefaults()->filePath();
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    writeFile(file, "<?xml version=\"1.0\"?><plist><dict><key>days</key><array><integer>3");

    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults->objectForKey("days"));
    ASSERT_TRUE(fs::exists(file.string() + ".corrupt"));
    std::ifstream aside(file.string() + ".corrupt");
    EXPECT_EQ("<?xml version=\"1.0\"?><plist><dict><key>days</key><array><integer>3",
              std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()));
    ASSERT_EQ(1u, log_->lines().size());
    EXPECT_NE(std::string::npos, log_->lines()[0].find("cannot read")) << log_->lines()[0];

    defaults->setInteger(5, "dbVersion");
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(5, PropertyList::fromFile(file)->get("dbVersion")->intValue());

    // A property list that is not a dictionary cannot be defaults either; an older damaged file is kept.
    // The write above left its last good copy, which takes the file's place.
    ASSERT_TRUE(PropertyList::write(Value::Array{1}, file));
    EXPECT_EQ(5, defaults->integerForKey("dbVersion"));
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt.1"));
    EXPECT_EQ(2u, log_->lines().size());
    EXPECT_EQ(5, PropertyList::fromFile(file)->get("dbVersion")->intValue()) << "the copy is the file again";

    // The copy damaged too: nothing is left to come back.
    writeFile(defaults->lastGoodCopyPath(), "bplist00");
    writeFile(file, "not a property list");
    EXPECT_FALSE(defaults->objectForKey("dbVersion"));
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt.2"));
}

// A damaged file in a folder that cannot be written (a user without root's rights, in a child): the last
// good copy comes back in memory, the damaged bytes stay where they are and nothing is written over them;
// once the folder can be written, the next synchronize moves them aside first, then writes the file.
TEST_F(NSUserDefaultsTest, ADamagedFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not applicable under ThreadSanitizer: a fork of a threaded process";
#endif
    auto defaults = NSUserDefaults::standardUserDefaults();
    const fs::path file = defaults->filePath();
    defaults->setInteger(3, "dbVersion");
    ASSERT_TRUE(defaults->synchronize());
    NSUserDefaults::resetStandardUserDefaults();
    writeFile(file, "damaged bytes");
    // The child, once nobody, reads the bundle (whose identifier names the file) from a shared copy: the
    // checkout's may lie in a folder only its owner may enter.
    OtherUser::SharedFiles shared;
    const fs::path bundle = shared.share(Environment::bundleFolder());
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(dataFolder())) ASSERT_EQ(0, lchown(entry.path().c_str(), kNobody, kNobody));
        ASSERT_EQ(0, chown(dataFolder().c_str(), kNobody, kNobody));
        std::vector<OtherUser::Need> needs = shared.needs();
        needs.push_back({dataFolder(), R_OK | X_OK});
        ASSERT_EQ(OtherUser::unreachable(kNobody, needs), "");
    }
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Environment::setBundleFolder(bundle);
        auto again = NSUserDefaults::standardUserDefaults();
        int faults = 0;
        if (again->integerForKey("dbVersion") != 3) faults |= 1;
        again->setBool(true, "soundOn");
        if (again->synchronize()) faults |= 2;
        std::ifstream inPlace(file);
        if (std::string(std::istreambuf_iterator<char>(inPlace), {}) != "damaged bytes") faults |= 4;
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        if (!again->synchronize()) faults |= 8;
        std::ifstream aside(file.string() + ".corrupt");
        if (std::string(std::istreambuf_iterator<char>(aside), {}) != "damaged bytes") faults |= 16;
        const auto written = PropertyList::fromFile(file);
        if (!written || !written->get("dbVersion") || written->get("dbVersion")->intValue() != 3 || !written->get("soundOn")) faults |= 32;
        _exit(faults);
    }
    const int status = waitForChild(child, "the settings written in a read-only folder in a child process");
    ASSERT_TRUE(WIFEXITED(status));
    // 1 the copy did not come back, 2 a write reported that could not be made, 4 the damaged bytes written
    // over, 8 no write once the folder can be written, 16 the damaged bytes not kept aside, 32 the file not
    // the copy and the new value
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(NSUserDefaultsTest, TheAppGroupSuiteLivesInTheGroupContainer)
{
    NSUserDefaults group(kGroup);
    EXPECT_EQ(Environment::appGroupFolder(kGroup) / "Library/Preferences/group.TrevanolixWatch.plist", group.filePath());
    NSUserDefaults other("org.trevanolix.rating");
    EXPECT_EQ(Environment::defaultsFolder() / "org.trevanolix.rating.plist", other.filePath());

    // Objects for one suite share their store: a write through one is read through the other at once.
    NSUserDefaults sameGroup(kGroup);
    group.setObject("iOS", "lastAppTypeSync");
    EXPECT_EQ(std::optional<std::string>("iOS"), sameGroup.stringForKey("lastAppTypeSync"));
    EXPECT_FALSE(other.objectForKey("lastAppTypeSync"));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("lastAppTypeSync"));

    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_THROW(NSUserDefaults{bad}, NSException) << bad;
}

TEST_F(NSUserDefaultsTest, AnotherProcessWritingTheGroupIsSeenAndKeepsOurPendingWrites)
{
    NSUserDefaults group(kGroup);
    group.setObject(Value::Array{1, 1, 1, 1, 1}, "days");
    ASSERT_TRUE(group.synchronize());

    // The watch side: a separate process that writes the same suite through its own defaults. It starts
    // now, with nothing pending, and writes when told to.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        char signal = 0;
        const bool told = read(go[0], &signal, 1) == 1;
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        NSUserDefaults watch(kGroup);
        bool ok = told && watch.integerForKey("dbNewTraining") == 0 && !watch.objectForKey("lastAppTypeSync");
        watch.setInteger(2, "dbNewTraining");
        watch.setObject(Value::Array{"", "", "1:2", "", ""}, "exportDBs");
        ok = watch.synchronize() && ok;
        _exit(ok ? 0 : 1);
    }
    close(go[0]);
    group.setObject("iOS", "lastAppTypeSync");   // pending, not yet in the file
    ASSERT_EQ(1, write(go[1], "g", 1));
    close(go[1]);
    const int status = waitForChild(child, "the other process writing the group's defaults");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));

    // Reading sees the other process's keys at once, and our pending write stays on top.
    EXPECT_EQ(2, group.integerForKey("dbNewTraining"));
    EXPECT_EQ(std::optional<std::string>("iOS"), group.stringForKey("lastAppTypeSync"));
    EXPECT_EQ((Value::Array{1, 1, 1, 1, 1}), group.arrayForKey("days"));

    group.setInteger(-1, "dbNewTraining");
    ASSERT_TRUE(group.synchronize());
    const auto onDisk = PropertyList::fromFile(group.filePath());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(Value(-1), *onDisk->get("dbNewTraining"));
    EXPECT_EQ(Value("iOS"), *onDisk->get("lastAppTypeSync"));
    EXPECT_EQ(Value("1:2"), onDisk->get("exportDBs")->at(2));
    EXPECT_EQ(Value(1), onDisk->get("days")->at(0));
}

TEST_F(NSUserDefaultsTest, SynchronizeReloadsAFileReplacedByAnother)
{
    NSUserDefaults group(kGroup);
    group.setObject("iOS", "lastAppTypeSync");
    ASSERT_TRUE(group.synchronize());
    ASSERT_TRUE(PropertyList::write(Value::Dictionary{{"lastAppTypeSync", "watchOS"}, {"soundOn", false}}, group.filePath()));
    ASSERT_TRUE(group.synchronize());
    EXPECT_EQ(std::optional<std::string>("watchOS"), group.stringForKey("lastAppTypeSync"));
    EXPECT_EQ(Value(false), group.objectForKey("soundOn"));

    fs::remove(group.filePath());
    EXPECT_FALSE(group.objectForKey("soundOn"));
}

TEST_F(NSUserDefaultsTest, RegisteredDefaultsAnswerOnlyForAbsentKeys)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->registerDefaults({{"soundOn", true}, {"dbVersion", 1}});
    defaults->setInteger(2, "dbVersion");
    EXPECT_TRUE(defaults->boolForKey("soundOn"));
    EXPECT_EQ(2, defaults->integerForKey("dbVersion"));
    defaults->removeObjectForKey("dbVersion");
    EXPECT_EQ(1, defaults->integerForKey("dbVersion"));
    EXPECT_TRUE(NSUserDefaults(kGroup).boolForKey("soundOn"));
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_FALSE(PropertyList::fromFile(defaults->filePath())->get("soundOn")) << "registered defaults are never written";
    EXPECT_EQ((Value::Dictionary{{"dbVersion", 1}, {"soundOn", true}}), defaults->dictionaryRepresentation());
}

TEST_F(NSUserDefaultsTest, ANullInsideAValueIsRefused)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    try {
        defaults->setObject(Value::Array{1, Value()}, "days");
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(NSInvalidArgumentException, e.name());
    }
    EXPECT_FALSE(defaults->objectForKey("days"));
}

// Every write tried tells the stores' listener how it went, with the file and, when it failed, the
// system's error under the failure; a synchronize with nothing to write tells nothing. A write that
// fails fills the caller's error and keeps its changes pending for the next write that works.
TEST_F(NSUserDefaultsTest, EveryWriteTriedIsReportedWithTheFileAndTheSystemsError)
{
    using Heard = WriteReports::Heard;
    WriteReports reports;
    auto defaults = NSUserDefaults::standardUserDefaults();
    const fs::path file = defaults->filePath();
    defaults->setInteger(1, "version");
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, 0}}));
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(reports.take(), std::vector<Heard>{}) << "nothing to write";

    // A file stands where the folder was.
    const fs::path aside = dataFolder() / "Preferences.aside";
    fs::rename(file.parent_path(), aside);
    writeFile(file.parent_path(), "not a folder");
    defaults->setInteger(2, "version");
    NSError why;
    EXPECT_FALSE(defaults->synchronizeNow(&why));
    EXPECT_EQ(WriteReports::posixErrorOf(why), ENOTDIR);
    EXPECT_EQ(why.userInfo[NSFilePathErrorKey], Value(file.string()));
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, ENOTDIR}, {file, ENOTDIR}}));
    EXPECT_EQ(defaults->objectForKey("version"), Value(2));

    fs::remove(file.parent_path());
    fs::rename(aside, file.parent_path());
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, 0}}));
    EXPECT_EQ(Value(2), *PropertyList::fromFile(file)->get("version"));
}

// A write gathered in a step is reported when the step's end makes it, failed or not; synchronizeNow
// writes and reports at once, and leaves the step nothing more to write of that file.
TEST_F(NSUserDefaultsTest, AGatheredWriteIsReportedWhenTheStepsEndMakesIt)
{
    using Heard = WriteReports::Heard;
    WriteReports reports;
    auto defaults = NSUserDefaults::standardUserDefaults();
    NSUserDefaults group(kGroup);
    const fs::path container = Environment::appGroupFolder(kGroup);
    fs::remove_all(container);
    writeFile(container, "not a folder");
    {
        WriteGathering step;
        defaults->setInteger(1, "version");
        EXPECT_TRUE(defaults->synchronize());
        group.setInteger(2, "day");
        EXPECT_TRUE(group.synchronize()) << "gathered: answered before it is tried";
        EXPECT_EQ(reports.take(), std::vector<Heard>{});
        defaults->setInteger(3, "version");
        EXPECT_TRUE(defaults->synchronizeNow());
        EXPECT_EQ(reports.take(), (std::vector<Heard>{{defaults->filePath(), 0}}));
    }
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{group.filePath(), ENOTDIR}}));
    EXPECT_EQ(Value(3), *PropertyList::fromFile(defaults->filePath())->get("version"));
    fs::remove(container);
}

// What the file holds under a key: not this process's pending changes nor the registered defaults, and
// what another writer put there.
TEST_F(NSUserDefaultsTest, PersistedObjectsAreWhatTheFileHolds)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->registerDefaults({{"soundOn", true}});
    defaults->setInteger(1, "version");
    ASSERT_TRUE(defaults->synchronize());
    defaults->setInteger(2, "version");
    defaults->setBool(true, "new");
    EXPECT_EQ(defaults->persistedObjectForKey("version"), Value(1));
    EXPECT_EQ(defaults->persistedObjectForKey("new"), std::nullopt);
    EXPECT_EQ(defaults->persistedObjectForKey("soundOn"), std::nullopt);

    ASSERT_TRUE(PropertyList::write(Value::Dictionary{{"version", 7}}, defaults->filePath()));
    EXPECT_EQ(defaults->persistedObjectForKey("version"), Value(7));
    EXPECT_EQ(defaults->objectForKey("version"), Value(2)) << "the pending change stays on top";
}

}  // namespace
