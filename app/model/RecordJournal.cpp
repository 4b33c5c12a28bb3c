#include "app/model/RecordJournal.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/SaveTrouble.h"
#include "app/model/StoreNotices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kRecordInFlightKey = "recordInFlight";
// In the note: it was written with the emptied sets and the progress past the day.
constexpr const char* kProgressMovedKey = "progressMoved";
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

// Whether the records hold this one: the same day and sets, dated the same second (the database keeps
// whole seconds).
bool holds(const std::vector<TrainingRecord>& records, const TrainingRecord& record)
{
    return std::any_of(records.begin(), records.end(), [&record](const TrainingRecord& kept) {
        return kept.day() == record.day() && kept.sets() == record.sets() &&
               std::fabs(kept.date().timeIntervalSinceDate(record.date())) < 1;
    });
}

// Stores the pending records, oldest first, with the database opened again when it is not open; those
// it cannot store stay pending, and those it holds already are not stored again. Whether the database
// is open and took them all; *error says why not.
bool storePending(NSError* error = nullptr)
{
    DataController& store = DataController::instance();
    if (!store.reopenIfClosed(error)) return false;
    const Value::Array entries = pendingEntries();
    if (entries.empty()) return true;
    Value::Array left;
    std::set<int32_t> stored;
    for (const Value& entry : entries) {
        const auto record = recordOfEntry(entry);
        if (!record) continue;   // not a record: nothing to keep
        if (holds(store.selectTrainingRecordsByTraining(record->second), record->first)) continue;
        if (store.createTrainingRecord(record->first, record->second, error)) stored.insert(record->second);
        else left.push_back(entry);
    }
    Global& global = Global::instance();
    if (left != entries) global.setPrefsObject(Value(left), kPendingRecordsKey);
    // The watch's copy was handed over without the days that were pending: it gets them now, unless the
    // watch wrote the group since (its own hand-over then waits there, and the next day's carries these).
    if (global.groupWrittenByThisSide())
        for (const int32_t training : stored) (void)global.exportDBForTraining(training);
    return left.empty();
}

// Puts the record into the database after the days kept pending, or keeps it pending; whether the
// database took it (*error says why not).
bool storeRecord(const TrainingRecord& record, int32_t training, NSError* error = nullptr)
{
    if (storePending(error) && DataController::instance().createTrainingRecord(record, training, error)) return true;
    RecordJournal::keepPendingTrainingRecord(record, training);
    return false;
}

}  // namespace

void RecordJournal::storeWorkout(int32_t training, int32_t day, const std::function<void()>& moveOn)
{
    Global& global = Global::instance();
    Global::Batch batch;
    const std::string sets = global.userSetsForTraining(training);
    if (sets.empty()) {
        if (moveOn) moveOn();
        return;
    }
    const TrainingRecord record(Clock::now(), day, sets);
    noteTrainingRecordInFlight(record, training);
    global.setUserSets("", training);
    if (moveOn) moveOn();
    // The note, the emptied sets and the moved progress are on disk before the database changes; a
    // note that cannot be written keeps the record pending with them, to be written all together.
    NSError failure;
    const bool noted = batch.commit(&failure);
    // A change the caller refuses as a whole (it takes back what could not be written) ends here: the
    // workout stays in progress, as stored.
    if (!noted && global.changesTakenBack()) return;
    bool stored = false;
    if (noted) stored = storeRecord(record, training, &failure);
    else keepPendingTrainingRecord(record, training);
    noteTrainingRecordInFlight(std::nullopt, training);
    // Where the day is kept, from what the writes did: the settings' file holds it when its note went
    // out with the moved progress (a start stores it from there; the list of pending days follows at the
    // end of the batch), else only memory does.
    if (!stored) StoreNotices::alertDayNotStored(noted, failure);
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

bool RecordJournal::retryPendingTrainingRecords()
{
    return pendingEntries().empty() || storePending();
}

std::vector<std::pair<TrainingRecord, int32_t>> RecordJournal::unsavedPendingTrainingRecords()
{
    const Value stored = Global::instance().storedPrefsObjectForKey(kPendingRecordsKey);
    const Value::Array onDisk = stored.asArray() ? *stored.asArray() : Value::Array{};
    std::vector<std::pair<TrainingRecord, int32_t>> unsaved;
    for (const Value& entry : pendingEntries()) {
        if (std::find(onDisk.begin(), onDisk.end(), entry) != onDisk.end()) continue;
        if (auto record = recordOfEntry(entry)) unsaved.push_back(std::move(*record));
    }
    return unsaved;
}

void RecordJournal::storePendingTrainingRecords()
{
    NSError failure;
    const bool stored = storePending(&failure);
    if (const auto problem = StoreNotices::unwritableDataFolder()) StoreNotices::alertUnwritableDataFolder(*problem);
    else if (!stored && !pendingEntries().empty()) StoreNotices::alertDatabaseUnavailable(failure);
    // A database that cannot be opened, with no day waiting for it, is the database's trouble.
    else if (!stored) SaveTrouble::failed(SaveTrouble::Store::Database, DataController::databasePath(), failure);
}

void RecordJournal::noteTrainingRecordInFlight(const std::optional<TrainingRecord>& record, int32_t training, bool progressMoved)
{
    Value note = record ? recordEntry(*record, training) : Value(Value::Dictionary{});
    if (record && progressMoved) note.set(kProgressMovedKey, Value(true));
    Global::instance().setPrefsObject(note, kRecordInFlightKey);
}

void RecordJournal::finishTrainingRecordInFlight()
{
    Global& global = Global::instance();
    const Value note = global.prefsObjectForKey(kRecordInFlightKey, Value(Value::Dictionary{}));
    const auto noted = recordOfEntry(note);
    if (!noted) {
        if (!note.asDictionary() || !note.asDictionary()->empty()) noteTrainingRecordInFlight(std::nullopt, 0);
        return;
    }
    Global::Batch batch;
    const auto& [record, training] = *noted;
    const bool stored = holds(DataController::instance().selectTrainingRecordsByTraining(training), record) ||
                        holds(pendingTrainingRecords(training), record);
    const Value* moved = note.get(kProgressMovedKey);
    if (moved && moved->boolValue()) {
        // The progress is past the day: its record must be there.
        if (!stored) (void)storeRecord(record, training);
    } else if (stored && global.userSetsForTraining(training) == record.sets()) {
        global.setUserSets("", training);
    }
    noteTrainingRecordInFlight(std::nullopt, training);
}
