#pragma once
// NSUserDefaults: key-value settings kept as property-list files (binary) in the data folder.
//
// Files:
//   standard defaults   <data>/Preferences/<bundle identifier>.plist ("standard.plist" when the bundle
//                       has no identifier)
//   suite "group.X"     <data>/Groups/group.X/Library/Preferences/group.X.plist: an app-group container,
//                       also read and written by another process (the companion watch application)
//   any other suite     <data>/Preferences/<suite>.plist
//
// Every object made for the same file in this process shares one store, so a write through one is seen
// through all at once. Writes stay pending in memory until synchronize() (or the end of the process, or
// Environment::resetAll()) writes the file. Reading always looks at the file first: when another process
// replaced it, the new contents are read and this process's pending writes stay on top of them.
// synchronize() merges the file's current contents with the pending writes and replaces the file
// atomically (temporary file, then rename) under an advisory lock on "<file>.lock", so two processes that
// both follow this protocol never lose each other's keys. Defaults may hold secrets (a login token): the
// files are written readable by their owner only (0600), and the Preferences folder is owner-only too.
// A file that cannot be read or is not a property-list dictionary is renamed "<file>.corrupt" (then
// ".corrupt.1", ...) and the error is logged. The standard defaults then come back from their last good
// copy: each write of their file also writes the same contents to "<file>.last-good" (without waiting
// for the disk: a second copy), and a damaged file is replaced by that copy when it reads. Other
// suites, and the standard defaults without a readable copy, start empty. A damaged file that cannot
// be moved aside (a folder that cannot be written) is never written over: the next write moves it aside
// first, or fails. takeDamage() tells the owner of the data what happened, once. Each write tried, whoever
// asked for it, tells WriteReport how it went (a write that fails keeps its changes pending).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

struct NSError;

class NSUserDefaults {
public:
    // The suite of that name (the platform's initWithSuiteName:). Raises NSInvalidArgumentException for a
    // name that cannot be a file name (empty, ".", "..", or holding '/' or NUL).
    explicit NSUserDefaults(const std::string& suiteName);

    // The standard defaults of the application; a fresh object after Environment::resetAll().
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Writes pending changes of every store and forgets the shared objects (the platform's
    // resetStandardUserDefaults); Environment::resetAll() does the same and also forgets registered defaults.
    static void resetStandardUserDefaults();

    // The stored object; then the registered default; empty when neither exists.
    std::optional<Value> objectForKey(const std::string& key) const;
    // Typed readings: numbers and texts convert as the platform converts them; 0 / NO when absent or of
    // another kind.
    int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    // A text, or a number's description; empty when absent or of another kind.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Value::Array> arrayForKey(const std::string& key) const;
    std::optional<Value::Dictionary> dictionaryForKey(const std::string& key) const;
    std::optional<Value::Data> dataForKey(const std::string& key) const;

    // Stores the value; a null value removes the key. Raises NSInvalidArgumentException for a value that
    // holds a null inside (no property-list form), as the platform refuses non-property-list objects.
    void setObject(const Value& value, const std::string& key);
    void setInteger(int64_t value, const std::string& key) { setObject(Value(static_cast<long long>(value)), key); }
    void setBool(bool value, const std::string& key) { setObject(Value(value), key); }
    void setDouble(double value, const std::string& key) { setObject(Value(value), key); }
    void setFloat(float value, const std::string& key) { setObject(Value(value), key); }
    void removeObjectForKey(const std::string& key);

    // What the file holds under the key (read again when another writer replaced it), without this
    // process's changes not yet written; empty when the file holds nothing there.
    std::optional<Value> persistedObjectForKey(const std::string& key) const;
    // This process's change of the key not yet written: empty when there is none; a change holding no
    // value is a removal. For an owner that takes a change back: restorePendingChange puts what this
    // answered back, so that a key with no change pending keeps whatever the file holds.
    using PendingChange = std::optional<std::optional<Value>>;
    PendingChange pendingChangeForKey(const std::string& key) const;
    void restorePendingChange(const std::string& key, const PendingChange& change);

    // Reads the file again and writes the pending changes on top of it. NO when the file cannot be
    // written; the changes then stay pending.
    bool synchronize();
    // The same at once, also while a WriteGathering of the calling thread lives: for changes that must
    // be on disk before another store (a database) changes. Fills *error with why the file could not be
    // written.
    bool synchronizeNow(NSError* error = nullptr);

    // Defaults answered for keys that hold nothing; kept in memory for this process only and shared by
    // every NSUserDefaults object, as the platform's registration domain is.
    void registerDefaults(const Value::Dictionary& defaults);

    // Registered defaults overlaid with everything stored.
    Value::Dictionary dictionaryRepresentation() const;

    // The property-list file of these defaults.
    std::filesystem::path filePath() const;
    // "<file>.last-good", kept for the standard defaults only.
    std::filesystem::path lastGoodCopyPath() const;

    // What became of a file that could not be read.
    struct Damage {
        std::filesystem::path damagedFile;                   // where its bytes are kept ("<file>.corrupt"...),
                                                             // or the file itself when it could not be moved
        std::optional<std::filesystem::path> restoredFrom;   // the last good copy now in its place; empty when
                                                             // the defaults started empty
    };
    // The first damage found in the file since the last call (the file is read first), then forgotten,
    // so that it is told once; nothing when the file read.
    [[nodiscard]] std::optional<Damage> takeDamage();

    struct Store;

private:
    explicit NSUserDefaults(std::shared_ptr<Store> store);

    std::shared_ptr<Store> store_;
};
