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

namespace ExerciseReset {

// The whole reset.
void resetAllData(int32_t training);
// Deletes the exercise's training days and hands its records (none now) to the watch. A delete that
// fails leaves the records (the store logs it); the watch gets what is really stored either way.
void clearStatistics(int32_t training);
// Removes the notifications of the exercise's reminders and switches the reminders off.
void clearReminders(int32_t training);
// Run at start with the database open: completes a reset the previous process left half done.
void finishResetInFlight();

}  // namespace ExerciseReset
