/*
 * The event-log file for events: it is made and readied as the base file is, and adds writing one
 * event as its line.
 */
#include "crashreporting/BBXEventLog/BBXEventLogEventFile.h"

std::unique_ptr<BBXEventLogEventFile> BBXEventLogEventFile::fileWithURL(const std::filesystem::path& url)
{
    std::unique_ptr<BBXEventLogEventFile> file(new BBXEventLogEventFile(url));
    // prepare() is the base's: a path it cannot ready or open gives null.
    return file->prepare() ? std::move(file) : nullptr;
}

std::unique_ptr<BBXEventLogEventFile> BBXEventLogEventFile::fileWithName(const std::string& name, const std::filesystem::path& directory)
{
    return fileWithURL(directory / name);
}

bool BBXEventLogEventFile::appendEvent(const BBXEventLogEvent& event, NSError* error)
{
    return appendData(event.eventData(), error);
}
