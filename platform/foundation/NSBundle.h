#pragma once
// NSBundle: the application's resources, in the bundle folder (Environment::bundleFolder(), the files of
// resources/).
//
// Layout: resources sit at the top of the folder or in "<language>.lproj" sub-folders; "Info.plist" at the
// top is the information property list. Localized strings live in "<language>.lproj/<table>.strings"
// (a top-level "<table>.strings" serves every language). A strings file is either the classic text
// format, UTF-8 (or UTF-16 with a byte-order mark):
//     /* comment */  // comment
//     "key" = "value";
//     "key with \"quotes\"" = "line\nbreak \U00e9";
//     unquoted_key = unquoted.value;
// or an XML/binary property list holding one dictionary of texts.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class NSBundle {
public:
    explicit NSBundle(std::filesystem::path bundlePath);
    NSBundle(const NSBundle&) = delete;
    NSBundle& operator=(const NSBundle&) = delete;

    // The bundle of the program, over Environment::bundleFolder(); made afresh after Environment::resetAll().
    static std::shared_ptr<NSBundle> mainBundle();

    const std::filesystem::path& bundlePath() const { return path_; }

    // The path of the resource "<name>.<type>" (type may be empty when the name carries its extension, and
    // may start with '.'), looked up at the top of the bundle, then in the .lproj folders of the preferred
    // languages, then English, then Base. Empty when there is no such file.
    std::string pathForResource(std::string_view name, std::string_view type) const;
    std::string pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory) const;
    // The same as a "file://" URL text; empty when there is no such file.
    std::string URLForResource(std::string_view name, std::string_view type) const;

    // The information property list; an empty dictionary when the bundle has none.
    Value::Dictionary infoDictionary() const;
    std::optional<Value> objectForInfoDictionaryKey(std::string_view key) const;
    // "CFBundleIdentifier" of the information property list; empty when absent.
    std::string bundleIdentifier() const;

    // The localized text of `key` in `table` ("Localizable" when empty). The key is looked up in the
    // tables of the preferred languages in order, then the development region's ("CFBundleDevelopmentRegion",
    // default "en"), then Base, then the top-level table. When no table has it: `value` when not empty,
    // else the key itself.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {}, std::string_view table = {}) const;

    // The languages for which the bundle has an .lproj folder, sorted.
    std::vector<std::string> localizations() const;

private:
    using StringsTable = std::map<std::string, std::string, std::less<>>;

    std::vector<std::filesystem::path> searchFolders() const;
    const StringsTable& table(const std::filesystem::path& file) const;

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    mutable std::optional<Value::Dictionary> info_;
    mutable std::map<std::filesystem::path, StringsTable> tables_;
};

// The main bundle's localized text for `key` in the default table, with an empty default.
std::string NSLocalizedString(std::string_view key, std::string_view comment = {});

namespace StringsFile {
// Parses a strings file's bytes (either form above). Empty and *errorMessage set ("line N: ...") when the
// text is malformed; a UTF-16 file is read by its byte-order mark.
std::optional<std::map<std::string, std::string, std::less<>>> parse(std::string_view bytes, std::string* errorMessage = nullptr);
}  // namespace StringsFile
