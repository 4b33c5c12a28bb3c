#pragma once
// A data folder of its own for a benchmark, a fresh temporary folder removed (after every shared instance
// was reset) when it goes.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/Environment.h"

class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "trx-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        Environment::setDataFolder(folder_);
    }
    ~BenchFolder()
    {
        Environment::resetAll();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

private:
    std::filesystem::path folder_;
};
