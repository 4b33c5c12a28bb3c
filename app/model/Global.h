#pragma once
// Global: the one store of each exercise's progress and of the user's settings. It keeps them in
// memory as per-exercise arrays of five entries (index = exercise), persists every change at once to
// the standard user defaults, and mirrors the progress into the app-group suite "group.TrevanolixWatch"
// that the companion watch application reads and writes too. Through the same suite it hands one
// exercise's exported training records over between the phone and the watch.
//
// One action of the user changes several keys; a Batch makes them one write of each file, so that a
// process ending at any step leaves the progress as it was before the action or as it is after it.
//
// Main thread only. The shared instance is made under a lock; tests start afresh through
// Environment::resetAll().

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

struct NSError;
class NSUserDefaults;

class Global {
public:
    // The app-group suite shared with the watch application.
    static constexpr const char* GroupSuiteName = "group.TrevanolixWatch";
    // The number of exercises, the length of every per-exercise array.
    static constexpr size_t ExerciseCount = 5;

    Global();
    ~Global();
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // The shared store, made on first use.
    static Global& instance();

    // While a batch lives, the changes of the standard defaults (setters, setPrefsObject) and of the
    // group (saveDataGroup, exportDBForTraining, the group sync's stamp) wait in memory; when the
    // outermost batch ends, the standard defaults are written once, then the group once. Batches nest.
    // Main thread; a batch must not outlive the shared store.
    class Batch {
    public:
        // What becomes of the batch's changes when commit() cannot write them. Keep: they stay in
        // memory and pending, written at the next write that works (the progress of a workout). TakeBack:
        // a change the user made that must show as refused (a day picked, a reset): every value the
        // batch changed, in memory and pending in both files, is as it was before the batch, unless a
        // commit inside it has already written part of the change (which then stays, as with Keep).
        enum class OnFailure { Keep, TakeBack };

        explicit Batch(OnFailure onFailure = OnFailure::Keep);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Writes the standard defaults' changes so far now, also inside a gathering of the platform's
        // writes: for what must be on disk before another store (the database) changes. Whether they
        // are on disk; when not (*error says why), they stay pending for the next write, or are taken
        // back (see TakeBack; changesTakenBack() then answers YES until the batch that takes back ends).
        [[nodiscard]] bool commit(NSError* error = nullptr);

    private:
        Global& global_;
        bool ownsTakeBack_ { false };
    };
    // Whether the take-back batch around the caller has taken its changes back (*why: the failure that
    // made it): the code inside it then stops, as its action is refused.
    bool changesTakenBack(NSError* why = nullptr) const;

    // Writes the changes that earlier writes could not (not inside a batch, which writes at its end);
    // whether the standard defaults and the group hold every change now.
    [[nodiscard]] bool savePending();
    // The exercises whose progress in memory differs from what the standard defaults' file holds.
    std::vector<int32_t> trainingsWithUnsavedProgress();
    // The system version as a number (for example 8.4), taken once.
    static float osVersion();

    // This side's stamp for the group sync; the phone sets "iOS". Memory only.
    void setAppType(std::string appType) { appType_ = std::move(appType); }
    const std::string& appType() const { return appType_; }

    // Loads every key from the standard defaults (defaults for absent or malformed ones), stores
    // "showTipsFirstTime", then converts progress kept in the older table-based programme. When the
    // defaults' file did not read and had no last good copy, the progress comes back from the group
    // first (see restoreFromGroup); either way the user is told once what came back and where the
    // damaged file lies (StoreNotices). What it writes is one write.
    void loadDataDefaults();
    // The group sync: when the other side wrote the group last, re-reads the progress and settings
    // from it, writes them to the standard defaults, imports the training records it handed over and
    // only then stamps the group as read, so that a process ending on the way takes the group again at
    // its next start. Returns NO when a hand-over could not be imported (the exercise's old records are
    // then kept and the hand-over stays pending).
    [[nodiscard]] bool loadDataGroup(NSError* error = nullptr);
    // Writes the progress to the group and stamps it with appType.
    void saveDataGroup();
    // Whether this side wrote the group last (its stamp is appType): nothing of the watch's waits there.
    bool groupWrittenByThisSide();
    // Hands the exercise's records to the group. Returns NO, leaving the group untouched, when the
    // records could not be read.
    [[nodiscard]] bool exportDBForTraining(int32_t training, NSError* error = nullptr);
    // Back to the start of the programme: day 0, no old column, difficulty 0, initial value 0, set 0,
    // test needed, no sets done, no repeat, not reset; one write.
    void resetDataForTraining(int32_t training);

    // The object stored under the key, or `defaults` when none is stored.
    Value prefsObjectForKey(const std::string& key, const Value& defaults);
    Value prefsWatchObjectForKey(const std::string& key, const Value& defaults);
    // What the standard defaults' file holds under the key, without the changes not yet written; null
    // when nothing.
    Value storedPrefsObjectForKey(const std::string& key);
    // Stores the object in the standard defaults (opened on first use) and synchronizes (at the end of
    // the batch, inside one).
    void setPrefsObject(const Value& object, const std::string& key);

    // Per-exercise progress. Each setter replaces the entry and writes the whole array to the
    // standard defaults; none touches the group.
    int32_t dayForTraining(int32_t training);
    void setDay(int32_t day, int32_t training);
    int32_t columnForTraining(int32_t training);
    void setColumn(int32_t column, int32_t training);
    int32_t difficultyForTraining(int32_t training);
    void setDifficulty(int32_t difficulty, int32_t training);
    int32_t iValueForTraining(int32_t training);
    void setIValue(int32_t iValue, int32_t training);
    int32_t setForTraining(int32_t training);
    void setSet(int32_t set, int32_t training);
    bool needTestForTraining(int32_t training);
    void setNeedTest(bool needTest, int32_t training);
    std::string userSetsForTraining(int32_t training);
    void setUserSets(const std::string& userSets, int32_t training);
    bool needRepeatWorkoutForTraining(int32_t training);
    void setNeedRepeatWorkout(bool needRepeatWorkout, int32_t training);
    bool dayResetedForTraining(int32_t training);
    void setDayReseted(bool dayReseted, int32_t training);
    // Total of the repetitions done so far in the current workout ("10, 12, 8" gives 30).
    int32_t userSetsCountForTraining(int32_t training);

    // Settings; each setter writes to the standard defaults at once.
    bool soundOn() const { return soundOn_; }
    void setSoundOn(bool soundOn);
    bool showTipsFirstTime() const { return showTipsFirstTime_; }
    void setShowTipsFirstTime(bool showTipsFirstTime);
    int32_t dbVersion() const { return dbVersion_; }
    void setDBVersion(int32_t dbVersion);
    const std::string& snName() const { return snName_; }
    void setSNName(const std::string& snName);
    bool adTrevanolixExpanded() const { return expanded_; }
    void setAdTrevanolixExpanded(bool expanded);

    // The whole arrays, replaced in memory only (nothing is written).
    const Value::Array& days() const { return days_; }
    void setDays(Value::Array a) { days_ = std::move(a); }
    const Value::Array& columns() const { return columns_; }
    void setColumns(Value::Array a) { columns_ = std::move(a); }
    const Value::Array& difficulty() const { return difficulty_; }
    void setDifficulty(Value::Array a) { difficulty_ = std::move(a); }
    const Value::Array& iValues() const { return iValues_; }
    void setIValues(Value::Array a) { iValues_ = std::move(a); }
    const Value::Array& sets() const { return sets_; }
    void setSets(Value::Array a) { sets_ = std::move(a); }
    const Value::Array& needTest() const { return needTest_; }
    void setNeedTest(Value::Array a) { needTest_ = std::move(a); }
    const Value::Array& userSets() const { return userSets_; }
    void setUserSets(Value::Array a) { userSets_ = std::move(a); }
    const Value::Array& needRepeatWorkout() const { return needRepeatWorkout_; }
    void setNeedRepeatWorkout(Value::Array a) { needRepeatWorkout_ = std::move(a); }
    const Value::Array& dayReseted() const { return dayReseted_; }
    void setDayReseted(Value::Array a) { dayReseted_ = std::move(a); }
    // Empty until the first export or hand-over.
    const Value::Array& exportDBs() const { return exportDBs_; }
    void setExportDBs(Value::Array a) { exportDBs_ = std::move(a); }

    // Moves progress kept in the older table-based programme (an old column other than -1) into the
    // computed programme, in one write. Run at the end of every loadDataDefaults.
    void convertRepsToNewSystem();

private:
    // Writes to the standard defaults what the group holds of the progress and settings, each value
    // checked as loadDataGroup checks it. Whether any progress array came back.
    [[nodiscard]] bool restoreFromGroup();

    enum class Kind { Integer, Flag, Text };
    struct ArrayKey;
    // The per-exercise arrays in the order they are read and written, dayReseted last.
    static const std::vector<ArrayKey>& arrayKeys();
    static const ArrayKey& key(const char* name);
    // The array when it is one of five entries of the key's kind; nothing otherwise.
    static std::optional<Value::Array> validated(const Value& value, const ArrayKey& key);
    static Value::Array defaultArray(const ArrayKey& key);

    NSUserDefaults& prefs();
    NSUserDefaults& prefsWatch();
    // Stores a value in the group (written with the group), remembered for a take-back batch.
    void setGroupObject(const Value& object, const std::string& key);
    // Puts back what the take-back batch changed, in memory and in both files' pending changes.
    void takeBackChanges();
    // Synchronize the standard defaults or the group, or leave that to the end of the batch.
    void writeDefaults();
    void writeGroup();
    Value::Array& arrayFor(const ArrayKey& key);
    int32_t integerEntry(const ArrayKey& key, int32_t training);
    bool flagEntry(const ArrayKey& key, int32_t training);
    void setEntry(const ArrayKey& key, int32_t training, Value entry);

    struct TakeBack;
    std::unique_ptr<TakeBack> takeBack_;   // of the outermost take-back batch, while it lives
    std::shared_ptr<NSUserDefaults> prefs_;
    std::shared_ptr<NSUserDefaults> prefsWatch_;
    int batchDepth_ { 0 };
    bool defaultsChanged_ { false };   // in the batch, not yet written
    bool groupChanged_ { false };
    int32_t dbVersion_ { 0 };
    bool soundOn_ { false };
    std::string snName_;
    bool expanded_ { false };
    bool showTipsFirstTime_ { false };
    std::string appType_;
    Value::Array days_;
    Value::Array columns_;
    Value::Array difficulty_;
    Value::Array iValues_;
    Value::Array sets_;
    Value::Array needTest_;
    Value::Array userSets_;
    Value::Array needRepeatWorkout_;
    Value::Array dayReseted_;
    Value::Array exportDBs_;
};
