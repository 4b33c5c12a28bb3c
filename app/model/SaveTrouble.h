#pragma once
// SaveTrouble: what the program knows of the saves of the user's data that failed (a full disk, a quota,
// an I/O error, a folder that may not be written), and what it does about them. Three stores hold that
// data: the settings (the standard defaults with the progress, the settings and the finished days kept
// there, and the group's copy for the watch), the training database (finished days, reminders) and the
// notification list. Every write of them is told here: the files of the defaults and of the notification
// list through the platform's WriteReport, whoever asked for the write (a launch, a scripted stretch of
// time); the database's writes by DataController.
//
// - A store's first failure after it last saved begins its trouble. The user is told once, on the next
//   turn of the main run loop, what could not be saved, why, where and what becomes of it
//   (StoreNotices::alertSaveFailed), unless the action that met the failure told it first in its own
//   alert (a finished day not stored, a change refused), which marks it told. Later failures of the store are not told while the trouble lasts; a save of the store
//   that works ends it, and a failure after that is told anew.
// - While a failed write left something unsaved, saveWhatIsPending runs every 30 seconds; it runs too
//   when the application goes to the background and when it ends. What the end cannot save is named in
//   one line on the standard error and in the log.
//
// start() and the operations that tell the user run on the main thread; failed and succeeded may be
// called from any thread. Environment::resetAll() forgets every trouble.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"

namespace SaveTrouble {

enum class Store {
    Settings,        // the standard defaults and the group's copy for the watch
    Database,        // the training database
    Notifications,   // the notification list
};

// A failed save: the store, the file and why.
struct Failure {
    Store store;
    std::filesystem::path file;
    NSError error;
};

// Listens to the reports of the files' writes and to the application going to the background and
// ending. Called once the application launches.
void start();

// A write of the store's file failed, or worked.
void failed(Store store, const std::filesystem::path& file, const NSError& error);
void succeeded(Store store, const std::filesystem::path& file);

// The failure of the store's trouble; nothing while its saves work.
std::optional<Failure> trouble(Store store);
// Whether the store is in trouble and the user has been told of it.
bool told(Store store);
// The user has been told of the store's trouble (in an alert of the caller's); nothing while the store
// is not in trouble.
void markTold(Store store);

// Writes what earlier writes left unsaved: the settings and the group, the finished days kept in the
// settings into the database, the notification list. Whether nothing is left unsaved.
bool saveWhatIsPending();

// The system's words for why a save failed ("No space left on device"): the POSIX error under the
// failure when it has one, else its own description.
std::string reasonOf(const NSError& error);

}  // namespace SaveTrouble
