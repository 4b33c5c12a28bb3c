/*
 * Implements the static facade. Most entries first pass a usage gate, and the recording entries
 * first check that their names are texts; most then run their work inside PulseUtil::guarded. That
 * work touches the shared settings storage and, when one exists, the current PulseSession.
 * startSession acts once behind a mutex. It wires crash capture, the application notification
 * observers, network reachability, heartbeat and file cache, and then the first session. The
 * notifications then drive pause, resume or a fresh session. createAndSendSession replays the
 * stored settings onto each new session in one queued step. Launch options are filtered through a
 * key table and stored as value arrays.
 */
#include "analytics/Pulse.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "analytics/PulseFileCache.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseHeartBeater.h"
#include "analytics/PulseImpl.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulsePageViewDelegate.h"
#include "analytics/PulsePageViewDelegateOld.h"
#include "analytics/PulseProtocolData.h"
#include "analytics/PulseSession.h"
#include "analytics/PulseUtil.h"
#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"

namespace {

// A function-local static exists before its first use, whatever the static initialization order.
// It guards only startSession's check-and-set of the started flag.
std::mutex& startMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The observer of the application's notifications.
const void* observerTag()
{
    // Only the address of this static char is used: a stable identity that lets the observers be
    // added and removed as one group. Its value is never read.
    static const char tag = 0;
    return &tag;
}

// Looked up on every use instead of being cached, so each caller gets whatever sharedInstance
// returns at that moment.
std::shared_ptr<PulseGlobalVariableStorage> settings() { return PulseGlobalVariableStorage::sharedInstance(); }

// The usage gate: answers YES; otherwise the entry would only log.
bool gate(const char* method)
{
    if (Pulse::sendUsageInfo()) return true;
    // Logs at level 2 with the refused entry's name substituted, e.g. "Pulse: +[Pulse logPageView]
    // disabled.".
    PulseUtil::log(2, "Pulse: %s disabled.", method);
    return false;
}

// Returns null when the value is not a string; every later *text(x) in this file follows a check
// that it is non-null.
const std::string* text(const Value& value) { return value.asString(); }

void registerForApplicationNotifications()
{
    auto center = NSNotificationCenter::defaultCenter();
    // Removing first means a repeated registration does not install each handler twice.
    center->removeObserver(observerTag());
    // Pairs each notification name with a static entry. Each handler is captured by value into a
    // lambda that ignores the notification's contents.
    const std::pair<const char*, void (*)()> handlers[] = {
        {UIApplicationWillTerminateNotification, &Pulse::endSession},
        {UIApplicationWillResignActiveNotification, &Pulse::applicationWillResignActive},
        {UIApplicationWillEnterForegroundNotification, &Pulse::applicationWillEnterForeground},
        {UIApplicationDidBecomeActiveNotification, &Pulse::applicationDidBecomeActive},
    };
    for (const auto& entry : handlers) {
        void (*handler)() = entry.second;
        center->addObserver(observerTag(), [handler](const NSNotification&) { handler(); }, entry.first, nullptr);
    }
}

// Registered once: the end of the process (a reset) stops hearing the application.
void forgetNotificationsAtReset()
{
    static std::once_flag registered;
    // call_once installs a single reset hook however many times start-up reaches this point.
    std::call_once(registered, [] {
        Environment::registerReset("Pulse.notifications", [] { NSNotificationCenter::defaultCenter()->removeObserver(observerTag()); });
    });
}

void startCrashCapture()
{
    auto storage = settings();
    // Does nothing when crash reporting is off or a reporter is already stored, so a reporter is
    // created at most once. The switch only counts if it was set before this runs.
    if (!storage->crashReportingEnabled() || storage->pulseCrashReporter()) return;
    PulseUtil::log(2, "Pulse: crash reporting enabled");
    auto reporter = PulseCrashReporterInterface::reporterWithConfiguration(
        PulseCrashReporterConfig(PulseCrashReporterSignalHandlerTypeBSD, PulseCrashReporterSymbolicationStrategyAll));
    // The reporter is stored before it is enabled, so it stays stored even when enabling fails;
    // the failure is only logged.
    storage->setPulseCrashReporter(reporter);
    NSError error;
    if (!reporter->enableCrashReporterAndReturnError(&error)) {
        PulseUtil::log(2, "Pulse: Failed to initialize crash reporter: %@", error);
    }
}

// Milliseconds from the last pause to now (0 without one), truncated to 64 bits.
int64_t millisecondsSincePause()
{
    const std::optional<NSDate> pause = settings()->pauseTime();
    // No recorded pause yields 0, which applicationDidBecomeActive treats as within any
    // non-negative limit, so it resumes.
    if (!pause) return 0;
    return PulseProtocolData::timeIntervalFrom(pause, NSDate::date());
}

Value::Data liveReport()
{
    auto storage = settings();
    // Returns empty data when crash reporting is off, when no reporter is stored, or when
    // generation fails.
    if (!storage->crashReportingEnabled()) return {};
    NSError error;
    std::optional<Value::Data> report;
    // Starts true so that a missing reporter counts as a failure and is logged like a failed
    // generation.
    bool failed = true;
    if (auto reporter = storage->pulseCrashReporter()) {
        report = reporter->generateLiveReportAndReturnError(&error);
        failed = !report;
    }
    if (failed) {
        // With no reporter the error is never filled in. Its blank domain is then printed as
        // "(null)".
        PulseUtil::log(2, "PulseSession: Failed to generate crash report: %@", error.domain.empty() ? std::string("(null)") : error.description());
        return {};
    }
    return *report;
}

// The launch options' own keys and how each is kept.
struct LaunchKey {
    // The launch-option key to look up in the options dictionary.
    const char* key;
    // The name the value is saved under; it is null only for the parsed way, whose entries are
    // stored under their own keys.
    const char* storedAs;
    // wrapped stores the value as a one-element array. asIs keeps an array unchanged and wraps
    // anything else. parsed hands the value to parsePropertyList.
    enum class Way { wrapped, asIs, parsed } way;
    // An optional log format written after storing; it is null for the keys that are stored
    // silently.
    const char* message;
};

// The remote-notification and location keys are saved under names ending in Flag; the others keep
// their own key names.
constexpr LaunchKey kLaunchKeys[] = {
    {"UIApplicationLaunchOptionsURLKey", "UIApplicationLaunchOptionsURLKey", LaunchKey::Way::wrapped,
     "PulseSession: Getting launchOptions from UIApplicationLaunchOptionsURLKey[%@] "},
    {"UIApplicationLaunchOptionsSourceApplicationKey", "UIApplicationLaunchOptionsSourceApplicationKey", LaunchKey::Way::wrapped,
     "PulseSession: Getting launchOptions from UIApplicationLaunchOptionsSourceApplicationKey[%@] "},
    {"UIApplicationLaunchOptionsRemoteNotificationKey", "UIApplicationLaunchOptionsRemoteNotificationKeyFlag",
     LaunchKey::Way::wrapped, nullptr},
    {"UIApplicationLaunchOptionsLocationKey", "UIApplicationLaunchOptionsLocationKeyFlag", LaunchKey::Way::wrapped, nullptr},
    {"UIApplicationLaunchOptionsNewsstandDownloadsKey", "UIApplicationLaunchOptionsNewsstandDownloadsKey", LaunchKey::Way::asIs,
     nullptr},
    {"UIApplicationLaunchOptionsAnnotationKey", nullptr, LaunchKey::Way::parsed, nullptr},
};

// A launch-option value as the reports carry it: texts, numbers and dates (milliseconds since 1970).
std::optional<Value> launchValue(const Value& value)
{
    if (value.isString()) return value;
    // A number is stored as its string form.
    if (value.isNumber()) return Value(value.stringValue());
    if (const NSDate* date = value.asDate()) {
        // Seconds become whole milliseconds, e.g. 1.5 s after 1970 gives 1500.0 and then "1500".
        const double milliseconds = std::trunc(date->timeIntervalSince1970() * 1000.0);
        // Refuses NaN, infinity and magnitudes above 9.2e18 (just under the int64 maximum), so the
        // cast below cannot overflow.
        if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 9.2e18) return std::nullopt;
        return Value(NSString::format("%lld", int64_t(milliseconds)));
    }
    // Any other kind, such as a dictionary or array, is dropped by the caller.
    return std::nullopt;
}

}  // namespace

// --- Start-up ---

void Pulse::startSession(std::string_view apiKey)
{
    {
        // The lock covers only the check-and-set, so of several concurrent first calls exactly one
        // continues. The flag is set before the gate, so the one start is used up even if the gate
        // refuses.
        std::lock_guard lock(startMutex());
        auto storage = settings();
        if (storage->startSessionCalled()) {
            PulseUtil::log(1, "Pulse: startSession has been called already. It should only be called once. Returning.");
            return;
        }
        PulseUtil::log(2, "Pulse: startSession called for the first time");
        storage->setStartSessionCalled(true);
    }
    if (!gate("+[Pulse startSession:]")) return;
    PulseUtil::log(2, "Pulse: Start session called with apiKey[%@]", PulseUtil::maskedApiKey(apiKey));
    PulseUtil::log(1, "Pulse: Starting session on Agent Version [%@] ", getPulseAgentVersion());
    // Runs outside guarded, before the key is stored.
    startCrashCapture();
    PulseUtil::guarded([&] {
        auto storage = settings();
        storage->setApiKey(apiKey);
        forgetNotificationsAtReset();
        registerForApplicationNotifications();
        PulseNetworkUtil::initNetworkReachability();
        PulseHeartBeater::createAndStartInstance(1.0);
        // Reads the key back from storage instead of using the argument, so the cache gets the
        // form setApiKey kept.
        PulseFileCache::createInstanceWithApiKey(storage->apiKey(), PulseGlobalVariableStorage::kAgentVersion);
        // Created only after the observers, reachability, heartbeat and cache are in place.
        createAndSendSession();
        PulseUtil::cleanupStoredIdentifierForVendor();
        PulseUtil::log(2, "Pulse: Finish starting session with apiKey[%@]", PulseUtil::maskedApiKey(storage->apiKey()));
    });
}

void Pulse::startSession(std::string_view apiKey, const Value& launchOptions)
{
    if (!gate("+[Pulse startSession:withOptions:]")) return;
    // The options are stored before start-up so the first session's report can carry them. They
    // are stored even if a start already happened.
    setLaunchOptions(launchOptions);
    startSession(apiKey);
}

void Pulse::setLaunchOptions(const Value& launchOptions)
{
    if (!gate("+[Pulse setLaunchOptions:]") || launchOptions.isNull()) return;
    auto storage = settings();
    // The entry count before parsing shows whether the table lookup added anything.
    const size_t before = storage->launchOptions().size();
    PulseUtil::log(2, "PulseSession: Setting launchOptions [%@], count %lu ", Value(storage->launchOptions()).description(),
                   uint64_t(before));
    const Value::Dictionary* options = launchOptions.asDictionary();
    if (options) {
        for (const LaunchKey& launch : kLaunchKeys) {
            auto found = options->find(launch.key);
            if (found == options->end()) continue;
            switch (launch.way) {
            // The braces wrap the single value in a one-element array.
            case LaunchKey::Way::wrapped: storage->setLaunchOption(launch.storedAs, {found->second}); break;
            case LaunchKey::Way::asIs:
                storage->setLaunchOption(launch.storedAs, found->second.asArray() ? *found->second.asArray() : Value::Array{found->second});
                break;
            case LaunchKey::Way::parsed: parsePropertyList(found->second); break;
            }
            if (launch.message) PulseUtil::log(2, launch.message, Value(storage->launchOptions()).description());
        }
    }
    // Fallback: if no new entry appeared, the whole options value is parsed generically. Example:
    // {"foo":"bar"} has no table key, so the count is unchanged and foo is stored as ["bar"].
    // Overwriting an existing key also leaves the count unchanged, so the fallback runs then too.
    if (storage->launchOptions().size() == before) parsePropertyList(launchOptions);
}

void Pulse::parsePropertyList(const Value& list)
{
    // Only dictionary elements of an array are parsed; other elements, and values that are neither
    // array nor dictionary, are ignored.
    if (const Value::Array* array = list.asArray()) {
        for (const Value& element : *array) {
            if (const Value::Dictionary* dictionary = element.asDictionary()) parseDictionary(*dictionary);
        }
    } else if (const Value::Dictionary* dictionary = list.asDictionary()) {
        parseDictionary(*dictionary);
    }
}

void Pulse::parseDictionary(const Value::Dictionary& dictionary)
{
    auto storage = settings();
    for (const auto& [key, value] : dictionary) {
        // Each value, or each element of an array value, goes through launchValue. Entries it
        // refuses are dropped, e.g. {"a":["x",{}]} stores a as ["x"].
        Value::Array values;
        if (const Value::Array* array = value.asArray()) {
            for (const Value& element : *array) {
                if (auto converted = launchValue(element)) values.push_back(std::move(*converted));
            }
        } else if (auto converted = launchValue(value)) {
            values.push_back(std::move(*converted));
        }
        // A key whose values were all refused is not stored, so it does not overwrite an earlier
        // entry.
        if (!values.empty()) storage->setLaunchOption(key, std::move(values));
    }
}

std::string Pulse::getPulseAgentVersion() { return PulseSession::getAgentVersionWithBuild(); }

bool Pulse::startSessionCalled() { return settings()->startSessionCalled(); }

std::string Pulse::apiKey() { return settings()->apiKey(); }

// --- Settings ---

void Pulse::setLogLevel(int32_t level) { PulseUtil::setLogLevel(level); }

// Debug on maps to level 2, the level of most log lines here; off maps to level 1.
void Pulse::setDebugLogEnabled(bool enabled) { PulseUtil::setLogLevel(enabled ? 2 : 1); }

int32_t Pulse::sessionContinueSeconds() { return settings()->pauseSecondsBeforeStartingNewSession(); }

void Pulse::setSessionContinueSeconds(int32_t seconds)
{
    if (gate("+[Pulse setSessionContinueSeconds:]")) settings()->setPauseSecondsBeforeStartingNewSession(seconds);
}

void Pulse::setMaxSessionsSaved(int32_t count)
{
    if (gate("+[Pulse setMaxSessionsSaved:]")) PulseSession::setMaxSessions(count);
}

void Pulse::setAppVersion(const std::string& version)
{
    if (!gate("+[Pulse setAppVersion:]")) return;
    PulseUtil::guarded([&] {
        // Refused once any session exists, so the version set is the one every report carries.
        if (PulseSession::currentSession()) {
            PulseUtil::log(1, "Pulse: Please call setAppVersion before startSession.");
            return;
        }
        PulseUtil::log(2, "Pulse: setAppVersion[%@]", version);
        settings()->setAppVersion(version);
    });
}

void Pulse::setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy)
{
    if (!gate("+[Pulse setLatitude:longitude:horizontalAccuracy:verticalAccuracy:]")) return;
    // No location class here: the settings keep no location object, the session gets the values.
    PulseUtil::guarded([&] {
        // Without a session the values are dropped, and createAndSendSession replays no location,
        // so a location set before start-up is lost.
        if (auto session = PulseSession::currentSession()) session->setLatitude(latitude, longitude, horizontalAccuracy, verticalAccuracy);
    });
}

void Pulse::setUserID(const std::string& userID)
{
    if (!gate("+[Pulse setUserID:]")) return;
    PulseUtil::guarded([&] {
        // The session is updated first; storing the ID as well lets createAndSendSession replay it
        // onto later sessions.
        if (auto session = PulseSession::currentSession()) session->setUserID(userID);
        PulseUtil::log(2, "Pulse: setUserID[%@]", userID);
        settings()->setUserID(userID);
    });
}

void Pulse::setEventLoggingEnabled(bool enabled)
{
    if (!gate("+[Pulse setEventLoggingEnabled:]")) return;
    PulseUtil::guarded([&] {
        settings()->setEventLoggingEnabled(enabled);
        if (auto session = PulseSession::currentSession()) session->setEventLoggingEnabled(enabled);
    });
}

void Pulse::setServerURL(const std::string& url)
{
    // Neither this entry nor the next one is gated.
    PulseUtil::guarded([&] { PulseNetworkUtil::setServerURL(url); });
}

void Pulse::setAppCloudServerToStaging(bool staging)
{
    PulseUtil::guarded([&] { PulseNetworkUtil::setAppCloudServerToStaging(staging); });
}

void Pulse::setSecureTransportEnabled(bool enabled)
{
    if (!gate("+[Pulse setSecureTransportEnabled:]")) return;
    PulseUtil::guarded([&] { PulseNetworkUtil::setSecureTransportEnabled(enabled); });
}

void Pulse::setCrashReportingEnabled(bool enabled)
{
    if (!gate("+[Pulse setCrashReportingEnabled:]")) return;
    if (auto session = PulseSession::currentSession()) session->setCrashReportingEnabled(enabled);
    // The stored flag is also what liveReport checks before attaching a report to a logged error.
    settings()->setCrashReportingEnabled(enabled);
}

void Pulse::setSessionReportsOnCloseEnabled(bool enabled)
{
    if (!gate("+[Pulse setSessionReportsOnCloseEnabled:]")) return;
    PulseUtil::guarded([&] {
        settings()->setSessionReportsOnCloseEnabled(enabled);
        if (auto session = PulseSession::currentSession()) session->setSessionReportsOnCloseEnabled(enabled);
    });
}

void Pulse::setSessionReportsOnPauseEnabled(bool enabled)
{
    if (!gate("+[Pulse setSessionReportsOnPauseEnabled:]")) return;
    PulseUtil::guarded([&] {
        settings()->setSessionReportsOnPauseEnabled(enabled);
        if (auto session = PulseSession::currentSession()) session->setSessionReportsOnPauseEnabled(enabled);
    });
}

void Pulse::setBackgroundSessionEnabled(bool enabled)
{
    if (!gate("+[Pulse setBackgroundSessionEnabled:]")) return;
    PulseUtil::guarded([&] {
        PulseUtil::log(2, "Pulse: Background session enabled[%d]", enabled);
        settings()->setBackgroundSessionEnabled(enabled);
    });
}

void Pulse::setGender(const Value& gender)
{
    // The text check runs before the gate, so a non-string gets its own log line whatever the gate
    // says.
    if (!text(gender)) {
        PulseUtil::log(2, "Pulse: setGender failed -- gender must be of NSString type.");
        return;
    }
    if (!gate("+[Pulse setGender:]")) return;
    PulseUtil::guarded([&] {
        if (auto session = PulseSession::currentSession()) session->setGenderAsString(*text(gender));
        PulseUtil::log(2, "Pulse: setGender[%@]", *text(gender));
        settings()->setGender(*text(gender));
    });
}

void Pulse::setAge(int32_t age)
{
    if (!gate("+[Pulse setAge:]")) return;
    PulseUtil::guarded([&] {
        settings()->setAge(age);
        if (auto session = PulseSession::currentSession()) session->setAgeInYears(age);
    });
}

void Pulse::setShowErrorInLogEnabled(bool enabled)
{
    if (gate("+[Pulse setShowErrorInLogEnabled:]")) PulseUtil::setShowErrorInLogEnabled(enabled);
}

// --- Lifecycle ---

void Pulse::pauseSession()
{
    if (!gate("+[Pulse pauseSession]")) return;
    PulseUtil::guarded([] {
        // The pause time is stored even without a session; applicationDidBecomeActive measures the
        // pause from it.
        settings()->setPauseTime(NSDate::date());
        if (auto session = PulseSession::currentSession()) session->pauseSession();
    });
}

void Pulse::endSession()
{
    if (!gate("+[Pulse endSession]")) return;
    PulseUtil::guarded([] {
        if (auto session = PulseSession::currentSession()) session->endSession();
    });
}

void Pulse::pauseBackgroundSession()
{
    // Pauses only when the application is in the background state; otherwise it does nothing.
    if (UIApplication::sharedApplication()->applicationState() == UIApplicationStateBackground) pauseSession();
}

void Pulse::applicationWillResignActive()
{
    // With background sessions enabled, resigning active leaves the session running.
    if (!settings()->backgroundSessionEnabled()) pauseSession();
}

void Pulse::applicationWillEnterForeground()
{
    if (!gate("+[Pulse applicationWillEnterForeground]")) return;
    PulseUtil::guarded([] {
        if (auto session = PulseSession::currentSession()) session->markSessionAsResuming();
    });
}

void Pulse::applicationDidBecomeActive()
{
    if (!gate("+[Pulse applicationDidBecomeActive]")) return;
    PulseUtil::guarded([] {
        const int64_t paused = millisecondsSincePause();
        // In 64 bits: a continue interval above 2,147,483 seconds must not wrap.
        const int64_t limit = int64_t(settings()->pauseSecondsBeforeStartingNewSession()) * 1000;
        // Example: with 10 continue seconds the limit is 10000. A pause of 8000 ms resumes the
        // current session; a pause of 12000 ms starts a new one.
        if (limit >= paused) {
            if (auto session = PulseSession::currentSession()) session->resumeSession();
        } else {
            createAndSendSession();
        }
    });
}

void Pulse::createAndSendSession()
{
    if (!gate("+[Pulse createAndSendSession]")) return;
    PulseUtil::guarded([] {
        // The new session, its settings and its report are one step on the agent's queue: each of its
        // files is written once, at the step's end.
        PulseImpl::instance()->queueAsOneStep([] {
            auto storage = settings();
            // Must come first: the setters below reach only the current session, which is the new
            // one from here on.
            PulseSession::setupCurrentSessionWithKey(storage->apiKey());
            // Each setter re-enters its public entry, gated and guarded, and writes the stored
            // value back into storage and onto the new session.
            setSessionReportsOnCloseEnabled(storage->sessionReportsOnCloseEnabled());
            setSessionReportsOnPauseEnabled(storage->sessionReportsOnPauseEnabled());
            setBackgroundSessionEnabled(storage->backgroundSessionEnabled());
            setEventLoggingEnabled(storage->eventLoggingEnabled());
            setCrashReportingEnabled(storage->crashReportingEnabled());
            setAge(storage->age());
            // The user ID and gender are replayed only when stored; age is always replayed,
            // whatever value storage holds.
            if (auto userID = storage->userID()) setUserID(*userID);
            if (auto gender = storage->gender()) setGender(Value(*gender));
            // Sent last, so the creation report is built after every setting has been applied.
            if (auto session = PulseSession::currentSession()) session->sendSessionsToServerForCreateSession();
        });
    });
}

// --- Recording ---

namespace {

// The checks of the recording entries: texts, then the gate.
bool checkedEventName(const Value& eventName, const char* method)
{
    // Checked before the gate, so a non-string name is refused with its own message.
    if (!text(eventName)) {
        PulseUtil::log(2, "Pulse: Event not logged -- eventName must be of NSString type.");
        return false;
    }
    return gate(method);
}

void record(const Value& eventName, const Value::Dictionary& parameters, bool timed, const char* method)
{
    if (!checkedEventName(eventName, method)) return;
    PulseUtil::guarded([&] {
        // With no session the event is dropped.
        if (auto session = PulseSession::currentSession()) session->recordEvent(*text(eventName), parameters, timed);
    });
}

bool checkedError(const Value& errorId, const Value& message, const char* method)
{
    // errorId is checked first, so when both are wrong only its message is logged.
    if (!text(errorId)) {
        PulseUtil::log(2, "Pulse: Error not logged -- errorId must be of NSString type.");
        return false;
    }
    if (!text(message)) {
        PulseUtil::log(2, "Pulse: Error not logged -- message must be of NSString type.");
        return false;
    }
    return gate(method);
}

}  // namespace

// Delegates with an empty parameter dictionary.
void Pulse::addOrigin(const Value& originName, const Value& originVersion) { addOrigin(originName, originVersion, {}); }

void Pulse::addOrigin(const Value& originName, const Value& originVersion, const Value::Dictionary& parameters)
{
    if (!text(originName)) {
        PulseUtil::log(2, "Pulse: Origin not added -- originName must be of NSString type.");
        return;
    }
    if (!text(originVersion)) {
        PulseUtil::log(2, "Pulse: Origin not added -- originVersion must be of NSString type.");
        return;
    }
    if (!gate("+[Pulse addOrigin:withVersion:withParameters:]")) return;
    PulseUtil::guarded([&] {
        std::map<std::string, std::string> texts;
        // Each parameter value is flattened to its string form.
        for (const auto& [key, value] : parameters) texts[key] = value.stringValue();
        // Origins are kept in the settings, not on a session, so they can be added before
        // startSession.
        settings()->recordOrigin(*text(originName), *text(originVersion), texts);
    });
}

// The four overloads differ only in defaults: no parameters means an empty dictionary, and an
// omitted timed flag means false.
void Pulse::logEvent(const Value& eventName) { record(eventName, {}, false, "+[Pulse logEvent:]"); }

void Pulse::logEvent(const Value& eventName, const Value::Dictionary& parameters)
{
    record(eventName, parameters, false, "+[Pulse logEvent:withParameters:]");
}

void Pulse::logEvent(const Value& eventName, bool timed) { record(eventName, {}, timed, "+[Pulse logEvent:timed:]"); }

void Pulse::logEvent(const Value& eventName, const Value::Dictionary& parameters, bool timed)
{
    record(eventName, parameters, timed, "+[Pulse logEvent:withParameters:timed:]");
}

void Pulse::endTimedEvent(const Value& eventName, const Value::Dictionary& parameters)
{
    if (!checkedEventName(eventName, "+[Pulse endTimedEvent:withParameters:]")) return;
    PulseUtil::guarded([&] {
        if (auto session = PulseSession::currentSession()) session->endTimedEvent(*text(eventName), parameters);
    });
}

void Pulse::logError(const Value& errorId, const Value& message, const NSException* exception)
{
    if (!checkedError(errorId, message, "+[Pulse logError:message:exception:]")) return;
    PulseUtil::guarded([&] {
        // The report is built before the session lookup, so it is generated even when no session
        // exists and then discarded.
        const Value::Data report = liveReport();
        if (auto session = PulseSession::currentSession()) session->recordError(*text(errorId), *text(message), exception, report);
    });
}

void Pulse::logError(const Value& errorId, const Value& message, const NSError* error)
{
    if (!checkedError(errorId, message, "+[Pulse logError:message:error:]")) return;
    PulseUtil::guarded([&] {
        const Value::Data report = liveReport();
        if (auto session = PulseSession::currentSession()) session->recordError(*text(errorId), *text(message), error, report);
    });
}

void Pulse::logAllPageViews(const std::shared_ptr<UIViewController>& controller)
{
    if (!gate("+[Pulse logAllPageViews:]")) return;
    // Uses PulsePageViewDelegateOld; logAllPageViewsForTarget below uses PulsePageViewDelegate.
    PulseUtil::guarded([&] { PulsePageViewDelegateOld::createDelegateOnTarget(controller); });
}

void Pulse::logAllPageViewsForTarget(const std::shared_ptr<UIViewController>& controller)
{
    // The gate name is not in the "+[Pulse ...]" form the other entries use, so its log line reads
    // differently.
    if (!gate("logAllPageViews")) return;
    PulseUtil::guarded([&] { PulsePageViewDelegate::createDelegateOnTarget(controller); });
}

void Pulse::stopLogPageViewsForTarget(const std::shared_ptr<UIViewController>& controller)
{
    // Runs directly, with no gate and no guarded wrapper.
    PulsePageViewDelegate::destroyDelegateOnTarget(controller);
}

void Pulse::logPageView()
{
    if (!gate("+[Pulse logPageView]")) return;
    PulseUtil::guarded([] {
        // Whether the count actually rises is decided by the session.
        if (auto session = PulseSession::currentSession()) session->maybeIncrementPageView();
    });
}

// --- Opt-out and tear-down ---

void Pulse::setPulseOptOut(bool optOut)
{
    const bool was = PulseUtil::hasUserOptedOut();
    PulseUtil::setPulseOptOut(optOut);
    // Only a change from opted-in to opted-out acts: it marks a pending opt-out session and ends
    // the current session asynchronously. Repeats and opting back in only update PulseUtil's flag.
    if (optOut && !was) {
        settings()->setOptOutSessionPending(true);
        if (auto session = PulseSession::currentSession()) session->endSessionAsync();
    }
}

bool Pulse::hasUserOptedOut() { return PulseUtil::hasUserOptedOut(); }

void Pulse::shutdown()
{
    if (!gate("+[Pulse shutdown]")) return;
    PulseSession::cleanup();
    PulseFileCache::cleanup();
    // The settings are cleared last, after the session and cache that read them.
    PulseGlobalVariableStorage::cleanup();
}
