#pragma once
// The process's environment: where its data and its bundle live, chosen once at start (by main, or
// by a test fixture) and reached from everywhere through here.
//
//   TREVANOLIX_DATA_DIR    the data folder (user defaults, app-group suites, documents, caches,
//                          scheduled notifications). Default: $XDG_DATA_HOME/trevanolix, or
//                          ~/.local/share/trevanolix.
//   TREVANOLIX_BUNDLE_DIR  the bundle folder (the files of resources/). Default: "resources" next to
//                          the running program.

#include <filesystem>
#include <functional>
#include <string>

namespace Environment {

std::filesystem::path dataFolder();
void setDataFolder(const std::filesystem::path& folder);

std::filesystem::path bundleFolder();
void setBundleFolder(const std::filesystem::path& folder);

// Sub-folders of the data folder, created on first use.
std::filesystem::path defaultsFolder();    // <data>/Preferences: standard defaults and suites (owner-only)
std::filesystem::path documentsFolder();   // <data>/Documents
std::filesystem::path cachesFolder();      // <data>/Caches
std::filesystem::path libraryFolder();     // <data>/Library
std::filesystem::path logsFolder();        // <data>/Library/Logs: the program's log (owner-only)
std::filesystem::path appGroupFolder(const std::string& group);   // <data>/Groups/<group>

// Shared instances register how they start afresh; tests call resetAll() between cases so that every
// case sees a fresh process state on its own data folder. Hooks run in the reverse order of
// registration.
void registerReset(const std::string& name, std::function<void()> reset);
void resetAll();

}  // namespace Environment
