#pragma once
// BBXEventLogSessionRepository: the directory tree of the event log under its root R:
//
//     R/v1/<state>/<session timestamp>_<session id>/<fragment timestamp>_<fragment id>/<priority>.log
//
// The state is "ACTIVE" (fragments being written, or closed and not yet compressed) or "PACKAGED"
// (compressed fragments waiting for upload, their files named "<priority>.log.zip"). Timestamps are
// analytics timestamps (milliseconds since 1970). A fragment directory whose name carries the extension
// "prep" is a packaged copy under construction: it is renamed to its final name when complete, so a
// packaged fragment exists whole or only as a prep directory, which the next packaging purges.
//
// Every listing skips hidden files. Operations that fail answer false or nothing and pass the file
// system's error through; the two that fail on a malformed argument (too few path components, no "prep"
// extension) leave the error untouched. Directories are made with their intermediate directories; an
// item of the wrong kind standing where a directory or file is wanted is removed first.
//
// No threads or locks of its own: the caller runs clean-up and packaging on one serial queue.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"

class BBXEventLogSessionRepository {
public:
    using Path = std::filesystem::path;
    using Paths = std::vector<Path>;

    static constexpr const char* kVersionDirectoryName = "v1";
    static constexpr const char* kActiveStateName = "ACTIVE";
    static constexpr const char* kPackagedStateName = "PACKAGED";

    explicit BBXEventLogSessionRepository(Path rootDirectoryURL);

    const Path& rootDirectoryURL() const { return rootDirectoryURL_; }

    // R/v1, R/v1/<state> and R/v1/<state>/<session>, each created when missing.
    std::optional<Path> statesDirectoryURL(NSError* error = nullptr) const;
    std::optional<Path> stateDirectoryURLForStateName(const std::string& state, NSError* error = nullptr) const;
    std::optional<Path> sessionDirectoryURLForStateName(const std::string& state, const std::string& sessionIdentifier,
                                                        uint64_t sessionTimestamp, NSError* error = nullptr) const;
    // R/v1/<state>/<session>/<fragment>, created when missing.
    std::optional<Path> sessionFragmentDirectoryURLForStateName(const std::string& state, const std::string& sessionIdentifier,
                                                                uint64_t sessionTimestamp, const std::string& fragmentIdentifier,
                                                                uint64_t fragmentTimestamp, NSError* error = nullptr) const;
    // The fragment directory (created) plus the priority's log file name; the file is not created.
    // Empty for a priority other than 0, 1 or 2.
    std::optional<Path> eventLogFileURLForStateName(const std::string& state, const std::string& sessionIdentifier,
                                                    uint64_t sessionTimestamp, const std::string& fragmentIdentifier,
                                                    uint64_t fragmentTimestamp, uint64_t priority, NSError* error = nullptr) const;

    // The session directories of a state (its directory created when missing), the fragment directories
    // of a session, the log files ("log" or "zip") of a fragment; sorted by name.
    std::optional<Paths> sessionDirectoryURLsForStateName(const std::string& state, NSError* error = nullptr) const;
    std::optional<Paths> sessionFragmentDirectoryURLsForSessionDirectory(const Path& sessionDirectory, NSError* error = nullptr) const;
    std::optional<Paths> logFileURLsForSessionFragmentDirectory(const Path& fragmentDirectory, NSError* error = nullptr) const;
    // Every log file of every fragment, ACTIVE first, then PACKAGED; any failed listing fails the call.
    std::optional<Paths> logFileURLsForAllStates(NSError* error = nullptr) const;

    // R/v1/<state>/<session>/<fragment>.prep for the fragment directory given (of any state), created.
    std::optional<Path> prepSessionFragmentDirectoryURLForStateName(const std::string& state, const Path& fragmentDirectory,
                                                                    NSError* error = nullptr) const;
    // Renames a prep directory to its final name (replacing what stands there) and answers that.
    std::optional<Path> removePrepStatusFromSessionFragmentDirectoryURL(const Path& prepDirectory, NSError* error = nullptr) const;
    // Removes every prep fragment directory of the state; the first failure stops and fails the call.
    [[nodiscard]] bool purgePrepSessionFragmentDirectoriesForStateName(const std::string& state, NSError* error = nullptr) const;

    // Removes a fragment directory, then its session directory and its state directory when it leaves
    // them empty.
    [[nodiscard]] bool removeSessionFragmentDirectory(const Path& fragmentDirectory, NSError* error = nullptr) const;
    // Removes a log file, then its fragment (and so on) when it leaves it empty.
    [[nodiscard]] bool removeLogFile(const Path& logFile, NSError* error = nullptr) const;

    // Leaves R/v1 holding only the two state directories, every state, session and fragment directory
    // holding a log file or the current fragment (which is kept even when empty), and no file but log
    // files inside fragment directories. R/v1 itself always stays.
    [[nodiscard]] bool cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(const std::optional<Path>& currentFragment,
                                                                                     NSError* error = nullptr) const;

    // "0.log", "1.log", "2.log" for priorities 0 to 2; empty otherwise.
    static std::optional<std::string> activeEventLogFileNameForPriority(uint64_t priority);
    // 0, 1 or 2 for "<p>.log" or "<p>.log.<extension>" (so "2.log.zip" gives 2); -1 for anything else.
    static int64_t priorityForEventLogFileWithName(const std::string& name);
    // "<timestamp>_<identifier>"
    static std::string sessionDirectoryNameWithIdentifier(const std::string& identifier, uint64_t timestamp);
    static std::string sessionFragmentDirectoryNameWithIdentifier(const std::string& identifier, uint64_t timestamp);
    static Path prepDirectoryForDirectoryURL(const Path& directory);
    static bool isPrepDirectoryURL(const Path& directory);
    // The parent directory of each.
    static Path stateDirectoryURLForSessionDirectoryURL(const Path& sessionDirectory);
    static Path sessionDirectoryURLForSessionFragmentDirectoryURL(const Path& fragmentDirectory);
    static Path sessionFragmentDirectoryURLForLogFileURL(const Path& logFile);

private:
    // Applied to each child of a directory being cleaned up: sets shouldDelete for a child to delete.
    using CleanUpRule = std::function<bool(const Path& child, bool& shouldDelete, NSError* error)>;

    [[nodiscard]] bool createDirectoryWithURL(const Path& url, NSError* error) const;
    // Removes what stands at `url` unless it is a directory (`directory`) or a file (not `directory`).
    [[nodiscard]] bool deleteItemAtPathIfNotOfType(const Path& url, bool directory, NSError* error) const;
    [[nodiscard]] bool deleteItemAtURL(const Path& url, NSError* error) const;
    std::optional<Paths> contentsOfDirectoryURL(const Path& directory, NSError* error) const;
    Paths arrayByFilteringNonDirectoriesFromURLs(const Paths& urls) const;
    bool isDirectoryURL(const Path& url) const;
    static bool itemURLHasPathExtensionMatching(const Path& url, const std::vector<std::string>& extensions);
    // Removes the directory when the listing shows it empty; `removed` tells whether it did.
    [[nodiscard]] bool removeDirectoryIfEmpty(const Path& directory, bool& removed, NSError* error) const;

    [[nodiscard]] bool cleanUpDirectoryURL(const Path& directory, bool& shouldDelete, NSError* error, const CleanUpRule& rule) const;
    [[nodiscard]] bool cleanUpLogFileURL(const Path& url, bool& shouldDelete) const;
    [[nodiscard]] bool cleanUpSessionFragmentDirectoryURL(const Path& url, bool& shouldDelete, NSError* error) const;
    [[nodiscard]] bool cleanUpSessionDirectoryURL(const Path& url, const std::optional<Path>& ignoring, bool& shouldDelete,
                                                  NSError* error) const;
    [[nodiscard]] bool cleanUpStateDirectoryURL(const Path& url, const std::optional<Path>& ignoring, bool& shouldDelete,
                                                NSError* error) const;

    Path rootDirectoryURL_;
    NSFileManager fileManager_;
};
