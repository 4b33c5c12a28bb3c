#include "app/model/ExerciseReset.h"

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Reminder.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kResetInFlightKey = "resetInFlight";

// Everything of the reset after its first write: the database, the notifications, the watch's copy,
// then the note goes (with the caller's batch).
void clearAndDropNote(int32_t training)
{
    Global& global = Global::instance();
    ExerciseReset::clearStatistics(training);
    ExerciseReset::clearReminders(training);
    global.saveDataGroup();
    global.setPrefsObject(Value(), kResetInFlightKey);
}

}  // namespace

namespace ExerciseReset {

void resetAllData(int32_t training)
{
    Global& global = Global::instance();
    Global::Batch batch;
    global.resetDataForTraining(training);
    global.setPrefsObject(Value(training), kResetInFlightKey);
    // Settings that cannot be written keep the reset in memory, as every change then: the user asked
    // for it, so the rest goes on.
    (void)batch.commit();
    clearAndDropNote(training);
}

void clearStatistics(int32_t training)
{
    (void)DataController::instance().deleteTrainingRecordsByTraining(training);
    // An export that fails leaves the watch's copy as it was (and the group untouched) until the next one.
    (void)Global::instance().exportDBForTraining(training);
}

void clearReminders(int32_t training)
{
    DataController& data = DataController::instance();
    for (const Reminder& reminder : data.selectRemindersByTraining(training)) IncrementBadge::deleteNotifications(reminder, training);
    // The notifications are gone either way; rows that cannot be switched off are logged by the store and
    // shown as they are stored when the reminders screen loads them.
    (void)data.clearReminders(training);
}

void finishResetInFlight()
{
    Global& global = Global::instance();
    const Value note = global.prefsObjectForKey(kResetInFlightKey, Value());
    if (note.isNull()) return;
    Global::Batch batch;
    const std::optional<int64_t> training = note.isBool() ? std::nullopt : note.asInteger();
    if (training && *training >= 0 && *training < int64_t(Global::ExerciseCount)) clearAndDropNote(int32_t(*training));
    else global.setPrefsObject(Value(), kResetInFlightKey);
}

}  // namespace ExerciseReset
