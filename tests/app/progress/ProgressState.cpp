#include "tests/app/progress/ProgressState.h"

#include <sqlite3.h>

#include <sstream>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

const Value* entry(const Value::Dictionary& dict, const char* key, size_t index)
{
    const auto it = dict.find(key);
    if (it == dict.end() || !it->second.isArray() || it->second.asArray()->size() <= index) return nullptr;
    return &(*it->second.asArray())[index];
}

// Absent files read as empty; anything else that is not a dictionary is unreadable.
std::optional<Value::Dictionary> dictionaryIn(const fs::path& file)
{
    if (!fs::exists(file)) return Value::Dictionary{};
    const auto value = PropertyList::fromFile(file);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

void readDatabase(const fs::path& file, ProgressState& state)
{
    if (!fs::exists(file)) return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.databaseHealth = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return;
    }
    auto rows = [&](const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            state.databaseHealth = std::string(sql) + ": " + sqlite3_errmsg(db);
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return out;
    };
    const auto check = rows("PRAGMA integrity_check");
    if (check.size() != 1 || check[0] != "ok") state.databaseHealth = "integrity check: " + (check.empty() ? "nothing" : check[0]);
    const auto tables = rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('STATISTICS', 'REMINDERS') ORDER BY name");
    if (tables != std::vector<std::string>{"REMINDERS", "STATISTICS"}) state.databaseHealth = "tables missing";
    state.recordSets = rows("SELECT STATISTICS_SETS FROM STATISTICS WHERE TRAINING = 0 ORDER BY ID");
    sqlite3_close(db);
}

}  // namespace

size_t countOfSets(const std::string& sets)
{
    size_t count = 0;
    for (const std::string& piece : NSString::componentsSeparatedByString(sets, ","))
        if (!NSString::trimWhitespace(piece).empty()) ++count;
    return count;
}

ProgressState ProgressState::read(const fs::path& dataFolder)
{
    ProgressState state;
    for (const auto& file : fs::recursive_directory_iterator(dataFolder))
        if (file.path().filename().string().find(".corrupt") != std::string::npos) state.setAside.push_back(file.path().string());

    const std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
    const auto defaults = dictionaryIn(dataFolder / "Preferences" / (identifier + ".plist"));
    state.defaultsReadable = defaults.has_value();
    if (defaults) {
        if (const Value* day = entry(*defaults, "days", 0)) state.day = day->longLongValue();
        if (const Value* set = entry(*defaults, "sets", 0)) state.set = set->longLongValue();
        if (const Value* sets = entry(*defaults, "userSets", 0)) state.userSets = sets->stringValue();
    }
    const std::string group = "group.TrevanolixWatch";
    const auto handOver = dictionaryIn(dataFolder / "Groups" / group / "Library" / "Preferences" / (group + ".plist"));
    state.groupReadable = handOver.has_value();
    if (handOver) {
        if (const Value* text = entry(*handOver, "exportDBs", 0)) state.handedOver = text->stringValue();
        if (const auto it = handOver->find("dbNewTraining"); it != handOver->end()) state.handedOverTraining = it->second.longLongValue();
    }
    readDatabase(dataFolder / "Documents" / "trevanolix.db", state);
    return state;
}

size_t ProgressState::daySets() const
{
    return recordSets.empty() ? countOfSets(userSets) : countOfSets(recordSets.back());
}

std::string ProgressState::describe() const
{
    std::ostringstream out;
    out << "day " << day << ", set " << set << ", sets done \"" << userSets << "\", records [";
    for (size_t i = 0; i < recordSets.size(); ++i) out << (i ? "; " : "") << recordSets[i];
    out << "], database " << databaseHealth << ", handed over "
        << (handedOver ? "\"" + *handedOver + "\"" : std::string("nothing")) << " for "
        << (handedOverTraining ? std::to_string(*handedOverTraining) : std::string("none"));
    if (!defaultsReadable) out << ", defaults unreadable";
    if (!groupReadable) out << ", group unreadable";
    for (const auto& file : setAside) out << ", set aside: " << file;
    return out.str();
}
