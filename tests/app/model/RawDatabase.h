#pragma once
// A second connection to the training database file, for the model's tests: looking at rows as stored
// and preparing files as an older version or a failing disk would leave them.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/foundation/Environment.h"

class RawDatabase {
public:
    RawDatabase() { sqlite3_open(path().c_str(), &db_); }
    ~RawDatabase() { close(); }
    void close()
    {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    static std::filesystem::path path() { return Environment::documentsFolder() / "trevanolix.db"; }

    void exec(const std::string& sql)
    {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    // The rows of a query, each as its columns' texts joined by "|".
    std::vector<std::string> rows(const std::string& sql)
    {
        std::vector<std::string> result;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i) row += "|";
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }
    // The CREATE statements of the tables, by name.
    std::vector<std::string> tables()
    {
        return rows("SELECT sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY name");
    }

private:
    sqlite3* db_ = nullptr;
};
