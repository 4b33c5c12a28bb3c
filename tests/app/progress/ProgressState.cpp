/*
 * Reads a program's data folder into a ProgressState whose parts are named texts, so that states
 * from different runs compare as plain strings. ProgressState::read gathers the files set aside,
 * the preferences, the watch's group copy, the database and the scheduled notifications, filling
 * each part with what the program would read, defaults included. differingParts names the parts
 * two states disagree on, and mixOf builds on it to tell whether a found state equals the state
 * before, the state after, or mixes them.
 */
#include "tests/app/progress/ProgressState.h"

#include <sqlite3.h>

#include <algorithm>
#include <sstream>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// The progress arrays with the entry an absent array stands for, then the settings with their values
// when absent: as the program reads them.
const std::vector<std::pair<const char*, Value>>& progressKeys()
{
    // The second value is the default of one entry. read turns it into an array of five such
    // entries, so an absent key and a stored five-entry array of those defaults give the same
    // text.
    static const std::vector<std::pair<const char*, Value>> keys{
        {"days", Value(0)}, {"columns", Value(-1)}, {"difficulty", Value(0)}, {"iValues", Value(0)},
        {"sets", Value(0)}, {"needTest", Value(true)}, {"userSets", Value("")}, {"needRepeatWorkout", Value(false)},
        {"dayReseted", Value(false)},
    };
    return keys;
}

const std::vector<std::pair<const char*, Value>>& settingKeys()
{
    // Here the second value is the whole setting as read when its key is absent, not the default
    // of one entry.
    static const std::vector<std::pair<const char*, Value>> keys{
        {"dbVersion", Value(1)}, {"soundOn", Value(true)}, {"snName", Value("")}, {"adTrevanolixExpanded", Value(true)},
        {"showTipsFirstTime", Value(true)},
    };
    return keys;
}

// Returns nullptr when the key is missing, is not an array or is too short; read then leaves day,
// set or userSets as they were.
const Value* entry(const Value::Dictionary& dict, const char* key, size_t index)
{
    const auto it = dict.find(key);
    if (it == dict.end() || !it->second.isArray() || it->second.asArray()->size() <= index) return nullptr;
    return &(*it->second.asArray())[index];
}

// Absent files read as empty; anything else that is not a dictionary is unreadable.
std::optional<Value::Dictionary> dictionaryIn(const fs::path& file)
{
    // A missing file gives an empty dictionary, so it counts as readable and every key falls back
    // to its default. Only a failed parse or a root that is not a dictionary gives nullopt.
    if (!fs::exists(file)) return Value::Dictionary{};
    const auto value = PropertyList::fromFile(file);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// A value's description on one line.
std::string oneLine(const Value& value)
{
    // Splitting the description on newlines and trimming each piece makes indentation irrelevant,
    // so a multi-line description compares as one line.
    std::string text;
    for (const std::string& line : NSString::componentsSeparatedByString(value.description(), "\n"))
        text += (text.empty() ? "" : " ") + NSString::trimWhitespace(line);
    return text;
}

// A stored value as text; `absent` when the key is not there.
std::string textOf(const Value::Dictionary& dict, const std::string& key, const std::string& absent)
{
    const auto it = dict.find(key);
    return it == dict.end() ? absent : oneLine(it->second);
}

// Rows of a query, their columns joined by " | ", the rows by "; ".
std::string rowsText(sqlite3* db, const char* sql, std::string& health)
{
    std::string out;
    sqlite3_stmt* statement = nullptr;
    // A failed prepare replaces `health` with the statement and its error and yields empty text. A
    // later failure overwrites an earlier one.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        health = std::string(sql) + ": " + sqlite3_errmsg(db);
        return out;
    }
    // Any result other than a row ends the loop, the last row and an error alike; a step error
    // leaves `health` as it was.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!out.empty()) out += "; ";
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const unsigned char* text = sqlite3_column_text(statement, column);
            // A NULL column adds empty text.
            out += (column ? " | " : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    sqlite3_finalize(statement);
    return out;
}

void readDatabase(const fs::path& file, ProgressState& state)
{
    // Both parts are set empty first, so a missing database or one without tables reads the same
    // as one with empty tables.
    state.parts["records"] = "";
    state.parts["reminders"] = "";
    if (!fs::exists(file)) return;
    sqlite3* db = nullptr;
    // The handle is closed even when opening fails, and its error message is read before that.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.databaseHealth = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return;
    }
    std::string health = "ok";
    const std::string check = rowsText(db, "PRAGMA integrity_check", health);
    if (check != "ok") health = "integrity check: " + (check.empty() ? "nothing" : check);
    const std::string tables =
        rowsText(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('STATISTICS', 'REMINDERS') ORDER BY name", health);
    // A database not made yet holds no tables: nothing is stored in it.
    if (!tables.empty() && tables != "REMINDERS; STATISTICS") health = "tables missing: " + tables;
    // Rows are read only when both tables exist. With only STATISTICS present, the tables text is
    // "STATISTICS" and the health becomes "tables missing: STATISTICS".
    if (tables == "REMINDERS; STATISTICS") {
        state.parts["records"] = rowsText(
            db, "SELECT TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS FROM STATISTICS ORDER BY TRAINING, STATISTICS_DATE, ID", health);
        // Rows switched off at 00:00 are as good as none: the screen makes them on its first visit.
        state.parts["reminders"] = rowsText(db,
            "SELECT TRAINING, REMINDER_DAY_OF_WEEK, REMINDER_HOUR, REMINDER_MINUTE, REMINDER_ENABLE FROM REMINDERS "
            "WHERE REMINDER_ENABLE != 0 OR REMINDER_HOUR != 0 OR REMINDER_MINUTE != 0 ORDER BY TRAINING, REMINDER_DAY_OF_WEEK",
            health);
        // rowsText joins rows with "; ", so splitting on ';' and trimming each piece gives back
        // one sets text per record of exercise 0, in ID order.
        std::istringstream sets(rowsText(db, "SELECT STATISTICS_SETS FROM STATISTICS WHERE TRAINING = 0 ORDER BY ID", health));
        for (std::string item; std::getline(sets, item, ';');) state.recordSets.push_back(NSString::trimWhitespace(item));
    }
    state.databaseHealth = health;
    sqlite3_close(db);
}

// The scheduled notifications by what they remind of ("0=1": exercise 0, weekday 1; "onetime0=1" for a
// postponed one), in order.
std::string notificationsIn(const fs::path& file)
{
    // A notifications file that fails to parse makes the whole part "unreadable"; a missing file
    // gives an empty text.
    const auto list = dictionaryIn(file);
    if (!list) return "unreadable";
    std::vector<std::string> reminders;
    const auto scheduled = list->find("scheduled");
    if (scheduled != list->end() && scheduled->second.isArray()) {
        for (const Value& item : *scheduled->second.asArray()) {
            const Value* info = item.get("userInfo");
            std::string text;
            if (info && info->isDictionary())
                for (const auto& [key, value] : *info->asDictionary()) text += key + "=" + value.stringValue();
            reminders.push_back(text);
        }
    }
    // Sorting makes the part independent of the order in which the notifications were scheduled.
    std::sort(reminders.begin(), reminders.end());
    std::string out;
    for (const std::string& r : reminders) out += (out.empty() ? "" : ", ") + r;
    return out;
}

}  // namespace

// Counts the comma-separated pieces that are not blank: "10, 12,,8" gives 3, and "" gives 0.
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
    // Any file in the tree whose name contains ".corrupt" anywhere counts as set aside, whatever
    // its folder.
    for (const auto& file : fs::recursive_directory_iterator(dataFolder))
        if (file.path().filename().string().find(".corrupt") != std::string::npos) state.setAside.push_back(file.path().string());

    const std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
    const auto defaults = dictionaryIn(dataFolder / "Preferences" / (identifier + ".plist"));
    state.defaultsReadable = defaults.has_value();
    const Value::Dictionary stored = defaults.value_or(Value::Dictionary{});
    for (const auto& [key, entryDefault] : progressKeys())
        state.parts[key] = textOf(stored, key, oneLine(Value(Value::Array(5, entryDefault))));
    for (const auto& [key, absent] : settingKeys()) state.parts[key] = textOf(stored, key, oneLine(absent));
    // A note dropped is an empty dictionary or no key at all.
    const std::string note = textOf(stored, "recordInFlight", "none");
    // A dropped note left as an empty dictionary and a note that was never stored both become
    // "none", so the two do not differ.
    state.parts["recordInFlight"] = note == oneLine(Value(Value::Dictionary{})) ? "none" : note;
    state.parts["resetInFlight"] = textOf(stored, "resetInFlight", "none");
    const std::string pending = textOf(stored, "pendingTrainingRecords", "none");
    // An empty pending array reads as "none", like an absent key.
    state.parts["pendingTrainingRecords"] = pending == oneLine(Value(Value::Array{})) ? "none" : pending;
    // The first entry of each array feeds describe and daySets. An entry of the wrong kind reads
    // through longLongValue or stringValue as stored.
    if (const Value* day = entry(stored, "days", 0)) state.day = day->longLongValue();
    if (const Value* set = entry(stored, "sets", 0)) state.set = set->longLongValue();
    if (const Value* sets = entry(stored, "userSets", 0)) state.userSets = sets->stringValue();

    const std::string group = "group.TrevanolixWatch";
    const auto handOver = dictionaryIn(dataFolder / "Groups" / group / "Library" / "Preferences" / (group + ".plist"));
    state.groupReadable = handOver.has_value();
    const Value::Dictionary watch = handOver.value_or(Value::Dictionary{});
    // Here an absent key reads as "absent" rather than as its default, so a missing key in the
    // watch's copy differs from a stored default.
    for (const auto& [key, entryDefault] : progressKeys()) state.group[key] = textOf(watch, key, "absent");
    for (const char* key : {"showTipsFirstTime", "lastAppTypeSync", "dbNewTraining", "exportDBs"}) state.group[key] = textOf(watch, key, "absent");
    // handedOver stays empty unless exportDBs holds at least one entry.
    if (const Value* text = entry(watch, "exportDBs", 0)) state.handedOver = text->stringValue();

    readDatabase(dataFolder / "Documents" / "trevanolix.db", state);
    state.parts["notifications"] = notificationsIn(dataFolder / "Library" / "LocalNotifications.plist");
    return state;
}

size_t ProgressState::daySets() const
{
    // The last record of exercise 0 takes precedence; the stored userSets counts only when there
    // is no record.
    return recordSets.empty() ? countOfSets(userSets) : countOfSets(recordSets.back());
}

std::string ProgressState::describe() const
{
    std::ostringstream out;
    out << "day " << day << ", set " << set << ", sets done \"" << userSets << "\", records [";
    for (size_t i = 0; i < recordSets.size(); ++i) out << (i ? "; " : "") << recordSets[i];
    out << "], database " << databaseHealth << ", handed over " << (handedOver ? "\"" + *handedOver + "\"" : std::string("nothing"));
    if (!defaultsReadable) out << ", defaults unreadable";
    if (!groupReadable) out << ", group unreadable";
    for (const auto& file : setAside) out << ", set aside: " << file;
    return out.str();
}

// Lists the names in `a` that `b` lacks or holds with other text, in `a`'s order, then the names
// found only in `b`.
std::vector<std::string> differingParts(const ProgressState::Parts& a, const ProgressState::Parts& b)
{
    std::vector<std::string> names;
    for (const auto& [name, text] : a)
        if (const auto it = b.find(name); it == b.end() || it->second != text) names.push_back(name);
    for (const auto& [name, text] : b)
        if (!a.count(name)) names.push_back(name);
    return names;
}

std::string mixOf(const ProgressState::Parts& found, const ProgressState::Parts& before, const ProgressState::Parts& after)
{
    const std::vector<std::string> notBefore = differingParts(found, before);
    const std::vector<std::string> notAfter = differingParts(found, after);
    // An empty result means the found parts equal the before state or the after state as a whole.
    // Otherwise each part differing from after but matching before is still as before, each
    // differing from before only is already as after, and each differing from both is like
    // neither.
    if (notBefore.empty() || notAfter.empty()) return {};
    auto text = [](const ProgressState::Parts& parts, const std::string& name) {
        const auto it = parts.find(name);
        return it == parts.end() ? std::string("(none)") : "\"" + it->second + "\"";
    };
    std::string asBefore, asAfter, neither;
    for (const std::string& name : notAfter) {
        const bool likeBefore = std::find(notBefore.begin(), notBefore.end(), name) == notBefore.end();
        (likeBefore ? asBefore : neither) += "\n    " + name + ": " + text(found, name) + (likeBefore ? "" : ", before " + text(before, name)) +
                                             ", after " + text(after, name);
    }
    for (const std::string& name : notBefore)
        if (std::find(notAfter.begin(), notAfter.end(), name) == notAfter.end())
            asAfter += "\n    " + name + ": " + text(found, name) + ", before " + text(before, name);
    std::string out = "a state between before and after";
    if (!asBefore.empty()) out += "\n  still as before:" + asBefore;
    if (!asAfter.empty()) out += "\n  already as after:" + asAfter;
    if (!neither.empty()) out += "\n  like neither:" + neither;
    return out;
}
