#include "app/model/RecordJournal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/StoreNotices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kRecordInFlightKey = "recordInFlight";
// Days the database could not take: an array of {training, date, day, sets}, oldest first.
constexpr const char* kPendingRecordsKey = "pendingTrainingRecords";

Value recordEntry(const TrainingRecord& record, int32_t training)
{
    return Value(Value::Dictionary{{"training", Value(training)},
                                   {"date", Value(record.date().timeIntervalSince1970())},
                                   {"day", Value(record.day())},
                                   {"sets", Value(record.sets())}});
}

// The record an entry holds and its exercise; empty for an entry that is not one.
std::optional<std::pair<TrainingRecord, int32_t>> recordOfEntry(const Value& entry)
{
    const Value* training = entry.get("training");
    const Value* date = entry.get("date");
    const Value* day = entry.get("day");
    const Value* sets = entry.get("sets");
    if (!training || !date || !day || !sets || !training->isNumber() || !date->isNumber() || !day->isNumber() ||
        !sets->isString() || training->intValue() < 0 || training->intValue() >= int32_t(Global::ExerciseCount))
        return std::nullopt;
    return std::pair(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(date->doubleValue()), day->intValue(), *sets->asString()),
                     training->intValue());
}

Value::Array pendingEntries()
{
    const Value pending = Global::instance().prefsObjectForKey(kPendingRecordsKey, Value(Value::Array{}));
    return pending.asArray() ? *pending.asArray() : Value::Array{};
}

// Stores the pending records, oldest first, with the database opened again when it is not open; those
// it cannot store stay pending. Whether the database is open and took them all.
bool storePending()
{
    DataController& store = DataController::instance();
    if (!store.reopenIfClosed()) return false;
    const Value::Array entries = pendingEntries();
    if (entries.empty()) return true;
    Value::Array left;
    for (const Value& entry : entries) {
        const auto record = recordOfEntry(entry);
        if (!record) continue;   // not a record: nothing to keep
        if (!store.createTrainingRecord(record->first, record->second)) left.push_back(entry);
    }
    Global::instance().setPrefsObject(Value(left), kPendingRecordsKey);
    return left.empty();
}

}  // namespace

void RecordJournal::storeWorkout(int32_t training, int32_t day)
{
    Global& global = Global::instance();
    const std::string sets = global.userSetsForTraining(training);
    if (sets.empty()) return;
    const TrainingRecord record(Clock::now(), day, sets);
    // The record is stored before the sets in progress are emptied, so that a process ending between
    // the two does not lose the day; the note lets the next start empty the sets then (else the day
    // would be stored twice). A record that cannot be stored keeps the sets.
    noteTrainingRecordInFlight(record, training);
    DataController& store = DataController::instance();
    if (!storePending() || !store.createTrainingRecord(record, training)) {
        // Kept before the sets are emptied: a process ending in between stores the day twice at worst.
        keepPendingTrainingRecord(record, training);
        StoreNotices::alertDayNotStored();
    }
    global.setUserSets("", training);
    noteTrainingRecordInFlight(std::nullopt, training);
}

void RecordJournal::keepPendingTrainingRecord(const TrainingRecord& record, int32_t training)
{
    Value::Array entries = pendingEntries();
    entries.push_back(recordEntry(record, training));
    Global::instance().setPrefsObject(Value(std::move(entries)), kPendingRecordsKey);
}

std::vector<TrainingRecord> RecordJournal::pendingTrainingRecords(int32_t training)
{
    std::vector<TrainingRecord> records;
    for (const Value& entry : pendingEntries())
        if (const auto record = recordOfEntry(entry); record && record->second == training) records.push_back(record->first);
    return records;
}

void RecordJournal::storePendingTrainingRecords()
{
    const bool stored = storePending();
    if (const auto problem = StoreNotices::unwritableDataFolder()) StoreNotices::alertUnwritableDataFolder(*problem);
    else if (!stored) StoreNotices::alertDatabaseUnavailable();
}

void RecordJournal::noteTrainingRecordInFlight(const std::optional<TrainingRecord>& record, int32_t training)
{
    Global& global = Global::instance();
    global.setPrefsObject(record ? recordEntry(*record, training) : Value(Value::Dictionary{}), kRecordInFlightKey);
}

void RecordJournal::finishTrainingRecordInFlight()
{
    Global& global = Global::instance();
    const Value note = global.prefsObjectForKey(kRecordInFlightKey, Value(Value::Dictionary{}));
    const auto noted = recordOfEntry(note);
    if (noted && global.userSetsForTraining(noted->second) == noted->first.sets()) {
        const TrainingRecord& record = noted->first;
        // The database keeps whole seconds.
        const auto same = [&record](const TrainingRecord& kept) {
            return kept.day() == record.day() && kept.sets() == record.sets() &&
                   std::fabs(kept.date().timeIntervalSinceDate(record.date())) < 1;
        };
        const auto stored = DataController::instance().selectTrainingRecordsByTraining(noted->second);
        const auto pending = pendingTrainingRecords(noted->second);
        if (std::any_of(stored.begin(), stored.end(), same) || std::any_of(pending.begin(), pending.end(), same))
            global.setUserSets("", noted->second);
    }
    noteTrainingRecordInFlight(std::nullopt, 0);
}
