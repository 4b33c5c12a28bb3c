#include "app/model/StoreNotices.h"

#include <memory>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "app/model/DataController.h"
#include "app/model/Utils.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIAlertView.h"

namespace fs = std::filesystem;

namespace {

void show(const std::string& titleKey, const std::string& message)
{
    auto alert = std::make_shared<UIAlertView>(NSLocalizedString(titleKey), message, std::weak_ptr<UIAlertViewDelegate>(),
                                               NSLocalizedString("ok"));
    // Shown on the next turn of the main run loop: at start the window is not yet on screen.
    NSRunLoop::mainRunLoop()->performBlock([alert] { alert->show(); });
}

// Whether this process has told that the damaged database could not be salvaged (it is tried again at
// each stored day; the user hears it once).
bool& toldNotSalvaged()
{
    static bool* told = [] {
        auto* made = new bool(false);
        Environment::registerReset("StoreNotices", [made] { *made = false; });
        return made;
    }();
    return *told;
}

}  // namespace

namespace StoreNotices {

std::optional<FolderProblem> unwritableDataFolder()
{
    // Asking for the folders makes those that are missing, where that can be done.
    const fs::path folders[] = {Environment::dataFolder(), Environment::defaultsFolder()};
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        if (!fs::exists(status)) return FolderProblem{FolderProblem::Kind::CannotCreate, folder};
        if (!fs::is_directory(status)) return FolderProblem{FolderProblem::Kind::NotAFolder, folder};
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
}

void alertDatabaseUnavailable()
{
    show("database_unavailable_title",
         NSString::format(NSLocalizedString("database_unavailable_message"), DataController::databasePath().string()));
}

void alertDayNotStored()
{
    if (const std::optional<FolderProblem> problem = unwritableDataFolder()) {
        show("day_in_memory_title", NSString::format(NSLocalizedString("day_in_memory_message"), problem->folder.string()));
        return;
    }
    alertDatabaseUnavailable();
}

void alertSettingsRecovered(const SettingsRecovery& recovery)
{
    std::string message;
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
    const int64_t days = salvage.rowsRecovered.empty() ? 0 : salvage.rowsRecovered.front();
    show("database_damaged_title",
         NSString::format(Utils::localizedStringForNumber("database_salvaged_message", days), days) + "\n\n" +
             NSString::format(NSLocalizedString("damaged_file_kept_message"), salvage.damagedFile.string()));
}

void alertDatabaseNotSalvaged(const fs::path& database)
{
    if (toldNotSalvaged()) return;
    toldNotSalvaged() = true;
    show("database_damaged_title", NSString::format(NSLocalizedString("database_not_salvaged_message"), database.string()));
}

}  // namespace StoreNotices
