/*
 * Covers where the agent's files live and how its stores behave on bad input: the support folder,
 * archive files that fail to decode, the keyed file cache, the keychain wrapper, the opt-out flag
 * and the shared cloud user ID. Several tests restart the environment over the same data folder to
 * show that a value outlives the process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analytics/PulseFileCache.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseKeychainWrapper.h"
#include "analytics/PulseSharedData.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/BackupExclusion.h"
#include "platform/foundation/NSNumber.h"
#include "tests/analytics/AnalyticsTestSupport.h"

namespace {

namespace fs = std::filesystem;

class PulseStorageTest : public TrxTest {
protected:
    static std::string truncated(const std::string& path)
    {
        // Halving the size cuts the archive mid-stream, so it no longer decodes. The path is
        // returned so that the call can sit inside another.
        const auto size = fs::file_size(path);
        fs::resize_file(path, size / 2);
        return path;
    }
};

TEST_F(PulseStorageTest, TheFilesFolderLiesInApplicationSupportAndIsLeftOutOfBackups)
{
    const std::string folder = PulseUtil::filePathDirectory();
    EXPECT_EQ(folder, (dataFolder() / "Library" / "Application Support" / "PulseFiles").string());
    EXPECT_TRUE(fs::is_directory(folder));
    // The folder is created on first use and marked to be left out of backups.
    EXPECT_EQ(BackupExclusion::isExcluded(folder), std::optional<bool>(true));
    EXPECT_EQ(PulseUtil::oldFilePathDirectoryUptilAgentVersion109(), (dataFolder() / "Library" / "PulseFiles").string());
}

TEST_F(PulseStorageTest, AnUnreadableArchiveIsDeletedAndReported)
{
    const std::string path = PulseUtil::filePathDirectory() + "/.archive";
    ASSERT_TRUE(PulseUtil::archivePropertyListToFile(Value(Value::Dictionary{{"k", Value("v")}}), path));
    EXPECT_EQ(PulseUtil::safeUnarchivePropertyListWithFile(path), Value(Value::Dictionary{{"k", Value("v")}}));

    PulseUtil::setShowErrorInLogEnabled(true);
    PulseUtil::setLogLevel(2);
    LogCapture log;
    // A corrupt archive yields nothing and is deleted, so the next read finds no file.
    EXPECT_FALSE(PulseUtil::safeUnarchivePropertyListWithFile(truncated(path)));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(log.contains("Pulse: Caught Exception in Pulse Analytics Code"));

    EXPECT_FALSE(PulseUtil::safeUnarchivePropertyListWithFile(path)) << "missing";
    EXPECT_FALSE(PulseUtil::safeUnarchivePropertyListWithFile(""));
    ASSERT_TRUE(PulseUtil::archivePropertyListToFile(Value("a text"), path));
    // A text archive read where an object is expected gives null and is deleted as well.
    EXPECT_EQ(PulseUtil::safeUnarchiveObjectWithFile(path), nullptr) << "a value where an object was asked for";
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PulseStorageTest, TheFileCacheKeepsObjectsPerKeyApiKeyAndVersion)
{
    auto cache = PulseFileCache::createInstanceWithApiKey("KEY", "140");
    // The cache is one shared instance: a second create with other arguments returns the first,
    // which keeps KEY and 140.
    EXPECT_EQ(PulseFileCache::createInstanceWithApiKey("OTHER", "1"), cache);
    const std::string folder = PulseUtil::filePathDirectory();
    // Names follow pulseCache_<name>_<key>_<version>.archive; without the version, that part is
    // left empty.
    EXPECT_EQ(cache->createFilePath("ads", true), folder + "/pulseCache_ads_KEY_140.archive");
    EXPECT_EQ(cache->createFilePath("ads", false), folder + "/pulseCache_ads_KEY_.archive");

    EXPECT_EQ(cache->save(NSNumber::numberWithInt(7), "ads"), folder + "/pulseCache_ads_KEY_140.archive");
    auto kept = std::dynamic_pointer_cast<NSNumber>(cache->get("ads"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->intValue(), 7);
    // Passing false looks up the unversioned name, where nothing was saved.
    EXPECT_EQ(cache->get("ads", false), nullptr);
    EXPECT_TRUE(cache->remove("ads"));
    // remove reports whether a file was there: true once, then false.
    EXPECT_FALSE(cache->remove("ads"));
    PulseFileCache::cleanup();
    EXPECT_EQ(PulseFileCache::instance(), nullptr);
}

TEST_F(PulseStorageTest, KeychainValuesAreReplacedInPlaceAndAWrapperNeedsAnIdentifier)
{
    // An empty identifier gives no wrapper; a given one is stored after a fixed prefix.
    EXPECT_EQ(PulseKeychainWrapper::keychainWrapperWithIdentifier(""), nullptr);
    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    ASSERT_TRUE(keychain);
    EXPECT_EQ(keychain->identifier(), std::string("com.trevanolix.Trevanolix") + PulseKeychainIdentifier);

    // An empty key is refused. Setting an existing key replaces its value.
    EXPECT_FALSE(keychain->setString("x", ""));
    EXPECT_TRUE(keychain->setString("first", "k"));
    EXPECT_TRUE(keychain->setString("second", "k"));
    EXPECT_EQ(keychain->stringForKey("k"), "second");
    EXPECT_TRUE(keychain->setObject(Value(NSDate{12.5}), "date"));
    EXPECT_EQ(keychain->objectForKey("date"), Value(NSDate{12.5}));
    // An empty Value is refused.
    EXPECT_FALSE(keychain->setObject(Value(), "date"));
    keychain->removeObjectForKey("k");
    EXPECT_EQ(keychain->stringForKey("k"), std::nullopt);
    EXPECT_EQ(keychain->objectForKey("missing"), std::nullopt);
}

TEST_F(PulseStorageTest, AnUndecodableKeychainValueReadsAsNothingInsteadOfRaising)
{
    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    // A plain string is stored under a key that is read back as an archive; the read logs and
    // yields nothing instead of throwing.
    ASSERT_TRUE(keychain->setString("not an archive", PulseSessionTimestampKey));
    PulseUtil::setLogLevel(2);
    LogCapture log;
    EXPECT_EQ(keychain->objectForKey(PulseSessionTimestampKey), std::nullopt);
    EXPECT_TRUE(log.contains("cannot be decoded"));
}

TEST_F(PulseStorageTest, TheOptOutChoiceOutlivesTheProcessAndTheRetiredEntryGoes)
{
    EXPECT_FALSE(PulseUtil::hasUserOptedOut());
    PulseUtil::setPulseOptOut(true);
    // The environment restarts over the same folder, so the opt-out read afterwards comes from
    // storage.
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    EXPECT_TRUE(PulseUtil::hasUserOptedOut());
    PulseUtil::setPulseOptOut(false);
    EXPECT_FALSE(PulseUtil::hasUserOptedOut());

    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    ASSERT_TRUE(keychain->setString("old", PulseRetiredDataKey));
    PulseUtil::cleanupStoredIdentifierForVendor();
    EXPECT_EQ(keychain->dataForKey(PulseRetiredDataKey), std::nullopt);
}

TEST_F(PulseStorageTest, TheAppCloudUserIdLivesInTheDefaults)
{
    auto shared = PulseSharedData::instance();
    EXPECT_EQ(shared->storedAppCloudUserID(), std::nullopt);
    shared->storeAppCloudUserID("user-7");
    EXPECT_EQ(shared->storedAppCloudUserID(), "user-7");
    // Storing an empty ID clears it, so the read returns nothing.
    shared->storeAppCloudUserID("");
    EXPECT_EQ(shared->storedAppCloudUserID(), std::nullopt);
}

}  // namespace
