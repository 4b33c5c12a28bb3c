#include "app/model/ExerciseReset.h"

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Reminder.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kResetInFlightKey = "resetInFlight";

// Everything of the reset after its first write: the database, the notifications, the watch's copy,
// then the note goes (with the caller's batch), unless the database could not do its part: the next
// start does it then.
void clearAndDropNote(int32_t training)
{
    Global& global = Global::instance();
    const bool cleared = ExerciseReset::clearStatistics(training);
    const bool switchedOff = ExerciseReset::clearReminders(training);
    global.saveDataGroup();
    if (cleared && switchedOff) global.setPrefsObject(Value(), kResetInFlightKey);
}

}  // namespace

namespace ExerciseReset {

bool resetAllData(int32_t training, NSError* error)
{
    Global& global = Global::instance();
    // Settings that cannot be written refuse the reset: everything stays as it is stored.
    Global::Batch batch(Global::Batch::OnFailure::TakeBack);
    global.resetDataForTraining(training);
    global.setPrefsObject(Value(training), kResetInFlightKey);
    if (!batch.commit(error)) return false;
    clearAndDropNote(training);
    return true;
}

bool clearStatistics(int32_t training, NSError* error)
{
    const bool deleted = DataController::instance().deleteTrainingRecordsByTraining(training, error);
    // An export that fails leaves the watch's copy as it was (and the group untouched) until the next one.
    (void)Global::instance().exportDBForTraining(training);
    return deleted;
}

bool clearReminders(int32_t training)
{
    DataController& data = DataController::instance();
    for (const Reminder& reminder : data.selectRemindersByTraining(training)) IncrementBadge::deleteNotifications(reminder, training);
    // The notifications are gone either way; rows that cannot be switched off are logged by the store and
    // shown as they are stored when the reminders screen loads them (and a start matches the
    // notifications to them again).
    return data.clearReminders(training);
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
