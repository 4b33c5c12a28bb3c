#include "app/model/DatabaseSalvage.h"

#include <fcntl.h>
#include <limits>
#include <string>
#include <unistd.h>

#include <sqlite3.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"

namespace fs = std::filesystem;

namespace {

// A prepared statement, finalized when it goes.
class Query {
public:
    Query(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr); }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    // Runs it again with the one integer parameter.
    int stepWith(int64_t value)
    {
        sqlite3_reset(statement_);
        sqlite3_bind_int64(statement_, 1, value);
        return sqlite3_step(statement_);
    }

private:
    sqlite3_stmt* statement_ { nullptr };
};

NSError sqliteError(sqlite3* db, int code)
{
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return NSError::errorWithDomain(DatabaseSalvageErrorDomain, code,
                                    Value::Dictionary { { NSLocalizedDescriptionKey, Value(message) } });
}

// The damaged file as a URI that opens it read-only and as it lies: no lock, no journal played into it.
std::string immutableURI(const fs::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path.string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

std::optional<int64_t> readInteger(sqlite3* db, const std::string& sql)
{
    Query query(db, sql);
    if (!query.prepared() || sqlite3_step(query.get()) != SQLITE_ROW || sqlite3_column_type(query.get(), 0) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(query.get(), 0);
}

// The table's rows of the damaged database, copied into the fresh one.
class TableCopy {
public:
    TableCopy(sqlite3* damaged, sqlite3* fresh, const std::string& table)
        : fresh_(fresh),
          next_(damaged, "SELECT rowid, * FROM \"" + table + "\" WHERE rowid >= ? ORDER BY rowid LIMIT 1"),
          one_(damaged, "SELECT rowid, * FROM \"" + table + "\" WHERE rowid = ?")
    {
        if (!next_.prepared()) return;   // the table or the schema does not read
        std::string insert = "INSERT OR IGNORE INTO \"" + table + "\" VALUES (";
        for (int i = 1; i < sqlite3_column_count(next_.get()); ++i) insert += i > 1 ? ", ?" : "?";
        insert_.emplace(fresh, insert + ")");
        // The highest ID the table gave out, by whichever record of it still reads.
        highest_ = readInteger(damaged, "SELECT max(rowid) FROM \"" + table + "\"");
        const auto sequence = readInteger(damaged, "SELECT seq FROM sqlite_sequence WHERE name = '" + table + "'");
        if (sequence && (!highest_ || *sequence > *highest_)) highest_ = sequence;
    }

    // Copies every row that reads; false with *error when the fresh database refused a row for
    // anything but its values.
    bool run(NSError* error)
    {
        if (!next_.prepared()) return true;
        if (!insert_ || !insert_->prepared()) {
            setError(error, sqliteError(fresh_, sqlite3_errcode(fresh_)));
            return false;
        }
        int64_t from = std::numeric_limits<int64_t>::min();
        while (true) {
            const int rc = next_.stepWith(from);
            if (rc == SQLITE_DONE) return true;
            sqlite3_stmt* row = next_.get();
            if (rc != SQLITE_ROW) {
                // A page that does not read: the IDs behind it one at a time, until one reads again.
                const std::optional<int64_t> found = lookUpFrom(from == std::numeric_limits<int64_t>::min() ? 1 : from);
                if (!found) return true;
                row = one_.get();
            }
            if (!copy(row, error)) return false;
            const int64_t id = sqlite3_column_int64(row, 0);
            if (id == std::numeric_limits<int64_t>::max()) return true;
            from = id + 1;
        }
    }

    int64_t copied() const { return copied_; }

private:
    // The first ID from `from` on whose row reads, looked up one at a time; `one_` then holds the row.
    std::optional<int64_t> lookUpFrom(int64_t from)
    {
        if (!one_.prepared()) return std::nullopt;
        int64_t misses = 0;
        for (int64_t id = from; misses < DatabaseSalvage::MaxMissesInARow; ++id, ++misses) {
            if (highest_ && id > *highest_) return std::nullopt;
            if (one_.stepWith(id) == SQLITE_ROW) return id;
            if (id == std::numeric_limits<int64_t>::max()) return std::nullopt;
        }
        return std::nullopt;
    }

    bool copy(sqlite3_stmt* row, NSError* error)
    {
        sqlite3_stmt* insert = insert_->get();
        sqlite3_reset(insert);
        for (int i = 1; i < sqlite3_column_count(row); ++i) sqlite3_bind_value(insert, i, sqlite3_column_value(row, i));
        const int rc = sqlite3_step(insert);
        if (rc == SQLITE_DONE) {
            if (sqlite3_changes(fresh_) > 0) ++copied_;
            return true;
        }
        // A row whose values the table refuses (a null where none may be) is no row to keep.
        if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) return true;
        setError(error, sqliteError(fresh_, rc));
        return false;
    }

    sqlite3* fresh_;
    Query next_;
    Query one_;
    std::optional<Query> insert_;
    std::optional<int64_t> highest_;
    int64_t copied_ = 0;
};

// A connection closed when it goes.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

bool run(sqlite3* db, const char* sql, NSError* error)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    setError(error, sqliteError(db, rc));
    return false;
}

// Writes the fresh database at `fresh` with the rows of `path`; the counts per table.
std::optional<std::vector<int64_t>> rebuild(const fs::path& path, const fs::path& fresh, std::span<const DatabaseSalvage::Table> tables,
                                            NSError* error)
{
    Connection damaged;
    Connection out;
    int rc = sqlite3_open_v2(immutableURI(path).c_str(), &damaged.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        // A file shorter than its header says is read as far as it goes, not refused as a whole.
        sqlite3_exec(damaged.db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    }
    // What does not even open gives no rows; the fresh database is made all the same.
    rc = sqlite3_open_v2(fresh.c_str(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, sqliteError(out.db, rc));
        return std::nullopt;
    }
    if (!run(out.db, "BEGIN IMMEDIATE", error)) return std::nullopt;
    std::vector<int64_t> counts;
    for (const DatabaseSalvage::Table& table : tables) {
        if (!run(out.db, table.createStatement, error)) return std::nullopt;
        int64_t count = 0;
        if (damaged.db) {
            TableCopy copy(damaged.db, out.db, table.name);
            if (!copy.run(error)) return std::nullopt;
            count = copy.copied();
        }
        counts.push_back(count);
    }
    if (!run(out.db, "COMMIT", error)) return std::nullopt;
    return counts;
}

void removeFresh(const fs::path& fresh)
{
    std::error_code ignored;
    fs::remove(fresh, ignored);
    fs::remove(fresh.string() + "-journal", ignored);
}

}  // namespace

std::optional<DatabaseSalvage> DatabaseSalvage::salvage(const fs::path& path, std::span<const Table> tables, NSError* error)
{
    // An earlier salvage that ended half-way leaves its fresh file behind: it starts again.
    const fs::path fresh = path.string() + ".salvage";
    removeFresh(fresh);
    NSError failure;
    std::optional<std::vector<int64_t>> counts = rebuild(path, fresh, tables, &failure);
    if (!counts) {
        removeFresh(fresh);
        setError(error, std::move(failure));
        return std::nullopt;
    }

    // The damaged bytes get a name of their own first, so that the fresh file can replace them in one
    // rename: a process ending at any moment leaves either the damaged file in place (salvaged again at
    // the next start) or the fresh one.
    std::optional<fs::path> kept = keepFileAsCorrupt(path, &failure);
    if (!kept) {
        removeFresh(fresh);
        setError(error, std::move(failure));
        return std::nullopt;
    }
    // A journal left beside the damaged file belongs to it, never to the fresh one.
    std::error_code ec;
    const fs::path journal = path.string() + "-journal";
    const fs::path keptJournal = kept->string() + "-journal";
    bool journalMoved = false;
    if (std::error_code missing; fs::exists(fs::symlink_status(journal, missing))) {
        fs::rename(journal, keptJournal, ec);
        journalMoved = !ec;
    }
    if (!ec) fs::rename(fresh, path, ec);
    if (ec) {
        // Back as it was: the damaged file with its journal, nothing beside it.
        const int code = ec.value();
        std::error_code ignored;
        if (journalMoved) fs::rename(keptJournal, journal, ignored);
        fs::remove(*kept, ignored);
        removeFresh(fresh);
        setError(error, fileError(NSFileWriteUnknownError, code, path));
        return std::nullopt;
    }
    if (const int folder = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return DatabaseSalvage { std::move(*kept), std::move(*counts) };
}
