#pragma once
// PulseSession: one usage session of the application, from its start (or a return after a long pause)
// to its end: the events, errors, page views, location and user facts recorded in it, the device
// measurements of its start and end, and its keyed archive. Every recording operation saves the session
// to its current-session file (on the agent's queue, once per step, at the step's end: PulseFileStep),
// so a process killed afterwards loses nothing it recorded.
//
// Threads: every operation runs on the agent's serial queue; the session has no lock of its own.
// Ownership: the facade holds the live session (std::make_shared through the factory).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analytics/IPulseSession.h"
#include "analytics/PulseError.h"
#include "analytics/PulseEvent.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class PulseImpl;
class PulseSession;

// What a report is built from: a live session, or a record written before.
using PulseReportItem = std::variant<std::shared_ptr<PulseSession>, Value::Data>;

class PulseSession : public NSCoding, public IPulseSession, public std::enable_shared_from_this<PulseSession> {
public:
    static constexpr int32_t kSerializationVersion = 2;

    // initWithAPIKey:appVersion:startDate: event logging and reports on close on, reports on pause and
    // crash reporting off, then resetSessionData (start measurements, saved at once).
    static std::shared_ptr<PulseSession> sessionWithAPIKey(const std::string& apiKey, const std::string& appVersion,
                                                           NSDate startDate);
    // initWithCoder: fails (the unarchiver answers null) for serialization version 1 or above 2.
    explicit PulseSession(NSCoder& coder);
    PulseSession() = default;

    // --- Files (in the agent's files folder; h is the API key's hash) ---
    // "<files>/.pulseCurrent<h>_140.archive", "<files>/.pulseStored<h>_140.archive",
    // "<files>/.initialTimestamp<h>.archive" and the last in the folder of agents up to version 109.
    static std::string currentSessionFilePath(const std::string& apiKey);
    static std::string sessionsFilePath(const std::string& apiKey);
    static std::string initialTimestampFilePath(const std::string& apiKey);
    static std::string oldInitialTimestampFilePathUptilAgentVersion109(const std::string& apiKey);
    // "140" and "Pulse_iOS_140_5.4.0".
    static std::string getAgentVersion();
    static std::string getAgentVersionWithBuild();
    // Keeps three decimals (times 1000, truncated toward zero and saturated to 32 bits, over 1000);
    // not-a-number becomes 0.
    static double reduceLocationPrecision(double value);

    // Archives the session to its current-session file (atomically) and marks the file; false when it
    // could not be written.
    bool saveToDisk();

    // --- The current-session handle (the facade once a session was set up) ---
    static std::shared_ptr<PulseImpl> currentSession();
    // The handle becomes the facade, which sets up a session for the key.
    static void setupCurrentSessionWithKey(const std::optional<std::string>& apiKey);
    // The facade's cleanup, the handle cleared, the sender's cleanup.
    static void cleanup();

    // --- Lifecycle ---
    // A new session for the key. A session left in the current-session file by a run that neither ended
    // nor archived it is taken over first: its pending events join its log, it takes the crash engine's
    // pending report (when crash reporting is on) as its crash data, and it joins the saved sessions.
    static std::shared_ptr<PulseSession> sessionWithApiKey(const std::string& apiKey, NSDate startTime);
    // The session that replaces this one (called right after archiveSession): it takes over the events
    // still pending here, each with a fresh log id, and starts no later than the earliest of them.
    std::shared_ptr<PulseSession> sessionWithNewEventsWithApiKey(const std::string& apiKey, NSDate startTime);

    // The saved session records (report bytes, oldest first); empty when there are none.
    static Value::Array savedSessions(const std::string& apiKey);
    static void setSavedSessions(const Value::Array& sessions, const std::string& apiKey);
    // Appends the session's record and keeps at most the limit (the newest).
    static void addToSavedSessions(PulseSession& session);
    static Value::Array removeOldSessionsIfNecessary(Value::Array sessions);
    static void setMaxSessions(int32_t limit);
    static void removeCurrentSessionFile(const std::string& apiKey);

    // Pause: finish; with reports on pause send everything including this session and delete the
    // current-session file, else save; then save the persistent maps.
    void pauseSession();
    void markSessionAsResuming();
    // Only while paused: the pause joins the paused total, the pending events join the log; saved.
    void resumeSession();
    // Moves the pending events that started before the resume into the log, then joins the saved
    // sessions (a session without events and with reports on pause is left out; the store is kept).
    void archiveSession();
    // Finish; with reports on close send everything including this session; it joins the saved sessions.
    void endSession();
    void finishSession();
    void mergePendingEventLog();
    void mergeValidPendingEventLog();
    // The one place a report is made: the saved records (and this session), handed to the sender.
    void sendSessionsToServerForCreateSession() { sendSessionsToServerIncludingCurrentSession(false); }
    void sendSessionsToServerIncludingCurrentSession(bool includeCurrent);

    // --- Recording (IPulseSession) ---
    void setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy) override;
    void setEventLoggingEnabled(bool enabled) override;
    void setUserID(const std::optional<std::string>& userID) override;
    void setSessionReportsOnCloseEnabled(bool enabled) override;
    void setSessionReportsOnPauseEnabled(bool enabled) override;
    void setCrashReportingEnabled(bool enabled) override;
    void maybeIncrementPageView() override;
    void setGenderAsString(const std::optional<std::string>& gender) override;
    void setAgeInYears(int32_t age) override;
    void recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters) override;
    void recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters, bool timed) override;
    void endTimedEvent(const std::string& name, const PulseEvent::Parameters& parameters) override;
    void recordError(const std::string& errorId, const std::string& message, const NSException* exception,
                     const Value::Data& liveReport) override;
    void recordError(const std::string& errorId, const std::string& message, const NSError* error,
                     const Value::Data& liveReport) override;
    void recordError(const std::string& errorId, const std::string& message, const std::string& exceptionString,
                     int32_t errorType, const Value::Data& liveReport) override;
    void recordPurchaseItem(const Value& item) override;

    // Counts the event's name and keeps it in the log, within the limits.
    void putEventIntoLog(const std::shared_ptr<PulseEvent>& event);
    // Ends every open (or automatically ended) timed event at the session's end time.
    void endTimedEvents();

    // --- Measurements ---
    // Phase 0 (start) or 1 (end): the device measurements into sessionParams.
    void getSessionParametersAtPhase(int32_t phase);
    // 0 for an untracked key; 1 when the value is new or changed since last reported (now stored), 2 when
    // unchanged.
    int8_t updateIfTrackedAndChangedPropertyValue(const std::string& value, const std::string& key);

    // --- Report ---
    // The report of the items (oldest first), built on this session; empty when the device has no
    // identifier at all.
    std::optional<Value::Data> dataForSessions(const std::vector<PulseReportItem>& items);
    // This session's record.
    std::optional<Value::Data> data();

    // The install's first timestamp, kept in the keychain with the API key it belongs to.
    NSDate initialTimestamp();
    // Whether the sender ever had a report accepted.
    bool sentReportSuccessful() const;

    // --- State ---
    bool isPaused() const { return pauseTime_.has_value(); }
    // Milliseconds from the start to the date; -1 without an end time, else start to end.
    int64_t timeIntervalSinceSessionStart(NSDate date) const;
    int64_t sessionLength() const;

    bool crashed() const { return crashed_; }
    void setCrashed(bool crashed) { crashed_ = crashed; }
    bool eventLogComplete() const { return eventLogComplete_; }
    bool eventLoggingEnabled() const { return eventLoggingEnabled_; }
    bool sessionReportsOnCloseEnabled() const { return sessionReportsOnCloseEnabled_; }
    bool sessionReportsOnPauseEnabled() const { return sessionReportsOnPauseEnabled_; }
    bool crashReportingEnabled() const { return crashReportingEnabled_; }
    float accuracy() const { return accuracy_; }
    int32_t pageViewCount() const { return pageViewCount_; }
    int32_t totalErrorCount() const { return totalErrorCount_; }
    int32_t gender() const { return gender_; }
    int32_t serializationVersion() const { return serializationVersion_; }
    const std::optional<Value::Data>& crashReportData() const { return crashReportData_; }
    void setCrashReportData(std::optional<Value::Data> data) { crashReportData_ = std::move(data); }
    NSDate startTime() const { return startTime_; }
    void setStartTime(NSDate start) { startTime_ = start; }
    const std::string& apiKey() const { return apiKey_; }
    const std::map<std::string, std::string>& sessionParams() const { return sessionParams_; }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    const std::string& appVersion() const { return appVersion_; }
    std::optional<NSDate> endTime() const { return endTime_; }
    void setEndTime(std::optional<NSDate> end) { endTime_ = end; }
    const Value::Array& purchaseItems() const { return purchaseItems_; }
    std::optional<NSDate> resumeTime() const { return resumeTime_; }
    void setResumeTime(std::optional<NSDate> time) { resumeTime_ = time; }
    std::optional<NSDate> pauseTime() const { return pauseTime_; }
    void setPauseTime(std::optional<NSDate> time) { pauseTime_ = time; }
    int64_t totalPauseIntervalMillis() const { return totalPauseIntervalMillis_; }
    void setTotalPauseIntervalMillis(int64_t millis) { totalPauseIntervalMillis_ = millis; }
    const std::map<std::string, int32_t>& eventCounts() const { return eventCounts_; }
    std::vector<std::shared_ptr<PulseEvent>>& pendingEventLog() { return pendingEventLog_; }
    const std::vector<std::shared_ptr<PulseEvent>>& eventLog() const { return eventLog_; }
    const std::vector<std::shared_ptr<PulseError>>& errors() const { return errors_; }
    const std::string& locale() const { return locale_; }
    const std::string& timeZone() const { return timeZone_; }
    // "" when none is set.
    std::string userID() const { return userID_.value_or(""); }
    std::optional<NSDate> age() const { return age_; }

    std::string classForCoder() const override { return "PulseSession"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    friend class PulseReportWriter;

    void resetSessionData();
    void setSessionParam(const std::string& key, const std::string& value) { sessionParams_[key] = value; }

    bool crashed_ = false;
    bool eventLogComplete_ = true;
    bool eventLoggingEnabled_ = false;
    bool sessionReportsOnCloseEnabled_ = false;
    bool sessionReportsOnPauseEnabled_ = false;
    bool crashReportingEnabled_ = false;
    float accuracy_ = 0;
    int32_t pageViewCount_ = 0;
    int32_t totalErrorCount_ = 0;
    int32_t gender_ = -1;
    mutable int32_t serializationVersion_ = 0;
    std::optional<Value::Data> crashReportData_;
    NSDate startTime_;
    std::string apiKey_;
    std::map<std::string, std::string> sessionParams_;
    double latitude_ = 0;
    double longitude_ = 0;
    std::string appVersion_;
    std::optional<NSDate> endTime_;
    Value::Array purchaseItems_;
    std::optional<NSDate> resumeTime_;
    std::optional<NSDate> pauseTime_;
    int64_t totalPauseIntervalMillis_ = 0;
    std::map<std::string, int32_t> eventCounts_;
    std::vector<std::shared_ptr<PulseEvent>> pendingEventLog_;
    std::vector<std::shared_ptr<PulseEvent>> eventLog_;
    std::vector<std::shared_ptr<PulseError>> errors_;
    std::string locale_;
    std::string timeZone_;
    std::optional<std::string> userID_;
    std::optional<NSDate> age_;
};
