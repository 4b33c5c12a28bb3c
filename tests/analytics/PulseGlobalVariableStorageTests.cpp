/*
 * Checks the shared settings store: its defaults and reset, how the API key is trimmed and logged,
 * origin sets, the cookie map's limits, and the two map files kept for each API key. Each test
 * takes the instance from sharedInstance(); restart() rebuilds the environment on the same data
 * folder, so only what an earlier instance wrote to disk comes back. The map files are named after
 * the key's hash, so setApiKey must come before any check of stored maps.
 */
#include "analytics/PulseGlobalVariableStorage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/PulseUtil.h"
#include "platform/foundation/BackupExclusion.h"
#include "tests/analytics/AnalyticsTestSupport.h"

namespace {

namespace fs = std::filesystem;

class PulseGlobalVariableStorageTest : public TrxTest {
protected:
    static Value::Data bytes(const std::string& text) { return Value::Data(text.begin(), text.end()); }

    // Ends this process's state and starts the next one on the same data folder.
    void restart()
    {
        Environment::resetAll();
        // The folder is set again after the reset so that the next store looks where the previous
        // one saved its files.
        Environment::setDataFolder(dataFolder());
    }
};

TEST_F(PulseGlobalVariableStorageTest, DefaultsOfAFreshStorage)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    EXPECT_EQ(settings->appVersion(), "1");
    EXPECT_EQ(settings->pauseSecondsBeforeStartingNewSession(), 10);
    EXPECT_TRUE(settings->sessionReportsOnCloseEnabled());
    EXPECT_TRUE(settings->sessionReportsOnPauseEnabled());
    EXPECT_FALSE(settings->backgroundSessionEnabled());
    EXPECT_FALSE(settings->crashReportingEnabled());
    EXPECT_TRUE(settings->eventLoggingEnabled());
    EXPECT_EQ(settings->age(), -1);
    EXPECT_FALSE(settings->gender());
    EXPECT_FALSE(settings->startSessionCalled());
    EXPECT_EQ(settings->pulseCrashReporter(), nullptr);
    settings->setStartSessionCalled(true);
    // cleanup() discards the instance: the flag set just before is false on the one that
    // sharedInstance() returns next.
    PulseGlobalVariableStorage::cleanup();
    EXPECT_FALSE(PulseGlobalVariableStorage::sharedInstance()->startSessionCalled());
}

TEST_F(PulseGlobalVariableStorageTest, OnlyBlanksAreRemovedFromTheApiKeyAndTheLogShowsItMasked)
{
    struct Case {
        const char* name;
        const char* given;
        const char* kept;
    };
    // Only the space character goes, wherever it sits: "  QW7R T2KM  " keeps eight characters,
    // while a tab or a line break stays in the key.
    const Case cases[] = {
        {"blanks around and inside", "  QW7R T2KM  ", "QW7RT2KM"},
        {"a tab stays", "QW7R\tT2KM", "QW7R\tT2KM"},
        {"a line break stays", "QW7R\nT2KM ", "QW7R\nT2KM"},
    };
    // The log level is raised before any capture so that the checks below can find the store's
    // messages.
    PulseUtil::setLogLevel(2);
    for (const Case& c : cases) {
        LogCapture log;
        auto settings = PulseGlobalVariableStorage::sharedInstance();
        settings->setApiKey(c.given);
        EXPECT_EQ(settings->apiKey(), c.kept) << "case " << c.name;
        // All three keys share their first four characters, so one masked line fits every case;
        // the next check makes sure the whole kept key never reaches the log.
        EXPECT_TRUE(log.contains("Pulse: Trim white space and use apiKey[QW7R…]")) << "case " << c.name;
        EXPECT_FALSE(log.contains(c.kept)) << "case " << c.name;
    }
}

TEST_F(PulseGlobalVariableStorageTest, OriginSetsHoldAtMostNineParametersAndOneSetPerName)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    std::map<std::string, std::string> nine, ten;
    // nine holds p0 to p8; ten is a copy with p9 added, so it is the first map over the limit.
    for (int i = 0; i < 9; ++i) nine["p" + std::to_string(i)] = "v";
    ten = nine;
    ten["p9"] = "v";
    PulseUtil::setLogLevel(2);
    LogCapture log;
    settings->recordOrigin("newsletter", "1.0", nine);
    settings->recordOrigin("banner", "2.0", ten);
    EXPECT_TRUE(log.contains("Attempting to record more than 10 parameters for orgin set with name: banner"));
    settings->recordOrigin("", "1.0", {});
    EXPECT_TRUE(log.contains("Not logging Event eventName[] due to invalid eventName"));
    // A repeated name replaces the earlier set, and a caller's own pulseOriginVersion parameter
    // wins over the version argument, as "mine" shows below.
    settings->recordOrigin("banner", "2.0", {{"pulseOriginVersion", "mine"}});
    settings->recordOrigin("newsletter", "1.1", {});

    const std::vector<PulseOriginSet> sets = settings->originSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], (PulseOriginSet{"banner", {{"pulseOriginVersion", "mine"}}}));
    EXPECT_EQ(sets[1], (PulseOriginSet{"newsletter", {{"pulseOriginVersion", "1.1"}}}));
}

TEST_F(PulseGlobalVariableStorageTest, CookieUpdatesFollowTheirRules)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    // The value comes first and the cookie's key second; the call returns true when it changed the
    // map and false when that value was already there.
    EXPECT_TRUE(settings->updateIfChangedCookieValue(bytes("v1"), bytes("k")));
    EXPECT_FALSE(settings->updateIfChangedCookieValue(bytes("v1"), bytes("k"))) << "unchanged";
    EXPECT_TRUE(settings->updateIfChangedCookieValue(bytes("v2"), bytes("k")));
    EXPECT_TRUE(settings->updateIfChangedCookieValue({}, bytes("k"))) << "an empty value removes";
    EXPECT_TRUE(settings->persistentCookiesMap().empty());

    // The map takes 1000 keys; a new key past that is refused, while a change to a key it already
    // holds still goes through and the size stays 1000.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(settings->updateIfChangedCookieValue(bytes("v"), bytes(std::to_string(i))));
    EXPECT_FALSE(settings->updateIfChangedCookieValue(bytes("v"), bytes("one more")));
    EXPECT_TRUE(settings->updateIfChangedCookieValue(bytes("changed"), bytes("7")));
    EXPECT_EQ(settings->persistentCookiesMap().size(), 1000u);
}

TEST_F(PulseGlobalVariableStorageTest, AFreshInstallMakesBothMapFilesHoldingAnEmptyDictionary)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    settings->setApiKey("QW7PE9TMF1XXZQ7FJX8D");
    const std::string hash = std::to_string(PulseUtil::stringHash("QW7PE9TMF1XXZQ7FJX8D"));
    const std::string folder = PulseUtil::filePathDirectory();
    for (const char* name : {"pulsePropertiesData", "pulseCkData"}) {
        // For example, the cookie map's file is the folder, then "/.pulseCkData", the key's hash
        // and "_140.archive".
        const std::string path = folder + "/." + name + hash + "_140.archive";
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(PulseUtil::safeUnarchivePropertyListWithFile(path), Value::dictionary()) << path;
        EXPECT_EQ(BackupExclusion::isExcluded(path), std::optional<bool>(true));
    }
    EXPECT_EQ(settings->persistentGlobalsFilePath(), folder + "/.pulsePropertiesData" + hash + "_140.archive");
}

TEST_F(PulseGlobalVariableStorageTest, SavedMapsComeBackInTheNextProcessForTheSameKeyOnly)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    settings->setApiKey("KEYONE");
    settings->setPersistentGlobal("digest of key", "digest of value");
    // The cookie key holds a zero byte and a 0xff byte, so the saved file has to carry raw bytes,
    // not text.
    ASSERT_TRUE(settings->updateIfChangedCookieValue(bytes("value"), Value::Data{0x00, 0xff, 0x10}));
    settings->savePersistentGlobalsToDisk();

    restart();
    settings = PulseGlobalVariableStorage::sharedInstance();
    // Under KEYTWO the store reads that key's own files, which none of the earlier steps wrote.
    settings->setApiKey("KEYTWO");
    EXPECT_TRUE(settings->persistentGlobalsMap().empty()) << "another key has files of its own";
    settings->setApiKey("KEYONE");
    EXPECT_EQ(settings->persistentGlobal("digest of key"), "digest of value");
    EXPECT_EQ(settings->persistentCookiesMap(), (PulseCookieMap{{Value::Data{0x00, 0xff, 0x10}, bytes("value")}}));
}

TEST_F(PulseGlobalVariableStorageTest, ATruncatedMapFileIsDeletedAndTheMapStartsEmpty)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    settings->setApiKey("KEYONE");
    settings->setPersistentGlobal("k", "v");
    settings->savePersistentGlobalsToDisk();
    const std::string path = *settings->persistentGlobalsFilePath();
    // Cutting ten bytes off the end leaves a file that the next load cannot read back.
    fs::resize_file(path, fs::file_size(path) - 10);

    restart();
    settings = PulseGlobalVariableStorage::sharedInstance();
    settings->setApiKey("KEYONE");
    EXPECT_TRUE(settings->persistentGlobalsMap().empty());
    EXPECT_FALSE(fs::exists(path)) << "deleted on load";
    settings->savePersistentGlobalsToDisk();
    EXPECT_EQ(PulseUtil::safeUnarchivePropertyListWithFile(path), Value::dictionary()) << "written afresh";
}

}  // namespace
