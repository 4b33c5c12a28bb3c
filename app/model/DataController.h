#pragma once
// DataController: the SQL store of the system, on SQLite through its C interface. The table
// STATISTICS holds one row per finished (or partly finished) training day, the table REMINDERS one row
// per exercise and weekday; an exercise's rows also travel as plain text to and from the watch
// application (see exportRecords / importRecords).
//
// The database is the file "trevanolix.db" in the documents folder, opened when the store is made and
// closed when it is destroyed. Opening reads the schema only (no pass over the whole file), so a
// sound database opens at once. A file SQLite reports as not a database or damaged, at the opening or
// in any operation later, is salvaged (DatabaseSalvage): every row that still reads goes into a fresh
// database in its place, the damaged file is kept beside it as "trevanolix.db.corrupt", one line is
// logged, the user is told how many days came back (StoreNotices), and the operation that met the
// damage runs once more on the fresh file. A database that is busy, locked, read-only or on a full disk
// is not damaged: it is left alone and the operation fails. Every statement runs with bound
// parameters. A failed statement is logged as "Error: <message>", fills *error (domain
// DataControllerErrorDomain, code the SQLite result code) and makes the operation answer NO / an empty
// result. Every operation that writes tells SaveTrouble whether it wrote; a failure of the file carries
// the system's error under it (NSUnderlyingErrorKey: a full disk, a quota, an I/O error) and the
// database's path (NSFilePathErrorKey).
//
// Main thread only; the shared instance is made under a lock.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/Reminder.h"
#include "app/model/TrainingRecord.h"

struct NSError;
struct sqlite3;
struct sqlite3_stmt;

inline constexpr const char* DataControllerErrorDomain = "DataControllerErrorDomain";

class DataController {
public:
    // The schema version that initDatabase brings a database to (kept as Global's dbVersion).
    static constexpr int32_t CurrentDBVersion = 2;

    // Opens (creating when missing) the database file and brings its schema up to date.
    DataController();
    ~DataController();
    DataController(const DataController&) = delete;
    DataController& operator=(const DataController&) = delete;

    // The shared store, made (and the database opened) on first use.
    static DataController& instance();

    // Whether the database file could be opened (or created) with its tables in place. A store that is
    // not open changes no file; its operations fail.
    bool isOpen() const { return db_ != nullptr && ready_; }
    // Opens the database again when it is not open (a folder that could not be written at start may
    // have been mended); whether it is open now (*error says why not).
    [[nodiscard]] bool reopenIfClosed(NSError* error = nullptr);
    // Where the database file lies ("trevanolix.db" in the documents folder).
    static std::filesystem::path databasePath();

    // Inserts a row for the record (its recordID is not used).
    [[nodiscard]] bool createTrainingRecord(const TrainingRecord& record, int32_t training, NSError* error = nullptr);
    // The exercise's records, newest first.
    std::vector<TrainingRecord> selectTrainingRecordsByTraining(int32_t training, NSError* error = nullptr);
    [[nodiscard]] bool deleteTrainingRecordsByTraining(int32_t training, NSError* error = nullptr);
    [[nodiscard]] bool deleteTrainingRecordsByTraining(int32_t training, int32_t recordID, NSError* error = nullptr);

    // Inserts the weekday row with hour, minute and enabled at 0; fails when the row exists.
    [[nodiscard]] bool createReminder(const Reminder& reminder, int32_t training, NSError* error = nullptr);
    // Writes hour, minute and enabled of the reminder's weekday row.
    [[nodiscard]] bool updateReminder(const Reminder& reminder, int32_t training, NSError* error = nullptr);
    // Switches every reminder of the exercise off at 00:00, keeping the rows.
    [[nodiscard]] bool clearReminders(int32_t training, NSError* error = nullptr);
    // The exercise's reminders by weekday (minutesNotification 0).
    std::vector<Reminder> selectRemindersByTraining(int32_t training, NSError* error = nullptr);
    // Number of switched-on reminders of the exercise; 0 when it cannot be counted.
    int32_t countEnabledRemindersByTraining(int32_t training, NSError* error = nullptr);

    // The exercise's records as text, newest first: one line per record, lines joined by "\n" with
    // none after the last; a line is "<seconds since 1970, %f>:<day>:<sets>". No records give "".
    std::string exportRecords(int32_t training, NSError* error = nullptr);
    // Inserts one record per line of such a text for the exercise, all or none. Lines with fewer than
    // three fields, or with a date outside the years 1-9999, are skipped; a text of blanks and line
    // ends inserts nothing.
    [[nodiscard]] bool importRecords(std::string_view text, int32_t training, NSError* error = nullptr);
    // Replaces all records of the exercise by those of the text in one transaction: when anything
    // fails the old records stay.
    [[nodiscard]] bool replaceTrainingRecords(std::string_view text, int32_t training, NSError* error = nullptr);

private:
    class Statement;

    [[nodiscard]] bool initDatabase();
    [[nodiscard]] bool open(const std::filesystem::path& path);
    // Creates the tables when missing; SQLITE_OK, or the failure's code with its message in *problem.
    int prepareSchema(std::string* problem);
    // Closes the damaged database, salvages it and opens the fresh one in its place; whether that is
    // open. A salvage that cannot be written leaves the damaged file as it was, and the store closed.
    [[nodiscard]] bool salvage(const std::string& problem);
    // Runs an operation; when it met a damaged database, salvages it and runs the operation once more.
    // Operations called from inside one run as they are (a salvage never falls into a transaction).
    template <typename Result, typename Operation>
    Result salvaging(NSError* error, Operation operation);
    // Runs an operation that writes (through salvaging) and tells SaveTrouble how it went; an operation
    // inside another tells nothing (the outer one tells how the whole went).
    template <typename Operation>
    [[nodiscard]] bool writing(NSError* error, Operation operation);
    // Whether STATISTICS and REMINDERS both exist (*complete); SQLITE_OK, or the failure's code with its
    // message in *problem.
    int hasBothTables(bool* complete, std::string* problem);
    // Whether a result code says the file is not a database or is damaged (not merely busy, locked,
    // read-only or full).
    static bool isDamage(int resultCode);
    // Runs one statement that gives no rows, with its parameters already bound.
    [[nodiscard]] bool execute(Statement& statement, NSError* error);
    // Runs a statement without parameters (schema and transaction control).
    [[nodiscard]] bool execute(const char* sql, NSError* error);
    // Reports the database's last failure: logged when `log`, and into *error.
    bool fail(NSError* error, bool log);
    [[nodiscard]] bool insertLines(std::string_view text, int32_t training, NSError* error);
    [[nodiscard]] bool commitOrRollBack(bool ok, NSError* error);

    sqlite3* db_ { nullptr };
    bool ready_ { false };
    bool damageMet_ { false };   // a statement met a damaged file since the last salvage
    int operationDepth_ { 0 };   // operations running, the outermost first
};
