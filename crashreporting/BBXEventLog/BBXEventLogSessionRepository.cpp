/*
 * Maps the event log onto a directory tree: under the root, the version directory holds state
 * directories, each holding session directories named "<timestamp>_<identifier>", each holding
 * fragment directories of the same form with one "<priority>.log" file per priority. The directory
 * getters create each level on demand, replacing any plain file standing there. Fragments are
 * staged under a ".prep" name and renamed into place, and removing a log file also removes the
 * fragment, session and state directories it leaves empty. The clean-up walks the tree from the
 * top and deletes whatever is not an expected state, session, fragment or log file, except the
 * fragment still being written.
 */
#include "crashreporting/BBXEventLog/BBXEventLogSessionRepository.h"

#include <unistd.h>

#include <algorithm>

#include "platform/foundation/NSString.h"

namespace {

using Path = BBXEventLogSessionRepository::Path;

std::string extensionOf(const Path& url)
{
    // The extension without its dot: "0.log.zip" gives "zip", and a name without an extension
    // gives "".
    const std::string extension = url.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

// The path as compared by the clean-up: normalised, without a trailing separator.
Path standardized(const Path& url)
{
    // lexically_normal keeps a trailing separator, so "/a/b/" normalises to "/a/b/" with an empty
    // file name and is cut back to its parent, "/a/b".
    Path normal = url.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
    return normal;
}

}  // namespace

// Nothing on disk is touched here; directories come into being only as the getters below are
// called.
BBXEventLogSessionRepository::BBXEventLogSessionRepository(Path rootDirectoryURL) : rootDirectoryURL_(std::move(rootDirectoryURL)) {}

// --- Names ---

std::optional<std::string> BBXEventLogSessionRepository::activeEventLogFileNameForPriority(uint64_t priority)
{
    // Only priorities 0, 1 and 2 have an active file, "0.log" to "2.log"; any other gives nothing.
    if (priority > 2) return std::nullopt;
    return std::to_string(priority) + ".log";
}

int64_t BBXEventLogSessionRepository::priorityForEventLogFileWithName(const std::string& name)
{
    // Both the whole name and the name with its last extension dropped are tried, so "1.log" and
    // "1.log.zip" both give 1; any other name gives -1.
    for (const std::string& candidate : {name, Path(name).replace_extension().string()}) {
        for (uint64_t priority = 0; priority <= 2; ++priority) {
            if (candidate == *activeEventLogFileNameForPriority(priority)) return int64_t(priority);
        }
    }
    return -1;
}

std::string BBXEventLogSessionRepository::sessionDirectoryNameWithIdentifier(const std::string& identifier, uint64_t timestamp)
{
    // For example, timestamp 42 and identifier "abc" give "42_abc"; fragment directories are named
    // the same way.
    return NSString::format("%llu_%@", static_cast<unsigned long long>(timestamp), identifier);
}

std::string BBXEventLogSessionRepository::sessionFragmentDirectoryNameWithIdentifier(const std::string& identifier, uint64_t timestamp)
{
    return sessionDirectoryNameWithIdentifier(identifier, timestamp);
}

Path BBXEventLogSessionRepository::prepDirectoryForDirectoryURL(const Path& directory)
{
    const Path url = standardized(directory);
    // The suffix goes on the last component after normalising: "/s/42_abc/" becomes
    // "/s/42_abc.prep".
    return url.parent_path() / (url.filename().string() + ".prep");
}

bool BBXEventLogSessionRepository::isPrepDirectoryURL(const Path& directory) { return extensionOf(standardized(directory)) == "prep"; }

// Each of these three gives the parent of the normalised path, so a trailing separator does not
// change the answer.
Path BBXEventLogSessionRepository::stateDirectoryURLForSessionDirectoryURL(const Path& sessionDirectory)
{
    return standardized(sessionDirectory).parent_path();
}

Path BBXEventLogSessionRepository::sessionDirectoryURLForSessionFragmentDirectoryURL(const Path& fragmentDirectory)
{
    return standardized(fragmentDirectory).parent_path();
}

Path BBXEventLogSessionRepository::sessionFragmentDirectoryURLForLogFileURL(const Path& logFile)
{
    return standardized(logFile).parent_path();
}

// --- Items ---

bool BBXEventLogSessionRepository::isDirectoryURL(const Path& url) const
{
    bool isDirectory = false;
    return fileManager_.fileExistsAtPath(url, &isDirectory) && isDirectory;
}

bool BBXEventLogSessionRepository::itemURLHasPathExtensionMatching(const Path& url, const std::vector<std::string>& extensions)
{
    return std::find(extensions.begin(), extensions.end(), extensionOf(url)) != extensions.end();
}

bool BBXEventLogSessionRepository::deleteItemAtPathIfNotOfType(const Path& url, bool directory, NSError* error) const
{
    bool isDirectory = false;
    // Nothing is done when the item is missing or already of the wanted kind; only an item of the
    // other kind is removed.
    if (!fileManager_.fileExistsAtPath(url, &isDirectory) || isDirectory == directory) return true;
    return fileManager_.removeItemAtPath(url, error);
}

bool BBXEventLogSessionRepository::createDirectoryWithURL(const Path& url, NSError* error) const
{
    // A plain file standing where the directory belongs is removed first, then the directory is
    // created unless it already exists.
    if (!deleteItemAtPathIfNotOfType(url, true, error)) return false;
    if (fileManager_.fileExistsAtPath(url)) return true;
    return fileManager_.createDirectoryAtPath(url, true, error);
}

bool BBXEventLogSessionRepository::deleteItemAtURL(const Path& url, NSError* error) const
{
    // What may not be deleted (its folder is not writable) stays, and counts as gone.
    if (::access(standardized(url).parent_path().c_str(), W_OK) != 0) return true;
    return fileManager_.removeItemAtPath(url, error);
}

std::optional<BBXEventLogSessionRepository::Paths> BBXEventLogSessionRepository::contentsOfDirectoryURL(const Path& directory,
                                                                                                        NSError* error) const
{
    std::optional<std::vector<std::string>> names = fileManager_.contentsOfDirectoryAtPath(directory, error);
    if (!names) return std::nullopt;
    Paths urls;
    for (const auto& name : *names) {
        // Entries whose names begin with a dot are skipped, so hidden files are never listed, kept
        // or counted.
        if (!name.empty() && name[0] != '.') urls.push_back(directory / name);
    }
    return urls;
}

BBXEventLogSessionRepository::Paths BBXEventLogSessionRepository::arrayByFilteringNonDirectoriesFromURLs(const Paths& urls) const
{
    Paths directories;
    // Only entries that exist as directories at the moment of the check are kept.
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(directories), [this](const Path& url) { return isDirectoryURL(url); });
    return directories;
}

// --- Directories of the tree ---

std::optional<Path> BBXEventLogSessionRepository::statesDirectoryURL(NSError* error) const
{
    // Each directory getter creates its directory before returning, so a path it returns existed
    // at that moment.
    Path url = rootDirectoryURL_ / kVersionDirectoryName;
    if (!createDirectoryWithURL(url, error)) return std::nullopt;
    return url;
}

std::optional<Path> BBXEventLogSessionRepository::stateDirectoryURLForStateName(const std::string& state, NSError* error) const
{
    Path url = rootDirectoryURL_ / kVersionDirectoryName / state;
    if (!createDirectoryWithURL(url, error)) return std::nullopt;
    return url;
}

std::optional<Path> BBXEventLogSessionRepository::sessionDirectoryURLForStateName(const std::string& state,
                                                                                  const std::string& sessionIdentifier,
                                                                                  uint64_t sessionTimestamp, NSError* error) const
{
    Path url = rootDirectoryURL_ / kVersionDirectoryName / state / sessionDirectoryNameWithIdentifier(sessionIdentifier, sessionTimestamp);
    if (!createDirectoryWithURL(url, error)) return std::nullopt;
    return url;
}

std::optional<Path> BBXEventLogSessionRepository::sessionFragmentDirectoryURLForStateName(
    const std::string& state, const std::string& sessionIdentifier, uint64_t sessionTimestamp,
    const std::string& fragmentIdentifier, uint64_t fragmentTimestamp, NSError* error) const
{
    Path url = rootDirectoryURL_ / kVersionDirectoryName / state / sessionDirectoryNameWithIdentifier(sessionIdentifier, sessionTimestamp) /
               sessionFragmentDirectoryNameWithIdentifier(fragmentIdentifier, fragmentTimestamp);
    if (!createDirectoryWithURL(url, error)) return std::nullopt;
    return url;
}

std::optional<Path> BBXEventLogSessionRepository::eventLogFileURLForStateName(
    const std::string& state, const std::string& sessionIdentifier, uint64_t sessionTimestamp,
    const std::string& fragmentIdentifier, uint64_t fragmentTimestamp, uint64_t priority, NSError* error) const
{
    // An invalid priority returns nothing before any directory is created, and the error is left
    // unset.
    std::optional<std::string> name = activeEventLogFileNameForPriority(priority);
    if (!name) return std::nullopt;
    std::optional<Path> fragment =
        sessionFragmentDirectoryURLForStateName(state, sessionIdentifier, sessionTimestamp, fragmentIdentifier, fragmentTimestamp, error);
    if (!fragment) return std::nullopt;
    // Only the fragment directory is created; the log file itself is not.
    return *fragment / *name;
}

// --- Listings ---

std::optional<BBXEventLogSessionRepository::Paths> BBXEventLogSessionRepository::sessionDirectoryURLsForStateName(const std::string& state,
                                                                                                                  NSError* error) const
{
    // Listing a state creates its directory, so a state never used gives an empty list rather than
    // an error.
    std::optional<Path> stateDirectory = stateDirectoryURLForStateName(state, error);
    if (!stateDirectory) return std::nullopt;
    std::optional<Paths> contents = contentsOfDirectoryURL(*stateDirectory, error);
    if (!contents) return std::nullopt;
    return arrayByFilteringNonDirectoriesFromURLs(*contents);
}

std::optional<BBXEventLogSessionRepository::Paths>
BBXEventLogSessionRepository::sessionFragmentDirectoryURLsForSessionDirectory(const Path& sessionDirectory, NSError* error) const
{
    std::optional<Paths> contents = contentsOfDirectoryURL(sessionDirectory, error);
    if (!contents) return std::nullopt;
    return arrayByFilteringNonDirectoriesFromURLs(*contents);
}

std::optional<BBXEventLogSessionRepository::Paths>
BBXEventLogSessionRepository::logFileURLsForSessionFragmentDirectory(const Path& fragmentDirectory, NSError* error) const
{
    std::optional<Paths> contents = contentsOfDirectoryURL(fragmentDirectory, error);
    if (!contents) return std::nullopt;
    Paths logFiles;
    std::copy_if(contents->begin(), contents->end(), std::back_inserter(logFiles),
                 [](const Path& url) { return itemURLHasPathExtensionMatching(url, {"log", "zip"}); });
    return logFiles;
}

std::optional<BBXEventLogSessionRepository::Paths> BBXEventLogSessionRepository::logFileURLsForAllStates(NSError* error) const
{
    Paths all;
    // Only the active and packaged states are listed; any failed listing returns nothing, dropping
    // the paths already collected.
    for (const char* state : {kActiveStateName, kPackagedStateName}) {
        std::optional<Paths> sessions = sessionDirectoryURLsForStateName(state, error);
        if (!sessions) return std::nullopt;
        for (const auto& session : *sessions) {
            std::optional<Paths> fragments = sessionFragmentDirectoryURLsForSessionDirectory(session, error);
            if (!fragments) return std::nullopt;
            for (const auto& fragment : *fragments) {
                std::optional<Paths> files = logFileURLsForSessionFragmentDirectory(fragment, error);
                if (!files) return std::nullopt;
                all.insert(all.end(), files->begin(), files->end());
            }
        }
    }
    return all;
}

// --- Prep directories ---

std::optional<Path> BBXEventLogSessionRepository::prepSessionFragmentDirectoryURLForStateName(const std::string& state,
                                                                                              const Path& fragmentDirectory,
                                                                                              NSError* error) const
{
    const Path fragment = standardized(fragmentDirectory);
    // The fragment path needs enough components to name both its session and itself; a shorter one
    // gives nothing.
    if (std::distance(fragment.begin(), fragment.end()) < 3) return std::nullopt;
    std::optional<Path> stateDirectory = stateDirectoryURLForStateName(state, error);
    if (!stateDirectory) return std::nullopt;
    // For example, fragment ".../active/42_abc/43_def" with state packaged gives
    // ".../packaged/42_abc/43_def.prep".
    const Path prep = prepDirectoryForDirectoryURL(*stateDirectory / fragment.parent_path().filename() / fragment.filename());
    if (!createDirectoryWithURL(prep, error)) return std::nullopt;
    return prep;
}

std::optional<Path> BBXEventLogSessionRepository::removePrepStatusFromSessionFragmentDirectoryURL(const Path& prepDirectory,
                                                                                                  NSError* error) const
{
    if (!isPrepDirectoryURL(prepDirectory)) return std::nullopt;
    const Path prep = standardized(prepDirectory);
    // Dropping the ".prep" extension gives the fragment's final name beside it.
    const Path target = Path(prep).replace_extension();
    // A directory already at the final name is removed first, so the prepared fragment replaces
    // it.
    if (fileManager_.fileExistsAtPath(target) && !fileManager_.removeItemAtPath(target, error)) return std::nullopt;
    if (!fileManager_.moveItemAtPath(prep, target, error)) return std::nullopt;
    return target;
}

bool BBXEventLogSessionRepository::purgePrepSessionFragmentDirectoriesForStateName(const std::string& state, NSError* error) const
{
    std::optional<Paths> sessions = sessionDirectoryURLsForStateName(state, error);
    if (!sessions) return false;
    for (const auto& session : *sessions) {
        std::optional<Paths> fragments = sessionFragmentDirectoryURLsForSessionDirectory(session, error);
        if (!fragments) return false;
        for (const auto& fragment : *fragments) {
            // Only prep fragments are removed; their session directories stay even when left
            // empty.
            if (isPrepDirectoryURL(fragment) && !fileManager_.removeItemAtPath(fragment, error)) return false;
        }
    }
    return true;
}

// --- Removal ---

bool BBXEventLogSessionRepository::removeDirectoryIfEmpty(const Path& directory, bool& removed, NSError* error) const
{
    removed = false;
    std::optional<Paths> contents = contentsOfDirectoryURL(directory, error);
    if (!contents) return false;
    // A directory that holds only hidden entries counts as empty here, since the listing skips
    // them.
    if (!contents->empty()) return true;
    if (!fileManager_.removeItemAtPath(directory, error)) return false;
    removed = true;
    return true;
}

bool BBXEventLogSessionRepository::removeSessionFragmentDirectory(const Path& fragmentDirectory, NSError* error) const
{
    // The fragment goes first, then its session if now empty, and the state directory only when
    // the session went too.
    if (!fileManager_.removeItemAtPath(fragmentDirectory, error)) return false;
    const Path session = sessionDirectoryURLForSessionFragmentDirectoryURL(fragmentDirectory);
    bool removed = false;
    if (!removeDirectoryIfEmpty(session, removed, error)) return false;
    if (!removed) return true;
    return removeDirectoryIfEmpty(stateDirectoryURLForSessionDirectoryURL(session), removed, error);
}

bool BBXEventLogSessionRepository::removeLogFile(const Path& logFile, NSError* error) const
{
    if (!fileManager_.removeItemAtPath(logFile, error)) return false;
    const Path fragment = sessionFragmentDirectoryURLForLogFileURL(logFile);
    std::optional<Paths> contents = contentsOfDirectoryURL(fragment, error);
    if (!contents) return false;
    // When the fragment has no visible entries left, it and any emptied parents are removed as
    // well.
    return !contents->empty() || removeSessionFragmentDirectory(fragment, error);
}

// --- Clean-up ---

bool BBXEventLogSessionRepository::cleanUpDirectoryURL(const Path& directory, bool& shouldDelete, NSError* error,
                                                       const CleanUpRule& rule) const
{
    // A path that is not a directory is reported as deletable without being read, so a plain file
    // where a state, session or fragment belongs is removed by its parent's walk.
    shouldDelete = true;
    if (!isDirectoryURL(directory)) return true;
    std::optional<Paths> children = contentsOfDirectoryURL(directory, error);
    if (!children) return false;
    for (const auto& child : *children) {
        bool deleteChild = false;
        // A failing rule stops the walk; children deleted before it stay deleted.
        if (!rule(child, deleteChild, error)) return false;
        if (deleteChild) {
            // deleteItemAtURL leaves a child whose parent is not writable, yet still counts it as
            // gone.
            if (!deleteItemAtURL(child, error)) return false;
        } else {
            // A child stays, so its directory stays too.
            shouldDelete = false;
        }
    }
    return true;
}

bool BBXEventLogSessionRepository::cleanUpLogFileURL(const Path& url, bool& shouldDelete) const
{
    // Inside a fragment, subdirectories and files without a "log" or "zip" extension are deleted.
    shouldDelete = isDirectoryURL(url) || !itemURLHasPathExtensionMatching(url, {"log", "zip"});
    return true;
}

bool BBXEventLogSessionRepository::cleanUpSessionFragmentDirectoryURL(const Path& url, bool& shouldDelete, NSError* error) const
{
    return cleanUpDirectoryURL(url, shouldDelete, error,
                               [this](const Path& child, bool& flag, NSError*) { return cleanUpLogFileURL(child, flag); });
}

bool BBXEventLogSessionRepository::cleanUpSessionDirectoryURL(const Path& url, const std::optional<Path>& ignoring,
                                                              bool& shouldDelete, NSError* error) const
{
    return cleanUpDirectoryURL(url, shouldDelete, error, [this, &ignoring](const Path& child, bool& flag, NSError* e) {
        // Paths are compared normalised, so a trailing separator on either side does not matter;
        // because this fragment stays, its session and state directories stay too.
        if (ignoring && standardized(child) == standardized(*ignoring)) {
            flag = false;   // the fragment being written
            return true;
        }
        // Any other fragment is deleted when it holds no log files after its own walk, or when it
        // is not a directory.
        return cleanUpSessionFragmentDirectoryURL(child, flag, e);
    });
}

bool BBXEventLogSessionRepository::cleanUpStateDirectoryURL(const Path& url, const std::optional<Path>& ignoring,
                                                            bool& shouldDelete, NSError* error) const
{
    return cleanUpDirectoryURL(url, shouldDelete, error, [this, &ignoring](const Path& child, bool& flag, NSError* e) {
        // A session is deleted once every one of its fragments has been deleted, and an empty
        // session at once.
        return cleanUpSessionDirectoryURL(child, ignoring, flag, e);
    });
}

bool BBXEventLogSessionRepository::cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(const std::optional<Path>& currentFragment,
                                                                                                 NSError* error) const
{
    std::optional<Path> states = statesDirectoryURL(error);
    if (!states) return false;
    bool statesUnused = false;   // R/v1 stays whatever its children
    return cleanUpDirectoryURL(*states, statesUnused, error, [this, &currentFragment](const Path& child, bool& flag, NSError* e) {
        const std::string name = child.filename().string();
        // Anything under the version directory other than the active and packaged state
        // directories is deleted whole.
        if (name != kActiveStateName && name != kPackagedStateName) {
            flag = true;
            return true;
        }
        return cleanUpStateDirectoryURL(child, currentFragment, flag, e);
    });
}
