#pragma once
// Reads the analytics agent's binary session report, as the collection service would, for tests: the
// envelope, the session records with their events and errors, the cookies, and the CRC-32 trailer,
// which it checks with zlib's crc32. Written from the report's field tables, apart from the agent's code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct PulseReport {
    struct Property {
        std::string key, value;
        uint8_t state = 0;
    };
    struct Event {
        uint16_t logId = 0;
        std::string name;
        std::vector<std::pair<std::string, std::string>> parameters;
        int64_t startOffset = 0;
        int64_t duration = 0;
    };
    struct Error {
        uint16_t id = 0;
        int64_t time = 0;
        std::string errorString, message, exceptionString;
        uint8_t type = 0;
        std::optional<std::string> reportData;
    };
    struct Record {
        uint16_t version = 0;
        std::string appVersion;
        int64_t start = 0, length = 0, paused = 0;
        std::vector<Property> params;
        std::string locale, timeZone;
        uint8_t networkStatus = 0;
        std::string userID;
        double latitude = 0, longitude = 0;
        float accuracy = 0;
        int32_t pageViews = 0;
        uint8_t jailbroken = 0, gender = 0;
        std::optional<int64_t> birthDate;
        std::vector<std::pair<std::string, int32_t>> eventCounts;
        std::vector<Event> events;
        bool eventLogComplete = false;
        int32_t totalErrors = 0;
        std::vector<Error> errors;
    };
    struct Origin {
        std::string name;
        std::vector<std::pair<std::string, std::string>> parameters;
    };

    uint16_t deviceClass = 0, agentVersion = 0;
    int64_t builtAt = 0;
    std::string apiKey, appVersion;
    std::vector<std::pair<uint16_t, std::string>> identifiers;   // kind, text (or raw bytes for kind 4)
    bool sentBefore = false, adTracking = false;
    int64_t initialTimestamp = 0, sessionStart = 0;
    std::vector<Property> deviceProperties;
    std::vector<std::pair<std::string, std::vector<std::string>>> launchOptions;
    std::vector<Origin> origins;
    std::vector<Record> records;
    std::vector<std::pair<std::string, std::string>> cookies;

    const Record* recordStartingAt(int64_t start) const;
};

namespace PulseReportReader {

// The report in the bytes; empty, with *problem saying where it went wrong, for anything else (a
// short report, a bad CRC, bytes left over).
std::optional<PulseReport> read(std::span<const uint8_t> bytes, std::string* problem = nullptr);
std::optional<PulseReport> read(const std::string& bytes, std::string* problem = nullptr);

}  // namespace PulseReportReader
