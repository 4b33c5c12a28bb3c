#pragma once
// NSLocale: the user's language and region, taken from the process environment as POSIX does:
//   languages  LANGUAGE (a colon-separated list), else the first set of LC_ALL, LC_MESSAGES, LANG;
//   region     the country of the first set of LC_ALL, LC_MESSAGES, LANG.
// "C" and "POSIX" name no language. A value like "de_DE.UTF-8@euro" reads as language "de", country "DE".

#include <string>
#include <vector>

class NSLocale {
public:
    // A locale identifier in the platform's form, "en_US" or "de".
    explicit NSLocale(std::string localeIdentifier);

    // The user's current locale; "en_US" when the environment names none.
    static NSLocale currentLocale();
    // The user's languages, most preferred first, as the platform names them: the language code ("en",
    // "ko", "de"), with the script for Chinese ("zh-Hans" for China and Singapore and plain "zh",
    // "zh-Hant" for Taiwan, Hong Kong and Macau). Never empty: "en" when nothing is set.
    static std::vector<std::string> preferredLanguages();

    const std::string& localeIdentifier() const { return identifier_; }
    std::string languageCode() const;
    // Upper-case country code; "US" when the identifier has none.
    std::string countryCode() const;

private:
    std::string identifier_;
};
