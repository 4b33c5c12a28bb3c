// The training database as the program finds it at a start: the input is the file "trevanolix.db",
// sound or damaged. The store opens it and reads every exercise's records and reminders, as the screens
// do; what SQLite reports as damaged on the way is salvaged.
//
// Properties: no crash, no hang; every operation answers (rows, or a failure); when a damaged file was
// kept aside it holds the input's bytes whole, and the database in its place reads whole (integrity
// check) with both tables, in this process and in the next one, which tells nothing more.

#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kExercises = 5;

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void readAsTheScreensDo(DataController& db)
{
    for (int32_t training = 0; training < kExercises; ++training) {
        NSError error;
        (void)db.selectTrainingRecordsByTraining(training, &error);
        (void)db.selectRemindersByTraining(training, &error);
        (void)db.countEnabledRemindersByTraining(training, &error);
        (void)db.exportRecords(training, &error);
    }
}

// The database at `path` reads whole and has both tables.
bool readsWhole(const fs::path& path)
{
    sqlite3* db = nullptr;
    bool whole = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* check = nullptr;
    whole = whole && sqlite3_prepare_v2(db, "SELECT (SELECT group_concat(integrity_check) FROM pragma_integrity_check), "
                                            "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('STATISTICS', 'REMINDERS'))",
                                        -1, &check, nullptr) == SQLITE_OK;
    whole = whole && sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok" && sqlite3_column_int(check, 1) == 2;
    sqlite3_finalize(check);
    sqlite3_close(db);
    return whole;
}

// Databases as the store writes them: 150 days of the five exercises and a week of reminders; then with
// a page of garbage amid the records, cut to half its length, and with its header overwritten.
std::vector<std::pair<std::string, std::string>> seeds()
{
    Global::instance().loadDataDefaults();
    DataController& db = DataController::instance();
    for (int i = 0; i < 150; ++i)
        FUZZ_CHECK(db.createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1393840800 + 86400.0 * i), i % 18,
                                                          std::to_string(10 + i % 7) + ", 12, 8, 8, 15"),
                                           i % kExercises),
                   "a record is stored");
    for (int32_t day = 0; day < 7; ++day) {
        FUZZ_CHECK(db.createReminder(Reminder(day, 0, 0, 0), 0), "a reminder is stored");
        FUZZ_CHECK(db.updateReminder(Reminder(day, 18, 30, 1), 0), "a reminder is switched on");
    }
    const std::string sound = contentsOf(DataController::databasePath());
    std::string garbagePage = sound;
    for (size_t i = 4 * 4096; i < 5 * 4096 && i < garbagePage.size(); ++i) garbagePage[i] = "garbage!"[i % 8];
    std::string header = sound;
    for (size_t i = 16; i < 100; ++i) header[i] = char(0xA5);
    return { { "days-150", sound }, { "garbage-page", garbagePage }, { "cut-in-half", sound.substr(0, sound.size() / 2) },
             { "header-overwritten", header } };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::resetState();
    const std::string_view input = FuzzSupport::text(data, size);
    const fs::path path = DataController::databasePath();
    const fs::path aside = path.string() + ".corrupt";
    FuzzSupport::writeFile(path, input);
    Global::instance().setDBVersion(DataController::CurrentDBVersion);
    FuzzSupport::newProcess();

    Global::instance().loadDataDefaults();
    readAsTheScreensDo(DataController::instance());
    if (!fs::exists(aside)) return 0;

    FUZZ_CHECK(contentsOf(aside) == input, "a damaged file is kept aside whole");
    FUZZ_CHECK(DataController::instance().isOpen(), "the salvaged database is open");
    FUZZ_CHECK(readsWhole(path), "the salvaged database reads whole with both tables");

    FuzzSupport::newProcess();
    Global::instance().loadDataDefaults();
    readAsTheScreensDo(DataController::instance());
    FUZZ_CHECK(DataController::instance().isOpen(), "the salvaged database opens at the next start");
    FUZZ_CHECK(!fs::exists(path.string() + ".corrupt.1"), "a salvaged database is not salvaged again");
    return 0;
}
