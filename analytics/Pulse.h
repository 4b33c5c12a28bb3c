#pragma once
// Pulse: the public face of the usage-analytics agent, class operations only. The application starts
// the analytics session once at launch with its API key; from then on the agent follows the
// application's state notifications (pause when it resigns active, resume or a new session when it
// becomes active again, end when it terminates), records what the host logs, and sends its reports.
//
// Settings made before startSession apply to every session; most session operations do nothing before
// it. Names, ids and messages are checked for being texts (a Value that is not one is refused with a
// log line). Guarded entries never let an exception reach the caller. Entries run on the caller's
// thread (normally the main thread) and queue their session work; endSession waits for it.
// Environment::resetAll() ends the agent as the end of the process would.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/Value.h"

class UIViewController;

inline constexpr const char* PulseAgentBuildVersion = "Pulse_iOS_140_5.4.0";

class Pulse {
public:
    Pulse() = delete;

    // --- Start-up ---
    // Only the first call counts (a later one is logged at level 1 and ignored): crash capture when it
    // was switched on before, the API key (blanks removed), the application's notifications, the network
    // watch, the heartbeat, the file cache, the first session (saved sessions are sent) and the removal
    // of a retired keychain entry.
    static void startSession(std::string_view apiKey);
    static void startSession(std::string_view apiKey, const Value& launchOptions);
    // Keeps the launch options that reports carry (see the keys of the source); a non-dictionary is
    // ignored.
    static void setLaunchOptions(const Value& launchOptions);
    static void parsePropertyList(const Value& list);
    static void parseDictionary(const Value::Dictionary& dictionary);
    static std::string getPulseAgentVersion();
    // Whether startSession ran (and the key it kept); for the application's own checks.
    static bool startSessionCalled();
    static std::string apiKey();

    // --- Settings ---
    static void setLogLevel(int32_t level);
    static void setDebugLogEnabled(bool enabled);
    static int32_t sessionContinueSeconds();
    static void setSessionContinueSeconds(int32_t seconds);
    static void setMaxSessionsSaved(int32_t count);
    // Only before the first session exists.
    static void setAppVersion(const std::string& version);
    static void setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy);
    static void setUserID(const std::string& userID);
    static void setEventLoggingEnabled(bool enabled);
    static void setServerURL(const std::string& url);
    static void setAppCloudServerToStaging(bool staging);
    static void setSecureTransportEnabled(bool enabled);
    // Decides crash capture only before startSession.
    static void setCrashReportingEnabled(bool enabled);
    static void setSessionReportsOnCloseEnabled(bool enabled);
    static void setSessionReportsOnPauseEnabled(bool enabled);
    static void setBackgroundSessionEnabled(bool enabled);
    static void setGender(const Value& gender);
    static void setAge(int32_t age);
    static void setShowErrorInLogEnabled(bool enabled);

    // --- Lifecycle (the application's notifications call these) ---
    static void pauseSession();
    // Waits until the session has been finished and written.
    static void endSession();
    static void pauseBackgroundSession();
    static void applicationWillResignActive();
    static void applicationWillEnterForeground();
    // Resumes the session when the pause lasted at most the continue interval, else starts a new one.
    static void applicationDidBecomeActive();
    static void createAndSendSession();

    // --- Recording ---
    static void addOrigin(const Value& originName, const Value& originVersion);
    static void addOrigin(const Value& originName, const Value& originVersion, const Value::Dictionary& parameters);
    static void logEvent(const Value& eventName);
    static void logEvent(const Value& eventName, const Value::Dictionary& parameters);
    static void logEvent(const Value& eventName, bool timed);
    static void logEvent(const Value& eventName, const Value::Dictionary& parameters, bool timed);
    static void endTimedEvent(const Value& eventName, const Value::Dictionary& parameters);
    // With crash reporting on before start-up, a live report of the calling thread goes with the error.
    static void logError(const Value& errorId, const Value& message, const NSException* exception);
    static void logError(const Value& errorId, const Value& message, const NSError* error);
    // Page views of a navigation or tab bar controller (anything else is ignored).
    static void logAllPageViews(const std::shared_ptr<UIViewController>& controller);
    static void logAllPageViewsForTarget(const std::shared_ptr<UIViewController>& controller);
    static void stopLogPageViewsForTarget(const std::shared_ptr<UIViewController>& controller);
    static void logPageView();

    // --- Opt-out and tear-down ---
    static void setPulseOptOut(bool optOut);
    static bool hasUserOptedOut();
    static bool sendUsageInfo() { return true; }
    // Drops the session, the file cache and the settings (a later startSession starts afresh).
    static void shutdown();
};
