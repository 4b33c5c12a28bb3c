#pragma once
// BBXEventLogFile: one append-only file of the event log, with the file handle currently open on it.
//
// Made by fileWithURL, which readies the path: a directory standing there is removed, a missing file is
// created empty, and the file is opened for writing at its end. The handle is closed when the object
// goes. Not thread-safe: the caller touches one file from one serial queue. Calling an operation against
// its precondition (opening while a handle is open, appending or resetting without one) is a programming
// error and stops the process.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

class BBXEventLogFile {
public:
    // The file at `url`, open for writing; null (logged in debug mode) when it cannot be made or opened.
    static std::unique_ptr<BBXEventLogFile> fileWithURL(const std::filesystem::path& url);
    static std::unique_ptr<BBXEventLogFile> fileWithName(const std::string& name, const std::filesystem::path& directory);

    virtual ~BBXEventLogFile();
    BBXEventLogFile(const BBXEventLogFile&) = delete;
    BBXEventLogFile& operator=(const BBXEventLogFile&) = delete;

    const std::filesystem::path& fileURL() const { return fileURL_; }
    // The bytes in the file as this object knows them.
    uint64_t fileSize() const { return fileSize_; }
    bool hasOpenFileHandle() const { return fd_ >= 0; }

    // Open a handle (none may be open): for writing at the end, or for reading from the start.
    [[nodiscard]] bool openFileHandleForWriting(NSError* error = nullptr);
    [[nodiscard]] bool openFileHandleForReading(NSError* error = nullptr);
    void closeFileHandle();

    // Writes the bytes at the end (a handle must be open). A failed write answers false with the error;
    // the file and fileSize stay as they were.
    [[nodiscard]] bool appendData(const Value::Data& data, NSError* error = nullptr);
    // Truncates the file to nothing (a handle must be open).
    [[nodiscard]] bool resetFile(NSError* error = nullptr);
    // The whole file, read through a handle of its own; the handle for writing is open again afterwards.
    // Empty with the error when the read or that reopening failed.
    std::optional<Value::Data> readFromFile(NSError* error = nullptr);

protected:
    explicit BBXEventLogFile(std::filesystem::path url);
    // Readies the path and opens the handle for writing; false (logged) when that fails.
    bool prepare();

    std::filesystem::path fileURL_;
    uint64_t fileSize_ { 0 };
    int fd_ { -1 };
};
