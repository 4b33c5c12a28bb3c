#include "app/model/Global.h"

#include <limits>
#include <map>
#include <mutex>

#include "app/model/CustomTraining.h"
#include "app/model/DataController.h"
#include "app/model/StoreNotices.h"
#include "app/model/Utils.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/UIDevice.h"

// One per-exercise array: its key, what its entries are, where it lives in memory and the entry an
// absent array starts with.
struct Global::ArrayKey {
    const char* name;
    Kind kind;
    Value::Array Global::*field;
    Value entryDefault;
};

// What a take-back batch puts back: the values in memory as they were when it began, and the changes
// that waited to be written for each key it changed.
struct Global::TakeBack {
    int32_t dbVersion;
    bool soundOn;
    std::string snName;
    bool expanded;
    bool showTipsFirstTime;
    std::vector<Value::Array> arrays;   // arrayKeys()' fields, in their order
    Value::Array exportDBs;
    // The changes of each key that were waiting to be written when the batch first changed it (none: the
    // file's value stands).
    std::map<std::string, NSUserDefaults::PendingChange> defaults;
    std::map<std::string, NSUserDefaults::PendingChange> group;
    bool written = false;     // a commit inside the batch wrote: the change is partly on disk
    bool takenBack = false;
    NSError failure {};       // why it was taken back
};

namespace {

// The day index after the last day of the programme.
constexpr int32_t FinishedDay = 18;

std::mutex& globalInstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Global>& sharedGlobal()
{
    static std::unique_ptr<Global> global;
    return global;
}

bool isInt32(const Value& value)
{
    if (value.isBool()) return false;
    const std::optional<int64_t> integer = value.asInteger();
    return integer && *integer >= std::numeric_limits<int32_t>::min() && *integer <= std::numeric_limits<int32_t>::max();
}

}  // namespace

const std::vector<Global::ArrayKey>& Global::arrayKeys()
{
    static const std::vector<ArrayKey> keys {
        { "days", Kind::Integer, &Global::days_, Value(0) },
        { "columns", Kind::Integer, &Global::columns_, Value(-1) },
        { "difficulty", Kind::Integer, &Global::difficulty_, Value(0) },
        { "iValues", Kind::Integer, &Global::iValues_, Value(0) },
        { "sets", Kind::Integer, &Global::sets_, Value(0) },
        { "needTest", Kind::Flag, &Global::needTest_, Value(true) },
        { "userSets", Kind::Text, &Global::userSets_, Value("") },
        { "needRepeatWorkout", Kind::Flag, &Global::needRepeatWorkout_, Value(false) },
        { "dayReseted", Kind::Flag, &Global::dayReseted_, Value(false) },
    };
    return keys;
}

const Global::ArrayKey& Global::key(const char* name)
{
    for (const ArrayKey& k : arrayKeys())
        if (std::string_view(k.name) == name) return k;
    throw NSException(NSInternalInconsistencyException, std::string("no progress array ") + name);
}

std::optional<Value::Array> Global::validated(const Value& value, const ArrayKey& key)
{
    const Value::Array* array = value.asArray();
    if (!array || array->size() != ExerciseCount) return std::nullopt;
    for (const Value& entry : *array) {
        const bool fits = key.kind == Kind::Integer ? isInt32(entry)
            : key.kind == Kind::Flag                ? entry.isNumber()
                                                    : entry.isString();
        if (!fits) return std::nullopt;
    }
    return *array;
}

Value::Array Global::defaultArray(const ArrayKey& key)
{
    return Value::Array(ExerciseCount, key.entryDefault);
}

Global::Global() = default;
Global::~Global() = default;

Global& Global::instance()
{
    std::lock_guard lock(globalInstanceMutex());
    std::unique_ptr<Global>& global = sharedGlobal();
    if (!global) {
        global = std::make_unique<Global>();
        Environment::registerReset("Global", [] {
            std::lock_guard resetLock(globalInstanceMutex());
            sharedGlobal().reset();
        });
    }
    return *global;
}

float Global::osVersion()
{
    // The system version text read as a number, taken once.
    static const float version = NSString::floatValue(UIDevice::currentDevice()->systemVersion());
    return version;
}

NSUserDefaults& Global::prefs()
{
    if (!prefs_) prefs_ = NSUserDefaults::standardUserDefaults();
    return *prefs_;
}

NSUserDefaults& Global::prefsWatch()
{
    if (!prefsWatch_) prefsWatch_ = std::make_shared<NSUserDefaults>(GroupSuiteName);
    return *prefsWatch_;
}

Value Global::prefsObjectForKey(const std::string& key, const Value& defaults)
{
    std::optional<Value> object = prefs().objectForKey(key);
    return object ? *object : defaults;
}

Value Global::prefsWatchObjectForKey(const std::string& key, const Value& defaults)
{
    std::optional<Value> object = prefsWatch().objectForKey(key);
    return object ? *object : defaults;
}

Value Global::storedPrefsObjectForKey(const std::string& key)
{
    return prefs().persistedObjectForKey(key).value_or(Value());
}

void Global::setPrefsObject(const Value& object, const std::string& key)
{
    if (takeBack_ && !takeBack_->defaults.count(key)) takeBack_->defaults[key] = prefs().pendingChangeForKey(key);
    prefs().setObject(object, key);
    writeDefaults();
}

void Global::setGroupObject(const Value& object, const std::string& key)
{
    if (takeBack_ && !takeBack_->group.count(key)) takeBack_->group[key] = prefsWatch().pendingChangeForKey(key);
    prefsWatch().setObject(object, key);
}

void Global::writeDefaults()
{
    if (batchDepth_ > 0) defaultsChanged_ = true;
    else prefs().synchronize();
}

void Global::writeGroup()
{
    if (batchDepth_ > 0) groupChanged_ = true;
    else prefsWatch().synchronize();
}

Global::Batch::Batch(OnFailure onFailure) : global_(Global::instance())
{
    ++global_.batchDepth_;
    // A take-back batch inside another takes back with the outer one.
    if (onFailure == OnFailure::TakeBack && !global_.takeBack_) {
        Global& g = global_;
        std::vector<Value::Array> arrays;
        for (const ArrayKey& k : arrayKeys()) arrays.push_back(g.*k.field);
        g.takeBack_.reset(new TakeBack{g.dbVersion_, g.soundOn_, g.snName_, g.expanded_, g.showTipsFirstTime_, std::move(arrays),
                                       g.exportDBs_, {}, {}, false, false, {}});
        ownsTakeBack_ = true;
    }
}

Global::Batch::~Batch()
{
    if (ownsTakeBack_) global_.takeBack_.reset();
    if (--global_.batchDepth_ > 0) return;
    // The group mirrors what the standard defaults hold, so it follows them. A write that fails is
    // told through the platform's reports (SaveTrouble) and stays pending.
    if (global_.defaultsChanged_) (void)global_.prefs().synchronize();
    if (global_.groupChanged_) (void)global_.prefsWatch().synchronize();
    global_.defaultsChanged_ = global_.groupChanged_ = false;
}

bool Global::Batch::commit(NSError* error)
{
    NSError failure;
    const bool written = global_.prefs().synchronizeNow(&failure);
    global_.defaultsChanged_ = !written;
    if (TakeBack* takeBack = global_.takeBack_.get()) {
        if (written) {
            takeBack->written = true;
        } else if (!takeBack->written) {
            global_.takeBackChanges();
            takeBack->failure = failure;
        }
    }
    if (!written) setError(error, std::move(failure));
    return written;
}

bool Global::changesTakenBack(NSError* why) const
{
    if (!takeBack_ || !takeBack_->takenBack) return false;
    setError(why, takeBack_->failure);
    return true;
}

void Global::takeBackChanges()
{
    TakeBack& t = *takeBack_;
    dbVersion_ = t.dbVersion;
    soundOn_ = t.soundOn;
    snName_ = t.snName;
    expanded_ = t.expanded;
    showTipsFirstTime_ = t.showTipsFirstTime;
    for (size_t i = 0; i < arrayKeys().size(); ++i) this->*arrayKeys()[i].field = t.arrays[i];
    exportDBs_ = t.exportDBs;
    // What was waiting to be written before is again, and nothing else: whatever the files hold stands
    // (even where they could not be read meanwhile).
    for (const auto& [key, change] : t.defaults) prefs().restorePendingChange(key, change);
    for (const auto& [key, change] : t.group) prefsWatch().restorePendingChange(key, change);
    t.takenBack = true;
}

bool Global::savePending()
{
    if (batchDepth_ > 0) return false;
    const bool defaults = prefs().synchronizeNow();
    return (!prefsWatch_ || prefsWatch_->synchronizeNow()) && defaults;
}

std::vector<int32_t> Global::trainingsWithUnsavedProgress()
{
    std::vector<bool> differs(ExerciseCount, false);
    for (const ArrayKey& k : arrayKeys()) {
        const Value::Array& inMemory = this->*k.field;
        if (inMemory.size() != ExerciseCount) continue;   // never loaded: nothing changed
        const Value::Array onDisk = validated(storedPrefsObjectForKey(k.name), k).value_or(defaultArray(k));
        for (size_t training = 0; training < ExerciseCount; ++training)
            if (onDisk[training] != inMemory[training]) differs[training] = true;
    }
    std::vector<int32_t> unsaved;
    for (size_t training = 0; training < ExerciseCount; ++training)
        if (differs[training]) unsaved.push_back(int32_t(training));
    return unsaved;
}

// The array of a key as held in memory. Until loadDataDefaults has run (or when a caller replaced it
// by something that is not five entries) it is taken from the standard defaults first, so that a
// setter never writes a partial array over the stored progress.
Value::Array& Global::arrayFor(const ArrayKey& key)
{
    Value::Array& array = this->*key.field;
    if (array.size() != ExerciseCount)
        array = validated(prefsObjectForKey(key.name, Value(defaultArray(key))), key).value_or(defaultArray(key));
    return array;
}

int32_t Global::integerEntry(const ArrayKey& key, int32_t training)
{
    NSParameterAssert(training >= 0 && training < int32_t(ExerciseCount));
    return arrayFor(key)[size_t(training)].intValue();
}

bool Global::flagEntry(const ArrayKey& key, int32_t training)
{
    NSParameterAssert(training >= 0 && training < int32_t(ExerciseCount));
    return arrayFor(key)[size_t(training)].boolValue();
}

void Global::setEntry(const ArrayKey& key, int32_t training, Value entry)
{
    NSParameterAssert(training >= 0 && training < int32_t(ExerciseCount));
    Value::Array& array = arrayFor(key);
    array[size_t(training)] = std::move(entry);
    setPrefsObject(Value(array), key.name);
}

int32_t Global::dayForTraining(int32_t training) { return integerEntry(key("days"), training); }
void Global::setDay(int32_t day, int32_t training) { setEntry(key("days"), training, Value(day)); }
int32_t Global::columnForTraining(int32_t training) { return integerEntry(key("columns"), training); }
void Global::setColumn(int32_t column, int32_t training) { setEntry(key("columns"), training, Value(column)); }
int32_t Global::difficultyForTraining(int32_t training) { return integerEntry(key("difficulty"), training); }
void Global::setDifficulty(int32_t difficulty, int32_t training) { setEntry(key("difficulty"), training, Value(difficulty)); }
int32_t Global::iValueForTraining(int32_t training) { return integerEntry(key("iValues"), training); }
void Global::setIValue(int32_t iValue, int32_t training) { setEntry(key("iValues"), training, Value(iValue)); }
int32_t Global::setForTraining(int32_t training) { return integerEntry(key("sets"), training); }
void Global::setSet(int32_t set, int32_t training) { setEntry(key("sets"), training, Value(set)); }
bool Global::needTestForTraining(int32_t training) { return flagEntry(key("needTest"), training); }
void Global::setNeedTest(bool needTest, int32_t training) { setEntry(key("needTest"), training, Value(needTest)); }
bool Global::needRepeatWorkoutForTraining(int32_t training) { return flagEntry(key("needRepeatWorkout"), training); }
void Global::setNeedRepeatWorkout(bool needRepeatWorkout, int32_t training)
{
    setEntry(key("needRepeatWorkout"), training, Value(needRepeatWorkout));
}
bool Global::dayResetedForTraining(int32_t training) { return flagEntry(key("dayReseted"), training); }
void Global::setDayReseted(bool dayReseted, int32_t training) { setEntry(key("dayReseted"), training, Value(dayReseted)); }

std::string Global::userSetsForTraining(int32_t training)
{
    NSParameterAssert(training >= 0 && training < int32_t(ExerciseCount));
    return arrayFor(key("userSets"))[size_t(training)].stringValue();
}

void Global::setUserSets(const std::string& userSets, int32_t training)
{
    setEntry(key("userSets"), training, Value(userSets));
}

int32_t Global::userSetsCountForTraining(int32_t training)
{
    return Utils::totalRepsForSets(userSetsForTraining(training));
}

void Global::setSoundOn(bool soundOn)
{
    soundOn_ = soundOn;
    setPrefsObject(Value(soundOn), "soundOn");
}

void Global::setShowTipsFirstTime(bool showTipsFirstTime)
{
    showTipsFirstTime_ = showTipsFirstTime;
    setPrefsObject(Value(showTipsFirstTime), "showTipsFirstTime");
}

void Global::setDBVersion(int32_t dbVersion)
{
    dbVersion_ = dbVersion;
    setPrefsObject(Value(dbVersion), "dbVersion");
}

void Global::setSNName(const std::string& snName)
{
    snName_ = snName;
    setPrefsObject(Value(snName), "snName");
}

void Global::setAdTrevanolixExpanded(bool expanded)
{
    expanded_ = expanded;
    setPrefsObject(Value(expanded), "adTrevanolixExpanded");
}

void Global::loadDataDefaults()
{
    Batch batch;
    // A settings file that did not read: the defaults came back from its last good copy, or start
    // empty; then the mirror in the group is what is left of the progress.
    if (const std::optional<NSUserDefaults::Damage> damage = prefs().takeDamage()) {
        StoreNotices::SettingsRecovery recovery { StoreNotices::SettingsRecovery::Source::Nothing, {}, damage->damagedFile };
        if (damage->restoredFrom) {
            recovery.source = StoreNotices::SettingsRecovery::Source::LastGoodCopy;
            recovery.from = *damage->restoredFrom;
        } else if (restoreFromGroup()) {
            recovery.source = StoreNotices::SettingsRecovery::Source::AppGroup;
            recovery.from = prefsWatch().filePath();
        }
        StoreNotices::alertSettingsRecovered(recovery);
    }
    const std::vector<ArrayKey>& keys = arrayKeys();
    auto load = [this](const ArrayKey& k) {
        this->*k.field = validated(prefsObjectForKey(k.name, Value(defaultArray(k))), k).value_or(defaultArray(k));
    };
    for (size_t i = 0; i + 1 < keys.size(); ++i) load(keys[i]);
    dbVersion_ = prefsObjectForKey("dbVersion", Value(1)).intValue();
    soundOn_ = prefsObjectForKey("soundOn", Value(true)).boolValue();
    snName_ = prefsObjectForKey("snName", Value("")).stringValue();
    expanded_ = prefsObjectForKey("adTrevanolixExpanded", Value(true)).boolValue();
    // The one value written back on every load: the first start stores YES here.
    setShowTipsFirstTime(prefsObjectForKey("showTipsFirstTime", Value(true)).boolValue());
    load(keys.back());

    convertRepsToNewSystem();
}

bool Global::restoreFromGroup()
{
    Batch batch;
    bool restored = false;
    for (const ArrayKey& k : arrayKeys()) {
        if (const auto fromGroup = validated(prefsWatchObjectForKey(k.name, Value()), k)) {
            setPrefsObject(Value(*fromGroup), k.name);
            restored = true;
        }
    }
    // The settings the watch application may have written there too.
    if (const Value v = prefsWatchObjectForKey("dbVersion", Value()); isInt32(v)) setPrefsObject(v, "dbVersion");
    for (const char* flag : {"soundOn", "adTrevanolixExpanded", "showTipsFirstTime"})
        if (const Value v = prefsWatchObjectForKey(flag, Value()); v.isNumber()) setPrefsObject(v, flag);
    if (const Value v = prefsWatchObjectForKey("snName", Value()); v.isString()) setPrefsObject(v, "snName");
    return restored;
}

bool Global::loadDataGroup(NSError* error)
{
    prefsWatch();
    // This side wrote the group last: nothing in it is newer.
    if (groupWrittenByThisSide()) return true;

    // What is taken goes to the standard defaults, then the records are imported, then the group is
    // stamped as read: written in that order when the batch ends, so that a process ending on the way
    // leaves the group unread and the next start takes it again (the import replaces as a whole).
    Batch batch;
    // The other side writes the group too, so every value is checked; a malformed or absent one is
    // ignored and the value in memory stays. Each value taken is written to the standard defaults.
    const std::vector<ArrayKey>& keys = arrayKeys();
    auto reread = [this](const ArrayKey& k) {
        if (auto fromGroup = validated(prefsWatchObjectForKey(k.name, Value()), k)) {
            this->*k.field = std::move(*fromGroup);
            setPrefsObject(Value(this->*k.field), k.name);
        }
    };
    auto takeFlag = [this](const char* key, bool& field) {
        if (const Value v = prefsWatchObjectForKey(key, Value()); v.isNumber()) {
            field = v.boolValue();
            setPrefsObject(Value(field), key);
        }
    };
    for (size_t i = 0; i + 1 < keys.size(); ++i) reread(keys[i]);
    if (const Value v = prefsWatchObjectForKey("dbVersion", Value()); isInt32(v)) {
        dbVersion_ = v.intValue();
        setPrefsObject(Value(dbVersion_), "dbVersion");
    }
    takeFlag("soundOn", soundOn_);
    if (const Value v = prefsWatchObjectForKey("snName", Value()); v.isString()) {
        snName_ = *v.asString();
        setPrefsObject(Value(snName_), "snName");
    }
    takeFlag("adTrevanolixExpanded", expanded_);
    takeFlag("showTipsFirstTime", showTipsFirstTime_);
    reread(keys.back());

    bool imported = true;
    const Value handedOver = prefsWatchObjectForKey("dbNewTraining", Value(-1));
    const int32_t training = isInt32(handedOver) ? handedOver.intValue() : -1;
    if (training >= 0 && training < int32_t(ExerciseCount)) {
        const ArrayKey exportsKey { "exportDBs", Kind::Text, &Global::exportDBs_, Value("") };
        const std::optional<Value::Array> exports =
            validated(prefsWatchObjectForKey("exportDBs", Value(defaultArray(exportsKey))), exportsKey);
        if (exports) {
            exportDBs_ = *exports;
            // The exercise's records are replaced as a whole or not at all; a failed import stays
            // pending until the next sync.
            imported = DataController::instance().replaceTrainingRecords(
                *exportDBs_[size_t(training)].asString(), training, error);
            if (imported) setGroupObject(Value(-1), "dbNewTraining");
        }
    }

    setGroupObject(Value(appType_), "lastAppTypeSync");
    writeGroup();
    return imported;
}

void Global::saveDataGroup()
{
    const std::vector<ArrayKey>& keys = arrayKeys();
    for (size_t i = 0; i + 1 < keys.size(); ++i) setGroupObject(Value(arrayFor(keys[i])), keys[i].name);
    setGroupObject(Value(showTipsFirstTime_), "showTipsFirstTime");
    setGroupObject(Value(arrayFor(keys.back())), keys.back().name);
    setGroupObject(Value(appType_), "lastAppTypeSync");
    writeGroup();
}

bool Global::groupWrittenByThisSide()
{
    const Value last = prefsWatchObjectForKey("lastAppTypeSync", Value(""));
    return last.asString() && *last.asString() == appType_;
}

bool Global::exportDBForTraining(int32_t training, NSError* error)
{
    NSParameterAssert(training >= 0 && training < int32_t(ExerciseCount));
    NSError exportError;
    std::string text = DataController::instance().exportRecords(training, &exportError);
    // An export that failed must not reach the watch as "no records".
    if (!exportError.domain.empty()) {
        setError(error, std::move(exportError));
        return false;
    }
    if (exportDBs_.size() != ExerciseCount) exportDBs_ = Value::Array(ExerciseCount, Value(""));
    exportDBs_[size_t(training)] = Value(std::move(text));

    setGroupObject(Value(exportDBs_), "exportDBs");
    setGroupObject(Value(training), "dbNewTraining");
    writeGroup();
    return true;
}

void Global::resetDataForTraining(int32_t training)
{
    Batch batch;
    setDay(0, training);
    setColumn(-1, training);
    setDifficulty(0, training);
    setIValue(0, training);
    setSet(0, training);
    setNeedTest(true, training);
    setUserSets("", training);
    setNeedRepeatWorkout(false, training);
    setDayReseted(false, training);
}

void Global::convertRepsToNewSystem()
{
    Batch batch;
    for (int32_t training = 0; training < int32_t(arrayFor(key("columns")).size()); ++training) {
        const int32_t column = columnForTraining(training);
        const int32_t day = dayForTraining(training);
        if (column == -1 || day == FinishedDay) continue;
        if (day <= 0 && needTestForTraining(training)) {
            setColumn(-1, training);
            continue;
        }
        if (setForTraining(training) >= 5) setSet(4, training);
        const int32_t oldTotal = Utils::oldTotalRepsForTraining(training, day, column);
        // Old columns 0, 1, 2 were the three difficulties.
        setDifficulty(column + 1, training);
        CustomTraining programme(training);
        programme.setDay(day);
        programme.calcInitValueByReps(oldTotal);
        setIValue(programme.initValue(), training);
        if (needTestForTraining(training)) setNeedTest(false, training);
        setColumn(-1, training);
    }
}
