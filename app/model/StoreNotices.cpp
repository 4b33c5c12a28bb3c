/*
 * Builds each notice from the bundle's localized strings and hands it to show, which puts it on
 * screen on the next main run loop turn. The notices about a store's trouble also report it to
 * SaveTrouble: failed first, which begins the trouble and schedules SaveTrouble's own alert for
 * the next turn, then markTold, which does nothing unless the store is in trouble. Together they
 * stop that later alert from telling the same trouble twice. alertRefused reads the told flag
 * instead and stays silent once the user knows.
 */
#include "app/model/StoreNotices.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "app/model/DataController.h"
#include "app/model/Utils.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"

namespace fs = std::filesystem;

namespace {

void show(const std::string& titleKey, const std::string& message)
{
    // The block holds the shared_ptr, so the alert lives until it is shown. It has no delegate,
    // only the OK button.
    auto alert = std::make_shared<UIAlertView>(NSLocalizedString(titleKey), message, std::weak_ptr<UIAlertViewDelegate>(),
                                               NSLocalizedString("ok"));
    // Shown on the next turn of the main run loop: at start the window is not yet on screen.
    NSRunLoop::mainRunLoop()->performBlock([alert] { alert->show(); });
}

// Whether this process has told that the damaged database could not be salvaged (it is tried again at
// each stored day; the user hears it once).
bool& toldNotSalvaged()
{
    // Made once on the heap and never freed. The registered reset sets it back to false, so
    // Environment::resetAll lets the notice be shown again.
    static bool* told = [] {
        auto* made = new bool(false);
        Environment::registerReset("StoreNotices", [made] { *made = false; });
        return made;
    }();
    return *told;
}

// Whether `path` is `folder` or lies below it.
bool liesIn(const fs::path& path, const fs::path& folder)
{
    // Purely lexical: no symbolic links are followed and nothing is read from disk. For example,
    // /a/b/c against /a gives "b/c", which lies in. /x against /a gives "../x", which does not. A
    // path equal to the folder gives ".", which lies in.
    return !path.lexically_relative(folder).string().starts_with("..");
}

// The words of a store's failed save: alone, as a part of a list of stores failing together, and what
// becomes of the data.
struct StoreWords {
    const char* message;
    const char* what;
    const char* kept;
};

// Notifications breaks out of the switch to the final return, which also answers any value outside
// the enum.
StoreWords wordsOf(SaveTrouble::Store store)
{
    switch (store) {
    case SaveTrouble::Store::Settings:
        return {"save_failed_settings_message", "save_failed_what_settings", "save_failed_kept_message"};
    case SaveTrouble::Store::Database:
        return {"save_failed_database_message", "save_failed_what_database", "save_failed_database_kept_message"};
    case SaveTrouble::Store::Notifications:
        break;
    }
    return {"save_failed_notifications_message", "save_failed_what_notifications", "save_failed_notifications_kept_message"};
}

}  // namespace

namespace StoreNotices {

std::optional<FolderProblem> unwritableDataFolder()
{
    // Asking for the folders makes those that are missing, where that can be done.
    const fs::path folders[] = {Environment::dataFolder(), Environment::defaultsFolder()};
    // The folders are checked in order and the first problem found is returned. A status that
    // cannot be read, such as a missing folder, reads as not existing and becomes CannotCreate.
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        if (!fs::exists(status)) return FolderProblem{FolderProblem::Kind::CannotCreate, folder};
        if (!fs::is_directory(status)) return FolderProblem{FolderProblem::Kind::NotAFolder, folder};
        // AT_EACCESS checks with the effective ids. Writing needs both write and search rights on
        // the folder to make files inside it.
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return FolderProblem{FolderProblem::Kind::ReadOnly, folder};
    }
    return std::nullopt;
}

void alertUnwritableDataFolder(const FolderProblem& problem)
{
    const char* key = problem.kind == FolderProblem::Kind::NotAFolder     ? "data_folder_not_a_folder_message"
                      : problem.kind == FolderProblem::Kind::CannotCreate ? "data_folder_cannot_create_message"
                                                                          : "data_folder_read_only_message";
    show("data_folder_title", NSString::format(NSLocalizedString(key), problem.folder.string()) + "\n\n" +
                                  NSLocalizedString("data_folder_kept_in_memory_message"));
    // This is the trouble of every store in the folder, which the start's writes (at the end of the
    // launch) are about to meet: told now, not again when they fail.
    const int reason = problem.kind == FolderProblem::Kind::NotAFolder ? ENOTDIR
                       : problem.kind == FolderProblem::Kind::CannotCreate ? ENOENT
                                                                           : EACCES;
    using SaveTrouble::Store;
    // Only the standard defaults file stands for the settings here. Each store whose file lies
    // under the problem folder gets a synthetic failure whose POSIX code matches the kind:
    // ENOTDIR, ENOENT or EACCES.
    for (const auto& [store, file] : {std::pair{Store::Settings, NSUserDefaults::standardUserDefaults()->filePath()},
                                      std::pair{Store::Database, DataController::databasePath()},
                                      std::pair{Store::Notifications, UIApplication::localNotificationsFile()}}) {
        if (!liesIn(file, problem.folder)) continue;
        // failed must come before markTold: failed resets told when the trouble begins, and
        // markTold ignores a store that is not in trouble.
        SaveTrouble::failed(store, file, fileError(NSFileWriteUnknownError, reason, problem.folder));
        SaveTrouble::markTold(store);
    }
}

void alertDatabaseUnavailable(const NSError& failure)
{
    const fs::path database = DataController::databasePath();
    show("database_unavailable_title",
         NSString::format(NSLocalizedString("database_unavailable_message"), database.string(), SaveTrouble::reasonOf(failure)));
    // Same pattern as the folder notice. The trouble is recorded and marked told at once, so
    // SaveTrouble's alert on the next turn skips the database.
    SaveTrouble::failed(SaveTrouble::Store::Database, database, failure);
    SaveTrouble::markTold(SaveTrouble::Store::Database);
}

void alertDayNotStored(bool inSettings, const NSError& failure)
{
    using SaveTrouble::Store;
    // When the day sits in the settings file, only the database failed, so only its trouble is
    // marked. Otherwise the settings failed too, and both are marked. No failure is recorded here,
    // so markTold takes effect only where the writes already began a trouble.
    if (inSettings) {
        show("database_unavailable_title", NSString::format(NSLocalizedString("day_in_settings_message"),
                                                            DataController::databasePath().string(), SaveTrouble::reasonOf(failure)));
    } else {
        show("day_in_memory_title", NSString::format(NSLocalizedString("day_in_memory_message"),
                                                     NSUserDefaults::standardUserDefaults()->filePath().parent_path().string(),
                                                     SaveTrouble::reasonOf(failure)));
        SaveTrouble::markTold(Store::Settings);
    }
    SaveTrouble::markTold(Store::Database);
}

void alertSaveFailed(const std::vector<SaveTrouble::Failure>& failures)
{
    // An empty list shows nothing.
    if (failures.empty()) return;
    using SaveTrouble::Store;
    const auto reasonOfFailure = [](const SaveTrouble::Failure& failure) { return SaveTrouble::reasonOf(failure.error); };
    const auto where = [](const SaveTrouble::Failure& failure) {
        // The database is named by its file; the other stores by the folder that holds them.
        return failure.store == Store::Database ? failure.file : failure.file.parent_path();
    };
    // What becomes of it: kept while the program runs, for the settings (and whatever failed with them).
    const std::string kept = NSLocalizedString(wordsOf(failures.front().store).kept);
    const bool oneReason = std::all_of(failures.begin(), failures.end(), [&](const SaveTrouble::Failure& failure) {
        return reasonOfFailure(failure) == reasonOfFailure(failures.front());
    });
    std::string told;
    // A single failure, or failures with different reasons, take the per-store sentences below
    // instead.
    if (failures.size() > 1 && oneReason) {
        // Stores that failed together for one reason (a full disk): one sentence, in the folder that
        // holds them all.
        fs::path folder = where(failures.front());
        std::string what;
        // folder climbs from the first failure's place to a common ancestor of all of them,
        // stopping at the root or an empty path. For example, /d/Preferences and then
        // /d/db.sqlite: the database file does not lie in /d/Preferences, so folder becomes /d,
        // which holds both.
        for (const SaveTrouble::Failure& failure : failures) {
            while (!folder.empty() && folder != folder.root_path() && !liesIn(where(failure), folder)) folder = folder.parent_path();
            what += (what.empty() ? "" : ", ") + NSLocalizedString(wordsOf(failure.store).what);
        }
        told = NSString::format(NSLocalizedString("save_failed_in_message"), folder.string(), reasonOfFailure(failures.front()), what);
    } else {
        // One sentence per store, each with its own place and reason, joined by spaces.
        for (const SaveTrouble::Failure& failure : failures) {
            told += (told.empty() ? "" : " ") + NSString::format(NSLocalizedString(wordsOf(failure.store).message), where(failure).string(),
                                                                 reasonOfFailure(failure));
        }
    }
    show("data_folder_title", told + "\n\n" + kept);
}

void alertRefused(Refused change, const NSError& failure)
{
    // A picked day and a reset are refused by the settings; the other changes by the database.
    const bool ofSettings = change == Refused::DayPicked || change == Refused::Reset;
    const SaveTrouble::Store store = ofSettings ? SaveTrouble::Store::Settings : SaveTrouble::Store::Database;
    // Once the user has heard of this store's trouble, each further refusal is silent until the
    // trouble ends.
    if (SaveTrouble::told(store)) return;
    const char* key = change == Refused::Reminder            ? "reminder_refused_message"
                      : change == Refused::StatisticsRow     ? "statistics_row_refused_message"
                      : change == Refused::StatisticsCleared ? "statistics_clear_refused_message"
                      : change == Refused::DayPicked         ? "day_pick_refused_message"
                                                             : "reset_refused_message";
    const fs::path where = ofSettings ? NSUserDefaults::standardUserDefaults()->filePath().parent_path()
                                      : DataController::databasePath();
    show("data_folder_title", NSString::format(NSLocalizedString(key), where.string(), SaveTrouble::reasonOf(failure)));
    SaveTrouble::markTold(store);
}

void alertSettingsRecovered(const SettingsRecovery& recovery)
{
    std::string message;
    // The message says where the progress came back from; the file holding the damaged bytes is
    // always named after it.
    switch (recovery.source) {
    case SettingsRecovery::Source::LastGoodCopy:
        message = NSString::format(NSLocalizedString("settings_restored_from_copy_message"), recovery.from.string());
        break;
    case SettingsRecovery::Source::AppGroup:
        message = NSString::format(NSLocalizedString("settings_restored_from_group_message"), recovery.from.string());
        break;
    case SettingsRecovery::Source::Nothing:
        message = NSLocalizedString("settings_lost_message");
        break;
    }
    show("settings_damaged_title",
         message + "\n\n" + NSString::format(NSLocalizedString("damaged_file_kept_message"), recovery.damagedFile.string()));
}

void alertDatabaseSalvaged(const DatabaseSalvage& salvage)
{
    // Only the first count of rowsRecovered is told, as the number of training days; it is 0 when
    // the list is empty. The same number picks the plural form of the message.
    const int64_t days = salvage.rowsRecovered.empty() ? 0 : salvage.rowsRecovered.front();
    show("database_damaged_title",
         NSString::format(Utils::localizedStringForNumber("database_salvaged_message", days), days) + "\n\n" +
             NSString::format(NSLocalizedString("damaged_file_kept_message"), salvage.damagedFile.string()));
}

void alertDatabaseNotSalvaged(const fs::path& database)
{
    // Shown once per process, or once per reset, however often the salvage is tried again.
    if (toldNotSalvaged()) return;
    toldNotSalvaged() = true;
    show("database_damaged_title", NSString::format(NSLocalizedString("database_not_salvaged_message"), database.string()));
}

}  // namespace StoreNotices
