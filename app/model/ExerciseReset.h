#pragma once
// ExerciseReset: all data of one exercise reset as one change: its progress back to the start of the
// programme, its training days deleted, its reminders switched off with their notifications removed,
// and the watch's copy following. The reset progress and a note of the reset (key "resetInFlight" in
// the standard defaults, the exercise's index) reach the file in one write before the database and the
// notifications change; a start that finds the note completes the rest. So a process ending at any
// step leaves the exercise's data as it was or, once started again, all reset.
//
// Main thread.

#include <cstdint>

struct NSError;

namespace ExerciseReset {

// The whole reset. NO, with nothing changed (*error says why), when the reset progress cannot be
// written: the user's reset is refused. Once it is written, what the database cannot do now (the
// days, the reminders) is left to the next start, the note staying.
[[nodiscard]] bool resetAllData(int32_t training, NSError* error = nullptr);
// Deletes the exercise's training days and hands its records (none now) to the watch. A delete that
// fails leaves the records and answers NO (*error says why); the watch gets what is really stored
// either way.
[[nodiscard]] bool clearStatistics(int32_t training, NSError* error = nullptr);
// Removes the notifications of the exercise's reminders and switches the reminders off; NO when the
// rows could not be switched off (each start makes the notifications follow the rows again).
[[nodiscard]] bool clearReminders(int32_t training);
// Run at start with the database open: completes a reset the previous process left half done.
void finishResetInFlight();

}  // namespace ExerciseReset
