/*
 * Decides when to ask the user for a store rating and carries that request through to the store
 * page. Launch and foreground handling count uses in the user defaults, logEvent counts events,
 * and shouldPromptForRating applies the rule: time since first use, uses or events, uses per week,
 * and the remind period. A passing rule sets a pending flag and starts a store lookup on a
 * detached thread. The lookup works from a snapshot of the settings, sends a synchronous request,
 * then waits on the main thread to store the genre and identifier and call connectionSucceeded or
 * connectionError. Success shows the alert, whose answer declines, reminds or rates; rating opens
 * the store page, which may first need another lookup to learn the identifier.
 */
#include "rating/RatePrompt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/NSUserDefaults.h"
#include "rating/RatePromptLookupReply.h"

namespace {

// User-defaults keys of the persisted state. The declined and rated keys hold a version string,
// which is compared with applicationVersion_ rather than stored as a flag.
constexpr const char* kFirstUsedKey = "RatePromptFirstUsed";
constexpr const char* kLastRemindedKey = "RatePromptLastReminded";
constexpr const char* kUseCountKey = "RatePromptUseCount";
constexpr const char* kEventCountKey = "RatePromptEventCount";
constexpr const char* kLastVersionUsedKey = "RatePromptLastVersionUsed";
constexpr const char* kDeclinedVersionKey = "RatePromptDeclinedVersion";
constexpr const char* kRatedVersionKey = "RatePromptRatedVersionChecked";
constexpr const char* kAppStoreIDKey = "RatePromptAppStoreID";

// Day and week lengths in seconds, for comparison with NSDate intervals.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerWeek = 604800.0;

// One lookup at a time in the process.
std::atomic<bool> lookupRunning{false};
// Lookup threads started and not yet ended (also those that found another lookup running).
std::atomic<int> lookupThreads{0};

// Kept outside the instance so the reset hook can drop both the instance and the cached
// localization bundle. The next sharedInstance or localizedStringForKey call then builds them
// again.
struct Shared {
    std::shared_ptr<RatePrompt> instance;
    std::shared_ptr<NSBundle> localizationBundle;   // resolved once, then reused
};

Shared& shared()
{
    // The function-local static is initialised once, and the object is never freed, so the raw
    // pointer captured by the reset lambda stays valid for the life of the process.
    static Shared* s = [] {
        auto* made = new Shared;
        Environment::registerReset("RatePrompt", [made] {
            made->instance.reset();
            made->localizationBundle.reset();
        });
        return made;
    }();
    return *s;
}

std::shared_ptr<NSUserDefaults> defaults()
{
    return NSUserDefaults::standardUserDefaults();
}

// Gives an empty string when the key is missing or its value is not a string, which lets the
// constructor fall back to a second key.
std::string infoString(const NSBundle& bundle, std::string_view key)
{
    auto value = bundle.objectForInfoDictionaryKey(key);
    return value && value->asString() ? *value->asString() : std::string();
}

// The store's country segment from a locale's country code: the Europe region "150" is "eu", anything
// that is not two ASCII letters "us".
std::optional<std::string> storeCountry(const std::string& code)
{
    // An empty code gives no country, so the lookup path then has no country segment. Examples:
    // "150" gives "eu", "DE" gives "DE" with its case kept, and "abc" gives "us".
    if (code.empty()) return std::nullopt;
    if (code == "150") return std::string("eu");
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (code.size() != 2 || !letter(code[0]) || !letter(code[1])) return std::string("us");
    return code;
}

// Ends the lookup-running flag however the lookup leaves.
struct LookupFlag {
    ~LookupFlag() { lookupRunning = false; }
};

}  // namespace

// What a lookup reads of the settings, taken on the main thread when it starts.
struct RatePrompt::LookupSettings {
    uint64_t appStoreID = 0;   // the property itself
    uint64_t appStoreGenreID = 0;
    std::optional<std::string> country;
    std::string bundleID;
    std::string version;
    std::string lookupHost;
    double lookupTimeout = 60.0;
    bool onlyPromptIfLatestVersion = true;
    bool previewMode = false;
    bool verbose = false;
    // True when a custom ratings URL or a page host is set. It is passed to the reply reader along
    // with the other expectations.
    bool hasRatingsURL = false;

    // Packs the fields the reply reader checks the store's answer against, in the order
    // RatePromptLookupReply::Expected takes them.
    RatePromptLookupReply::Expected expected() const
    {
        return {bundleID, version, appStoreID, appStoreGenreID, onlyPromptIfLatestVersion, previewMode, hasRatingsURL};
    }
};

// --- Creation

void RatePrompt::load()
{
    // Posted without waiting, so the instance is created on the main thread once its queue runs,
    // after static initialisation is done.
    dispatch_async(dispatch_get_main_queue(), [] { RatePrompt::sharedInstance(); });
}

namespace {
// The prompt starts itself when the process starts; the host only adjusts settings.
[[maybe_unused]] const bool loaded = (RatePrompt::load(), true);
}  // namespace

// start runs after make_shared rather than in the constructor because it calls weak_from_this,
// which needs shared ownership to be in place.
std::shared_ptr<RatePrompt> RatePrompt::sharedInstance()
{
    Shared& s = shared();
    if (!s.instance) {
        s.instance = std::make_shared<RatePrompt>(Token{});
        s.instance->start();
    }
    return s.instance;
}

// Fallbacks: the name goes from the display name to the bundle name, and the version from the
// short version string to the build version. In the "RatePrompt" entry, a zero, negative or
// non-numeric LookupTimeout keeps the 60-second default.
RatePrompt::RatePrompt(Token)
{
    appStoreCountry_ = storeCountry(NSLocale::currentLocale().countryCode());
    auto bundle = NSBundle::mainBundle();
    applicationName_ = infoString(*bundle, "CFBundleDisplayName");
    if (applicationName_.empty()) applicationName_ = infoString(*bundle, "CFBundleName");
    applicationVersion_ = infoString(*bundle, "CFBundleShortVersionString");
    if (applicationVersion_.empty()) applicationVersion_ = infoString(*bundle, "CFBundleVersion");
    applicationBundleID_ = bundle->bundleIdentifier();
    if (auto store = bundle->objectForInfoDictionaryKey("RatePrompt")) {
        if (const Value* host = store->get("LookupHost"); host && host->asString()) lookupHost_ = *host->asString();
        if (const Value* host = store->get("PageHost"); host && host->asString()) pageHost_ = *host->asString();
        if (const Value* timeout = store->get("LookupTimeout"); timeout && timeout->asNumber() && *timeout->asNumber() > 0) {
            lookupTimeout_ = *timeout->asNumber();
        }
    }
}

void RatePrompt::start()
{
    // The observers and the queued launch call hold only a weak pointer, so after a reset drops
    // the instance they do nothing until the destructor removes the observers.
    std::weak_ptr<RatePrompt> weak = weak_from_this();
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        this, [weak](const NSNotification&) { if (auto self = weak.lock()) self->applicationWillEnterForeground(); },
        UIApplicationWillEnterForegroundNotification, nullptr);
    center->addObserver(
        this, [weak](const NSNotification&) { if (auto self = weak.lock()) self->willRotate(); },
        UIDeviceOrientationDidChangeNotification, nullptr);
    // Baseline for didRotate, which ignores notifications that leave the orientation unchanged.
    previousOrientation_ = RatePromptPlatform::current().statusBarOrientation();
    // Queued, so that the settings the host makes during its own start-up are in force when the launch
    // is counted.
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock()) self->applicationLaunched();
    });
}

RatePrompt::~RatePrompt()
{
    // Removes both observers, which were registered with this pointer as their token.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// --- Settings and texts

uint64_t RatePrompt::appStoreID() const
{
    // A nonzero property wins. Otherwise the getter returns the identifier saved by
    // setAppStoreIDOnMainThread, cast from the stored signed integer.
    if (appStoreID_ != 0) return appStoreID_;
    return static_cast<uint64_t>(defaults()->integerForKey(kAppStoreIDKey));
}

std::shared_ptr<RatePromptDelegate> RatePrompt::delegate()
{
    // When no delegate is alive, the application's delegate is cached in the weak slot, so later
    // calls reuse it while it lives. The result can still be null.
    auto current = delegate_.lock();
    if (!current) {
        current = RatePromptPlatform::current().applicationDelegate();
        delegate_ = current;
    }
    return current;
}

void RatePrompt::log(const std::string& line) const
{
    if (verboseLogging_) NSLog("%@", line);
}

std::string RatePrompt::fillName(const std::string& text) const
{
    // Replaces every "%@" with the application name; for example, "Rate %@" with the name "Foo"
    // becomes "Rate Foo".
    return NSString::replaceOccurrences(text, "%@", applicationName_);
}

std::string RatePrompt::localizedStringForKey(const std::string& key, const std::string& defaultText) const
{
    Shared& s = shared();
    auto mainBundle = NSBundle::mainBundle();
    // The bundle is resolved on the first call and cached in Shared until a reset. Changing
    // useAllAvailableLanguages after that first call therefore has no effect until a reset.
    if (!s.localizationBundle) {
        std::filesystem::path folder = mainBundle->bundlePath() / "RatePrompt.bundle";
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) {
            if (useAllAvailableLanguages_) {
                auto languages = NSLocale::preferredLanguages();
                std::string language = languages.empty() ? std::string("en") : languages.front();
                auto localizations = NSBundle(folder).localizations();
                auto has = [&](const std::string& name) {
                    return std::find(localizations.begin(), localizations.end(), name) != localizations.end();
                };
                // Tries the base language when the full tag has no localization, so "pt-BR" falls
                // back to "pt". A tag without '-' has find return npos, and substr keeps the whole
                // tag.
                if (!has(language)) language = language.substr(0, language.find('-'));
                // When no language matches, the folder stays RatePrompt.bundle itself, which is
                // then used as the bundle.
                if (has(language)) folder /= language + ".lproj";
            }
            if (std::filesystem::is_directory(folder, ec)) s.localizationBundle = std::make_shared<NSBundle>(folder);
        }
        // Without a RatePrompt.bundle folder, the main bundle serves as the prompt's bundle.
        if (!s.localizationBundle) s.localizationBundle = mainBundle;
    }
    // The prompt's text becomes the default of the main bundle lookup, so the main bundle's entry
    // replaces it only when one exists.
    std::string text = s.localizationBundle->localizedStringForKey(key, defaultText);
    // The application's own translations win over the prompt's.
    return mainBundle->localizedStringForKey(key, text);
}

std::string RatePrompt::messageTitle() const
{
    return fillName(messageTitle_ ? *messageTitle_ : localizedStringForKey("RatePromptMessageTitle", "Rate %@"));
}

std::string RatePrompt::message() const
{
    if (message_) return fillName(*message_);
    // The genre comes either from the setting or from a store lookup that found one, so the games
    // wording can appear only after the lookup.
    if (appStoreGenreID_ == RatePromptGamesGenreID) {
        return fillName(localizedStringForKey("RatePromptGameMessage",
                                              "If you enjoy playing %@, would you mind taking a moment to rate it? It won’t take "
                                              "more than a minute. Thanks for your support!"));
    }
    return fillName(localizedStringForKey("RatePromptAppMessage",
                                          "If you enjoy using %@, would you mind taking a moment to rate it? It won’t take more "
                                          "than a minute. Thanks for your support!"));
}

std::string RatePrompt::updateMessage() const
{
    // Falls back to message() as the default text, so without a custom or localized update text a
    // user who rated earlier sees the normal message. fillName on that already filled text finds
    // no "%@" left.
    return fillName(updateMessage_ ? *updateMessage_ : localizedStringForKey("RatePromptUpdateMessage", message()));
}

std::string RatePrompt::cancelButtonLabel() const
{
    return cancelButtonLabel_ ? *cancelButtonLabel_ : localizedStringForKey("RatePromptCancelButton", "No, Thanks");
}

std::string RatePrompt::rateButtonLabel() const
{
    return rateButtonLabel_ ? *rateButtonLabel_ : localizedStringForKey("RatePromptRateButton", "Rate It Now");
}

std::string RatePrompt::remindButtonLabel() const
{
    return remindButtonLabel_ ? *remindButtonLabel_ : localizedStringForKey("RatePromptRemindButton", "Remind Me Later");
}

std::optional<NSURL> RatePrompt::ratingsURL() const
{
    // A custom URL is returned as is. Otherwise the URL is built from pageHost_ and the
    // identifier: the short app-page form for system versions from 7.0 up to but not including
    // 7.1, and the reviews form for all others.
    if (ratingsURL_) return ratingsURL_;
    uint64_t id = appStoreID();
    if (id == 0) {
        log("RatePrompt could not find the App Store ID for this application. If the application is not intended for App "
            "Store release then you must specify a custom ratingsURL.");
    }
    double version = RatePromptPlatform::current().systemVersion();
    std::string text = version >= 7.0 && version < 7.1
                           ? NSString::format("itms-apps://%@/app/id%@", pageHost_, id)
                           : NSString::format("itms-apps://%@/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=%@",
                                              pageHost_, id);
    return NSURL::URLWithString(text);
}

// --- Persisted state

std::optional<NSDate> RatePrompt::firstUsed() const
{
    // A missing key and a non-date value both give nullopt, which the rule and the launch handling
    // treat as never used.
    auto value = defaults()->objectForKey(kFirstUsedKey);
    return value && value->asDate() ? std::optional(*value->asDate()) : std::nullopt;
}

void RatePrompt::setFirstUsed(std::optional<NSDate> date)
{
    // nullopt removes the key, so firstUsed reads as absent. persist holds the write back while a
    // launch is being handled.
    if (date) {
        defaults()->setObject(Value(*date), kFirstUsedKey);
    } else {
        defaults()->removeObjectForKey(kFirstUsedKey);
    }
    persist();
}

std::optional<NSDate> RatePrompt::lastReminded() const
{
    auto value = defaults()->objectForKey(kLastRemindedKey);
    return value && value->asDate() ? std::optional(*value->asDate()) : std::nullopt;
}

void RatePrompt::setLastReminded(std::optional<NSDate> date)
{
    if (date) {
        defaults()->setObject(Value(*date), kLastRemindedKey);
    } else {
        defaults()->removeObjectForKey(kLastRemindedKey);
    }
    persist();
}

uint64_t RatePrompt::usesCount() const
{
    // The count is stored as a signed integer and cast back; setUsesCount casts it the other way.
    return static_cast<uint64_t>(defaults()->integerForKey(kUseCountKey));
}

void RatePrompt::setUsesCount(uint64_t count)
{
    defaults()->setInteger(static_cast<int64_t>(count), kUseCountKey);
    persist();
}

uint64_t RatePrompt::eventCount() const
{
    return static_cast<uint64_t>(defaults()->integerForKey(kEventCountKey));
}

void RatePrompt::setEventCount(uint64_t count)
{
    defaults()->setInteger(static_cast<int64_t>(count), kEventCountKey);
    persist();
}

float RatePrompt::usesPerWeek() const
{
    // Uses divided by weeks since first use; for example, 14 uses over 1,209,600 seconds (two
    // weeks) gives 7.0.
    double seconds = firstUsed() ? NSDate::date().timeIntervalSinceDate(*firstUsed()) : 0.0;
    return static_cast<float>(static_cast<double>(usesCount()) / (seconds / kSecondsPerWeek));
}

bool RatePrompt::declinedThisVersion() const
{
    // Compares the stored version string with the current one. A decline of "1.0" therefore is not
    // this version after an update to "1.1", but declinedAnyVersion still sees it.
    return defaults()->stringForKey(kDeclinedVersionKey) == applicationVersion_;
}

void RatePrompt::setDeclinedThisVersion(bool declined)
{
    if (declined) {
        defaults()->setObject(Value(applicationVersion_), kDeclinedVersionKey);
    } else {
        defaults()->removeObjectForKey(kDeclinedVersionKey);
    }
    persist();
}

bool RatePrompt::declinedAnyVersion() const
{
    // Any non-empty stored version counts, and shouldPromptForRating stops on it, so one decline
    // also blocks prompts for later versions.
    return !defaults()->stringForKey(kDeclinedVersionKey).value_or("").empty();
}

bool RatePrompt::ratedVersion(const std::string& version) const
{
    // Exact string match against the one stored version; only the last rated version is
    // remembered.
    return defaults()->stringForKey(kRatedVersionKey) == version;
}

bool RatePrompt::ratedThisVersion() const
{
    return ratedVersion(applicationVersion_);
}

void RatePrompt::setRatedThisVersion(bool rated)
{
    if (rated) {
        defaults()->setObject(Value(applicationVersion_), kRatedVersionKey);
    } else {
        defaults()->removeObjectForKey(kRatedVersionKey);
    }
    persist();
}

bool RatePrompt::ratedAnyVersion() const
{
    return !defaults()->stringForKey(kRatedVersionKey).value_or("").empty();
}

// --- Counting and the rule

void RatePrompt::incrementUseCount()
{
    // Each increment reads and writes the defaults and persists at once, except during launch
    // handling.
    setUsesCount(usesCount() + 1);
}

void RatePrompt::incrementEventCount()
{
    setEventCount(eventCount() + 1);
}

void RatePrompt::logEvent(bool deferPrompt)
{
    // The event is counted even when the prompt is deferred; the rule is simply not tested now.
    incrementEventCount();
    if (!deferPrompt && shouldPromptForRating()) promptIfNetworkAvailable();
}

bool RatePrompt::shouldPromptForRating()
{
    // The checks run in a fixed order and the first failing one decides; preview mode returns true
    // before any of them, even for a user who rated or declined.
    if (previewMode_) {
        NSLog("RatePrompt preview mode is enabled - make sure you disable this for release");
        return true;
    }
    if (ratedThisVersion()) {
        log("RatePrompt did not prompt for rating because the user has already rated this version");
        return false;
    }
    if (ratedAnyVersion() && !promptForNewVersionIfUserRated_) {
        log("RatePrompt did not prompt for rating because the user has already rated this app, and "
            "promptForNewVersionIfUserRated is disabled");
        return false;
    }
    if (declinedAnyVersion()) {
        log("RatePrompt did not prompt for rating because the user has declined to rate the app");
        return false;
    }
    NSDate now = NSDate::date();
    auto first = firstUsed();
    // Without a first-use date the elapsed time counts as 0, which fails any positive
    // daysUntilPrompt.
    double sinceFirstUse = first ? now.timeIntervalSinceDate(*first) : 0.0;
    if (sinceFirstUse < static_cast<double>(daysUntilPrompt_) * kSecondsPerDay) {
        if (verboseLogging_) {
            NSLog("RatePrompt did not prompt for rating because the app was first used less than %g days ago", daysUntilPrompt_);
        }
        return false;
    }
    uint64_t uses = usesCount();
    uint64_t events = eventCount();
    // Uses and events are alternatives: with both thresholds at 10, 3 uses with 10 events pass,
    // while 9 uses with 9 events fail.
    if (uses < usesUntilPrompt_ && events < eventsUntilPrompt_) {
        if (verboseLogging_) {
            NSLog("RatePrompt did not prompt for rating because the app has only been used %@ times and only %@ events have been "
                  "logged",
                  uses, events);
        }
        return false;
    }
    if (float perWeek = usesPerWeek(); perWeek < usesPerWeekForPrompt_) {
        if (verboseLogging_) {
            NSLog("RatePrompt did not prompt for rating because the app has only been used %g times per week on average since it "
                  "was installed",
                  perWeek);
        }
        return false;
    }
    auto reminded = lastReminded();
    // A user who was never reminded has no remind period to wait out.
    if (!reminded) return true;
    // For example, with a remind period of 1 day, a reminder 20 hours ago (72,000 s, less than
    // 86,400 s) still blocks the prompt.
    if (now.timeIntervalSinceDate(*reminded) < static_cast<double>(remindPeriod_) * kSecondsPerDay) {
        if (verboseLogging_) {
            NSLog("RatePrompt did not prompt for rating because the user last asked to be reminded less than %g days ago",
                  remindPeriod_);
        }
        return false;
    }
    return true;
}

void RatePrompt::promptIfNetworkAvailable()
{
    // Either pending flag means a request is already waiting for a lookup's result, so a second
    // one is dropped rather than queueing another alert. If another lookup is already running, the
    // new thread returns at once, and the running lookup's completion serves the flag.
    if (checkingForPrompt_ || checkingForAppStoreID_) return;
    checkingForPrompt_ = true;
    checkForConnectivityInBackground();
}

// Every change reaches the file at once, except within a launch, whose changes are written together
// at its end.
void RatePrompt::persist()
{
    if (!inLaunch_) defaults()->synchronize();
}

void RatePrompt::applicationLaunched()
{
    // inLaunch_ turns the many setter writes below into the single persist after the use count.
    inLaunch_ = true;
    auto lastVersion = defaults()->stringForKey(kLastVersionUsedKey);
    // The version branch runs on the very first launch (no first-use date) and after any version
    // change. RatePromptDidDetectAppUpdate fires in both cases.
    if (!(firstUsed() && lastVersion == applicationVersion_)) {
        defaults()->setObject(Value(applicationVersion_), kLastVersionUsedKey);
        auto first = firstUsed();
        // For example, with daysUntilPrompt 10 and first use 30 days ago, first use moves to 9
        // days ago, so one more day is needed. When 9 days or fewer have passed, nothing moves.
        if (first && !ratedAnyVersion()) {
            // An update never leaves less than a day before the next prompt; the counters stay.
            float daysBack = daysUntilPrompt_ - 1.0f;
            double shift = static_cast<double>(daysBack) * kSecondsPerDay;
            NSDate now = NSDate::date();
            if (now.timeIntervalSinceDate(*first) > shift) setFirstUsed(now.dateByAddingTimeInterval(-shift));
        } else {
            // First launch, or an update after the user rated: the counters and the reminder start
            // over.
            setFirstUsed(NSDate::date());
            setUsesCount(0);
            setEventCount(0);
            setLastReminded(std::nullopt);
        }
        if (auto d = delegate()) d->RatePromptDidDetectAppUpdate();
    }
    // The use is counted after the version handling, so a count that was just reset ends at 1.
    incrementUseCount();
    inLaunch_ = false;
    persist();
    // A lookup starts on every launch even without a prompt, so the genre and identifier can be
    // learned early. With no flag pending, the completion only stores them.
    checkForConnectivityInBackground();
    if (promptAtLaunch_ && shouldPromptForRating()) promptIfNetworkAvailable();
}

void RatePrompt::applicationWillEnterForeground()
{
    // Returns unless the platform reports application state 2. Otherwise one use is counted as on
    // a launch, without the version handling.
    if (RatePromptPlatform::current().applicationState() != 2) return;
    incrementUseCount();
    checkForConnectivityInBackground();
    if (promptAtLaunch_ && shouldPromptForRating()) promptIfNetworkAvailable();
}

// --- Store lookup

bool RatePrompt::isLookupRunning()
{
    // Counts threads rather than reading the lookupRunning flag, so it stays true for threads that
    // found another lookup running and have not yet ended.
    return lookupThreads.load() > 0;
}

RatePrompt::LookupSettings RatePrompt::lookupSettings() const
{
    // A by-value snapshot, so the lookup thread never reads members that the main thread may
    // change meanwhile.
    LookupSettings settings;
    settings.appStoreID = appStoreID_;
    settings.appStoreGenreID = appStoreGenreID_;
    settings.country = appStoreCountry_;
    settings.bundleID = applicationBundleID_;
    settings.version = applicationVersion_;
    settings.lookupHost = lookupHost_;
    settings.lookupTimeout = lookupTimeout_;
    settings.onlyPromptIfLatestVersion = onlyPromptIfLatestVersion_;
    settings.previewMode = previewMode_;
    settings.verbose = verboseLogging_;
    settings.hasRatingsURL = ratingsURL_.has_value() || !pageHost_.empty();
    return settings;
}

void RatePrompt::checkForConnectivityInBackground()
{
    // The settings are read here, on the main thread that owns them, and travel with the lookup.
    ++lookupThreads;
    // The counter rises before the thread exists, so isLookupRunning is already true when this
    // returns. The captured shared_ptr keeps the instance alive across a reset until the thread
    // ends.
    NSThread::detachNewThreadWithBlock([self = shared_from_this(), settings = lookupSettings()] {
        self->lookup(settings);
        --lookupThreads;
    });
}

void RatePrompt::lookup(const LookupSettings& settings)
{
    bool expected = false;
    // Only the thread that changes the flag from false to true goes on. Others return with no
    // completion call, and their thread still lowers lookupThreads.
    if (!lookupRunning.compare_exchange_strong(expected, true)) return;
    LookupFlag clearsFlag;
    auto verbose = [&](const std::string& line) {
        if (settings.verbose) NSLog("%@", line);
    };

    std::optional<NSError> error;
    std::optional<int64_t> genreFound;
    std::optional<uint64_t> trackIDFound;

    // The lookup goes over HTTPS, and the identifier is a query value, percent-encoded, so neither the
    // bundle identifier nor the country can change what is asked.
    std::optional<NSURL> address;
    if (auto base = NSURL::URLWithString("https://" + settings.lookupHost + "/"); base && !settings.lookupHost.empty()) {
        NSURLComponents components(*base);
        components.path = (settings.country ? "/" + *settings.country : std::string()) + "/lookup";
        // A known identifier is looked up by id, and otherwise by bundle identifier.
        if (settings.appStoreID != 0) {
            components.setQueryItems({{"id", std::to_string(settings.appStoreID)}});
        } else {
            components.setQueryItems({{"bundleId", settings.bundleID}});
        }
        address = components.URL();
    }
    if (!address) {
        error = NSURLErrorMake(NSURLErrorBadURL, "https://" + settings.lookupHost);
    } else {
        verbose(NSString::format("RatePrompt is checking %@ to retrieve the App Store details...", address->absoluteString()));
        // Blocks only this thread, for up to lookupTimeout seconds.
        NSURLRequest request(*address, NSURLRequestCachePolicy::UseProtocolCachePolicy, settings.lookupTimeout);
        std::optional<NSHTTPURLResponse> response;
        NSError transportError;
        auto body = NSURLConnection::sendSynchronousRequest(request, &response, &transportError);
        // No response reads as status 0. A body with status 200 is parsed, and status 400 or above
        // becomes an HTTP error carrying the status as its code. No body takes the transport
        // error. Anything else, such as a 204 with a body, leaves no error and no results.
        int64_t status = response ? response->statusCode() : 0;
        if (body && status == 200) {
            RatePromptLookupReply reply = RatePromptLookupReply::read(
                std::string_view(reinterpret_cast<const char*>(body->data()), body->size()), settings.expected());
            // Only the notes, the found genre and track id, and the error of the reply are used;
            // the notes go to the verbose log.
            for (const std::string& note : reply.notes) verbose(note);
            genreFound = reply.genreFound;
            trackIDFound = reply.trackIDFound;
            error = std::move(reply.error);
        } else if (status >= 400) {
            error = RatePromptMakeError(RatePromptHTTPResponseErrorDomain, status, NSString::format("The server returned a %@ error", status));
        } else if (!body) {
            error = transportError;
        }
    }

    // Back on the main thread, which owns the settings, the flags and the delegate; the lookup waits.
    dispatch_sync(dispatch_get_main_queue(), [&] {
        if (genreFound) appStoreGenreID_ = static_cast<uint64_t>(*genreFound);
        // Unlike the genre, a found identifier is also saved to the defaults.
        if (trackIDFound) setAppStoreIDOnMainThread(*trackIDFound);
        // A POSIX-domain error with code 1 is dropped when an identifier is already set on the
        // property.
        if (error && error->domain == NSPOSIXErrorDomain && error->code == 1 && appStoreID_ != 0) error.reset();
        // Without an error, success is reported only when an identifier is known or preview mode
        // is on; otherwise neither handler runs.
        if (error) {
            connectionError(error);
        } else if (appStoreID() != 0 || previewMode_) {
            connectionSucceeded();
        }
    });
}

void RatePrompt::setAppStoreIDOnMainThread(uint64_t id)
{
    // Unlike setAppStoreID, this also saves the identifier, so appStoreID() finds it on later
    // launches when the property is 0.
    appStoreID_ = id;
    defaults()->setInteger(static_cast<int64_t>(id), kAppStoreIDKey);
    persist();
}

void RatePrompt::connectionSucceeded()
{
    // A pending identifier request comes first: rating was waiting for the identifier, so the page
    // opens without an alert, and both flags clear.
    if (checkingForAppStoreID_) {
        checkingForPrompt_ = false;
        checkingForAppStoreID_ = false;
        openRatingsPageInAppStore();
    } else if (checkingForPrompt_) {
        checkingForPrompt_ = false;
        auto d = delegate();
        // No delegate counts as consent.
        if (!d || d->RatePromptShouldPromptForRating()) {
            promptForRating();
        } else {
            log("RatePrompt did not display the rating prompt because the RatePromptShouldPromptForRating delegate method returned NO");
        }
    }
}

void RatePrompt::connectionError(const std::optional<NSError>& error)
{
    // Errors with nothing pending, such as those of the launch lookup, are ignored without a log.
    if (!checkingForPrompt_ && !checkingForAppStoreID_) return;
    checkingForPrompt_ = false;
    checkingForAppStoreID_ = false;
    if (error) {
        NSLog("RatePrompt rating process failed because: %@", error->localizedDescription());
    } else {
        NSLog("RatePrompt rating process failed because an unknown error occured");
    }
    // A missing error is passed on as a default-constructed NSError.
    if (auto d = delegate()) d->RatePromptCouldNotConnectToAppStore(error.value_or(NSError{}));
}

// --- Alert and rating page

void RatePrompt::promptForRating()
{
    // Only one alert at a time; a request made while one is showing is dropped.
    if (visibleAlert_) return;
    RatePromptAlert alert;
    alert.title = messageTitle();
    // Users who rated an earlier version, who can be prompted again only with
    // promptForNewVersionIfUserRated, see the update text.
    alert.message = ratedAnyVersion() ? updateMessage() : message();
    // Empty labels leave their buttons out, which shifts the indexes that
    // alertViewDidDismissWithButtonIndex decodes.
    if (std::string cancel = cancelButtonLabel(); !cancel.empty()) alert.cancelButtonTitle = cancel;
    alert.otherButtonTitles.push_back(rateButtonLabel());
    if (std::string remind = remindButtonLabel(); !remind.empty()) alert.otherButtonTitles.push_back(remind);
    visibleAlert_ = alert;
    std::weak_ptr<RatePrompt> weak = weak_from_this();
    // A weak capture, so a dismissal that arrives after a reset does nothing.
    RatePromptPlatform::current().showAlert(alert, [weak](int64_t index) {
        if (auto self = weak.lock()) self->alertViewDidDismissWithButtonIndex(index);
    });
    if (auto d = delegate()) d->RatePromptDidPromptForRating();
}

void RatePrompt::alertViewDidDismissWithButtonIndex(int64_t buttonIndex)
{
    // With a cancel button the indexes are 0 cancel, 1 rate, 2 remind; without one they are 0
    // rate, 1 remind. So index 1 reminds only when there is no cancel button. When no alert is
    // recorded, the current cancel label decides.
    bool hasCancel = visibleAlert_ ? visibleAlert_->cancelButtonTitle.has_value() : !cancelButtonLabel().empty();
    if (hasCancel && buttonIndex == 0) {
        declineThisVersion();
    } else if ((hasCancel && buttonIndex == 2) || (!hasCancel && buttonIndex == 1)) {
        remindLater();
    } else {
        rate();
    }
    // Cleared only after the action, so a prompt requested from within the action's delegate
    // callbacks is dropped.
    visibleAlert_.reset();
}

void RatePrompt::declineThisVersion()
{
    // Stores this version in the declined key, which blocks every later prompt through
    // declinedAnyVersion.
    setDeclinedThisVersion(true);
    if (auto d = delegate()) d->RatePromptUserDidDeclineToRateApp();
}

void RatePrompt::remindLater()
{
    setLastReminded(NSDate::date());
    if (auto d = delegate()) d->RatePromptUserDidRequestReminderToRateApp();
}

void RatePrompt::rate()
{
    // Marked as rated before the page is opened, so the mark stays even when the page cannot open.
    setRatedThisVersion(true);
    auto d = delegate();
    if (d) d->RatePromptUserDidAttemptToRateApp();
    // No delegate means the store page opens.
    if (!d || d->RatePromptShouldOpenAppStore()) openRatingsPageInAppStore();
}

void RatePrompt::openRatingsPageInAppStore()
{
    // Without a custom URL or an identifier, a lookup is requested instead, and its success brings
    // control back here through connectionSucceeded. When a prompt lookup is already pending, that
    // lookup's completion serves this request.
    if (!ratingsURL_ && appStoreID() == 0) {
        checkingForAppStoreID_ = true;
        if (!checkingForPrompt_) checkForConnectivityInBackground();
        return;
    }
    auto url = ratingsURL();
    RatePromptPlatform& platform = RatePromptPlatform::current();
    // When the URL is missing or cannot be opened, the failure is logged and reported to the
    // delegate with the could-not-open error code.
    if (url && platform.canOpenURL(*url)) {
        log(NSString::format("RatePrompt will open the App Store ratings page using the following URL: %@", url->absoluteString()));
        platform.openURL(*url);
        if (auto d = delegate()) d->RatePromptDidOpenAppStore();
        return;
    }
    std::string text = url ? url->absoluteString() : std::string();
    NSLog("RatePrompt was unable to open the specified ratings URL: %@", text);
    if (auto d = delegate()) {
        d->RatePromptCouldNotConnectToAppStore(RatePromptMakeError(RatePromptErrorDomain, RatePromptErrorCouldNotOpenRatingPageURL,
                                                         NSString::format("RatePrompt was unable to open the specified ratings URL: %@",
                                                                          text)));
    }
}

void RatePrompt::willRotate()
{
    std::weak_ptr<RatePrompt> weak = weak_from_this();
    // didRotate runs on a later turn of the main queue rather than inside the notification.
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock()) self->didRotate();
    });
}

void RatePrompt::didRotate()
{
    int32_t orientation = RatePromptPlatform::current().statusBarOrientation();
    // Repeated notifications with the same orientation return early; otherwise only the stored
    // orientation changes.
    if (orientation == previousOrientation_) return;
    previousOrientation_ = orientation;
    // The alert's layout correction applies to systems older than 7.0 only; the alert view lays itself
    // out on every later one.
}
