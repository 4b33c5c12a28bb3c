#pragma once
// ProgressState: what a data folder holds of the user's training, read from the files as another
// process finds them: the progress and settings in the standard defaults, the notes of a store or a
// reset in flight, the days kept pending, the database's records and reminders and its health, the
// scheduled reminder notifications, the app-group container's copy for the watch, and any file that
// was set aside as damaged.
//
// The state is also a set of named parts ("days", "userSets", "records", ...), each a text, so that
// two states compare as a whole and a difference names its parts.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgressState {
    using Parts = std::map<std::string, std::string>;

    bool defaultsReadable = true;          // the defaults file is absent or a property-list dictionary
    int64_t day = 0;                       // "days"[0]
    int64_t set = 0;                       // "sets"[0]
    std::string userSets;                  // "userSets"[0]
    std::vector<std::string> recordSets;   // the sets of each push-ups record, oldest first
    std::string databaseHealth = "ok";     // "ok", or what is wrong with the database file
    bool groupReadable = true;
    std::optional<std::string> handedOver;   // the group's "exportDBs"[0]
    std::vector<std::string> setAside;     // files renamed "*.corrupt*"

    // The progress of every exercise (each array as stored, or its default when absent), the settings,
    // the notes in flight, the pending days, the records of every exercise (date, day, sets), the
    // reminders and the scheduled reminder notifications.
    Parts parts;
    // The watch's copy: the progress, the stamp and the hand-over in the group.
    Parts group;

    static ProgressState read(const std::filesystem::path& dataFolder);

    // The sets of the day that are kept: a record's when the day has one, else those in progress.
    size_t daySets() const;
    std::string describe() const;
};

// The entries of a sets text ("15, 17, 18" has three).
size_t countOfSets(const std::string& sets);

// The names of the parts whose texts differ between a and b (a part missing on one side differs).
std::vector<std::string> differingParts(const ProgressState::Parts& a, const ProgressState::Parts& b);

// Empty when `found` equals `before` or `after` as a whole; otherwise what mixes: the parts still as
// before, those already as after, and those like neither, each with its texts.
std::string mixOf(const ProgressState::Parts& found, const ProgressState::Parts& before, const ProgressState::Parts& after);
