#pragma once
// DatabaseSalvage: rebuilds a damaged training database from what SQLite can still read of it.
//
// Every row of the tables named is read on its own, by its row ID, so that a damaged page costs only
// the rows it held: the rows are walked in order while the table's tree reads, and across a page that
// does not read they are looked up one ID at a time, up to the highest ID the table gave out. What
// reads goes, values as stored, into a fresh database made with the given statements; the fresh file
// then takes the damaged one's place in one rename. The damaged bytes stay beside it as
// "<file>.corrupt" (".corrupt.1", ... when that exists), and a rollback journal left beside the damaged
// file moves with it ("<that name>-journal"), so that it is never played into the fresh file.
//
// The installed SQLite has no recovery interface of its own (the library lacks sqlite3_recover), so
// the rows are read through queries: a page of a table's tree that does not read hides the rows below
// it, and rows whose values break the table's constraints are not taken.
//
// The caller closes its own connection to the file first; nothing here keeps the file open. Failures
// of SQLite come in the domain DatabaseSalvageErrorDomain with SQLite's result code; those of the file
// system in NSCocoaErrorDomain.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

struct NSError;

inline constexpr const char* DatabaseSalvageErrorDomain = "DatabaseSalvageErrorDomain";

struct DatabaseSalvage {
    // A table to rebuild: its name, and the statement that creates it in the fresh database.
    struct Table {
        const char* name;
        const char* createStatement;
    };

    std::filesystem::path damagedFile;     // where the damaged bytes are kept
    std::vector<int64_t> rowsRecovered;    // per table, in the order given

    // Salvages the database at `path` into tables of the same names. Empty, with *error filled, when
    // the fresh database cannot be written or cannot take the damaged one's place (a full disk, a
    // folder that cannot be written): the damaged file is then left as it was and nothing stays beside
    // it. A table missing from the damaged file (or whose schema does not read) comes back empty.
    [[nodiscard]] static std::optional<DatabaseSalvage> salvage(const std::filesystem::path& path, std::span<const Table> tables,
                                                  NSError* error = nullptr);

    // Lookups of single IDs across a damaged stretch stop after this many IDs in a row without a row, so
    // that an unreadable or absurd highest ID cannot make the walk endless.
    static constexpr int64_t MaxMissesInARow = 100000;
};
