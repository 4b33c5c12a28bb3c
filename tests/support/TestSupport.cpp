/*
 * SetUp makes a unique temporary folder, resets shared state around it, sets a manual clock and
 * the locale and zone variables; TearDown resets again and removes the folder.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

void TrxTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "trx-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataFolder_ = pattern;
    Environment::resetAll();
    Environment::setDataFolder(dataFolder_);
    if (const char* bundle = std::getenv("TREVANOLIX_BUNDLE_DIR")) Environment::setBundleFolder(bundle);
    Clock::setManual(startDate());
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    setenv("LANG", kLang, 1);
    setenv("TZ", kTimeZone, 1);
}

void TrxTest::TearDown()
{
    Environment::resetAll();
    std::error_code ec;
    // The error_code overload does not throw.
    std::filesystem::remove_all(dataFolder_, ec);
}
