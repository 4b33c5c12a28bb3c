#include "platform/foundation/NSFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/NSString.h"

namespace fs = std::filesystem;

namespace {

// The temporary sits in the target's own folder so the final rename stays within one file system;
// e.g. "a/data.json" gives "a/.data.json.<hex>.tmp". The generator is per thread, so threads share
// no state and need no lock.
std::string temporarySibling(const fs::path& path)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return (path.parent_path() / NSString::format(".%@.%llx.tmp", path.filename().string(), (unsigned long long)random())).string();
}

// write() may take fewer bytes than asked, so the loop advances by each count until all are
// written; an interrupted call is retried, and any other failure answers false with errno set.
bool writeAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

NSError fromErrorCode(int64_t code, const std::error_code& ec, const fs::path& path)
{
    return fileError(code, ec.value(), path);
}

}  // namespace

// The underlying error is a plain dictionary of the POSIX domain and errno; the description joins
// strerror's text with the path, e.g. "No such file or directory: /x/y".
NSError fileError(int64_t code, int posixError, const fs::path& path)
{
    Value::Dictionary info;
    info[NSFilePathErrorKey] = path.string();
    info[NSUnderlyingErrorKey] = Value::Dictionary{{"domain", NSPOSIXErrorDomain}, {"code", posixError}};
    info[NSLocalizedDescriptionKey] = NSString::format("%s: %@", std::strerror(posixError), path.string());
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, std::move(info));
}

namespace {

// durable adds an fsync of the file before the rename and of its folder after it; otherwise the
// steps are the same.
bool replaceThroughTemporary(const fs::path& path, const void* bytes, size_t length, NSError* error, unsigned permissions,
                             bool durable)
{
    const std::string temporary = temporarySibling(path);
    // O_EXCL makes the open fail rather than reuse a file of the same name; ENOENT here means the
    // target's folder is missing, reported as no such file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (fd < 0) {
        setError(error, fileError(errno == ENOENT ? NSFileNoSuchFileError : NSFileWriteUnknownError, errno, path));
        return false;
    }
    // errno is kept now because close() may change it; a close failure replaces it only when the
    // write had succeeded, so the first failure is the one reported.
    bool ok = writeAll(fd, static_cast<const uint8_t*>(bytes), length) && (!durable || ::fsync(fd) == 0);
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    // rename() replaces the target in one step, so readers see the old bytes or the new ones; on
    // any failure the temporary is unlinked and the target is left as it was.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        setError(error, fileError(NSFileWriteUnknownError, savedErrno, path));
        return false;
    }
    if (!durable) return true;
    // Make the rename itself durable.
    const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const fs::path& path, const void* bytes, size_t length, NSError* error, unsigned permissions)
{
    return replaceThroughTemporary(path, bytes, length, error, permissions, true);
}

bool replaceFileAtomically(const fs::path& path, const void* bytes, size_t length, NSError* error, unsigned permissions)
{
    return replaceThroughTemporary(path, bytes, length, error, permissions, false);
}

std::optional<Value::Data> readFile(const fs::path& path, NSError* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, fileError(errno == ENOENT ? NSFileReadNoSuchFileError : NSFileReadUnknownError, errno, path));
        return std::nullopt;
    }
    Value::Data data;
    struct stat st{};
    // The fstat size only reserves room; the loop reads to end of file, so a file that grows or
    // shrinks meanwhile is read as it then is.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(size_t(st.st_size));
    uint8_t buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int savedErrno = errno;
            ::close(fd);
            setError(error, fileError(NSFileReadUnknownError, savedErrno, path));
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

std::shared_ptr<NSFileManager> NSFileManager::defaultManager()
{
    // Stateless, so one instance serves every caller and needs no reset.
    static const auto manager = std::make_shared<NSFileManager>();
    return manager;
}

bool NSFileManager::fileExistsAtPath(const fs::path& path) const
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool NSFileManager::fileExistsAtPath(const fs::path& path, bool* isDirectory) const
{
    std::error_code ec;
    // status() follows symbolic links, so a link to a folder reports a folder and a dangling link
    // counts as not existing.
    const fs::file_status status = fs::status(path, ec);
    const bool exists = !ec && fs::exists(status);
    if (isDirectory) *isDirectory = exists && fs::is_directory(status);
    return exists;
}

bool NSFileManager::createDirectoryAtPath(const fs::path& path, bool withIntermediateDirectories, NSError* error) const
{
    std::error_code ec;
    // create_directories reports no error when the folder already exists, so success is judged by
    // whether a folder now stands there; a plain file at the path becomes file_exists.
    if (withIntermediateDirectories) {
        fs::create_directories(path, ec);
        if (!ec && fs::is_directory(path, ec)) return true;
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
    } else if (fs::create_directory(path, ec)) {
        return true;
    } else if (!ec) {
        ec = std::make_error_code(std::errc::file_exists);
    }
    setError(error, fromErrorCode(ec == std::errc::file_exists ? NSFileWriteFileExistsError : NSFileWriteUnknownError, ec, path));
    return false;
}

bool NSFileManager::removeItemAtPath(const fs::path& path, NSError* error) const
{
    std::error_code ec;
    const auto removed = fs::remove_all(path, ec);
    // remove_all counts what it removed; zero with no error means nothing was at the path,
    // reported as no such file.
    if (ec || removed == 0) {
        if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
        setError(error, fromErrorCode(ec == std::errc::no_such_file_or_directory ? NSFileNoSuchFileError : NSFileWriteUnknownError, ec, path));
        return false;
    }
    return true;
}

bool NSFileManager::moveItemAtPath(const fs::path& from, const fs::path& to, NSError* error) const
{
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the destination blocks the
    // move.
    if (fs::exists(fs::symlink_status(to, ec))) {
        setError(error, fileError(NSFileWriteFileExistsError, EEXIST, to));
        return false;
    }
    fs::rename(from, to, ec);
    if (ec) {
        setError(error, fromErrorCode(ec == std::errc::no_such_file_or_directory ? NSFileNoSuchFileError : NSFileWriteUnknownError, ec, from));
        return false;
    }
    return true;
}

bool NSFileManager::copyItemAtPath(const fs::path& from, const fs::path& to, NSError* error) const
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
        setError(error, fileError(NSFileWriteFileExistsError, EEXIST, to));
        return false;
    }
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (ec) {
        setError(error, fromErrorCode(ec == std::errc::no_such_file_or_directory ? NSFileNoSuchFileError : NSFileWriteUnknownError, ec, from));
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const fs::path& path, NSError* error) const
{
    std::error_code ec;
    std::vector<std::string> names;
    // The iterator skips "." and ".."; an error during iteration stops the loop, and the names
    // gathered so far are dropped.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
    if (ec) {
        setError(error, fromErrorCode(ec == std::errc::no_such_file_or_directory ? NSFileReadNoSuchFileError : NSFileReadUnknownError, ec, path));
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Value::Data> NSFileManager::contentsAtPath(const fs::path& path, NSError* error) const
{
    return readFile(path, error);
}

bool NSFileManager::createFileAtPath(const fs::path& path, const Value::Data& contents, NSError* error) const
{
    return replaceFileAtomically(path, contents.data(), contents.size(), error);
}

namespace {

// The first of "<file>.corrupt", "<file>.corrupt.1", ... that is free.
fs::path corruptName(const fs::path& path)
{
    // E.g. with "a.db.corrupt" taken, the next name tried is "a.db.corrupt.1", then ".2"; at most
    // 999 numbered names are tried.
    fs::path aside = path.string() + ".corrupt";
    std::error_code ec;
    for (int n = 1; n < 1000 && fs::exists(fs::symlink_status(aside, ec)); ++n) aside = path.string() + ".corrupt." + std::to_string(n);
    return aside;
}

}  // namespace

std::optional<fs::path> moveFileAsideAsCorrupt(const fs::path& path, NSError* error)
{
    const fs::path aside = corruptName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        setError(error, fileError(NSFileWriteUnknownError, ec.value(), path));
        return std::nullopt;
    }
    return aside;
}

std::optional<fs::path> keepFileAsCorrupt(const fs::path& path, NSError* error)
{
    const fs::path aside = corruptName(path);
    // link() gives the same bytes a second name without copying them, and fails rather than
    // replace a name that is taken.
    if (::link(path.c_str(), aside.c_str()) == 0) return aside;
    int failure = errno;
    // Only a file system without hard links gets a copy; any other refusal (no room, no right) is told.
    if (failure == EPERM || failure == EOPNOTSUPP || failure == EXDEV || failure == EMLINK) {
        std::error_code ec;
        if (fs::copy_file(path, aside, fs::copy_options::none, ec)) return aside;
        failure = ec.value();
        std::error_code ignored;
        fs::remove(aside, ignored);   // a partial copy is no copy
    }
    setError(error, fileError(NSFileWriteUnknownError, failure, path));
    return std::nullopt;
}
