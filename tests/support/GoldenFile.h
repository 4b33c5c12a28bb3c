#pragma once
// Comparing produced bytes (a report file, a text) with golden files kept under tests/data/
// (TREVANOLIX_TEST_DATA). Header-only.
//
// To (re)make golden files on purpose, run the tests with TREVANOLIX_UPDATE_REFERENCES=1: each compared
// file is written and the comparison passes. Read the files before committing them. A failing comparison
// writes the produced bytes beside the temporary folder as "<name>.actual" and names it.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

inline std::filesystem::path testDataPath(const std::string& relative)
{
    const char* root = std::getenv("TREVANOLIX_TEST_DATA");
    return std::filesystem::path(root ? root : "tests/data") / relative;
}

// The file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> readTestDataFile(const std::string& relative)
{
    std::ifstream file(testDataPath(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline ::testing::AssertionResult matchesGoldenFile(const std::vector<uint8_t>& produced, const std::string& relative)
{
    namespace fs = std::filesystem;
    const fs::path path = testDataPath(relative);
    if (const char* update = std::getenv("TREVANOLIX_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(produced.data()), static_cast<std::streamsize>(produced.size()));
        return ::testing::AssertionSuccess();
    }
    const std::vector<uint8_t> golden = readTestDataFile(relative);
    if (golden == produced) return ::testing::AssertionSuccess();
    const fs::path actual = fs::temp_directory_path() / (path.filename().string() + ".actual");
    std::ofstream(actual, std::ios::binary).write(reinterpret_cast<const char*>(produced.data()), static_cast<std::streamsize>(produced.size()));
    size_t first = 0;
    while (first < golden.size() && first < produced.size() && golden[first] == produced[first]) ++first;
    return ::testing::AssertionFailure() << relative << " differs from the produced bytes (" << produced.size() << " bytes against "
                                         << golden.size() << ", first difference at " << first << "); produced bytes in " << actual;
}

inline ::testing::AssertionResult matchesGoldenFile(const std::string& produced, const std::string& relative)
{
    return matchesGoldenFile(std::vector<uint8_t>(produced.begin(), produced.end()), relative);
}
