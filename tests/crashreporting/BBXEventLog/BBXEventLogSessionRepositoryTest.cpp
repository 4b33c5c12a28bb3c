/*
 * Exercises the event-log session repository against real folders under the test's data folder,
 * where logs live at v1/<state>/<time>_<session>/<time>_<fragment>/<priority>.log. Each test lays
 * out files with touch and folder, calls the repository, then compares tree() with the set of
 * relative paths that must remain. The tests cover path building, listings, prep directories,
 * removal that prunes emptied parents, and a clean-up pass that spares one fragment. SetUp sets
 * root and builds the repository over it, so every helper and test relies on it having run first.
 */
#include "crashreporting/BBXEventLog/BBXEventLogSessionRepository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Repository = BBXEventLogSessionRepository;

// Fixture giving each test its own repository object rooted at the analytics folder of the test's
// data folder.
class BBXEventLogSessionRepositoryTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        root = dataFolder() / "analytics";
        repository = std::make_unique<Repository>(root);
    }

    // Makes a file (and its folders) relative to the root.
    void touch(const std::string& relative)
    {
        // create_directories makes every missing ancestor, so deep paths can be touched in one
        // call; the one byte written next keeps the file nonempty.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
    void folder(const std::string& relative) { fs::create_directories(root / relative); }

    // Every item under the root, relative to it.
    std::set<std::string> tree() const
    {
        std::set<std::string> items;
        // A missing root yields an empty set, because recursive_directory_iterator throws on a
        // path that does not exist.
        if (!fs::exists(root)) return items;
        // Directories are listed as well as files, so a kept empty directory appears as its own
        // entry; relative() strips the root, turning root/v1/ACTIVE into v1/ACTIVE.
        for (const auto& entry : fs::recursive_directory_iterator(root)) items.insert(fs::relative(entry.path(), root).string());
        return items;
    }

    fs::path root;
    std::unique_ptr<Repository> repository;
};

TEST_F(BBXEventLogSessionRepositoryTest, LogFilesLiveInStateSessionAndFragmentDirectories)
{
    // Session and fragment names follow their start times in milliseconds, and the last argument
    // is the priority, so 1 gives 1.log.
    auto file = repository->eventLogFileURLForStateName("ACTIVE", "SESSION", 1393837200000, "FRAGMENT", 1393837260000, 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, root / "v1/ACTIVE/1393837200000_SESSION/1393837260000_FRAGMENT/1.log");
    EXPECT_TRUE(fs::is_directory(file->parent_path()));
    EXPECT_FALSE(fs::exists(*file)) << "the file itself is not made";
    // Priority 3 is outside the 0 to 2 range accepted in FileNamesGiveTheirPriority, so no path
    // comes back.
    EXPECT_FALSE(repository->eventLogFileURLForStateName("ACTIVE", "SESSION", 1, "FRAGMENT", 2, 3));

    // Each static helper climbs one level: from log file to fragment, from fragment to session,
    // from session to state directory.
    EXPECT_EQ(Repository::sessionFragmentDirectoryURLForLogFileURL(*file), file->parent_path());
    EXPECT_EQ(Repository::sessionDirectoryURLForSessionFragmentDirectoryURL(file->parent_path()), file->parent_path().parent_path());
    EXPECT_EQ(Repository::stateDirectoryURLForSessionDirectoryURL(file->parent_path().parent_path()), root / "v1/ACTIVE");

    // A file standing where a directory belongs makes way.
    touch("v1/PACKAGED");
    // touch left a one-byte file at v1/PACKAGED, so asking for the state directory must replace
    // that file with a directory.
    auto state = repository->stateDirectoryURLForStateName("PACKAGED");
    ASSERT_TRUE(state);
    EXPECT_TRUE(fs::is_directory(*state));
}

TEST_F(BBXEventLogSessionRepositoryTest, FileNamesGiveTheirPriority)
{
    struct Case {
        const char* name;
        int64_t priority;
    };
    // Only priorities 0 to 2 are recognised, with at most one .zip after .log; every other name,
    // the empty one included, maps to -1.
    const Case cases[] = {
        {"0.log", 0}, {"1.log", 1}, {"2.log", 2}, {"0.log.zip", 0}, {"2.log.zip", 2},
        {"3.log", -1}, {"0.txt", -1}, {"0", -1}, {"0.log.zip.zip", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Repository::priorityForEventLogFileWithName(c.name), c.priority) << "case " << c.name;
    EXPECT_EQ(Repository::activeEventLogFileNameForPriority(0), "0.log");
    EXPECT_EQ(Repository::activeEventLogFileNameForPriority(2), "2.log");
    // An out-of-range priority gives no name at all rather than a guessed one.
    EXPECT_FALSE(Repository::activeEventLogFileNameForPriority(3));
}

TEST_F(BBXEventLogSessionRepositoryTest, ListingsShowDirectoriesAndLogFilesButNothingHidden)
{
    // The fragment gets two log files plus items that listings must skip: another extension and a
    // dot-prefixed log, and in the session a stray file and a hidden folder.
    touch("v1/ACTIVE/1_S/2_F/0.log");
    touch("v1/ACTIVE/1_S/2_F/1.log");
    touch("v1/ACTIVE/1_S/2_F/notes.txt");
    touch("v1/ACTIVE/1_S/2_F/.2.log");
    touch("v1/ACTIVE/1_S/stray");
    folder("v1/ACTIVE/1_S/.hidden");
    touch("v1/PACKAGED/1_S/3_G/0.log.zip");
    // Session 0_R sorts before 1_S, which checks that the session listing comes back ordered.
    touch("v1/ACTIVE/0_R/5_H/2.log");

    auto sessions = repository->sessionDirectoryURLsForStateName("ACTIVE");
    ASSERT_TRUE(sessions);
    // The stray file and the .hidden folder under 1_S are not sessions, so only the two
    // directories are listed.
    EXPECT_EQ(*sessions, (Repository::Paths{root / "v1/ACTIVE/0_R", root / "v1/ACTIVE/1_S"}));
    auto fragments = repository->sessionFragmentDirectoryURLsForSessionDirectory(root / "v1/ACTIVE/1_S");
    ASSERT_TRUE(fragments);
    EXPECT_EQ(*fragments, (Repository::Paths{root / "v1/ACTIVE/1_S/2_F"}));
    auto logs = repository->logFileURLsForSessionFragmentDirectory(root / "v1/ACTIVE/1_S/2_F");
    ASSERT_TRUE(logs);
    // notes.txt and the dot-prefixed .2.log are left out; only visible .log files count.
    EXPECT_EQ(*logs, (Repository::Paths{root / "v1/ACTIVE/1_S/2_F/0.log", root / "v1/ACTIVE/1_S/2_F/1.log"}));

    // The walk crosses every state and gathers both .log and .log.zip files, in path order.
    auto all = repository->logFileURLsForAllStates();
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (Repository::Paths{root / "v1/ACTIVE/0_R/5_H/2.log", root / "v1/ACTIVE/1_S/2_F/0.log",
                                       root / "v1/ACTIVE/1_S/2_F/1.log", root / "v1/PACKAGED/1_S/3_G/0.log.zip"}));

    // Listing a state that is not there makes it.
    fs::remove_all(root / "v1/PACKAGED");
    // The PACKAGED state was just removed, so the listing makes the directory again and reports it
    // empty instead of failing.
    auto none = repository->sessionDirectoryURLsForStateName("PACKAGED");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(fs::is_directory(root / "v1/PACKAGED"));

    NSError error;
    // A missing session directory is not made on demand: the call fails and fills the error with
    // the Cocoa error domain.
    EXPECT_FALSE(repository->sessionFragmentDirectoryURLsForSessionDirectory(root / "v1/ACTIVE/missing", &error));
    EXPECT_EQ(error.domain, NSCocoaErrorDomain);
}

TEST_F(BBXEventLogSessionRepositoryTest, APackagedFragmentIsBuiltInAPrepDirectory)
{
    touch("v1/ACTIVE/1_S/2_F/0.log");
    // The prep directory sits under the target state, reuses the source's session and fragment
    // names, and adds a .prep suffix.
    auto prep = repository->prepSessionFragmentDirectoryURLForStateName("PACKAGED", root / "v1/ACTIVE/1_S/2_F");
    ASSERT_TRUE(prep);
    EXPECT_EQ(*prep, root / "v1/PACKAGED/1_S/2_F.prep");
    EXPECT_TRUE(fs::is_directory(*prep));
    EXPECT_TRUE(Repository::isPrepDirectoryURL(*prep));
    EXPECT_FALSE(Repository::isPrepDirectoryURL(root / "v1/ACTIVE/1_S/2_F"));
    // The prep name is the directory name with .prep appended, kept in the same parent.
    EXPECT_EQ(Repository::prepDirectoryForDirectoryURL(root / "v1/ACTIVE/1_S/2_F"), root / "v1/ACTIVE/1_S/2_F.prep");

    touch("v1/PACKAGED/1_S/2_F.prep/0.log.zip");
    // A stale 2_F already exists next to the prep, so finishing must replace its content instead
    // of merging with it.
    touch("v1/PACKAGED/1_S/2_F/old.zip");   // a leftover of the same name is replaced
    // Finishing moves 2_F.prep onto 2_F, leaving only the packaged log and no prep directory.
    auto done = repository->removePrepStatusFromSessionFragmentDirectoryURL(*prep);
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, root / "v1/PACKAGED/1_S/2_F");
    EXPECT_TRUE(fs::exists(root / "v1/PACKAGED/1_S/2_F/0.log.zip"));
    EXPECT_FALSE(fs::exists(root / "v1/PACKAGED/1_S/2_F/old.zip"));
    EXPECT_FALSE(fs::exists(*prep));

    // Malformed arguments fail and leave the error alone.
    NSError untouched{"untouched", 7, {}};
    // The first path has no .prep suffix and the second is a bare two-part relative path; both
    // calls fail without writing to the error.
    EXPECT_FALSE(repository->removePrepStatusFromSessionFragmentDirectoryURL(root / "v1/PACKAGED/1_S/2_F", &untouched));
    EXPECT_FALSE(repository->prepSessionFragmentDirectoryURLForStateName("PACKAGED", "a/b", &untouched));
    // The whole error is compared, so domain, code and user info must all keep their starting
    // values.
    EXPECT_EQ(untouched, (NSError{"untouched", 7, {}}));

    // An interrupted packaging leaves a prep directory; the purge removes it and nothing else.
    touch("v1/PACKAGED/1_S/4_G.prep/0.log.zip");
    touch("v1/PACKAGED/3_T/5_H.prep/1.log.zip");
    // Both prep directories go, yet the now-empty 3_T session stays; the finished 2_F fragment and
    // the ACTIVE tree are kept untouched.
    ASSERT_TRUE(repository->purgePrepSessionFragmentDirectoriesForStateName("PACKAGED"));
    EXPECT_EQ(tree(), (std::set<std::string>{"v1", "v1/ACTIVE", "v1/ACTIVE/1_S", "v1/ACTIVE/1_S/2_F", "v1/ACTIVE/1_S/2_F/0.log",
                                             "v1/PACKAGED", "v1/PACKAGED/1_S", "v1/PACKAGED/1_S/2_F",
                                             "v1/PACKAGED/1_S/2_F/0.log.zip", "v1/PACKAGED/3_T"}));
}

TEST_F(BBXEventLogSessionRepositoryTest, RemovingTheLastItemRemovesTheParentsItEmpties)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string remove;   // a log file, or a fragment directory
        std::set<std::string> left;
    };
    // Removal climbs upward, deleting each fragment, session and state directory it leaves empty,
    // but v1 always remains.
    const Case cases[] = {
        {"the last fragment of the last session", {"v1/PACKAGED/1_S/2_F/0.log.zip"}, "v1/PACKAGED/1_S/2_F", {"v1"}},
        {"one of two fragments",
         {"v1/PACKAGED/1_S/2_F/0.log.zip", "v1/PACKAGED/1_S/3_G/0.log.zip"},
         "v1/PACKAGED/1_S/2_F",
         {"v1", "v1/PACKAGED", "v1/PACKAGED/1_S", "v1/PACKAGED/1_S/3_G", "v1/PACKAGED/1_S/3_G/0.log.zip"}},
        {"the last fragment of one of two sessions",
         {"v1/PACKAGED/1_S/2_F/0.log.zip", "v1/PACKAGED/4_T/5_H/1.log.zip"},
         "v1/PACKAGED/1_S/2_F",
         {"v1", "v1/PACKAGED", "v1/PACKAGED/4_T", "v1/PACKAGED/4_T/5_H", "v1/PACKAGED/4_T/5_H/1.log.zip"}},
        {"the last log file", {"v1/PACKAGED/1_S/2_F/0.log.zip"}, "v1/PACKAGED/1_S/2_F/0.log.zip", {"v1"}},
        {"one of two log files",
         {"v1/PACKAGED/1_S/2_F/0.log.zip", "v1/PACKAGED/1_S/2_F/1.log.zip"},
         "v1/PACKAGED/1_S/2_F/1.log.zip",
         {"v1", "v1/PACKAGED", "v1/PACKAGED/1_S", "v1/PACKAGED/1_S/2_F", "v1/PACKAGED/1_S/2_F/0.log.zip"}},
    };
    for (const auto& c : cases) {
        // Wiping the root before each case keeps one case's files from leaking into the next.
        fs::remove_all(root);
        for (const auto& file : c.files) touch(file);
        const fs::path target = root / c.remove;
        // The kind of target on disk picks the call, so each case exercises one removal path.
        const bool removed = fs::is_directory(target) ? repository->removeSessionFragmentDirectory(target)
                                                      : repository->removeLogFile(target);
        EXPECT_TRUE(removed) << "case " << c.name;
        EXPECT_EQ(tree(), c.left) << "case " << c.name;
    }
    NSError error;
    // Neither the file nor its parents exist, so removal fails with a Cocoa-domain error instead
    // of passing as a no-op.
    EXPECT_FALSE(repository->removeLogFile(root / "v1/PACKAGED/9_X/9_Y/0.log.zip", &error));
    EXPECT_EQ(error.domain, NSCocoaErrorDomain);
}

TEST_F(BBXEventLogSessionRepositoryTest, CleanUpKeepsOnlyLogFilesInFragmentsAndTheCurrentFragment)
{
    struct Item {
        const char* path;
        bool directory;
        bool kept;
    };
    // Each item records whether clean-up must keep it; the trailing comments give the reason for
    // each one deleted.
    const Item items[] = {
        {"v1/ACTIVE/1_S/2_F/0.log", false, true},
        {"v1/ACTIVE/1_S/2_F/1.log", false, true},
        {"v1/ACTIVE/1_S/2_F/notes.txt", false, false},          // another extension inside a fragment
        {"v1/ACTIVE/1_S/2_F/folder.log", true, false},         // a directory is no log file
        {"v1/ACTIVE/1_S/3_G/other.txt", false, false},         // a fragment holding no log file goes whole
        {"v1/ACTIVE/1_S/stray", false, false},                  // a stray file in a session directory
        {"v1/ACTIVE/4_T/5_CURRENT", true, true},                // the fragment being written, empty
        {"v1/ACTIVE/6_U", true, false},                         // an empty session
        {"v1/ACTIVE/stray.log", false, false},                  // a file where sessions belong
        {"v1/PACKAGED/1_S/7_H/0.log.zip", false, true},
        {"v1/PACKAGED/8_V/9_W", true, false},                  // an empty fragment, its session with it
        {"v1/UNKNOWN/1_S/2_F/0.log", false, false},            // any directory but the two states
        {"v1/loose.zip", false, false},
    };
    for (const auto& item : items) {
        if (item.directory) folder(item.path);
        else touch(item.path);
    }
    // The current fragment is given with a trailing slash and must still be recognised; without
    // it, the empty 5_CURRENT would go like the empty 9_W.
    ASSERT_TRUE(repository->cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(root / "v1/ACTIVE/4_T/5_CURRENT/"));
    const std::set<std::string> left = tree();
    // The per-item check names the item that went wrong, while the full-set check below also
    // catches anything left over or created.
    for (const auto& item : items) EXPECT_EQ(left.contains(item.path), item.kept) << "item " << item.path;
    // 3_G, 6_U and 8_V vanish entirely, while sessions 1_S and 4_T survive because each still
    // holds a kept fragment.
    EXPECT_EQ(left, (std::set<std::string>{"v1", "v1/ACTIVE", "v1/ACTIVE/1_S", "v1/ACTIVE/1_S/2_F", "v1/ACTIVE/1_S/2_F/0.log",
                                           "v1/ACTIVE/1_S/2_F/1.log", "v1/ACTIVE/4_T", "v1/ACTIVE/4_T/5_CURRENT", "v1/PACKAGED",
                                           "v1/PACKAGED/1_S", "v1/PACKAGED/1_S/7_H", "v1/PACKAGED/1_S/7_H/0.log.zip"}));

    // Without a current fragment an empty tree keeps only v1.
    ASSERT_TRUE(repository->cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(std::nullopt));
    // Deleting v1 outright checks that clean-up recreates the versioned folder rather than failing
    // on its absence.
    fs::remove_all(root / "v1");
    ASSERT_TRUE(repository->cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(std::nullopt));
    EXPECT_EQ(tree(), (std::set<std::string>{"v1"}));
}

}  // namespace
