#pragma once
// Stand-ins for the desktop's tools: a folder put first on PATH (or alone on it) with shell scripts
// named as the tools, each writing its arguments to "<name>.log" in the folder, one a line, and a line
// "--" after each call.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class RecordingTools {
public:
    // `alone`: PATH holds only the folder (tools not named here are missing).
    RecordingTools(const std::filesystem::path& folder, const std::vector<std::string>& names, bool alone = false,
                   int status = 0)
        : folder_(folder)
    {
        std::filesystem::create_directories(folder_);
        for (const std::string& name : names) {
            const auto script = folder_ / name;
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" << (folder_ / (name + ".log")).string()
                                  << "\"\necho -- >> \"" << (folder_ / (name + ".log")).string() << "\"\nexit " << status << "\n";
            ::chmod(script.c_str(), 0755);
        }
        const char* path = std::getenv("PATH");
        previous_ = path ? path : "";
        const std::string next = alone ? folder_.string() : folder_.string() + ":" + previous_;
        setenv("PATH", next.c_str(), 1);
    }
    ~RecordingTools() { setenv("PATH", previous_.c_str(), 1); }
    RecordingTools(const RecordingTools&) = delete;
    RecordingTools& operator=(const RecordingTools&) = delete;

    // The calls of tool `name`, each its arguments in order.
    std::vector<std::vector<std::string>> calls(const std::string& name) const
    {
        std::vector<std::vector<std::string>> calls;
        std::ifstream in(folder_ / (name + ".log"));
        std::vector<std::string> current;
        for (std::string line; std::getline(in, line);) {
            if (line == "--") {
                calls.push_back(current);
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return calls;
    }

private:
    std::filesystem::path folder_;
    std::string previous_;
};
