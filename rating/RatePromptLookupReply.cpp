/*
 * Turns the body of the store's lookup reply into a RatePromptLookupReply by holding its last
 * result against the settings in Expected. The body is parsed without exceptions, and a parse
 * failure ends the read at once with an error. Otherwise the result's bundle identifier picks one
 * of four branches. A match fills in the missing genre and store identifier and may check the
 * store's version. A mismatch gives an error, and no identifier gives a note, plus an error unless
 * preview mode is on or a ratings address is set without a store identifier.
 */
#include "rating/RatePromptLookupReply.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "platform/foundation/NSString.h"
#include "rating/RatePrompt.h"

namespace {

// Compares two version texts as the platform's numeric string comparison does: runs of digits by their
// value, everything else character by character. Negative, zero or positive.
int compareNumeric(std::string_view a, std::string_view b)
{
    // Walks both texts together; where both stand on a digit, whole digit runs are taken and
    // leading zeros dropped (keeping one digit). The shorter run is the smaller number, and runs
    // of equal length compare as text. For "1.10" against "1.9", the runs 1 and 1 match and the
    // dots match, then 10 (two digits) beats 9 (one digit), giving 1; "007" and "7" compare equal
    // and the walk goes on.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t endA = i, endB = j;
            while (endA < a.size() && digit(a[endA])) ++endA;
            while (endB < b.size() && digit(b[endB])) ++endB;
            std::string_view runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA[0] == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB[0] == '0') runB.remove_prefix(1);
            if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
            if (int c = runA.compare(runB); c != 0) return c < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // Once one text is used up, the longer one is larger: "1.0" against "1" gives 1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// A reply field as text: a text as it is, anything else as its JSON form.
std::string jsonText(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A reply field as an integer, as the platform's integerValue reads a number or a text; 0 otherwise.
// A fraction is cut off, and a number beyond the 64-bit range is held at its nearest end: the reply
// comes from outside, and converting such a number as it is would be undefined.
int64_t jsonInteger(const nlohmann::json& value)
{
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number()) {
        double number = value.get<double>();
        if (std::isnan(number)) return 0;
        // 9223372036854775808.0 is 2^63, the first double above the int64 range; -2^63 itself
        // fits, so only values below it are clamped.
        if (number >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
        if (number < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        // The cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(number);
    }
    if (value.is_string()) return NSString::longLongValue(value.get<std::string>());
    return 0;
}

}  // namespace

NSError RatePromptMakeError(const char* domain, int64_t code, const std::string& description)
{
    Value::Dictionary info;
    info[NSLocalizedDescriptionKey] = Value(description);
    return NSError::errorWithDomain(domain, code, std::move(info));
}

RatePromptLookupReply RatePromptLookupReply::read(std::string_view body, const Expected& expected)
{
    RatePromptLookupReply reply;
    // The last argument false makes parse return a discarded value instead of throwing on a
    // malformed body.
    const nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded()) {
        reply.error = RatePromptMakeError(NSCocoaErrorDomain, 3840, "The data couldn't be read because it isn't in the correct format.");
        return reply;
    }
    // result stays null when there is no non-empty "results" array, so every field below reads as
    // absent and one of the last two branches is taken.
    nlohmann::json result;
    if (parsed.is_object() && parsed.contains("results") && parsed["results"].is_array() && !parsed["results"].empty()) {
        result = parsed["results"].back();
    }
    auto field = [&](const char* key) -> std::optional<nlohmann::json> {
        // A key present with a JSON null counts as absent, just like a missing key.
        if (!result.is_object() || !result.contains(key) || result[key].is_null()) return std::nullopt;
        return result[key];
    };

    const auto bundleID = field("bundleId");
    if (bundleID && jsonText(*bundleID) == expected.bundleID) {
        // A matching result without primaryGenreId still sets genreFound, to 0, so a present
        // optional holding 0 means the reply named no genre.
        if (expected.appStoreGenreID == 0) reply.genreFound = field("primaryGenreId") ? jsonInteger(*field("primaryGenreId")) : 0;
        if (expected.appStoreID == 0) {
            reply.trackIDFound = static_cast<uint64_t>(field("trackId") ? jsonInteger(*field("trackId")) : 0);
            reply.notes.push_back(NSString::format("RatePrompt found the app on iTunes. The App Store ID is %@", *reply.trackIDFound));
        }
        // Preview mode skips the version check entirely, so a newer store version never blocks a
        // preview.
        if (expected.onlyPromptIfLatestVersion && !expected.previewMode) {
            const std::string storeVersion = field("version") ? jsonText(*field("version")) : std::string();
            // Only a strictly greater store version is an error; a missing version reads as empty
            // text, which compares below any non-empty installed version.
            if (compareNumeric(storeVersion, expected.version) > 0) {
                reply.notes.push_back(NSString::format("RatePrompt found that the installed application version (%@) is not the latest "
                                                       "version on the App Store, which is %@",
                                                       expected.version, storeVersion));
                reply.error = RatePromptMakeError(RatePromptErrorDomain, RatePromptErrorApplicationIsNotLatestVersion,
                                                  "Installed app is not the latest version available");
            }
        }
    } else if (bundleID) {
        reply.notes.push_back(NSString::format("RatePrompt found that the application bundle ID (%@) does not match the bundle ID of the "
                                               "app found on iTunes (%@) with the specified App Store ID (%@)",
                                               expected.bundleID, jsonText(*bundleID), expected.appStoreID));
        reply.error = RatePromptMakeError(RatePromptErrorDomain, RatePromptErrorBundleIdDoesNotMatchAppStore,
                                          NSString::format("Application bundle ID does not match expected value of %@", jsonText(*bundleID)));
    } else if (expected.appStoreID == 0 && expected.hasRatingsURL) {
        reply.notes.push_back("RatePrompt could not find your app on iTunes. If your app is not yet on the store or is not intended for "
                              "App Store release then don't worry about this");
    } else {
        reply.notes.push_back("RatePrompt could not find this application on iTunes. If your app is not intended for App Store release "
                              "then you must specify a custom ratingsURL. If this is the first release of your application then it's "
                              "not a problem that it cannot be found on the store yet");
        // Preview mode keeps the note but drops the error.
        if (!expected.previewMode) {
            reply.error = RatePromptMakeError(RatePromptErrorDomain, RatePromptErrorApplicationNotFoundOnAppStore,
                                              "The application could not be found on the App Store.");
        }
    }
    return reply;
}
