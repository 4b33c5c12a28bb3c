/*
 * Tests bundle resource lookup, the info dictionary, localized strings, the strings-file parser,
 * locale detection from environment variables and the documents directory, against a fixture
 * bundle folder. The fixture points Environment at foundation/Bundle under TREVANOLIX_TEST_DATA or
 * tests/data, and captures log output for each test. LocaleVariables clears the four locale
 * variables on construction and restores them on destruction, so each test sets LANG, LC_ALL or
 * LANGUAGE itself.
 */
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets the locale variables for one test and puts the old ones back.
class LocaleVariables {
public:
    // Each value is saved before it is unset, with nullopt marking one that was absent, so the
    // destructor can tell unset from empty.
    LocaleVariables()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    // Variables that were absent are removed again rather than set to empty.
    ~LocaleVariables()
    {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void set(const char* name, const char* value) { setenv(name, value, 1); }
    void clear()
    {
        for (const char* name : kNames) unsetenv(name);
    }

private:
    // The same set is saved, restored and cleared.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class NSBundleTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        const char* data = std::getenv("TREVANOLIX_TEST_DATA");
        fixture_ = fs::path(data ? data : "tests/data") / "foundation/Bundle";
        Environment::setBundleFolder(fixture_);
        // Logs are captured only after the bundle folder is set. TearDown drops the capture before
        // the base class tears down.
        log_.emplace();
    }
    void TearDown() override
    {
        log_.reset();
        TrxTest::TearDown();
    }

    // Defaults to an empty value and an empty table. A key found nowhere comes back as itself.
    std::string localized(const char* key, const char* value = "", const char* table = "")
    {
        return NSBundle::mainBundle()->localizedStringForKey(key, value, table);
    }

    fs::path fixture_;
    // As a member, this is built with the fixture before SetUp, so the variables are cleared for
    // the whole test and restored after TearDown.
    LocaleVariables locale_;
    std::optional<LogCapture> log_;
};

TEST_F(NSBundleTest, ResourcesAreFoundAtTheTopAndInTheLanguageFolders)
{
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(fixture_, bundle->bundlePath());
    EXPECT_EQ((fixture_ / "Sets.plist").string(), bundle->pathForResource("Sets", "plist"));
    // The extension may carry its dot or be folded into the name. A missing file or an empty name
    // gives an empty string.
    EXPECT_EQ((fixture_ / "Sets.plist").string(), bundle->pathForResource("Sets", ".plist"));
    EXPECT_EQ((fixture_ / "Sets.plist").string(), bundle->pathForResource("Sets.plist", ""));
    EXPECT_EQ("file://" + (fixture_ / "Sets.plist").string(), bundle->URLForResource("Sets", "plist"));
    EXPECT_EQ("", bundle->pathForResource("Sets", "caf"));
    EXPECT_EQ("", bundle->pathForResource("", "plist"));

    locale_.set("LANG", "de_DE.UTF-8");
    // German finds the de.lproj copy. French has no folder, so lookup falls back to en.lproj.
    EXPECT_EQ((fixture_ / "de.lproj/Picture.txt").string(), bundle->pathForResource("Picture", "txt"));
    locale_.set("LANG", "fr_FR.UTF-8");
    EXPECT_EQ((fixture_ / "en.lproj/Picture.txt").string(), bundle->pathForResource("Picture", "txt"));
    EXPECT_EQ((std::vector<std::string>{"de", "en", "ko", "zh-Hans"}), bundle->localizations());
}

TEST_F(NSBundleTest, InformationPropertyList)
{
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ("org.trevanolix.fixture", bundle->bundleIdentifier());
    ASSERT_TRUE(bundle->objectForInfoDictionaryKey("KitHost"));
    EXPECT_EQ(Value("fixture-key"), *bundle->objectForInfoDictionaryKey("KitHost")->get("APIKey"));
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("Missing"));
    // The fixture's info plist has three top-level keys.
    EXPECT_EQ(3u, bundle->infoDictionary().size());

    // A folder without an info plist gives an empty dictionary and an empty identifier.
    NSBundle empty(fs::path(fixture_) / "en.lproj");
    EXPECT_TRUE(empty.infoDictionary().empty());
    EXPECT_EQ("", empty.bundleIdentifier());
}

struct LookupCase {
    const char* language;   // LANG
    const char* key;
    const char* expected;
};

TEST_F(NSBundleTest, LocalizedStringsFollowTheLanguageWithEnglishAsFallback)
{
    // A regional variant such as de_AT uses the de table. A key absent from every table returns
    // the key itself.
    const LookupCase cases[] = {
        {"de_DE.UTF-8", "week", "Woche"},
        {"de_AT.UTF-8", "back", "Zur\u00fcck"},
        {"de_DE.UTF-8", "only_english", "English only"},   // missing in German: English
        {"fr_FR.UTF-8", "week", "Week"},                   // no French: English
        {"C", "day", "Day"},
        {"ko_KR.UTF-8", "week", "\uc8fc"},                 // a UTF-16 file
        {"de_DE.UTF-8", "no_such_key", "no_such_key"},     // nowhere: the key itself
    };
    for (const auto& c : cases) {
        locale_.set("LANG", c.language);
        EXPECT_EQ(c.expected, localized(c.key)) << c.language << " " << c.key;
    }
    locale_.set("LANG", "en_US.UTF-8");
    // The value argument replaces the key as the fallback. The table argument selects
    // Screens.strings, which Localizable lacks.
    EXPECT_EQ("Fallback", localized("no_such_key", "Fallback"));
    EXPECT_EQ("Statistics", localized("title", "", "Screens"));
    EXPECT_EQ("title", localized("title"));
    EXPECT_EQ("Week", NSLocalizedString("week"));

    // LANGUAGE lists the user's order and wins over LANG.
    locale_.set("LANGUAGE", "ko:de");
    // LANGUAGE lists ko before de, and these lookups follow that list rather than LANG.
    EXPECT_EQ("\uc8fc", localized("week"));
    EXPECT_EQ("Zur\u00fcck", localized("back"));
}

TEST_F(NSBundleTest, TheStringsFormatKeepsEscapesCommentsAndUnquotedWords)
{
    locale_.set("LANG", "en_GB.UTF-8");
    // Escaped quotes and tabs decode, while the doubled backslash leaves a literal backslash
    // before n.
    EXPECT_EQ("Say \"hi\"\tnow\\n", localized("quoted"));
    EXPECT_EQ("caf\u00e9 \u00b7 \U0001F4AA", localized("unicode"));
    EXPECT_EQ("one\ntwo", localized("multiline"));
    EXPECT_EQ("unquoted.value", localized("unquoted_key"));
    // Well-formed tables log nothing.
    EXPECT_TRUE(log_->lines().empty());

    std::string message;
    EXPECT_FALSE(StringsFile::parse("\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", &message));
    EXPECT_EQ("line 3: expected ';' after a value", message);
    EXPECT_FALSE(StringsFile::parse("\"a\" = \"b", &message));
    EXPECT_FALSE(StringsFile::parse("/* open", &message));
    // A key alone stands for key = key, and \101 is an octal escape.
    const auto shorthand = StringsFile::parse("\"same\";\n\"octal\" = \"\\101\";");
    ASSERT_TRUE(shorthand);
    EXPECT_EQ("same", shorthand->at("same"));
    EXPECT_EQ("A", shorthand->at("octal"));
    // An XML property-list dictionary is accepted as a strings table too.
    const auto plist = StringsFile::parse("<?xml version=\"1.0\"?><plist><dict><key>k</key><string>v</string></dict></plist>");
    ASSERT_TRUE(plist);
    EXPECT_EQ("v", plist->at("k"));
}

TEST_F(NSBundleTest, AMalformedTableIsLoggedAndSkipped)
{
    locale_.set("LANG", "zh_CN.UTF-8");
    // The zh-Hans table is malformed, so lookups fall back to English.
    EXPECT_EQ("Week", localized("week"));
    EXPECT_EQ("Day", localized("day"));
    ASSERT_EQ(1u, log_->lines().size()) << "logged once, not at every lookup";
    EXPECT_NE(std::string::npos, log_->lines()[0].find("zh-Hans.lproj/Localizable.strings")) << log_->lines()[0];
}

struct LanguageCase {
    const char* variable;
    const char* value;
    std::vector<std::string> languages;
    const char* country;
};

TEST_F(NSBundleTest, LanguagesAndCountryComeFromTheEnvironment)
{
    // A missing region gives US. zh_CN and zh_TW map to zh-Hans and zh-Hant. Encoding and @
    // modifiers are dropped. C and empty values mean en. LANGUAGE drops regions and repeats, so
    // en_GB:de:en gives en, de.
    const LanguageCase cases[] = {
        {"LANG", "de_DE.UTF-8", {"de"}, "DE"},
        {"LANG", "ko_KR.UTF-8", {"ko"}, "KR"},
        {"LANG", "zh_CN.UTF-8", {"zh-Hans"}, "CN"},
        {"LANG", "zh_TW.UTF-8", {"zh-Hant"}, "TW"},
        {"LANG", "pt_BR.UTF-8@euro", {"pt"}, "BR"},
        {"LANG", "fr", {"fr"}, "US"},
        {"LANG", "C.UTF-8", {"en"}, "US"},
        {"LANG", "", {"en"}, "US"},
        {"LC_ALL", "ru_RU.UTF-8", {"ru"}, "RU"},
        {"LANGUAGE", "en_GB:de:en", {"en", "de"}, "US"},
    };
    for (const auto& c : cases) {
        // Clearing first leaves only the one variable the case sets.
        locale_.clear();
        locale_.set(c.variable, c.value);
        EXPECT_EQ(c.languages, NSLocale::preferredLanguages()) << c.variable << "=" << c.value;
        EXPECT_EQ(c.country, NSLocale::currentLocale().countryCode()) << c.variable << "=" << c.value;
    }
    locale_.clear();
    locale_.set("LANG", "de_DE.UTF-8");
    // LC_ALL takes precedence over LANG for the current locale.
    locale_.set("LC_ALL", "it_CH.UTF-8");
    EXPECT_EQ("it_CH", NSLocale::currentLocale().localeIdentifier());
    EXPECT_EQ("it", NSLocale::currentLocale().languageCode());
}

TEST_F(NSBundleTest, TheDocumentsDirectoryIsInTheDataFolder)
{
    // Exactly one path is returned, under dataFolder(), and the call leaves it existing as a
    // directory.
    const auto paths = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    ASSERT_EQ(1u, paths.size());
    EXPECT_EQ((dataFolder() / "Documents").string(), paths[0]);
    EXPECT_TRUE(fs::is_directory(paths[0]));
    EXPECT_EQ(paths[0], NSDocumentsDirectory());
    EXPECT_EQ((dataFolder() / "Caches").string(), NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true).at(0));
}

}  // namespace
