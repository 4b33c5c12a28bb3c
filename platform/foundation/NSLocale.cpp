/*
 * Turns POSIX locale strings from the process environment into NSLocale answers. parsePosix splits
 * a value into a lower-case language and an upper-case country, environmentLocale picks the first
 * of LC_ALL, LC_MESSAGES and LANG that parses to a language, and platformLanguage maps Chinese to
 * a script tag. Every call reads the environment afresh; nothing is cached.
 */
#include "platform/foundation/NSLocale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/foundation/NSString.h"

namespace {

struct PosixLocale {
    std::string language;   // lower case, empty when none
    std::string country;    // upper case, may be empty
};

// "de_DE.UTF-8@euro" → {de, DE}; "C", "POSIX" and empty → no language.
PosixLocale parsePosix(std::string_view value)
{
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return {};
    PosixLocale out;
    // Either separator is accepted, so "pt-BR" and "pt_BR" both give {pt, BR}. An empty, over-long
    // or non-alphabetic language rejects the whole value.
    const size_t separator = value.find_first_of("_-");
    std::string_view language = value.substr(0, separator);
    if (language.empty() || language.size() > 8) return {};
    for (char c : language) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        out.language += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (separator != std::string_view::npos) {
        for (char c : value.substr(separator + 1)) {
            // The country stops at the first other character: "en_US_POSIX" gives country "US".
            if (!std::isalnum(static_cast<unsigned char>(c))) break;
            out.country += char(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, which parsePosix treats as naming no language.
    return value ? value : "";
}

// The first of LC_ALL, LC_MESSAGES, LANG that names a language.
PosixLocale environmentLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const PosixLocale locale = parsePosix(environment(name));
        if (!locale.language.empty()) return locale;
    }
    return {};
}

std::string platformLanguage(const PosixLocale& locale)
{
    if (locale.language == "zh") {
        // Any other Chinese country, or none, gives the simplified script: "zh_CN", "zh_SG" and
        // plain "zh" all give "zh-Hans".
        if (locale.country == "TW" || locale.country == "HK" || locale.country == "MO" || locale.country == "HANT") return "zh-Hant";
        return "zh-Hans";
    }
    return locale.language;
}

}  // namespace

NSLocale::NSLocale(std::string localeIdentifier) : identifier_(std::move(localeIdentifier)) {}

NSLocale NSLocale::currentLocale()
{
    const PosixLocale locale = environmentLocale();
    if (locale.language.empty()) return NSLocale("en_US");
    // The identifier takes the underscore form: LANG=de_DE.UTF-8 gives "de_DE", and LANG=fr gives
    // "fr".
    return NSLocale(locale.country.empty() ? locale.language : locale.language + "_" + locale.country);
}

std::vector<std::string> NSLocale::preferredLanguages()
{
    std::vector<std::string> languages;
    auto add = [&](const PosixLocale& locale) {
        if (locale.language.empty()) return;
        const std::string language = platformLanguage(locale);
        // A duplicate keeps its first place: LANGUAGE=de_DE:de:en gives ["de", "en"].
        if (std::find(languages.begin(), languages.end(), language) == languages.end()) languages.push_back(language);
    };
    for (const std::string& item : NSString::componentsSeparatedByString(environment("LANGUAGE"), ":")) add(parsePosix(item));
    // The locale variables are consulted only when no LANGUAGE entry names a language, for example
    // when LANGUAGE is unset or holds just "C".
    if (languages.empty()) add(environmentLocale());
    if (languages.empty()) languages.push_back("en");
    return languages;
}

std::string NSLocale::languageCode() const
{
    return parsePosix(identifier_).language;
}

std::string NSLocale::countryCode() const
{
    const std::string country = parsePosix(identifier_).country;
    return country.empty() ? "US" : country;
}
