#include "app/model/SaveTrouble.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/model/Global.h"
#include "app/model/RecordJournal.h"
#include "app/model/StoreNotices.h"
#include "app/model/Utils.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/WriteReport.h"
#include "platform/ui/UIApplication.h"

namespace fs = std::filesystem;

namespace {

// While something is left unsaved, it is written again this often.
constexpr NSTimeInterval kRetryInterval = 30;

struct StoreState {
    // The files whose last write failed, and why, in the order they failed: the first one names the
    // trouble.
    std::vector<std::pair<fs::path, NSError>> failing;
    bool told = false;

    void fail(const fs::path& file, const NSError& error)
    {
        for (auto& [failed, why] : failing)
            if (failed == file) return;
        failing.emplace_back(file, error);
    }
    void succeed(const fs::path& file)
    {
        std::erase_if(failing, [&file](const auto& failed) { return failed.first == file; });
    }
    SaveTrouble::Failure failure(SaveTrouble::Store store) const { return {store, failing.front().first, failing.front().second}; }
};

struct State {
    std::mutex mutex;
    std::array<StoreState, 3> stores;
    // Main thread.
    std::shared_ptr<NSTimer> retry;
    bool started = false;
};

State& state()
{
    static State* made = [] {
        auto* s = new State;
        Environment::registerReset("SaveTrouble", [s] {
            if (s->retry) s->retry->invalidate();
            s->retry.reset();
            s->started = false;
            std::lock_guard lock(s->mutex);
            s->stores = {};
        });
        return s;
    }();
    return *made;
}

StoreState& storeState(State& s, SaveTrouble::Store store) { return s.stores[size_t(store)]; }

// The store whose file this is, when it holds the user's data.
std::optional<SaveTrouble::Store> storeOfFile(const fs::path& file)
{
    if (file == NSUserDefaults::standardUserDefaults()->filePath() || file == NSUserDefaults(Global::GroupSuiteName).filePath())
        return SaveTrouble::Store::Settings;
    if (file == UIApplication::localNotificationsFile()) return SaveTrouble::Store::Notifications;
    return std::nullopt;
}

void stopRetrying()
{
    State& s = state();
    if (s.retry) s.retry->invalidate();
    s.retry.reset();
}

// Main thread: writes again every kRetryInterval while something is left unsaved.
void retryWhileUnsaved()
{
    State& s = state();
    if (s.retry || !s.started) return;
    s.retry = NSTimer::scheduledTimerWithTimeInterval(kRetryInterval, true, [](NSTimer&) {
        if (SaveTrouble::saveWhatIsPending()) stopRetrying();
    });
}

// Main thread: one alert of the troubles the user has not heard of yet (several stores fail together
// when the disk is full).
void tellUntold()
{
    std::vector<SaveTrouble::Failure> untold;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        for (size_t i = 0; i < s.stores.size(); ++i) {
            StoreState& st = s.stores[i];
            if (st.failing.empty() || st.told) continue;
            st.told = true;
            untold.push_back(st.failure(SaveTrouble::Store(i)));
        }
    }
    if (!untold.empty()) StoreNotices::alertSaveFailed(untold);
}

// What the end leaves unsaved of the progress and the finished days, in words; empty when nothing.
std::string whatIsLost()
{
    std::vector<std::string> lost;
    Global& global = Global::instance();
    for (const int32_t training : global.trainingsWithUnsavedProgress()) {
        const std::string sets = global.userSetsForTraining(training);
        lost.push_back(NSString::format("the progress of %@ (%@%@)", Utils::localizedEntry("TrainingTitle", training).value_or("?"),
                                        Utils::stringWeekNDay(global.dayForTraining(training)),
                                        sets.empty() ? std::string() : ", sets done " + sets));
    }
    for (const auto& [record, training] : RecordJournal::unsavedPendingTrainingRecords())
        lost.push_back(NSString::format("the finished day %@ of %@ (%@)", Utils::stringWeekNDay(record.day()),
                                        Utils::localizedEntry("TrainingTitle", training).value_or("?"), record.sets()));
    std::string text;
    for (const std::string& item : lost) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The end of the application: a last try, and what it cannot save is named.
void saveAtTheEnd()
{
    if (!SaveTrouble::saveWhatIsPending()) {
        std::string why;
        if (const auto failure = SaveTrouble::trouble(SaveTrouble::Store::Settings))
            why = " (" + SaveTrouble::reasonOf(failure->error) + ": " + failure->file.parent_path().string() + ")";
        if (const std::string lost = whatIsLost(); !lost.empty()) {
            const std::string line = "Trevanolix ends without saving" + why + "; lost: " + lost;
            NSLog("%@", line);
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
    }
    stopRetrying();
}

}  // namespace

namespace SaveTrouble {

void start()
{
    State& s = state();
    if (s.started) return;
    s.started = true;
    WriteReport::setListener([](const fs::path& file, const NSError* failure) {
        const std::optional<Store> store = storeOfFile(file);
        if (!store) return;
        if (failure) SaveTrouble::failed(*store, file, *failure);
        else SaveTrouble::succeeded(*store, file);
    });
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(&s, [](const NSNotification&) { (void)saveWhatIsPending(); }, UIApplicationDidEnterBackgroundNotification, nullptr);
    center->addObserver(&s, [](const NSNotification&) { saveAtTheEnd(); }, UIApplicationWillTerminateNotification, nullptr);
}

void failed(Store store, const fs::path& file, const NSError& error)
{
    State& s = state();
    bool began = false;
    {
        std::lock_guard lock(s.mutex);
        StoreState& st = storeState(s, store);
        began = st.failing.empty();
        if (began) st.told = false;
        st.fail(file, error);
    }
    // Told on the next turn of the main run loop, so that an alert of the action that met the failure
    // (shown in this turn) can tell it first, and the stores that fail together are told together. The
    // retries run from there while anything is left unsaved (they may have stopped for want of anything
    // unsaved while the trouble lasted).
    NSRunLoop::mainRunLoop()->performBlock([began] {
        if (began) tellUntold();
        retryWhileUnsaved();
    });
}

void succeeded(Store store, const fs::path& file)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    storeState(s, store).succeed(file);
}

std::optional<Failure> trouble(Store store)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const StoreState& st = storeState(s, store);
    if (st.failing.empty()) return std::nullopt;
    return st.failure(store);
}

bool told(Store store)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const StoreState& st = storeState(s, store);
    return !st.failing.empty() && st.told;
}

void markTold(Store store)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    StoreState& st = storeState(s, store);
    if (!st.failing.empty()) st.told = true;
}

bool saveWhatIsPending()
{
    bool saved = Global::instance().savePending();
    saved = RecordJournal::retryPendingTrainingRecords() && saved;
    if (auto application = UIApplication::sharedApplication()) saved = application->saveLocalNotifications() && saved;
    return saved;
}

std::string reasonOf(const NSError& error)
{
    if (const auto it = error.userInfo.find(NSUnderlyingErrorKey); it != error.userInfo.end()) {
        const Value* domain = it->second.get("domain");
        const Value* code = it->second.get("code");
        if (domain && code && domain->stringValue() == NSPOSIXErrorDomain && code->intValue() != 0)
            return std::strerror(code->intValue());
    }
    return error.localizedDescription();
}

}  // namespace SaveTrouble
