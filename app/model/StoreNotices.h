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

#include "app/model/DatabaseSalvage.h"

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
// at each call, so that a folder mended while the program runs is seen at the next store. (A Documents
// folder that cannot be written shows as a database that cannot be opened or written.)
std::optional<FolderProblem> unwritableDataFolder();

// At start: the folder cannot be written. Says where, what to do, and that progress and finished days
// are kept only while the program runs, saved as soon as the folder can be written.
void alertUnwritableDataFolder(const FolderProblem& problem);
// The database cannot be opened or written (the settings can): finished days are kept in the settings
// until it can.
void alertDatabaseUnavailable();
// A finished day could not go into the database: where it is kept instead (the settings, or memory only
// when they cannot be written either), and until when.
void alertDayNotStored();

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
