#include "platform/foundation/NSUserDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/WriteGathering.h"
#include "platform/foundation/WriteReport.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

// Outside the anonymous namespace: NSUserDefaults::Store holds one.
namespace userdefaults_detail {

// What identifies one version of the file: every writer replaces it by a rename, so a new version is a
// new inode; the time and size guard against a writer that rewrites in place.
struct FileSignature {
    bool exists = false;
    ino_t inode = 0;
    int64_t modifiedNanoseconds = 0;
    off_t size = 0;
    friend bool operator==(const FileSignature&, const FileSignature&) = default;
};

}  // namespace userdefaults_detail

namespace {

using userdefaults_detail::FileSignature;

FileSignature signatureOf(const fs::path& file)
{
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return {};
    return FileSignature{true, st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_size};
}

// An advisory lock on "<file>.lock", held while the file is read, merged and replaced.
class FileLock {
public:
    explicit FileLock(const fs::path& file)
    {
        const std::string lockPath = file.string() + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);   // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

bool holdsNull(const Value& value)
{
    if (value.isNull()) return true;
    if (const auto* array = value.asArray()) {
        for (const Value& item : *array) {
            if (holdsNull(item)) return true;
        }
    }
    if (const auto* dict = value.asDictionary()) {
        for (const auto& [key, item] : *dict) {
            if (holdsNull(item)) return true;
        }
    }
    return false;
}

// Makes the missing levels of the folder, each readable by its owner only: defaults may hold secrets.
// Whether the folder is there; *error says why not.
bool createOwnerOnlyFolders(const fs::path& folder, NSError* error)
{
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    fs::path level;
    for (const fs::path& part : folder) {
        level /= part;
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            setError(error, fileError(NSFileWriteUnknownError, errno, level));
            return false;
        }
    }
    return true;
}

void validateSuiteName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        NSException::raise(NSInvalidArgumentException, NSString::format("Invalid user-defaults suite name \"%@\"", name));
}

}  // namespace

struct NSUserDefaults::Store {
    Store(fs::path f, bool copy) : file(std::move(f)), keepsCopy(copy) {}

    const fs::path file;
    const bool keepsCopy;                                 // the standard defaults keep a last good copy
    std::mutex mutex;
    Value::Dictionary persisted;                          // the file's contents as last read or written
    std::map<std::string, std::optional<Value>> pending;  // writes not yet in the file; empty = removal
    std::optional<FileSignature> loadedSignature;         // the version of the file `persisted` came from
    std::optional<NSUserDefaults::Damage> damage;         // found and not yet taken
    bool damagedInPlace = false;                          // a damaged file that could not be moved aside yet

    fs::path copyFile() const { return file.string() + ".last-good"; }

    // Re-reads the file when another writer replaced it. Called with `mutex` held.
    void refresh()
    {
        const FileSignature current = signatureOf(file);
        if (loadedSignature && *loadedSignature == current) return;
        loadedSignature = current;
        persisted.clear();
        if (!current.exists) return;
        NSError error;
        const auto value = PropertyList::fromFile(file, &error);
        if (value && value->isDictionary()) {
            persisted = *value->asDictionary();
            return;
        }
        if (!value && error.code == NSFileReadNoSuchFileError) {   // removed between stat and read
            loadedSignature = FileSignature{};
            return;
        }
        recover(value ? std::string("not a dictionary") : error.localizedDescription());
    }

    // The file does not read: its bytes are kept aside, and the last good copy takes its place when
    // there is one that reads. Called with `mutex` held.
    void recover(const std::string& reason)
    {
        NSError error;
        const auto aside = moveFileAsideAsCorrupt(file, &error);
        NSUserDefaults::Damage found { aside.value_or(file), std::nullopt };
        std::string outcome = "starting empty";
        if (keepsCopy) {
            const auto copy = PropertyList::fromFile(copyFile());
            if (copy && copy->isDictionary()) {
                persisted = *copy->asDictionary();
                found.restoredFrom = copyFile();
                outcome = "restored its last good copy " + copyFile().string();
                // The copy is the file again at once, so that the next process reads it too. Where the
                // damaged file could not be moved aside (the folder cannot be written) nothing replaces
                // it: the copy stays in memory and goes out with the next write that can be made.
                NSError writeError;
                if (!aside || !PropertyList::write(Value(persisted), file, PropertyList::Format::Binary, &writeError, 0600))
                    outcome += " (kept in memory)";
            }
        }
        if (aside) {
            NSLog("NSUserDefaults: cannot read %@ (%@); moved it to %@ and %@", file.string(), reason, aside->string(), outcome);
        } else {
            NSLog("NSUserDefaults: cannot read %@ (%@) and cannot move it aside (%@); %@", file.string(), reason,
                error.localizedDescription(), outcome);
        }
        loadedSignature = signatureOf(file);
        damagedInPlace = !aside;
        if (!damage) damage = std::move(found);
    }

    // Called with `mutex` held.
    std::optional<Value> lookup(const std::string& key)
    {
        refresh();
        if (const auto it = pending.find(key); it != pending.end()) return it->second;
        if (const auto it = persisted.find(key); it != persisted.end()) return it->second;
        return std::nullopt;
    }

    // How a synchronize went: whether the file holds every change now, and, when a write was tried, its
    // failure or success for the store's listener (WriteReport).
    struct Outcome {
        fs::path file{};
        bool written = true;
        bool tried = false;
        NSError failure{};
    };

    // Synchronizes under `mutex`, then tells WriteReport how a write tried went, with `mutex` released.
    // Whether the file holds every change (*error says why not).
    bool synchronizeAndReport(NSError* error = nullptr)
    {
        Outcome outcome;
        {
            std::lock_guard lock(mutex);
            outcome = synchronize();
        }
        if (outcome.tried) WriteReport::report(outcome.file, outcome.written ? nullptr : &outcome.failure);
        if (!outcome.written) setError(error, std::move(outcome.failure));
        return outcome.written;
    }

    // Called with `mutex` held.
    Outcome synchronize()
    {
        Outcome outcome{file};
        // A folder that was missing (or mended while the program ran) is made now, owner-only.
        NSError folderFailure;
        const bool hasFolder = createOwnerOnlyFolders(file.parent_path(), &folderFailure);
        FileLock lock(file);
        refresh();
        if (pending.empty() && !damagedInPlace) return outcome;
        outcome.tried = true;
        outcome.written = false;
        // Why the file cannot be written is then why its folder cannot be made.
        if (!hasFolder) {
            outcome.failure = folderFailure;
            NSLog("NSUserDefaults: cannot write %@: %@", file.string(), folderFailure.localizedDescription());
            return outcome;
        }
        // Damaged bytes are never written over: they go aside first, once the folder lets them.
        if (damagedInPlace) {
            if (!moveFileAsideAsCorrupt(file, &outcome.failure)) {
                NSLog("NSUserDefaults: cannot write %@: the damaged file cannot be moved aside (%@)", file.string(),
                    outcome.failure.localizedDescription());
                return outcome;
            }
            damagedInPlace = false;
        }
        Value::Dictionary merged = persisted;
        for (const auto& [key, value] : pending) {
            if (value) merged[key] = *value;
            else merged.erase(key);
        }
        const auto bytes = PropertyList::toBinary(Value(merged), &outcome.failure);
        if (!bytes || !writeFileAtomically(file, bytes->data(), bytes->size(), &outcome.failure, 0600)) {
            NSLog("NSUserDefaults: cannot write %@: %@", file.string(), outcome.failure.localizedDescription());
            return outcome;
        }
        // The second copy does not wait for the disk: it is there for a file damaged later.
        if (keepsCopy) (void)replaceFileAtomically(copyFile(), bytes->data(), bytes->size(), nullptr, 0600);
        persisted = std::move(merged);
        pending.clear();
        loadedSignature = signatureOf(file);
        outcome.written = true;
        outcome.failure = NSError();
        return outcome;
    }
};

namespace {

struct DefaultsRegistry {
    std::mutex mutex;
    std::map<fs::path, std::shared_ptr<NSUserDefaults::Store>> stores;
    std::shared_ptr<NSUserDefaults> standard;
    Value::Dictionary registered;
    bool hooksInstalled = false;
};

DefaultsRegistry& defaultsRegistry()
{
    static DefaultsRegistry r;
    return r;
}

void flushAll()
{
    std::vector<std::shared_ptr<NSUserDefaults::Store>> stores;
    {
        DefaultsRegistry& r = defaultsRegistry();
        std::lock_guard lock(r.mutex);
        for (const auto& [path, store] : r.stores) stores.push_back(store);
    }
    for (const auto& store : stores) (void)store->synchronizeAndReport();
}

void forgetAll(bool forgetRegistered)
{
    DefaultsRegistry& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    r.stores.clear();
    r.standard.reset();
    if (forgetRegistered) r.registered.clear();
}

// Called with the registry's mutex held.
void installHooks(DefaultsRegistry& r)
{
    if (r.hooksInstalled) return;
    r.hooksInstalled = true;
    // A reset stands for the end of a process: what was written reaches the file, as the platform's
    // defaults do without an explicit synchronize.
    Environment::registerReset("NSUserDefaults", [] {
        flushAll();
        forgetAll(true);
    });
    std::atexit(flushAll);
}

fs::path standardFile()
{
    std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
    if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." || identifier == "..") identifier = "standard";
    return Environment::defaultsFolder() / (identifier + ".plist");
}

// `standard`: the file is the standard defaults' (which keep a last good copy).
std::shared_ptr<NSUserDefaults::Store> storeFor(const fs::path& file, bool standard)
{
    DefaultsRegistry& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    installHooks(r);
    auto& store = r.stores[file];
    if (!store) store = std::make_shared<NSUserDefaults::Store>(file, standard);
    return store;
}

fs::path suiteFile(const std::string& suiteName)
{
    if (suiteName == NSBundle::mainBundle()->bundleIdentifier()) return standardFile();
    if (suiteName.rfind("group.", 0) == 0) return Environment::appGroupFolder(suiteName) / "Library" / "Preferences" / (suiteName + ".plist");
    return Environment::defaultsFolder() / (suiteName + ".plist");
}

Value::Dictionary registeredDefaults()
{
    DefaultsRegistry& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    return r.registered;
}

}  // namespace

NSUserDefaults::NSUserDefaults(const std::string& suiteName)
{
    validateSuiteName(suiteName);
    store_ = storeFor(suiteFile(suiteName), suiteName == NSBundle::mainBundle()->bundleIdentifier());
}

NSUserDefaults::NSUserDefaults(std::shared_ptr<Store> store) : store_(std::move(store)) {}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    const fs::path file = standardFile();
    auto store = storeFor(file, true);
    DefaultsRegistry& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    if (!r.standard) r.standard = std::shared_ptr<NSUserDefaults>(new NSUserDefaults(std::move(store)));
    return r.standard;
}

void NSUserDefaults::resetStandardUserDefaults()
{
    flushAll();
    forgetAll(false);
}

std::optional<Value> NSUserDefaults::objectForKey(const std::string& key) const
{
    {
        std::lock_guard lock(store_->mutex);
        if (auto value = store_->lookup(key)) return value;
    }
    DefaultsRegistry& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    if (const auto it = r.registered.find(key); it != r.registered.end()) return it->second;
    return std::nullopt;
}

std::optional<Value> NSUserDefaults::persistedObjectForKey(const std::string& key) const
{
    std::lock_guard lock(store_->mutex);
    store_->refresh();
    if (const auto it = store_->persisted.find(key); it != store_->persisted.end()) return it->second;
    return std::nullopt;
}

NSUserDefaults::PendingChange NSUserDefaults::pendingChangeForKey(const std::string& key) const
{
    std::lock_guard lock(store_->mutex);
    if (const auto it = store_->pending.find(key); it != store_->pending.end()) return it->second;
    return std::nullopt;
}

void NSUserDefaults::restorePendingChange(const std::string& key, const PendingChange& change)
{
    std::lock_guard lock(store_->mutex);
    if (change) store_->pending[key] = *change;
    else store_->pending.erase(key);
}

int64_t NSUserDefaults::integerForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    return value && (value->isNumber() || value->isString()) ? value->longLongValue() : 0;
}

bool NSUserDefaults::boolForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    return value && (value->isNumber() || value->isString()) && value->boolValue();
}

double NSUserDefaults::doubleForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    return value && (value->isNumber() || value->isString()) ? value->doubleValue() : 0.0;
}

float NSUserDefaults::floatForKey(const std::string& key) const
{
    return float(doubleForKey(key));
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (!value || !(value->isString() || value->isNumber())) return std::nullopt;
    return value->stringValue();
}

std::optional<Value::Array> NSUserDefaults::arrayForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (!value || !value->isArray()) return std::nullopt;
    return *value->asArray();
}

std::optional<Value::Dictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

std::optional<Value::Data> NSUserDefaults::dataForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (!value || !value->isData()) return std::nullopt;
    return *value->asData();
}

void NSUserDefaults::setObject(const Value& value, const std::string& key)
{
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    if (holdsNull(value))
        NSException::raise(NSInvalidArgumentException,
                           NSString::format("Attempt to insert non-property list object %@ for key %@", value.description(), key));
    std::lock_guard lock(store_->mutex);
    store_->pending[key] = value;
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(store_->mutex);
    store_->pending[key] = std::nullopt;
}

bool NSUserDefaults::synchronize()
{
    auto store = store_;
    if (WriteGathering::gather(store.get(), [store] { (void)store->synchronizeAndReport(); }))
        return true;
    return synchronizeNow();
}

bool NSUserDefaults::synchronizeNow(NSError* error)
{
    return store_->synchronizeAndReport(error);
}

void NSUserDefaults::registerDefaults(const Value::Dictionary& defaults)
{
    DefaultsRegistry& r = defaultsRegistry();
    std::lock_guard lock(r.mutex);
    for (const auto& [key, value] : defaults) r.registered[key] = value;
}

Value::Dictionary NSUserDefaults::dictionaryRepresentation() const
{
    Value::Dictionary out = registeredDefaults();
    std::lock_guard lock(store_->mutex);
    store_->refresh();
    for (const auto& [key, value] : store_->persisted) out[key] = value;
    for (const auto& [key, value] : store_->pending) {
        if (value) out[key] = *value;
        else out.erase(key);
    }
    return out;
}

std::filesystem::path NSUserDefaults::filePath() const
{
    return store_->file;
}

std::filesystem::path NSUserDefaults::lastGoodCopyPath() const
{
    return store_->copyFile();
}

std::optional<NSUserDefaults::Damage> NSUserDefaults::takeDamage()
{
    std::lock_guard lock(store_->mutex);
    store_->refresh();
    std::optional<Damage> damage = std::move(store_->damage);
    store_->damage.reset();
    return damage;
}
