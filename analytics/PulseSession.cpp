/*
 * Implements the session object that records one usage session, saves it after each change and
 * turns it into report records. sessionWithApiKey first moves any session left in the
 * current-session file into the saved-sessions store, then builds a fresh session whose reset
 * takes start measurements and writes its file. Recording calls change fields or the logs and then
 * save. Pause, resume, archive and end move events between the pending log and the log, set the
 * end time, and either send reports through the data sender or append the session's record to the
 * store. A separate process-wide handle, with its own mutex, holds the facade. The coder
 * constructor and encodeWithCoder define the keys of the current-session archive.
 */
#include "analytics/PulseSession.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

#include "analytics/PulseDeviceMeasurements.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseImpl.h"
#include "analytics/PulseKeychainWrapper.h"
#include "analytics/PulseLimits.h"
#include "analytics/PulseReportWriter.h"
#include "analytics/PulseUtil.h"
#include "analytics/PulseDataSender.h"
#include "analytics/PulseProtocolData.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSTimeZone.h"

namespace fs = std::filesystem;

namespace {

// Ties the class name that classForCoder writes to this type, so the unarchiver can rebuild
// sessions from the current-session file.
const NSCodingRegistrar<PulseSession> registrarOfPulseSession("PulseSession");

// Minimum seconds between counted page views: a call 0.2 s after the last counted one is dropped,
// while one 0.31 s after it counts.
constexpr double kPageViewSpacing = 0.3;

// File names carry the decimal text of the key's hash instead of the key itself; the same key
// always gives the same names.
std::string hashText(const std::string& apiKey) { return std::to_string(PulseUtil::stringHash(apiKey)); }

// Builds the property-list form of sessionParams_ for the archive; the coder constructor reverses
// it by taking each value's string.
Value dictionaryOf(const std::map<std::string, std::string>& map)
{
    Value::Dictionary dictionary;
    for (const auto& [key, value] : map) dictionary[key] = Value(value);
    return Value(std::move(dictionary));
}

// Dates are kept as seconds since the reference date: plain entries, not objects of the archive.
void encodeDate(NSCoder& coder, const std::optional<NSDate>& date, const std::string& key)
{
    if (date) coder.encodeDouble(date->timeIntervalSinceReferenceDate(), key);
}

// An absent key gives no date, so optional dates that encodeDate skipped stay empty instead of
// becoming the reference date.
std::optional<NSDate> decodeDate(NSCoder& coder, const std::string& key)
{
    if (!coder.containsValueForKey(key)) return std::nullopt;
    return NSDate{coder.decodeDoubleForKey(key)};
}

}  // namespace

// --- Creation and files ---

std::shared_ptr<PulseSession> PulseSession::sessionWithAPIKey(const std::string& apiKey, const std::string& appVersion,
                                                               NSDate startDate)
{
    // Built with make_shared because saveToDisk archives shared_from_this(), and the reset below
    // already calls it; without shared ownership that call would throw bad_weak_ptr.
    auto session = std::make_shared<PulseSession>();
    session->apiKey_ = apiKey;
    session->appVersion_ = appVersion;
    session->startTime_ = startDate;
    session->setEventLoggingEnabled(true);
    session->setSessionReportsOnCloseEnabled(true);
    session->setSessionReportsOnPauseEnabled(false);
    session->setCrashReportingEnabled(false);
    // startTime_ is set above because the reset leaves it alone; the reset then writes the first
    // current-session file.
    session->resetSessionData();
    PulseUtil::log(2, "PulseSession: Initialized session from scratch with startTime[%@]", startDate.description());
    return session;
}

// Only the fields listed here are cleared. Pause and resume times, user ID, crash data and the
// total error count keep what they held, which for a just-made session is their default.
void PulseSession::resetSessionData()
{
    endTime_.reset();
    totalPauseIntervalMillis_ = 0;
    sessionParams_.clear();
    eventCounts_.clear();
    pendingEventLog_.clear();
    eventLog_.clear();
    errors_.clear();
    purchaseItems_.clear();
    eventLogComplete_ = true;
    latitude_ = longitude_ = 0;
    accuracy_ = 0;
    crashed_ = false;
    // -1 is the unset gender, the same value setGenderAsString stores for anything but "m" or "f".
    gender_ = -1;
    age_.reset();
    pageViewCount_ = 0;
    // Locale and time zone are captured only here, so a session carries the ones in effect at its
    // start.
    locale_ = NSLocale::currentLocale().localeIdentifier();
    timeZone_ = NSTimeZone::localTimeZone()->name();
    // Phase 0 fills sessionParams_ with start measurements; finishSession adds phase 1 to the same
    // map.
    getSessionParametersAtPhase(0);
    saveToDisk();
}

// The agent version is part of the name, so an agent of another version looks for a different
// current-session file.
std::string PulseSession::currentSessionFilePath(const std::string& apiKey)
{
    return NSString::format("%@/.pulseCurrent%@_%@.archive", PulseUtil::filePathDirectory(), hashText(apiKey), getAgentVersion());
}

std::string PulseSession::sessionsFilePath(const std::string& apiKey)
{
    return NSString::format("%@/.pulseStored%@_%@.archive", PulseUtil::filePathDirectory(), hashText(apiKey), getAgentVersion());
}

// Older agents kept the timestamp here; only initialTimestampFilePath reads this path, to move its
// contents.
std::string PulseSession::oldInitialTimestampFilePathUptilAgentVersion109(const std::string& apiKey)
{
    return NSString::format("%@/.initialTimestamp%@.archive", PulseUtil::oldFilePathDirectoryUptilAgentVersion109(), hashText(apiKey));
}

std::string PulseSession::initialTimestampFilePath(const std::string& apiKey)
{
    const std::string path = NSString::format("%@/.initialTimestamp%@.archive", PulseUtil::filePathDirectory(), hashText(apiKey));
    const std::string legacy = oldInitialTimestampFilePathUptilAgentVersion109(apiKey);
    // The move runs only when the new file is absent and the old one exists. The old file is
    // deleted before its contents are checked, so an unreadable or non-date old file is dropped
    // and not tried again.
    if (!PulseFileStep::exists(path) && fs::exists(legacy)) {
        auto moved = PulseUtil::safeUnarchivePropertyListWithFile(legacy);
        std::error_code ec;
        fs::remove(legacy, ec);
        if (moved && moved->asDate()) {
            PulseUtil::log(2, "PulseSession: Moving initial timestamp[%@] from saved source", moved->asDate()->description());
            // The file is marked to skip backup only when the write succeeded.
            if (PulseUtil::archivePropertyListToFile(*moved, path, PulseUtil::FileWrite::perStep))
                (void)PulseUtil::addSkipBackupAttributeToItemAtURL(path);
        }
    }
    // The new path is returned whether or not a file exists there; callers check for it
    // themselves.
    return path;
}

std::string PulseSession::getAgentVersion() { return NSString::format("%d", 140); }

std::string PulseSession::getAgentVersionWithBuild() { return NSString::format("Pulse_iOS_%d_%d.%d.%d%s%s", 140, 5, 4, 0, "", ""); }

double PulseSession::reduceLocationPrecision(double value)
{
    // Example: 37.7749295 times 1000 is 37774.9295, truncated to 37774, giving 37.774. For
    // -122.4194 the result is -122.419, because truncation goes toward zero rather than down.
    const double scaled = std::trunc(value * 1000.0);
    // NaN is caught after scaling so it never reaches the int cast, where converting NaN would be
    // undefined.
    if (std::isnan(scaled)) return 0;
    // Clamping keeps the cast defined for huge or infinite values: +infinity ends at 2147483647 /
    // 1000 = 2147483.647.
    const double clamped = std::clamp(scaled, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return double(int32_t(clamped)) / 1000.0;
}

// Requires the session to be owned by a shared_ptr, because it archives shared_from_this().
bool PulseSession::saveToDisk()
{
    const std::string path = currentSessionFilePath(apiKey_);
    // Rewritten at every recording: atomic, so a killed process leaves a whole file, but not waited for;
    // once per step of the agent's queue, at the step's end.
    if (!PulseUtil::archiveRootObjectToFile(shared_from_this(), path, PulseUtil::FileWrite::perStep)) {
        // A failure is only logged and returned; no caller in this file acts on the result.
        PulseUtil::log(2, "PulseSession: session not saved to disk at path[%@]", path);
        return false;
    }
    (void)PulseUtil::addSkipBackupAttributeToItemAtURL(path);
    return true;
}

// --- The current-session handle ---

namespace {

// Process-wide holder of the facade. The mutex guards the pointer; calls made through a pointer
// that currentSession returned run outside it.
struct Handle {
    std::mutex mutex;
    std::shared_ptr<PulseImpl> facade;
};

Handle& handle()
{
    // Allocated once and never freed here, so the handle outlives static destruction. The reset
    // hook registered with Environment clears the facade under the same mutex.
    static Handle* made = [] {
        auto* h = new Handle;
        Environment::registerReset("PulseSession.currentSession", [h] {
            std::lock_guard lock(h->mutex);
            h->facade.reset();
        });
        return h;
    }();
    return *made;
}

}  // namespace

// Copies the shared pointer under the lock, so the caller keeps the facade alive even if cleanup
// clears the handle meanwhile. Empty before setup and after cleanup.
std::shared_ptr<PulseImpl> PulseSession::currentSession()
{
    std::lock_guard lock(handle().mutex);
    return handle().facade;
}

void PulseSession::setupCurrentSessionWithKey(const std::optional<std::string>& apiKey)
{
    std::lock_guard lock(handle().mutex);
    // setupForApiKey runs while the handle's mutex is held. Anything it calls must not call
    // currentSession, since std::mutex cannot be locked twice by one thread.
    handle().facade = PulseImpl::instance();
    handle().facade->setupForApiKey(apiKey);
}

void PulseSession::cleanup()
{
    // Order: the facade's own cleanup, then the handle cleared under the lock, then the sender's
    // cleanup. The inner scope releases the lock before the sender step.
    PulseImpl::cleanup();
    {
        std::lock_guard lock(handle().mutex);
        handle().facade.reset();
    }
    PulseDataSender::cleanup();
}

// --- Lifecycle ---

std::shared_ptr<PulseSession> PulseSession::sessionWithApiKey(const std::string& apiKey, NSDate startTime)
{
    // endSession, archiveSession and a pause with reports on pause all delete this file, so a file
    // found here belongs to a session that none of them closed.
    const std::string current = currentSessionFilePath(apiKey);
    if (auto left = PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseSession>(current)) {
        // What was still pending when the run ended was recorded all the same: it joins the log, as a
        // resume would have done. The archive keeps no switches: the settings' event logging applies.
        auto settings = PulseGlobalVariableStorage::sharedInstance();
        left->setEventLoggingEnabled(settings->eventLoggingEnabled());
        left->mergePendingEventLog();
        auto reporter = settings->pulseCrashReporter();
        // Crash data is attached only when the settings enable crash reporting and the reporter
        // has a report pending. The session is marked crashed even when loading fails. The pending
        // report is purged either way, so it cannot attach to a later session.
        if (settings->crashReportingEnabled() && reporter && reporter->hasPendingCrashReport()) {
            NSError error;
            auto report = reporter->loadPendingCrashReportDataAndReturnError(&error);
            left->setCrashed(true);
            if (report) left->setCrashReportData(std::move(*report));
            else PulseUtil::log(2, "PulseSession: Could not load crash report data: %@", error);
            (void)reporter->purgePendingCrashReport();
        }
        addToSavedSessions(*left);
        PulseUtil::log(2, "PulseSession: Add crashed former session");
    }
    // The left-over file is removed before the new session's first save overwrites the path, so
    // the same session cannot be taken over twice.
    removeCurrentSessionFile(apiKey);
    // The app version comes from the global settings at this moment, not from the left-over
    // session.
    auto session = sessionWithAPIKey(apiKey, PulseGlobalVariableStorage::sharedInstance()->appVersion(), startTime);
    PulseUtil::log(2, "PulseSession: Created active session with API[%@]", PulseUtil::maskedApiKey(apiKey));
    return session;
}

std::shared_ptr<PulseSession> PulseSession::sessionWithNewEventsWithApiKey(const std::string& apiKey, NSDate startTime)
{
    // Called on the outgoing session: a new session is built for the key, then this session's
    // pending events move into it.
    auto next = sessionWithApiKey(apiKey, startTime);
    for (const auto& event : pendingEventLog_) {
        event->updateID();
        next->putEventIntoLog(event);
        // Example: if the new session starts 5 s into a minute and a moved event started at 2 s,
        // the session's start moves back to 2 s, so no event predates its session.
        if (event->started() < next->startTime_) next->startTime_ = event->started();
    }
    // Cleared so the moved events are not also held by this session.
    pendingEventLog_.clear();
    // Saved again because putEventIntoLog and the earlier start change the new session after its
    // first save.
    next->saveToDisk();
    return next;
}

Value::Array PulseSession::savedSessions(const std::string& apiKey)
{
    // A missing or unreadable file gives an empty array. Entries that are not data are dropped, so
    // callers may use asData() on every record.
    auto stored = PulseUtil::safeUnarchivePropertyListWithFile(sessionsFilePath(apiKey));
    Value::Array records;
    if (stored && stored->asArray()) {
        for (const Value& record : *stored->asArray()) {
            if (record.asData()) records.push_back(record);
        }
    }
    return records;
}

void PulseSession::setSavedSessions(const Value::Array& sessions, const std::string& apiKey)
{
    const std::string path = sessionsFilePath(apiKey);
    // The whole array is written at once; an empty array clears the store but still writes the
    // file.
    if (!PulseUtil::archivePropertyListToFile(Value(sessions), path, PulseUtil::FileWrite::perStep)) {
        PulseUtil::log(2, "PulseSession: saved sessions not written to path[%@]", path);
        return;
    }
    (void)PulseUtil::addSkipBackupAttributeToItemAtURL(path);
}

void PulseSession::addToSavedSessions(PulseSession& session)
{
    PulseUtil::log(2, "PulseSession: Add session with startTime[%@] to saved sessions", session.startTime_.description());
    Value::Array sessions = savedSessions(session.apiKey_);
    // If the record cannot be built, the store is still rewritten, trimmed to the limit.
    if (auto record = session.data()) sessions.push_back(Value(std::move(*record)));
    setSavedSessions(removeOldSessionsIfNecessary(std::move(sessions)), session.apiKey_);
}

Value::Array PulseSession::removeOldSessionsIfNecessary(Value::Array sessions)
{
    const int32_t limit = PulseLimits::savedSessions();
    // Records are appended at the back, so the front holds the oldest. With a limit of 10 and 13
    // records, the excess is 3 and the three oldest are erased. A negative limit counts as 0 and
    // empties the array.
    if (int64_t(sessions.size()) <= limit) return sessions;
    PulseUtil::log(2, "PulseSession: Max sessions allowed[%d] exceeded", limit);
    const size_t excess = sessions.size() - size_t(std::max(limit, 0));
    PulseUtil::log(2, "PulseSession: Removing [%lu] sessions from saved sessions", uint64_t(excess));
    sessions.erase(sessions.begin(), sessions.begin() + std::ptrdiff_t(excess));
    return sessions;
}

// Only changes the limit; records beyond it are trimmed at the next addToSavedSessions.
void PulseSession::setMaxSessions(int32_t limit) { PulseLimits::setSavedSessions(limit); }

void PulseSession::removeCurrentSessionFile(const std::string& apiKey) { (void)PulseFileStep::remove(currentSessionFilePath(apiKey)); }

void PulseSession::finishSession()
{
    // Sets the end to now, closes open timed events at that end and adds phase-1 measurements.
    // Nothing is saved here, so callers save, send or store afterwards.
    endTime_ = NSDate::date();
    PulseUtil::log(2, "PulseSession: Finish session with endTime[%@]", endTime_->description());
    endTimedEvents();
    getSessionParametersAtPhase(1);
}

void PulseSession::pauseSession()
{
    PulseUtil::assertThreadIsNotMain();
    // Set before finishing, so isPaused() holds from here on and events recorded later go to the
    // pending log.
    pauseTime_ = NSDate::date();
    PulseUtil::log(2, "PulseSession: Pause session with pauseTime[%@]", pauseTime_->description());
    finishSession();
    if (sessionReportsOnPauseEnabled_) {
        sendSessionsToServerIncludingCurrentSession(true);
        // With reports on pause, the session went out in the send just made, so its file is
        // removed instead of saved.
        removeCurrentSessionFile(apiKey_);
    } else {
        saveToDisk();
    }
    // The persistent globals are saved in both branches.
    PulseGlobalVariableStorage::sharedInstance()->savePersistentGlobalsToDisk();
}

void PulseSession::markSessionAsResuming()
{
    // The resume time is stamped only while paused; otherwise it is cleared, and
    // mergeValidPendingEventLog then moves nothing.
    if (isPaused()) resumeTime_ = NSDate::date();
    else resumeTime_.reset();
}

void PulseSession::resumeSession()
{
    // A resume without a pause does nothing, so repeated resumes cannot add pause time twice.
    if (!isPaused()) return;
    const NSDate now = NSDate::date();
    // Example: a pause of 4.5 s adds 4500 to the total, since timeIntervalFrom yields
    // milliseconds.
    totalPauseIntervalMillis_ += PulseProtocolData::timeIntervalFrom(pauseTime_, now);
    pauseTime_.reset();
    resumeTime_.reset();
    // The session is open again: the end its pause gave it no longer holds (kept, a later report would
    // carry a length shorter than the pauses it now counts). The next pause or end sets a new one; a run
    // killed before that leaves an open session, reported with no length as any other.
    endTime_.reset();
    // Events recorded during the pause join the log now, in the order they were recorded, each
    // counted by putEventIntoLog.
    mergePendingEventLog();
    saveToDisk();
    PulseUtil::log(2, "PulseSession: Resume session with resumeTime[%@]", now.description());
}

void PulseSession::mergePendingEventLog()
{
    for (const auto& event : pendingEventLog_) putEventIntoLog(event);
    pendingEventLog_.clear();
}

void PulseSession::mergeValidPendingEventLog()
{
    // With no resume time, every pending event stays pending. Otherwise an event that started
    // before the resume joins the log; one at or after it stays pending for
    // sessionWithNewEventsWithApiKey. Example: resume at 10 s, events at 5 s and 12 s: the first
    // joins, the second stays.
    if (!resumeTime_) return;
    std::vector<std::shared_ptr<PulseEvent>> later;
    for (const auto& event : pendingEventLog_) {
        if (event->started() < *resumeTime_) putEventIntoLog(event);
        else later.push_back(event);
    }
    pendingEventLog_ = std::move(later);
}

void PulseSession::archiveSession()
{
    mergeValidPendingEventLog();
    // A session without events is not kept when reports go out at every pause: it was reported then.
    // The store stays as it is, with the records kept for a later send.
    if (!(sessionReportsOnPauseEnabled_ && eventLog_.empty())) addToSavedSessions(*this);
    // The resume time serves only the merge above. The file is deleted because the session now
    // exists only in the store, or nowhere when it was left out.
    resumeTime_.reset();
    removeCurrentSessionFile(apiKey_);
}

void PulseSession::endSession()
{
    finishSession();
    if (sessionReportsOnCloseEnabled_) sendSessionsToServerIncludingCurrentSession(true);
    addToSavedSessions(*this);
    // The file is removed after the record is in the store, so the next start does not take this
    // session over again.
    removeCurrentSessionFile(apiKey_);
    PulseGlobalVariableStorage::sharedInstance()->savePersistentGlobalsToDisk();
}

void PulseSession::sendSessionsToServerIncludingCurrentSession(bool includeCurrent)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    // An opt-out normally empties the store without sending. A send still goes ahead only when the
    // settings mark an opt-out report as pending, and that flag is cleared below so this happens
    // once.
    if (PulseUtil::hasUserOptedOut() && !settings->optOutSessionPending()) {
        PulseUtil::log(2, "PulseSession: User is opted out, not sending session report");
        setSavedSessions({}, apiKey_);
        return;
    }
    PulseUtil::guarded([&] {
        PulseUtil::log(2, "PulseSession: Sending sessions to server, include current %@", includeCurrent ? "YES" : "NO");
        std::vector<PulseReportItem> items;
        // Saved records come first in store order and the live session last, so the report runs
        // oldest first. asData() is present because savedSessions keeps only data entries.
        for (const Value& record : savedSessions(apiKey_)) items.emplace_back(*record.asData());
        if (includeCurrent) items.emplace_back(shared_from_this());
        // The pending opt-out flag is cleared before the report is built, so it is used up even if
        // the report is then dropped.
        settings->setOptOutSessionPending(false);
        std::optional<Value::Data> report = dataForSessions(items);
        // With no report, the store is left as it is for a later send.
        if (!report) {
            PulseUtil::log(2, "Dropping current session with timestamp %@", startTime_.description());
            return;
        }
        auto sender = PulseDataSender::instance();
        if (!sender) {
            PulseUtil::log(2, "PulseSession: no sender to take the report; the saved sessions stay");
            return;
        }
        sender->sendSessionsData(*report);
        PulseUtil::log(2, "PulseSession: Scheduled send %lu session(s).", uint64_t(items.size()));
        // The store is emptied once the sender has taken the bytes, not on confirmed delivery.
        setSavedSessions({}, apiKey_);
    });
}

// --- Recording ---

void PulseSession::setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy)
{
    PulseUtil::assertThreadIsNotMain();
    // Each coordinate is cut to three decimals, e.g. 48.858370 becomes 48.858.
    latitude_ = reduceLocationPrecision(latitude);
    longitude_ = reduceLocationPrecision(longitude);
    // The mean of the absolute horizontal and vertical values, cut the same way: 5 and -3 give (5
    // + 3) / 2 = 4.0, while 1.23456 and 0 give 0.617.
    accuracy_ = float(reduceLocationPrecision((std::fabs(double(horizontalAccuracy)) + std::fabs(double(verticalAccuracy))) / 2.0));
    PulseUtil::log(2, "PulseSession: New location set with lat[%f] long[%f] accuracy[%f]", latitude_, longitude_, double(accuracy_));
    saveToDisk();
}

void PulseSession::setEventLoggingEnabled(bool enabled)
{
    // Sets only the in-memory flag, which the archive does not keep. In putEventIntoLog it decides
    // whether events enter the log; their names are counted either way.
    eventLoggingEnabled_ = enabled;
    PulseUtil::log(2, "PulseSession: Event logging enabled[%d]", enabled);
}

void PulseSession::setUserID(const std::optional<std::string>& userID)
{
    // An absent ID is logged as "(null)" and stored as absent; userID() then answers "".
    PulseUtil::log(2, "PulseSession: Set userID[%@]", userID.value_or("(null)"));
    userID_ = userID;
    saveToDisk();
}

void PulseSession::setSessionReportsOnCloseEnabled(bool enabled)
{
    // Not saved or archived; this switch lives only in memory.
    sessionReportsOnCloseEnabled_ = enabled;
    PulseUtil::log(2, "PulseSession: Session reports on close enabled[%d]", enabled);
}

void PulseSession::setSessionReportsOnPauseEnabled(bool enabled)
{
    sessionReportsOnPauseEnabled_ = enabled;
    PulseUtil::log(2, "PulseSession: Session reports on pause enabled[%d]", enabled);
}

void PulseSession::setCrashReportingEnabled(bool enabled)
{
    crashReportingEnabled_ = enabled;
    PulseUtil::log(2, "PulseSession: Crash reporting enabled[%d]", enabled);
}

void PulseSession::maybeIncrementPageView()
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    const NSDate now = NSDate::date();
    const std::optional<NSDate> last = settings->lastPageViewDate();
    // The last counted view is kept in the global settings, not in the session, so the spacing
    // also holds across sessions.
    if (last && now.timeIntervalSinceDate(*last) <= kPageViewSpacing) return;
    ++pageViewCount_;
    settings->setLastPageViewDate(now);
    saveToDisk();
}

void PulseSession::setGenderAsString(const std::optional<std::string>& gender)
{
    // Only the exact lower-case strings "m" and "f" map to 1 and 0; "M", "male" or an absent value
    // give -1.
    gender_ = gender == "m" ? 1 : gender == "f" ? 0 : -1;
    PulseUtil::log(2, "PulseSession: given gender [%@], _gender = [%d]", gender.value_or("(null)"), gender_);
    saveToDisk();
}

void PulseSession::setAgeInYears(int32_t age)
{
    // Ages outside 1 to 150 are ignored, and the stored age stays as it was.
    if (age < 1 || age > 150) return;
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy");
    const int32_t year = NSString::intValue(formatter.stringFromDate(NSDate::date()));
    // Only the year is used: with a formatted current year Y, the date parsed from the text of Y
    // minus age is stored, so month and day do not come from now.
    auto birth = formatter.dateFromString(std::to_string(year - age));
    if (!birth) return;
    age_ = *birth;
    PulseUtil::log(2, "PulseSession: set age to [%@]", birth->description());
    saveToDisk();
}

void PulseSession::recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters)
{
    recordEvent(name, parameters, false);
}

void PulseSession::recordEvent(const std::optional<std::string>& name, const PulseEvent::Parameters& parameters, bool timed)
{
    PulseUtil::assertThreadIsNotMain();
    if (PulseUtil::shouldLog(2)) {
        Value::Dictionary described(parameters.begin(), parameters.end());
        PulseUtil::log(2, "PulseSession: Attempting to record Event eventName[%@] with parameters[%@]", name.value_or("(null)"),
                       Value(described).description());
    }
    // An absent or empty name is refused and marks the log incomplete. The save still runs so that
    // flag persists.
    if (!name || name->empty()) {
        eventLogComplete_ = false;
        PulseUtil::log(1, "PulseSession: Not logging Event eventName[%@] due to invalid eventName", name.value_or("(null)"));
        saveToDisk();
        return;
    }
    const int32_t limit = PulseLimits::parametersPerEvent();
    // Exactly the limit is allowed: with a limit of 10, 10 parameters pass and 11 refuse the whole
    // event.
    if (int64_t(parameters.size()) > limit) {
        eventLogComplete_ = false;
        PulseUtil::log(1,
                       "PulseSession: Not logging Event eventName[%@] because event has more than %d parameters (max allowed "
                       "parameters).",
                       *name, limit);
        saveToDisk();
        return;
    }
    auto event = std::make_shared<PulseEvent>(*name, timed, parameters);
    // While paused, events wait in the pending log and are not counted until they are merged.
    if (isPaused()) {
        pendingEventLog_.push_back(event);
        PulseUtil::log(2, "PulseSession: Event log for eventName[%@] put to pending", *name);
    } else {
        putEventIntoLog(event);
    }
    saveToDisk();
}

// Does not save; every caller saves or archives afterwards.
void PulseSession::putEventIntoLog(const std::shared_ptr<PulseEvent>& event)
{
    auto counted = eventCounts_.find(event->name());
    // A new name is refused once the count map holds as many names as the limit; names already
    // counted keep counting. With a limit of 2 and "a" and "b" counted, "c" is dropped and marks
    // the log incomplete, while another "a" reaches count 2.
    if (counted == eventCounts_.end() && int64_t(eventCounts_.size()) >= PulseLimits::eventNamesPerSession()) {
        eventLogComplete_ = false;
        return;
    }
    const int32_t count = ++eventCounts_[event->name()];
    PulseUtil::log(2, "PulseSession: Event count for eventName[%@] updated to count[%d]", event->name(), count);
    // The count has already risen even if the event is not kept, so eventCounts_ can exceed what
    // eventLog_ holds. A full log or disabled logging only marks the log incomplete.
    if (int64_t(eventLog_.size()) < PulseLimits::eventsPerSession() && eventLoggingEnabled_) {
        eventLog_.push_back(event);
        if (PulseUtil::shouldLog(2)) {
            const auto parameters = event->parameters();
            Value::Dictionary described(parameters.begin(), parameters.end());
            PulseUtil::log(2, "PulseSession: Recording event eventName[%@] with parameters[%@] complete", event->name(),
                           Value(described).description());
        }
    } else {
        eventLogComplete_ = false;
    }
}

void PulseSession::endTimedEvent(const std::string& name, const PulseEvent::Parameters& parameters)
{
    // The log is searched before the pending log, and only the first open event with the name
    // ends. With two open events of one name, a second call ends the other. If none matches,
    // nothing is saved.
    for (auto* log : {&eventLog_, &pendingEventLog_}) {
        for (const auto& event : *log) {
            if (!event->isUnterminated() || event->name() != name) continue;
            event->setEnded(NSDate::date());
            event->updateParameters(parameters);
            PulseUtil::log(2, "PulseSession: event named[%@] ended at %@", name, event->ended()->description());
            saveToDisk();
            return;
        }
    }
}

void PulseSession::endTimedEvents()
{
    // The end time may be absent here; "(null)" is then logged.
    const std::string end = endTime_ ? endTime_->description() : std::string("(null)");
    PulseUtil::log(2, "PulseSession: ending all unterminated timed events with _endTime[%@]...", end);
    for (auto* log : {&eventLog_, &pendingEventLog_}) {
        for (const auto& event : *log) {
            // Events ended automatically before are ended again, so a second finish after a resume
            // moves their end to the new end time.
            if (!(event->isUnterminated() || event->automaticallyEnded())) continue;
            event->setEnded(endTime_);
            event->setAutomaticallyEnded(true);
            PulseUtil::log(2, "PulseSession: forcefully terminated event named[%@]", event->name());
        }
    }
    PulseUtil::log(2, "PulseSession: ...finished ending un-ended timed events.");
}

void PulseSession::recordError(const std::string& errorId, const std::string& message, const NSException* exception,
                               const Value::Data& liveReport)
{
    // A null exception is recorded with the text "nil".
    const std::string text = exception ? NSString::format("%@: %@", exception->name(), exception->reason()) : std::string("nil");
    PulseUtil::log(2, "PulseSession: Recording error id[%@] with message[%@] and exception[%@]", errorId, message, text);
    recordError(errorId, message, text, PulseError::kTypeException, liveReport);
    PulseUtil::log(2, "PulseSession: Recording error id[%@] with message[%@] and exception[%@] complete", errorId, message, text);
}

void PulseSession::recordError(const std::string& errorId, const std::string& message, const NSError* error,
                               const Value::Data& liveReport)
{
    std::string text = "nil";
    if (error) {
        // The failure reason is looked up in the error's user info. Without it the text ends in
        // "(null)", e.g. "Could not open: (null)".
        const Value* reason = [&]() -> const Value* {
            auto it = error->userInfo.find("NSLocalizedFailureReason");
            return it == error->userInfo.end() ? nullptr : &it->second;
        }();
        text = NSString::format("%@: %@", error->localizedDescription(), reason ? reason->stringValue() : std::string("(null)"));
    }
    PulseUtil::log(2, "PulseSession: Recording error id[%@] with message[%@] and error[%@]", errorId, message, text);
    recordError(errorId, message, text, PulseError::kTypeError, liveReport);
    PulseUtil::log(2, "PulseSession: Recording error id[%@] with message[%@] and error[%@] complete", errorId, message, text);
}

void PulseSession::recordError(const std::string& errorId, const std::string& message, const std::string& exceptionString,
                               int32_t errorType, const Value::Data& liveReport)
{
    // The total counts every error, including those past the limit. With a limit of 10 and 12
    // errors, 10 are kept and the total reads 12.
    ++totalErrorCount_;
    if (int64_t(errors_.size()) >= PulseLimits::errorsPerSession()) {
        PulseUtil::log(2, "PulseSession: Error id[%@] not recorded", errorId);
    } else {
        auto error = PulseError::errorWithString(errorId, message, exceptionString, errorType,
                                                 crashReportingEnabled_ ? liveReport : Value::Data{});
        errors_.push_back(error);
        PulseUtil::log(2, "PulseSession: Error id[%d] updated", error->errorID());
    }
    saveToDisk();
}

void PulseSession::recordPurchaseItem(const Value& item)
{
    // A null item is ignored without a save.
    if (item.isNull()) return;
    purchaseItems_.push_back(item);
    saveToDisk();
}

// --- Measurements ---

void PulseSession::getSessionParametersAtPhase(int32_t phase) { PulseDeviceMeasurements::measure(phase, sessionParams_); }

int8_t PulseSession::updateIfTrackedAndChangedPropertyValue(const std::string& value, const std::string& key)
{
    return PulseDeviceMeasurements::updateIfTrackedAndChangedPropertyValue(value, key);
}

// --- Report ---

std::optional<Value::Data> PulseSession::dataForSessions(const std::vector<PulseReportItem>& items)
{
    // The envelope is built on this session whatever items it is given, including when the session
    // itself is not among them.
    return PulseReportWriter::envelope(*this, items);
}

std::optional<Value::Data> PulseSession::data() { return PulseReportWriter::record(*this); }

NSDate PulseSession::initialTimestamp()
{
    auto keychain = PulseKeychainWrapper::keychainWrapperWithIdentifier(PulseKeychainIdentifier);
    std::optional<Value> stored = keychain->objectForKey(PulseSessionTimestampKey);
    std::optional<Value> storedKey = keychain->objectForKey(PulseAPIKeyKey);
    // Sources are tried in order: the keychain, then the file at initialTimestampFilePath, then
    // the session's start, which is then stored. A changed API key skips both stored sources, so a
    // new key gets this session's start as its first timestamp.
    bool keyChanged = false;
    // The key is written when it is missing, not a string, or different, so the next call compares
    // against this key.
    if (!storedKey || !storedKey->asString()) {
        (void)keychain->setObject(Value(apiKey_), PulseAPIKeyKey);
    } else if (*storedKey->asString() != apiKey_) {
        (void)keychain->setObject(Value(apiKey_), PulseAPIKeyKey);
        keyChanged = true;
    }
    if (!keyChanged && stored && stored->asDate()) {
        PulseUtil::log(2, "PulseSession: Initial timestamp[%@] from secure source", stored->asDate()->description());
        return *stored->asDate();
    }
    // initialTimestampFilePath also moves the old-location file here before the check below.
    const std::string path = initialTimestampFilePath(apiKey_);
    if (!keyChanged && PulseFileStep::exists(path)) {
        auto legacy = PulseUtil::safeUnarchivePropertyListWithFile(path);
        if (legacy && legacy->asDate()) {
            PulseUtil::log(2, "PulseSession: Initial timestamp[%@] from legacy source", legacy->asDate()->description());
            (void)keychain->setObject(*legacy, PulseSessionTimestampKey);
            return *legacy->asDate();
        }
    }
    // The session's start, not the current time, becomes the first timestamp.
    const NSDate created = startTime_;
    (void)keychain->setObject(Value(created), PulseSessionTimestampKey);
    PulseUtil::log(2, "PulseSession: Initial timestamp[%@] created and saved", created.description());
    return created;
}

bool PulseSession::sentReportSuccessful() const
{
    auto sender = PulseDataSender::instance();
    // False when no sender exists.
    return sender && sender->everSentReportSuccessfully();
}

// --- State ---

int64_t PulseSession::timeIntervalSinceSessionStart(NSDate date) const
{
    return PulseProtocolData::timeIntervalFrom(startTime_, date);
}

int64_t PulseSession::sessionLength() const
{
    if (!endTime_) return -1;
    // Example: an end 300.25 s after the start gives 300250.
    return PulseProtocolData::timeIntervalFrom(startTime_, endTime_);
}

// --- Archive ---

void PulseSession::encodeWithCoder(NSCoder& coder) const
{
    // Encoding also stamps the current version on the object, hence the mutable field; after a
    // save, serializationVersion() reads 2.
    serializationVersion_ = kSerializationVersion;
    coder.encodeInt32(kSerializationVersion, "serializationVersion");
    encodeDate(coder, startTime_, "startTime");
    encodeDate(coder, endTime_, "endTime");
    encodeDate(coder, pauseTime_, "pauseTime");
    coder.encodeInt64(totalPauseIntervalMillis_, "pauseIntervalMillis");
    coder.encodePropertyList(dictionaryOf(sessionParams_), "sessionParams");
    Value::Dictionary counts;
    for (const auto& [name, count] : eventCounts_) counts[name] = Value(count);
    coder.encodePropertyList(Value(std::move(counts)), "eventCounts");
    // Pending events are archived apart from the log, so a session left by a killed run still has
    // them when sessionWithApiKey takes it over.
    coder.encodeArrayOfObjects(pendingEventLog_, "pendingEventLog");
    coder.encodeArrayOfObjects(eventLog_, "eventLog");
    coder.encodeBool(eventLogComplete_, "eventLogComplete");
    coder.encodeArrayOfObjects(errors_, "errors");
    coder.encodeInt32(totalErrorCount_, "totalErrorCount");
    coder.encodePropertyList(Value(purchaseItems_), "purchaseItems");
    coder.encodeDouble(latitude_, "latitude");
    coder.encodeDouble(longitude_, "longitude");
    coder.encodeFloat(accuracy_, "accuracy");
    coder.encodeBool(crashed_, "crashed");
    // crashReportData, userID and age are written only when present, so decoding gives absent for
    // them.
    if (crashReportData_) coder.encodeData(*crashReportData_, "crashReportData");
    coder.encodeString(apiKey_, "apiKey");
    coder.encodeString(appVersion_, "appVersion");
    if (userID_) coder.encodeString(*userID_, "userID");
    coder.encodeInt32(pageViewCount_, "pageViewCount");
    coder.encodeString(locale_, "locale");
    coder.encodeString(timeZone_, "timeZone");
    encodeDate(coder, age_, "age");
    coder.encodeInt32(gender_, "gender");
}

PulseSession::PulseSession(NSCoder& coder)
{
    serializationVersion_ = coder.decodeInt32ForKey("serializationVersion");
    // Version 1 and any version above 2 fail the decode; other values are read.
    if (serializationVersion_ == 1 || serializationVersion_ > kSerializationVersion) {
        coder.failWithError(NSError::errorWithDomain(
            NSCocoaErrorDomain, NSCoderReadCorruptError,
            {{NSLocalizedDescriptionKey, NSString::format("session archive of version %d", serializationVersion_)}}));
    }
    // A missing start decodes to a default-constructed date.
    startTime_ = decodeDate(coder, "startTime").value_or(NSDate{});
    endTime_ = decodeDate(coder, "endTime");
    pauseTime_ = decodeDate(coder, "pauseTime");
    totalPauseIntervalMillis_ = coder.decodeInt64ForKey("pauseIntervalMillis");
    // Params and counts are taken only when they decode as dictionaries; their values are
    // converted with stringValue and intValue.
    if (const Value params = coder.decodePropertyListForKey("sessionParams"); params.asDictionary()) {
        for (const auto& [key, value] : *params.asDictionary()) sessionParams_[key] = value.stringValue();
    }
    if (const Value counts = coder.decodePropertyListForKey("eventCounts"); counts.asDictionary()) {
        for (const auto& [name, count] : *counts.asDictionary()) eventCounts_[name] = count.intValue();
    }
    pendingEventLog_ = coder.decodeArrayOfObjectsOfClass<PulseEvent>("pendingEventLog").value_or(std::vector<std::shared_ptr<PulseEvent>>{});
    eventLog_ = coder.decodeArrayOfObjectsOfClass<PulseEvent>("eventLog").value_or(std::vector<std::shared_ptr<PulseEvent>>{});
    // Null entries are removed so the logging and ending code can dereference every stored pointer
    // without checks.
    std::erase(pendingEventLog_, nullptr);
    std::erase(eventLog_, nullptr);
    eventLogComplete_ = coder.decodeBoolForKey("eventLogComplete");
    errors_ = coder.decodeArrayOfObjectsOfClass<PulseError>("errors").value_or(std::vector<std::shared_ptr<PulseError>>{});
    std::erase(errors_, nullptr);
    totalErrorCount_ = coder.decodeInt32ForKey("totalErrorCount");
    if (const Value items = coder.decodePropertyListForKey("purchaseItems"); items.asArray()) purchaseItems_ = *items.asArray();
    latitude_ = coder.decodeDoubleForKey("latitude");
    longitude_ = coder.decodeDoubleForKey("longitude");
    accuracy_ = coder.decodeFloatForKey("accuracy");
    crashed_ = coder.decodeBoolForKey("crashed");
    crashReportData_ = coder.decodeDataForKey("crashReportData");
    // Missing strings become empty, except userID, which stays absent.
    apiKey_ = coder.decodeStringForKey("apiKey").value_or("");
    appVersion_ = coder.decodeStringForKey("appVersion").value_or("");
    userID_ = coder.decodeStringForKey("userID");
    pageViewCount_ = coder.decodeInt32ForKey("pageViewCount");
    locale_ = coder.decodeStringForKey("locale").value_or("");
    timeZone_ = coder.decodeStringForKey("timeZone").value_or("");
    age_ = decodeDate(coder, "age");
    gender_ = coder.decodeInt32ForKey("gender");
}
