#pragma once
// SharedResult: a result that the processes of one test run make once between them. The kill and
// full-disk tests run in many processes (ctest's shards of this program), and each needs the same
// reference runs of the program. With TRX_KILL_REFERENCES naming a folder, the first process to ask for
// a result makes it, under a lock, and the others wait for it and read what it left; without it, each
// process makes its own, as a process run by hand does.
//
// What is kept belongs to the builds it was made with: the program (or TRX_KILL_TEST_PROGRAM), the kill
// shim and this test program name a folder of their own by their sizes and times of change, so that a
// rebuild never reads an older result; the folders of other builds are removed.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/app/progress/ScriptedProgram.h"

// This build's folder of shared results; empty when each process makes its own.
std::filesystem::path sharedResultsFolder();

// The result named `name` (a file name), made by `make` in the first process that asks, with a folder of
// its own where it may keep files, and read back in every process. `folder` is set to where that folder
// ends up (the result names its files relative to it). Empty, or what went wrong in the sharing itself.
std::string sharedResult(const std::string& name, const std::function<Value(const std::filesystem::path& folder)>& make,
                         Value& result, std::filesystem::path& folder);

// The traced steps of a run, as a value and back.
Value stepsValue(const std::vector<ScriptedProgram::Step>& steps);
std::vector<ScriptedProgram::Step> stepsFrom(const Value& value);
