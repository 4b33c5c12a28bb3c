/*
 * Keeps training-day records and weekday reminders in one SQLite file in the documents folder,
 * reached through the shared store that instance() makes. Each operation prepares its SQL through
 * the scoped Statement wrapper, binds parameters and steps it. Failures go through fail, which
 * builds the NSError and raises damageMet_ when SQLite reports a damaged file. Reads run inside
 * salvaging, and writes inside writing, which wraps salvaging. Only the outermost operation may
 * close the file, salvage it and rerun itself; nested ones, such as the delete and inserts inside
 * replaceTrainingRecords, run as they are.
 */
#include "app/model/DataController.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>

#include <sqlite3.h>

#include "app/model/DatabaseSalvage.h"
#include "app/model/Global.h"
#include "app/model/SaveTrouble.h"
#include "app/model/StoreNotices.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "widgets/NSString+IconFont.h"

namespace {

// databasePath joins this name to the documents folder, and salvage works on that same path.
constexpr const char* DatabaseFileName = "trevanolix.db";

// Run at every start that finds a table missing, and by the salvage for the fresh file.
// AUTOINCREMENT makes SQLite keep the highest ID given out in sqlite_sequence, which the salvage
// reads to know how far to look past a damaged page.
constexpr const char* CreateStatisticsSQL =
    "CREATE TABLE IF NOT EXISTS STATISTICS (ID INTEGER PRIMARY KEY AUTOINCREMENT, TRAINING INTEGER NOT NULL, "
    "STATISTICS_DATE DATE NOT NULL, STATISTICS_DAY INTEGER NOT NULL, STATISTICS_SETS TEXT NOT NULL)";
// The key (TRAINING, REMINDER_DAY_OF_WEEK) allows one row per exercise and weekday, which is why a
// repeated createReminder fails. The three settings default to 0, so the insert names only the
// key.
constexpr const char* CreateRemindersSQL =
    "CREATE TABLE IF NOT EXISTS REMINDERS (TRAINING INTEGER NOT NULL, REMINDER_DAY_OF_WEEK INTEGER NOT NULL, "
    "REMINDER_HOUR INTEGER NOT NULL DEFAULT 0, REMINDER_MINUTE INTEGER NOT NULL DEFAULT 0, "
    "REMINDER_ENABLE INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (TRAINING, REMINDER_DAY_OF_WEEK))";

// createTrainingRecord and insertLines both bind the four parameters in this order, with the date
// as NSDate description text.
constexpr const char* InsertRecordSQL =
    "INSERT INTO STATISTICS (TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS) VALUES (?, ?, ?, ?)";
// Sorting the date text gives newest first because the stored form leads with a four-digit year
// and fixed-width fields: "2021-03-04 …" sorts after "2020-12-31 …".
constexpr const char* SelectRecordsSQL =
    "SELECT ID, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS FROM STATISTICS WHERE TRAINING = ? "
    "ORDER BY STATISTICS_DATE DESC";
constexpr const char* DeleteRecordsSQL = "DELETE FROM STATISTICS WHERE TRAINING = ?";
// Matching the training as well means an ID that belongs to another exercise deletes nothing, and
// the call still succeeds.
constexpr const char* DeleteRecordSQL = "DELETE FROM STATISTICS WHERE TRAINING = ? AND ID = ?";
constexpr const char* InsertReminderSQL = "INSERT INTO REMINDERS (TRAINING, REMINDER_DAY_OF_WEEK) VALUES (?, ?)";
constexpr const char* UpdateReminderSQL =
    "UPDATE REMINDERS SET REMINDER_HOUR = ?, REMINDER_MINUTE = ?, REMINDER_ENABLE = ? "
    "WHERE TRAINING = ? AND REMINDER_DAY_OF_WEEK = ?";
// Sets the same columns as UpdateReminderSQL, but for every weekday row of the exercise;
// clearReminders binds 0, 0, 0.
constexpr const char* ClearRemindersSQL =
    "UPDATE REMINDERS SET REMINDER_HOUR = ?, REMINDER_MINUTE = ?, REMINDER_ENABLE = ? WHERE TRAINING = ?";
constexpr const char* SelectRemindersSQL =
    "SELECT REMINDER_DAY_OF_WEEK, REMINDER_HOUR, REMINDER_MINUTE, REMINDER_ENABLE FROM REMINDERS "
    "WHERE TRAINING = ? ORDER BY REMINDER_DAY_OF_WEEK";
// Counts only rows whose REMINDER_ENABLE is exactly 1.
constexpr const char* CountEnabledRemindersSQL =
    "SELECT COUNT(*) FROM REMINDERS WHERE TRAINING = ? AND REMINDER_ENABLE = 1";

// Dates the stored text represents and reads back to the same second: years 1583 to 9999. The text
// counts days by the Gregorian calendar; read back, a date before its first full year is counted by the
// older calendar and moves by days.
constexpr double EarliestDate1970 = -12212553600.0;   // 1583-01-01 00:00:00 UTC
// Upper end of the accepted range, inclusive as insertLines compares it.
constexpr double LatestDate1970 = 253402300799.0;

// Reads the STATISTICS_DATE column, "yyyy-MM-dd HH:mm:ss Z", the form of a date's description. A fixed
// locale keeps the user's calendar and digits out of a machine format.
const NSDateFormatter& storedDates()
{
    // A function-local static, built on the first call, so the locale and format are set before
    // any use.
    struct StoredDates {
        NSDateFormatter formatter;
        StoredDates()
        {
            formatter.setLocale(NSLocale("en_US_POSIX"));
            formatter.setDateFormat("yyyy-MM-dd HH:mm:ss Z");
        }
    };
    static const StoredDates dates;
    return dates.formatter;
}

// Takes exactly sqlite3_column_bytes bytes, so an embedded NUL survives, and a NULL column gives
// "". The pointer is fetched before the byte count, the order SQLite needs for the count to match
// the UTF-8 form.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Shared by instance() and the reset hook, so making and destroying the store never overlap.
std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The reset hook empties this pointer, which closes the database; the next instance() call makes
// and opens a new store.
std::unique_ptr<DataController>& sharedStore()
{
    static std::unique_ptr<DataController> store;
    return store;
}

}  // namespace

// A prepared statement, finalized when it goes out of scope. Binding failures are remembered so that
// the statement then refuses to run.
class DataController::Statement {
public:
    // With a null db (a closed store) or a failed prepare, statement_ stays null, and execute
    // later reports it through fail.
    Statement(sqlite3* db, const char* sql)
    {
        if (db) sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    // sqlite3_finalize accepts null, so an unprepared statement needs no check.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // A failed bind clears bound_ but keeps the chain going; execute checks bound() before
    // stepping, so no statement runs with a parameter left unset.
    Statement& bind(int index, int32_t value)
    {
        if (statement_ && sqlite3_bind_int(statement_, index, value) != SQLITE_OK) bound_ = false;
        return *this;
    }
    Statement& bind(int index, std::string_view text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as description() may
        // end right after the call.
        if (statement_ && sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8) != SQLITE_OK)
            bound_ = false;
        return *this;
    }
    bool bound() const { return bound_; }
    // Ready for the next set of parameters.
    void reset()
    {
        // Clearing the bindings together with bound_ lets insertLines reuse one prepared insert
        // for every line.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        bound_ = true;
    }

private:
    sqlite3_stmt* statement_ { nullptr };
    bool bound_ { true };
};

DataController::DataController()
{
    // db_ may be open while ready_ is false (a schema failure that is not damage); isOpen needs
    // both.
    ready_ = initDatabase();
}

// Recomputed on each call rather than cached.
std::filesystem::path DataController::databasePath() { return Environment::documentsFolder() / DatabaseFileName; }

DataController::~DataController()
{
    // db_ is null when opening failed; sqlite3_close accepts that.
    sqlite3_close(db_);
}

DataController& DataController::instance()
{
    std::lock_guard lock(instanceMutex());
    std::unique_ptr<DataController>& store = sharedStore();
    if (!store) {
        store = std::make_unique<DataController>();
        // The hook takes the same mutex, so a reset cannot overlap a first use that is making the
        // store.
        Environment::registerReset("DataController", [] {
            std::lock_guard resetLock(instanceMutex());
            sharedStore().reset();
        });
    }
    return *store;
}

bool DataController::initDatabase()
{
    const std::filesystem::path path = databasePath();
    std::error_code ec;
    // An error from exists counts as missing, which leads to a version step.
    const bool existed = std::filesystem::exists(path, ec);
    Global& global = Global::instance();
    // A version-1 database lacks REMINDERS; a new file is brought to the current version at once.
    const bool versionStep = !existed || global.dbVersion() < CurrentDBVersion;

    // A failed open leaves db_ null and records no version, so reopenIfClosed can try again later.
    if (!open(path)) return false;
    std::string problem;
    if (const int rc = prepareSchema(&problem); rc != SQLITE_OK) {
        if (!isDamage(rc)) return false;   // e.g. a read-only folder or a lock: the statements report it
        // Damage found at start is salvaged before any operation runs; a salvage that fails leaves
        // the store closed.
        if (!salvage(problem)) return false;
    }
    // Written only once the schema is in place, so a start that failed repeats the step next time.
    if (versionStep) global.setDBVersion(CurrentDBVersion);
    return true;
}

bool DataController::reopenIfClosed(NSError* error)
{
    if (isOpen()) return true;
    // A handle may be open with ready_ false, so it is closed before initDatabase opens a new one
    // over db_.
    sqlite3_close(db_);
    db_ = nullptr;
    ready_ = initDatabase();
    // fail, unlogged, reports SQLITE_CANTOPEN when no handle is left, and otherwise the handle's
    // last error.
    return isOpen() || fail(error, false);
}

bool DataController::salvage(const std::string& problem)
{
    // A damaged file is never deleted: what reads of it goes into a fresh one, and its bytes are kept
    // beside for whoever can mend more. The operation that met the damage has finalized its statements.
    static constexpr DatabaseSalvage::Table tables[] = { { "STATISTICS", CreateStatisticsSQL }, { "REMINDERS", CreateRemindersSQL } };
    const std::filesystem::path path = databasePath();
    // close_v2 lets the handle close even if a statement were still alive. Clearing db_ and ready_
    // makes every statement until the reopen fail as on a closed store.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    ready_ = false;
    // Cleared before the attempt; only a new damage report from fail sets it again.
    damageMet_ = false;
    NSError error;
    // rowsRecovered comes back in the order of tables, so index 0 is STATISTICS and index 1 is
    // REMINDERS in the log below.
    const std::optional<DatabaseSalvage> salvaged = DatabaseSalvage::salvage(path, tables, &error);
    if (!salvaged) {
        NSLog("DataController: %@ cannot be read (%@) and cannot be salvaged now (%@); left it as it is", path.string(),
            problem, error.localizedDescription());
        StoreNotices::alertDatabaseNotSalvaged(path);
        return false;
    }
    NSLog("DataController: %@ cannot be read (%@); kept it as %@ and salvaged %d training days and %d reminders into a new database",
        path.string(), problem, salvaged->damagedFile.string(), salvaged->rowsRecovered[0], salvaged->rowsRecovered[1]);
    StoreNotices::alertDatabaseSalvaged(*salvaged);
    std::string again;
    // The fresh file already has both tables, so prepareSchema normally only checks them; if even
    // that fails, the store stays closed.
    ready_ = open(path) && prepareSchema(&again) == SQLITE_OK;
    return ready_;
}

template <typename Result, typename Operation>
Result DataController::salvaging(NSError* error, Operation operation)
{
    // Counts nesting by scope, so operationDepth_ is restored however the operation leaves.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    // Read before the operation raises the depth. Only the outermost call may salvage, since an
    // inner one may sit inside an open transaction that closing the file would discard.
    const bool outermost = operationDepth_ == 0;
    NSError failure;
    // The operation reports into a local NSError, so a first failure that a salvage then cures
    // never reaches the caller.
    Result result = [&] {
        Depth depth(operationDepth_);
        return operation(&failure);
    }();
    // Example: a select meets SQLITE_CORRUPT, fail sets damageMet_, and this salvages and runs the
    // select once more. Damage met on the rerun is left for a later operation.
    if (outermost && damageMet_ && salvage(failure.localizedDescription())) {
        failure = NSError();
        Depth depth(operationDepth_);
        result = operation(&failure);
    }
    // An empty domain means no failure; then *error is left untouched.
    if (!failure.domain.empty()) setError(error, std::move(failure));
    return result;
}

bool DataController::open(const std::filesystem::path& path)
{
    // sqlite3_open_v2 hands back a handle even on most failures, so it is closed and db_ set back
    // to null.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) return true;
    // Nothing is logged here; every later statement reports the closed database.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

int DataController::prepareSchema(std::string* problem)
{
    // The tables are created "if not exists" at every start where one is missing, so that a file left
    // empty or without a table (an interrupted first start, a version-1 file) gets them; both in one
    // transaction. A start that finds both takes no write lock and writes nothing. Only the schema is
    // read (and SQLite checks the file's length against its header): a damaged page further on shows
    // when an operation reaches it, and is salvaged then.
    const auto run = [&](const char* sql) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) *problem = sqlite3_errmsg(db_);
        return rc;
    };
    bool complete = false;
    int rc = hasBothTables(&complete, problem);
    if (rc != SQLITE_OK) return rc;
    if (!complete) {
        // BEGIN IMMEDIATE takes the write lock at once, so a busy file fails here rather than
        // between the two creates.
        if ((rc = run("BEGIN IMMEDIATE")) != SQLITE_OK) return rc;
        if ((rc = run(CreateStatisticsSQL)) != SQLITE_OK || (rc = run(CreateRemindersSQL)) != SQLITE_OK ||
            (rc = run("COMMIT")) != SQLITE_OK) {
            // Undoes a create whose partner or commit failed, so this step leaves either both
            // tables or what was there before.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
    }
    return SQLITE_OK;
}

int DataController::hasBothTables(bool* complete, std::string* problem)
{
    Statement tables(db_, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('STATISTICS', 'REMINDERS')");
    // A failed prepare gives nothing to step, so the handle's error code is used as the result;
    // damage met while reading the schema thus reaches isDamage.
    const int rc = tables.prepared() ? sqlite3_step(tables.get()) : sqlite3_errcode(db_);
    if (rc != SQLITE_ROW) {
        *problem = sqlite3_errmsg(db_);
        return rc;
    }
    *complete = sqlite3_column_int(tables.get(), 0) == 2;
    return SQLITE_OK;
}

bool DataController::isDamage(int resultCode)
{
    // Masks off the extended bits: SQLITE_CORRUPT_VTAB, 267 = 11 | 1<<8, has primary 11, which is
    // SQLITE_CORRUPT.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool DataController::fail(NSError* error, bool log)
{
    // With no handle the store never opened, so the message and code are those of SQLITE_CANTOPEN.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(SQLITE_CANTOPEN);
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    // Only a live handle can report damage; salvaging reads the flag after the operation returns.
    if (db_ && isDamage(code)) damageMet_ = true;
    if (log) NSLog("Error: %s", message);
    Value::Dictionary info { { NSLocalizedDescriptionKey, Value(message) }, { NSFilePathErrorKey, Value(databasePath().string()) } };
    // A failure of the file carries the system's own error (a full disk, a quota, an I/O error), which
    // says more than SQLite's message; other failures (a constraint) leave it out, as it may be stale.
    const int primary = code & 0xff;
    if (db_ && (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)) {
        // SQLite answers "full" only for a disk without room, and keeps no system error for it.
        const int systemError = primary == SQLITE_FULL ? ENOSPC : sqlite3_system_errno(db_);
        if (systemError != 0)
            info[NSUnderlyingErrorKey] = Value::Dictionary { { "domain", Value(NSPOSIXErrorDomain) }, { "code", Value(systemError) } };
    }
    setError(error, NSError::errorWithDomain(DataControllerErrorDomain, code, std::move(info)));
    return false;
}

template <typename Operation>
bool DataController::writing(NSError* error, Operation operation)
{
    // An operation inside another reports nothing: its part may have worked while the whole failed.
    const bool outermost = operationDepth_ == 0;
    NSError failure;
    // salvaging does the retry and the depth counting; writing only adds the SaveTrouble report.
    const bool written = salvaging<bool>(&failure, operation);
    if (outermost) {
        if (written) SaveTrouble::succeeded(SaveTrouble::Store::Database, databasePath());
        else SaveTrouble::failed(SaveTrouble::Store::Database, databasePath(), failure);
    }
    // A successful write passes no error to the caller.
    if (!written) setError(error, std::move(failure));
    return written;
}

bool DataController::execute(Statement& statement, NSError* error)
{
    // A closed store, a failed prepare or a failed bind is reported from the handle's last error
    // without stepping.
    if (!statement.prepared() || !statement.bound()) return fail(error, true);
    const int rc = sqlite3_step(statement.get());
    // Accepting SQLITE_ROW counts a statement that yields rows as done after one step; the rest
    // are dropped at finalize.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail(error, true);
    return true;
}

bool DataController::execute(const char* sql, NSError* error)
{
    Statement statement(db_, sql);
    return execute(statement, error);
}

bool DataController::commitOrRollBack(bool ok, NSError* error)
{
    // A commit is tried only when the work succeeded. A failed commit also falls through to the
    // rollback, so the transaction is ended either way.
    if (ok && execute("COMMIT", error)) return true;
    // The operation has failed either way; a rollback that fails too is logged by execute.
    (void)execute("ROLLBACK", nullptr);
    return false;
}

bool DataController::createTrainingRecord(const TrainingRecord& record, int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        Statement statement(db_, InsertRecordSQL);
        // The ID is left to AUTOINCREMENT; the date goes in as description text, the form
        // storedDates reads back.
        statement.bind(1, training).bind(2, record.date().description()).bind(3, record.day()).bind(4, record.sets());
        return execute(statement, failure);
    });
}

std::vector<TrainingRecord> DataController::selectTrainingRecordsByTraining(int32_t training, NSError* error)
{
    return salvaging<std::vector<TrainingRecord>>(error, [&](NSError* failure) {
        std::vector<TrainingRecord> records;
        Statement statement(db_, SelectRecordsSQL);
        statement.bind(1, training);
        // Reported unlogged, unlike the failures of execute; *error carries it.
        if (!statement.prepared() || !statement.bound()) {
            fail(failure, false);
            return records;
        }
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            // An unreadable date has always exported as 1970-01-01.
            const NSDate date =
                storedDates().dateFromString(columnText(statement.get(), 1)).value_or(NSDate::dateWithTimeIntervalSince1970(0));
            TrainingRecord record(date, sqlite3_column_int(statement.get(), 2), columnText(statement.get(), 3));
            record.setRecordID(sqlite3_column_int(statement.get(), 0));
            records.push_back(std::move(record));
        }
        // An error after some rows (damage on a later page, for one) empties the list, so no
        // caller gets a partial set. Damage also sets damageMet_, and salvaging then reruns the
        // read.
        if (rc != SQLITE_DONE) {
            fail(failure, false);
            records.clear();
        }
        return records;
    });
}

bool DataController::deleteTrainingRecordsByTraining(int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        Statement statement(db_, DeleteRecordsSQL);
        statement.bind(1, training);
        return execute(statement, failure);
    });
}

// Deletes the one record; like the overload above, it succeeds even when no row matched.
bool DataController::deleteTrainingRecordsByTraining(int32_t training, int32_t recordID, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        Statement statement(db_, DeleteRecordSQL);
        statement.bind(1, training).bind(2, recordID);
        return execute(statement, failure);
    });
}

bool DataController::createReminder(const Reminder& reminder, int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        Statement statement(db_, InsertReminderSQL);
        // Only the key is inserted; hour, minute and enabled take the table defaults of 0 until
        // updateReminder sets them.
        statement.bind(1, training).bind(2, reminder.dayOFWeek());
        return execute(statement, failure);
    });
}

bool DataController::updateReminder(const Reminder& reminder, int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        Statement statement(db_, UpdateReminderSQL);
        // Follows UpdateReminderSQL: the three settings first, then the key. A weekday with no row
        // updates nothing and still succeeds.
        statement.bind(1, reminder.hour())
            .bind(2, reminder.minute())
            .bind(3, reminder.isEnableAsInteger())
            .bind(4, training)
            .bind(5, reminder.dayOFWeek());
        return execute(statement, failure);
    });
}

bool DataController::clearReminders(int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        Statement statement(db_, ClearRemindersSQL);
        statement.bind(1, 0).bind(2, 0).bind(3, 0).bind(4, training);
        return execute(statement, failure);
    });
}

std::vector<Reminder> DataController::selectRemindersByTraining(int32_t training, NSError* error)
{
    return salvaging<std::vector<Reminder>>(error, [&](NSError* failure) {
        std::vector<Reminder> reminders;
        Statement statement(db_, SelectRemindersSQL);
        statement.bind(1, training);
        if (!statement.prepared() || !statement.bound()) {
            fail(failure, false);
            return reminders;
        }
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            // Passes weekday, hour, minute and enabled in the column order of SelectRemindersSQL.
            reminders.emplace_back(sqlite3_column_int(statement.get(), 0), sqlite3_column_int(statement.get(), 1),
                sqlite3_column_int(statement.get(), 2), sqlite3_column_int(statement.get(), 3));
        }
        if (rc != SQLITE_DONE) {
            fail(failure, false);
            reminders.clear();
        }
        return reminders;
    });
}

int32_t DataController::countEnabledRemindersByTraining(int32_t training, NSError* error)
{
    return salvaging<int32_t>(error, [&](NSError* failure) {
        Statement statement(db_, CountEnabledRemindersSQL);
        statement.bind(1, training);
        if (!statement.prepared() || !statement.bound()) {
            fail(failure, false);
            return 0;
        }
        // COUNT(*) always yields one row, so anything but SQLITE_ROW is a failure and gives 0.
        if (sqlite3_step(statement.get()) != SQLITE_ROW) {
            fail(failure, false);
            return 0;
        }
        return sqlite3_column_int(statement.get(), 0);
    });
}

std::string DataController::exportRecords(int32_t training, NSError* error)
{
    NSError selectError;
    const std::vector<TrainingRecord> records = selectTrainingRecordsByTraining(training, &selectError);
    // Judged by the error's domain, not by an empty vector, since an exercise without records also
    // gives an empty list.
    if (!selectError.domain.empty()) {
        setError(error, std::move(selectError));
        return std::string();
    }
    std::string text;
    for (const TrainingRecord& record : records) {
        if (!text.empty()) text += '\n';
        // A record at 86400 seconds after 1970, day 3, with sets text S gives "86400.000000:3:S";
        // %f writes six decimals.
        text += NSString::format("%f:%d:%@", record.date().timeIntervalSince1970(), record.day(), record.sets());
    }
    return text;
}

bool DataController::insertLines(std::string_view text, int32_t training, NSError* error)
{
    // A text that IconFont::isEmpty accepts inserts nothing and succeeds.
    if (IconFont::isEmpty(text)) return true;
    // One prepared insert serves every line; it is reset and rebound before each.
    Statement statement(db_, InsertRecordSQL);
    for (const std::string& line : NSString::componentsSeparatedByString(text, "\n")) {
        const std::vector<std::string> fields = NSString::componentsSeparatedByString(line, ":");
        // The export never writes a shorter line; one that arrives anyway is not a record.
        if (fields.size() < 3) continue;
        // "86400.000000:3:S" gives 86400 seconds, day 3 and sets S.
        const double seconds = NSString::doubleValue(fields[0]);
        // Written as a negated conjunction, so a NaN, which fails every comparison, is skipped as
        // well.
        if (!(seconds >= EarliestDate1970 && seconds <= LatestDate1970)) continue;
        statement.reset();
        statement.bind(1, training)
            .bind(2, NSDate::dateWithTimeIntervalSince1970(seconds).description())
            .bind(3, NSString::intValue(fields[1]))
            .bind(4, fields[2]);
        // The first failure stops the loop; the caller's transaction then rolls back every line
        // inserted before it.
        if (!execute(statement, error)) return false;
    }
    return true;
}

bool DataController::importRecords(std::string_view text, int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        // Checked before BEGIN, so a blank text takes no write lock.
        if (IconFont::isEmpty(text)) return true;
        if (!execute("BEGIN IMMEDIATE", failure)) return false;
        // commitOrRollBack commits only when every line went in.
        return commitOrRollBack(insertLines(text, training, failure), failure);
    });
}

bool DataController::replaceTrainingRecords(std::string_view text, int32_t training, NSError* error)
{
    return writing(error, [&](NSError* failure) {
        if (!execute("BEGIN IMMEDIATE", failure)) return false;
        // The delete is a writing operation too; at depth one it neither reports to SaveTrouble
        // nor salvages, so the transaction stays whole and the outer call reports once.
        bool ok = deleteTrainingRecordsByTraining(training, failure) && insertLines(text, training, failure);
        // A failed delete or insert rolls both back and keeps the old records; a blank text
        // commits the delete alone, leaving the exercise without records.
        return commitOrRollBack(ok, failure);
    });
}
