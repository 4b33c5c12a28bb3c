#pragma once
// The user's standard folders, as the platform's search-path function gives them. They all lie in the
// data folder (Environment.h) and are created on first use.

#include <string>
#include <vector>

enum NSSearchPathDirectory {
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask {
    NSUserDomainMask = 1,
};

// One path for the user domain (the paths hold no tilde, so expandTilde changes nothing); empty for a
// directory or domain the system does not have.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask, bool expandTilde);

// <data>/Documents: where the database lives.
std::string NSDocumentsDirectory();
