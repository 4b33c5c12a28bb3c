#pragma once
// BBXEventLogEventFile: a log file of events (see BBXEventLogFile for how it is made and used).

#include <filesystem>
#include <memory>
#include <string>

#include "crashreporting/BBXEventLog/BBXEventLogEvent.h"
#include "crashreporting/BBXEventLog/BBXEventLogFile.h"

class BBXEventLogEventFile : public BBXEventLogFile {
public:
    // As BBXEventLogFile::fileWithURL / fileWithName.
    static std::unique_ptr<BBXEventLogEventFile> fileWithURL(const std::filesystem::path& url);
    static std::unique_ptr<BBXEventLogEventFile> fileWithName(const std::string& name, const std::filesystem::path& directory);

    // Appends the event's line; false with the error when it could not be written whole.
    [[nodiscard]] bool appendEvent(const BBXEventLogEvent& event, NSError* error = nullptr);

private:
    using BBXEventLogFile::BBXEventLogFile;
};
