#pragma once
// RecordJournal: what becomes of a finished day on its way into the database. Storing the workout done
// so far goes through here; a day the database cannot take is kept pending in the standard defaults
// (key "pendingTrainingRecords", oldest first) until a later store or start takes it, and the record
// being stored is noted (key "recordInFlight") together with the progress that moves past it, so that
// the next start can complete a store that a process ending half-way left. Both live in the defaults
// through Global, beside the progress they belong to; they are the user's data and survive every start.
//
// Class operations only, main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/model/TrainingRecord.h"

class RecordJournal {
public:
    RecordJournal() = delete;

    // Stores the workout done so far (Global's done-sets text) as a training record dated now, empties
    // the text and moves the progress on with `moveOn` (the caller's setters of Global), as one change:
    // the note of the record, the emptied text and the moved progress reach the standard defaults in one
    // write, and only then does the record go into the database. A process ending at any step thus
    // leaves the progress as it was (nothing written) or moved on with its record stored or noted, and
    // the next start stores a noted record that is missing (finishTrainingRecordInFlight). An empty text
    // stores nothing (the progress still moves). The days kept pending go into the database first (it is
    // opened again when it was not: a folder mended while the program runs is seen at the next day). A
    // record the database cannot take, or one whose note cannot be written, is kept as pending
    // (storePendingTrainingRecords stores it later) and the user is told where it is kept, from what the
    // writes did (StoreNotices::alertDayNotStored); the text is emptied then too, so the day is neither
    // lost nor mixed into the next workout. Inside a take-back batch (Global::Batch) whose change cannot
    // be written, nothing more is done: the caller refuses the whole change.
    static void storeWorkout(int32_t training, int32_t day, const std::function<void()>& moveOn = {});
    // Adds the record to the pending ones.
    static void keepPendingTrainingRecord(const TrainingRecord& record, int32_t training);
    // Run at start: stores the pending records, oldest first, opening the database again when it is
    // not open; those it still cannot store stay pending, and one the database holds already (a process
    // ended between the insert and the write of what is left pending) is not stored twice. Then tells
    // the user what cannot be kept on disk: the data folder that cannot be written
    // (StoreNotices::alertUnwritableDataFolder), else a database that refused the pending records
    // (StoreNotices::alertDatabaseUnavailable), or one that cannot be opened (the database's trouble,
    // SaveTrouble).
    static void storePendingTrainingRecords();
    // The same without telling the user, and only when days are pending: for the retries of saves that
    // failed. Whether none is left pending.
    [[nodiscard]] static bool retryPendingTrainingRecords();
    // The pending records the standard defaults' file does not hold (kept in memory only), with their
    // exercises.
    static std::vector<std::pair<TrainingRecord, int32_t>> unsavedPendingTrainingRecords();
    // The pending records of the exercise, oldest first; empty when none (entries that are not records
    // are skipped).
    static std::vector<TrainingRecord> pendingTrainingRecords(int32_t training);
    // Notes the record about to be stored for the exercise (one at a time: a new note replaces the old
    // one); nullopt drops the note. `progressMoved`: the note is written with the emptied done-sets
    // text and the progress past the day, so the record belongs to the stored progress.
    static void noteTrainingRecordInFlight(const std::optional<TrainingRecord>& record, int32_t training,
                                           bool progressMoved = true);
    // Run at start with the database open: when the previous process ended while storing a record,
    // completes what it left, in one write. A note written with the moved progress: the record is
    // stored (or kept pending) unless the database or the pending days hold it already. A note of the
    // older kind, written before the record and the progress (which moved later): the record stored,
    // the done-sets text it came from is emptied, so the day is not stored a second time (kept pending
    // counts as stored); not stored, the text stays as the workout in progress. The note is dropped
    // either way.
    static void finishTrainingRecordInFlight();
};
