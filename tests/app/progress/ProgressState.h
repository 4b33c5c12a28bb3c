#pragma once
// ProgressState: what a data folder holds of push-ups' training day, read from the files as another
// process finds them: the standard defaults (day, set, the sets done), the database's records and its
// health, the app-group container's hand-over, and any file that was set aside as damaged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ProgressState {
    bool defaultsReadable = true;          // the defaults file is absent or a property-list dictionary
    int64_t day = 0;                       // "days"[0]
    int64_t set = 0;                       // "sets"[0]
    std::string userSets;                  // "userSets"[0]
    std::vector<std::string> recordSets;   // the sets of each push-ups record, oldest first
    std::string databaseHealth = "ok";     // "ok", or what is wrong with the database file
    bool groupReadable = true;
    std::optional<std::string> handedOver;   // the group's "exportDBs"[0]
    std::optional<int64_t> handedOverTraining;   // the group's "dbNewTraining"
    std::vector<std::string> setAside;     // files renamed "*.corrupt*"

    static ProgressState read(const std::filesystem::path& dataFolder);

    // The sets of the day that are kept: a record's when the day has one, else those in progress.
    size_t daySets() const;
    std::string describe() const;
};

// The entries of a sets text ("15, 17, 18" has three).
size_t countOfSets(const std::string& sets);
