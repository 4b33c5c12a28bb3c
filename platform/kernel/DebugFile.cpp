#include "platform/kernel/DebugFile.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kernel {

namespace {

constexpr const char* kSystemDebugFolder = "/usr/lib/debug";
// Another system folder than kSystemDebugFolder, or null. Read in a signal handler.
std::atomic<const char*> systemDebugFolder{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
constexpr const char* kPrefixDebugFolder = "/../debug";
constexpr const char* kBuildIdFolder = "/.build-id/";
constexpr const char* kDebugSuffix = ".debug";

// Appends to a fixed buffer of PATH_MAX bytes; `ok` turns false when the text does not fit. Runs in a
// signal handler.
struct PathBuffer {
    char text[PATH_MAX];
    size_t length = 0;
    bool ok = true;

    void put(const char* from, size_t count)
    {
        if (!ok || count >= sizeof text - length) {
            ok = false;
            return;
        }
        memcpy(text + length, from, count);
        length += count;
        text[length] = '\0';
    }
    void put(const char* from) { put(from, strlen(from)); }
    void hex(const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const char pair[2] = {"0123456789abcdef"[bytes[i] >> 4], "0123456789abcdef"[bytes[i] & 15]};
            put(pair, 2);
        }
    }
};

// `folder`/.build-id/xx/rest.debug. Runs in a signal handler.
bool debugPath(const char* folder, size_t folderLength, const uint8_t* buildId, size_t length, PathBuffer* path)
{
    path->put(folder, folderLength);
    path->put(kBuildIdFolder);
    path->hex(buildId, 1);
    path->put("/");
    path->hex(buildId + 1, length - 1);
    path->put(kDebugSuffix);
    return path->ok;
}

// Maps and reads the file at `path`: ok when it is an ELF file with the build id. Runs in a signal handler.
ElfResult tryDebugFile(const char* path, const uint8_t* buildId, size_t length, DebugFile* debug)
{
    if (!mapFile(path, &debug->file)) return ElfResult::notFound;
    const uint64_t address = reinterpret_cast<uintptr_t>(debug->file.bytes);
    ElfResult result = readElfFile(Task::self(), address, debug->file.size, &debug->facts);
    if (result == ElfResult::ok && (debug->facts.buildIdLength != length || memcmp(debug->facts.buildId, buildId, length) != 0))
        result = ElfResult::invalid;
    if (result != ElfResult::ok) closeDebugFile(debug);
    return result;
}

}  // namespace

// Runs in a signal handler.
bool mapFile(const char* path, MappedFile* file)
{
    *file = MappedFile{};
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > kMaxMappedFileBytes) {
        close(fd);
        return false;
    }
    void* bytes = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
        close(fd);
        return false;
    }
    file->fd = fd;
    file->bytes = static_cast<const uint8_t*>(bytes);
    file->size = static_cast<size_t>(st.st_size);
    return true;
}

// Runs in a signal handler.
void unmapFile(MappedFile* file)
{
    if (file->bytes != nullptr) munmap(const_cast<uint8_t*>(file->bytes), file->size);
    if (file->fd >= 0) close(file->fd);
    *file = MappedFile{};
}

// Runs in a signal handler.
ElfResult openDebugFile(const char* imagePath, const uint8_t* buildId, size_t length, DebugFile* debug)
{
    *debug = DebugFile{};
    if (buildId == nullptr || length == 0 || length > kMaxBuildIdBytes) return ElfResult::notFound;
    ElfResult result = ElfResult::notFound;
    // The image's own prefix first: its folder, up and into debug/.
    const char* slash = imagePath != nullptr ? strrchr(imagePath, '/') : nullptr;
    if (slash != nullptr && imagePath[0] == '/') {
        PathBuffer prefix;
        prefix.put(imagePath, static_cast<size_t>(slash - imagePath));
        prefix.put(kPrefixDebugFolder);
        PathBuffer path;
        if (prefix.ok && debugPath(prefix.text, prefix.length, buildId, length, &path)) result = tryDebugFile(path.text, buildId, length, debug);
        if (result == ElfResult::ok) return result;
    }
    const char* systemFolder = systemDebugFolder.load(std::memory_order_acquire);
    if (systemFolder == nullptr) systemFolder = kSystemDebugFolder;
    PathBuffer path;
    if (!debugPath(systemFolder, strlen(systemFolder), buildId, length, &path)) return result;
    const ElfResult system = tryDebugFile(path.text, buildId, length, debug);
    return system == ElfResult::notFound ? result : system;
}

// Runs in a signal handler.
void closeDebugFile(DebugFile* debug)
{
    unmapFile(&debug->file);
    debug->facts = ElfFileFacts{};
}

void setSystemDebugFolder(const char* folder) { systemDebugFolder.store(folder, std::memory_order_release); }

}  // namespace Kernel
