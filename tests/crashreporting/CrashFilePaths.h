#pragma once
// Where a test's crash context keeps its files, and the init data that names them: shared by the test
// fixture and the crash child. Header-only.

#include <filesystem>
#include <string>

#include "crashreporting/BBXContextSetup.h"
#include "crashreporting/BBXIdentity.h"

struct CrashFilePaths {
    static constexpr const char* kSessionIdentifier = "5F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    static constexpr const char* kAPIKey = "0123456789abcdef0123456789abcdef01234567";

    // The files of the session kSessionIdentifier in `folder`.
    explicit CrashFilePaths(const std::filesystem::path& folder)
    {
        const std::string compact = BBXCompactIdentifier(kSessionIdentifier);
        record = (folder / (compact + ".bbxrecord")).string();
        marker = (folder / "crash_marker").string();
        sessionLog = (folder / "session.bbxlog").string();
        crashLog = (folder / (compact + ".bbxlog")).string();
    }

    // Init data naming these files, with every identity bit set; the paths must outlive it.
    BBXContextInitData initData(const BBXBuildEnvironment* environment) const
    {
        BBXContextInitData data;
        data.apiKey = kAPIKey;
        data.sessionIdentifier = kSessionIdentifier;
        data.recordPath = record.c_str();
        data.crashMarkerPath = marker.c_str();
        data.identityMask = 15;
        data.sessionLogPath = sessionLog.c_str();
        data.crashLogPath = crashLog.c_str();
        data.buildEnvironment = environment;
        return data;
    }

    std::string record;
    std::string marker;
    std::string sessionLog;
    std::string crashLog;
};
