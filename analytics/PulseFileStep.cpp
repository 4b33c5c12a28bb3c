#include "analytics/PulseFileStep.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "analytics/PulseUtil.h"
#include "platform/foundation/BackupExclusion.h"
#include "platform/foundation/NSFileManager.h"

namespace fs = std::filesystem;

namespace {

// A file's state at the end of the step: its bytes, or deleted.
struct Waiting {
    std::optional<Value::Data> bytes;
    bool excludeFromBackup = false;
};

struct Files {
    std::mutex mutex;
    std::map<std::string, Waiting> waiting;
};

Files& files()
{
    static Files* made = new Files;
    return *made;
}

thread_local int stepDepth = 0;

// Under the lock: the file's waiting state is done on disk.
bool writeToDisk(const std::string& path, const Waiting& state)
{
    std::error_code ec;
    if (!state.bytes) return fs::remove(path, ec);
    if (!replaceFileAtomically(path, state.bytes->data(), state.bytes->size())) return false;
    if (state.excludeFromBackup) (void)BackupExclusion::exclude(path);
    return true;
}

// Under the lock, within a step: what the file becomes at the step's end; its write is gathered the
// first time.
Waiting& waitingState(Files& f, const std::string& path)
{
    auto [entry, added] = f.waiting.try_emplace(path);
    if (added) {
        (void)WriteGathering::gather(&entry->second, [path] {
            Files& f = files();
            std::lock_guard lock(f.mutex);
            auto found = f.waiting.find(path);
            if (found == f.waiting.end()) return;
            if (!writeToDisk(path, found->second) && found->second.bytes) PulseUtil::log(2, "Pulse: file not written at path[%@]", path);
            f.waiting.erase(found);
        });
    }
    return entry->second;
}

}  // namespace

PulseFileStep::PulseFileStep() { ++stepDepth; }

PulseFileStep::~PulseFileStep() { --stepDepth; }

bool PulseFileStep::write(const std::string& path, Value::Data bytes)
{
    Files& f = files();
    std::lock_guard lock(f.mutex);
    if (stepDepth > 0) {
        Waiting& state = waitingState(f, path);
        state.bytes = std::move(bytes);
        return true;
    }
    // Outside a step (a step of this thread that an outer gathering still holds, say): at once, and a
    // write still waiting has nothing left to do.
    f.waiting.erase(path);
    return replaceFileAtomically(path, bytes.data(), bytes.size());
}

std::optional<Value::Data> PulseFileStep::read(const std::string& path, NSError* error)
{
    Files& f = files();
    std::lock_guard lock(f.mutex);
    if (auto found = f.waiting.find(path); found != f.waiting.end()) {
        if (!found->second.bytes) setError(error, fileError(NSFileReadNoSuchFileError, ENOENT, path));
        return found->second.bytes;
    }
    return readFile(path, error);
}

bool PulseFileStep::exists(const std::string& path)
{
    Files& f = files();
    std::lock_guard lock(f.mutex);
    if (auto found = f.waiting.find(path); found != f.waiting.end()) return found->second.bytes.has_value();
    std::error_code ec;
    return fs::exists(path, ec);
}

bool PulseFileStep::remove(const std::string& path)
{
    Files& f = files();
    std::lock_guard lock(f.mutex);
    std::error_code ec;
    if (stepDepth > 0) {
        auto found = f.waiting.find(path);
        const bool existed = found != f.waiting.end() ? found->second.bytes.has_value() : fs::exists(path, ec);
        if (existed) waitingState(f, path) = Waiting{};
        return existed;
    }
    f.waiting.erase(path);
    return fs::remove(path, ec);
}

bool PulseFileStep::excludeFromBackup(const std::string& path)
{
    Files& f = files();
    std::lock_guard lock(f.mutex);
    if (auto found = f.waiting.find(path); found != f.waiting.end() && found->second.bytes) {
        found->second.excludeFromBackup = true;
        return true;
    }
    return BackupExclusion::exclude(path);
}
