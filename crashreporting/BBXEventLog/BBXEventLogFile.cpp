/*
 * Keeps one event-log file with at most one open descriptor, opened for appending after
 * construction. fileSize_ follows every successful append or reset, and appendData uses it to cut
 * a partly written line back off. readFromFile swaps the writing handle for a reading one and then
 * back.
 */
#include "crashreporting/BBXEventLog/BBXEventLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/NSFileManager.h"

std::unique_ptr<BBXEventLogFile> BBXEventLogFile::fileWithURL(const std::filesystem::path& url)
{
    std::unique_ptr<BBXEventLogFile> file(new BBXEventLogFile(url));
    // The constructor is protected, so the object is built with new here rather than by
    // make_unique.
    return file->prepare() ? std::move(file) : nullptr;
}

std::unique_ptr<BBXEventLogFile> BBXEventLogFile::fileWithName(const std::string& name, const std::filesystem::path& directory)
{
    return fileWithURL(directory / name);
}

BBXEventLogFile::BBXEventLogFile(std::filesystem::path url) : fileURL_(std::move(url)) {}

BBXEventLogFile::~BBXEventLogFile() { closeFileHandle(); }

bool BBXEventLogFile::prepare()
{
    const std::string path = fileURL_.string();
    NSFileManager files;
    bool isDirectory = false;
    // A directory at the path is removed; if that fails it is only logged, and opening it for
    // writing below then fails.
    if (files.fileExistsAtPath(fileURL_, &isDirectory) && isDirectory) {
        NSError error;
        if (!files.removeItemAtPath(fileURL_, &error)) {
            BBXDebugLog("[Blackbox] BBXEventLogFile: Unable to delete blocking directory %@ [error: %@]", path, error.localizedDescription());
        }
    }
    // A failed creation is not checked here; it shows up as the stat failure that follows.
    if (!files.fileExistsAtPath(fileURL_)) (void)files.createFileAtPath(fileURL_, {});
    struct stat attributes {};
    if (::stat(path.c_str(), &attributes) != 0) {
        BBXDebugLog("[Blackbox] BBXEventLogFile: Unable to get attributes for item at path %@ [error: %@]", path,
                    fileError(NSFileReadNoSuchFileError, errno, fileURL_).localizedDescription());
        return false;
    }
    // The size on disk at opening is the starting point that appendData rolls back to.
    fileSize_ = uint64_t(attributes.st_size);
    NSError error;
    if (!openFileHandleForWriting(&error)) {
        BBXDebugLog("[Blackbox] BBXEventLogFile: Unable to get open file for writing at path %@ [error: %@]", path, error.localizedDescription());
        return false;
    }
    return true;
}

bool BBXEventLogFile::openFileHandleForWriting(NSError* error)
{
    assert(fd_ < 0 && "a handle is open already");
    const int fd = ::open(fileURL_.c_str(), O_WRONLY | O_CLOEXEC);
    // The descriptor is placed at the end so writes append; on a failed seek it is closed again
    // rather than kept.
    if (fd < 0 || ::lseek(fd, 0, SEEK_END) < 0) {
        setError(error, fileError(NSFileWriteUnknownError, errno, fileURL_));
        if (fd >= 0) ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool BBXEventLogFile::openFileHandleForReading(NSError* error)
{
    assert(fd_ < 0 && "a handle is open already");
    const int fd = ::open(fileURL_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file gets the no-such-file code; every other failure gets the generic read
        // code.
        setError(error, fileError(errno == ENOENT ? NSFileReadNoSuchFileError : NSFileReadUnknownError, errno, fileURL_));
        return false;
    }
    fd_ = fd;
    return true;
}

void BBXEventLogFile::closeFileHandle()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool BBXEventLogFile::appendData(const Value::Data& data, NSError* error)
{
    assert(fd_ >= 0 && "appending needs an open handle");
    const uint8_t* bytes = data.data();
    size_t left = data.size();
    // write may take fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is retried.
    while (left > 0) {
        const ssize_t written = ::write(fd_, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes no bytes is reported as EIO. The truncation below goes back to
            // fileSize_, the size before this call, and is skipped when nothing had been written
            // yet.
            const int failure = written < 0 ? errno : EIO;
            // A line written in part would break the file for its reader: take it back.
            if (left != data.size()) (void)::ftruncate(fd_, off_t(fileSize_));
            setError(error, fileError(NSFileWriteUnknownError, failure, fileURL_));
            return false;
        }
        bytes += written;
        left -= size_t(written);
    }
    // fileSize_ grows only once every byte is written.
    fileSize_ += data.size();
    return true;
}

bool BBXEventLogFile::resetFile(NSError* error)
{
    assert(fd_ >= 0 && "resetting needs an open handle");
    // ftruncate does not move the offset, and the descriptor is not opened with O_APPEND, so
    // without the seek the next write would land past the new end.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
        setError(error, fileError(NSFileWriteUnknownError, errno, fileURL_));
        return false;
    }
    fileSize_ = 0;
    return true;
}

std::optional<Value::Data> BBXEventLogFile::readFromFile(NSError* error)
{
    // The writing handle is closed first, since only one handle may be open.
    closeFileHandle();
    NSError readError;
    std::optional<Value::Data> data;
    if (openFileHandleForReading(&readError)) {
        // The result becomes an empty buffer before reading, so an empty file gives an empty but
        // present result.
        data = Value::Data();
        uint8_t buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                readError = fileError(NSFileReadUnknownError, errno, fileURL_);
                // A failed read discards what was read so far.
                data.reset();
                break;
            }
            if (n == 0) break;
            data->insert(data->end(), buffer, buffer + n);
        }
        closeFileHandle();
    }
    NSError reopenError;
    // Reopening is tried even after a failed read. If the read worked but reopening failed, the
    // reopening error is returned; if both failed, the reopening failure is only logged and the
    // read error is reported.
    if (!openFileHandleForWriting(&reopenError)) {
        if (data) {
            setError(error, reopenError);
            return std::nullopt;
        }
        BBXDebugLog("[Blackbox] BBXEventLogFile: Unable to reopen file for writing at path %@ [error: %@]", fileURL_.string(),
                    reopenError.localizedDescription());
    }
    if (!data) setError(error, readError);
    return data;
}
