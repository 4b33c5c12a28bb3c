#pragma once
// StoreNotices: what the user is told when the stores of progress and training days fail them: a
// settings file that did not read (and what came back in its place), a damaged database and what was
// salvaged of it, a database or a data folder that cannot be written. Each notice is an alert with the
// paths involved and what becomes of the user's data, in the words of the bundle's strings; it is shown
// on the next turn of the main run loop (at start the window is not on screen yet).
//
// Main thread.

#include <filesystem>
#include <optional>
#include <vector>

#include "app/model/DatabaseSalvage.h"
#include "app/model/SaveTrouble.h"

namespace StoreNotices {

// A folder of the data that cannot take new files.
struct FolderProblem {
    enum class Kind {
        NotAFolder,     // something else (a file) is in its place
        CannotCreate,   // it is missing and the folder around it cannot be written
        ReadOnly,       // it exists and may not be written
    };
    Kind kind;
    std::filesystem::path folder;
};
// The first of the data folder and its Preferences (where the progress, the settings and the days the
// database could not take are kept) that cannot take new files now; nothing when both can. Asked anew
// at each call. (A Documents folder that cannot be written shows as a database that cannot be opened or
// written.) A probe for what to tell at start only: where the data is kept is told from the writes.
std::optional<FolderProblem> unwritableDataFolder();

// At start: the folder cannot be written. Says where, what to do, and that progress and finished days
// are kept only while the program runs, saved as soon as the folder can be written. It tells the
// settings' trouble (SaveTrouble), which the start's writes then meet.
void alertUnwritableDataFolder(const FolderProblem& problem);
// At start: the database cannot be opened or written (`failure` says why), and the finished days kept
// in the settings' file stay there until it can. It tells the database's trouble.
void alertDatabaseUnavailable(const NSError& failure);
// A finished day could not go into the database; where it is kept, from what the writes just did:
// `inSettings` when the settings' file holds it (`failure` is then the database's), else only in memory
// (`failure` is the settings'). Says why and where, and tells the stores' troubles.
void alertDayNotStored(bool inSettings, const NSError& failure);

// The first failures of stores' troubles (SaveTrouble), in one alert: for each, what could not be
// saved, why in the system's words, where, and what becomes of it.
void alertSaveFailed(const std::vector<SaveTrouble::Failure>& failures);
// A change the user made that the store refused with `failure`, shown as it is stored: what was not
// done, why and where. Nothing when the user was told of the store's trouble already.
enum class Refused {
    Reminder,            // the database: a reminder set or switched
    StatisticsRow,       // the database: one training day deleted
    StatisticsCleared,   // the database: all training days of an exercise
    DayPicked,           // the settings: a day picked in the settings
    Reset,               // the settings: all data of an exercise reset
};
void alertRefused(Refused change, const NSError& failure);

// What came back of a settings file that did not read.
struct SettingsRecovery {
    enum class Source {
        LastGoodCopy,   // progress and settings, from the copy kept beside the file
        AppGroup,       // the progress, from the app-group container shared with the watch application
        Nothing,        // neither held it: the progress starts again
    };
    Source source;
    std::filesystem::path from;          // the copy or the group's file (empty for Nothing)
    std::filesystem::path damagedFile;   // where the damaged bytes are kept
};
void alertSettingsRecovered(const SettingsRecovery& recovery);

// A damaged database was salvaged: how many training days came back, and where the damaged file lies.
void alertDatabaseSalvaged(const DatabaseSalvage& salvage);
// A damaged database could not be salvaged now (no room or no right to write the new one): it is left
// as it is and tried again.
void alertDatabaseNotSalvaged(const std::filesystem::path& database);

}  // namespace StoreNotices
