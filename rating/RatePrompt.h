#pragma once
// RatePrompt: counts launches, uses and significant events, decides by a fixed rule when to ask the user
// for a store rating, looks the application up in the store, shows a three-button alert and remembers
// the answer. One instance per process, created on the main thread when the process starts; the host
// adjusts its settings, logs events and answers its delegate calls.
//
// Threads: everything runs on the main thread except the store lookup, which runs on a thread of its own
// and comes back to the main thread (waiting) before it touches the pending flags or the delegate.
//
// Configuration, in the bundle's information property list under "RatePrompt": "LookupHost" (host and
// optional port of the store's lookup service, reached over HTTPS) and "PageHost" (host of the store's
// rating pages), and optionally "LookupTimeout" (seconds the lookup may take, 60 when absent).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "rating/RatePromptDelegate.h"
#include "rating/RatePromptPlatform.h"

inline constexpr const char* RatePromptErrorDomain = "RatePromptErrorDomain";
inline constexpr const char* RatePromptHTTPResponseErrorDomain = "HTTPResponseErrorDomain";

enum : int64_t {
    RatePromptErrorBundleIdDoesNotMatchAppStore = 1,
    RatePromptErrorApplicationNotFoundOnAppStore = 2,
    RatePromptErrorApplicationIsNotLatestVersion = 3,
    RatePromptErrorCouldNotOpenRatingPageURL = 4,
};

// The primary genre that selects the games wording of the alert.
inline constexpr uint64_t RatePromptGamesGenreID = 6014;

class RatePrompt : public std::enable_shared_from_this<RatePrompt> {
public:
    // Asks the main thread to create the shared instance, without waiting (done once at process start).
    static void load();
    // The one instance, created (and started: notifications, queued launch handling) on first use. Main
    // thread only. A fresh one after Environment::resetAll().
    static std::shared_ptr<RatePrompt> sharedInstance();

    ~RatePrompt();
    RatePrompt(const RatePrompt&) = delete;
    RatePrompt& operator=(const RatePrompt&) = delete;

    // --- Settings ---
    // The getter answers the identifier the lookup remembered ("RatePromptAppStoreID") while the
    // property itself is 0.
    uint64_t appStoreID() const;
    void setAppStoreID(uint64_t id) { appStoreID_ = id; }
    uint64_t appStoreGenreID() const { return appStoreGenreID_; }
    void setAppStoreGenreID(uint64_t id) { appStoreGenreID_ = id; }
    const std::optional<std::string>& appStoreCountry() const { return appStoreCountry_; }
    void setAppStoreCountry(std::optional<std::string> country) { appStoreCountry_ = std::move(country); }
    const std::string& applicationName() const { return applicationName_; }
    void setApplicationName(std::string name) { applicationName_ = std::move(name); }
    const std::string& applicationVersion() const { return applicationVersion_; }
    void setApplicationVersion(std::string version) { applicationVersion_ = std::move(version); }
    const std::string& applicationBundleID() const { return applicationBundleID_; }
    void setApplicationBundleID(std::string id) { applicationBundleID_ = std::move(id); }
    uint64_t usesUntilPrompt() const { return usesUntilPrompt_; }
    void setUsesUntilPrompt(uint64_t uses) { usesUntilPrompt_ = uses; }
    uint64_t eventsUntilPrompt() const { return eventsUntilPrompt_; }
    void setEventsUntilPrompt(uint64_t events) { eventsUntilPrompt_ = events; }
    float daysUntilPrompt() const { return daysUntilPrompt_; }
    void setDaysUntilPrompt(float days) { daysUntilPrompt_ = days; }
    float usesPerWeekForPrompt() const { return usesPerWeekForPrompt_; }
    void setUsesPerWeekForPrompt(float uses) { usesPerWeekForPrompt_ = uses; }
    float remindPeriod() const { return remindPeriod_; }
    void setRemindPeriod(float days) { remindPeriod_ = days; }
    bool useAllAvailableLanguages() const { return useAllAvailableLanguages_; }
    void setUseAllAvailableLanguages(bool use) { useAllAvailableLanguages_ = use; }
    bool promptForNewVersionIfUserRated() const { return promptForNewVersionIfUserRated_; }
    void setPromptForNewVersionIfUserRated(bool prompt) { promptForNewVersionIfUserRated_ = prompt; }
    bool onlyPromptIfLatestVersion() const { return onlyPromptIfLatestVersion_; }
    void setOnlyPromptIfLatestVersion(bool only) { onlyPromptIfLatestVersion_ = only; }
    bool promptAtLaunch() const { return promptAtLaunch_; }
    void setPromptAtLaunch(bool prompt) { promptAtLaunch_ = prompt; }
    bool verboseLogging() const { return verboseLogging_; }
    void setVerboseLogging(bool verbose) { verboseLogging_ = verbose; }
    bool previewMode() const { return previewMode_; }
    void setPreviewMode(bool preview) { previewMode_ = preview; }

    // Alert texts: the custom text when set, else the localized default; "%@" in the three message texts
    // becomes applicationName. Button labels are used as they are; an empty cancel or remind label
    // leaves that button out.
    std::string messageTitle() const;
    void setMessageTitle(std::optional<std::string> text) { messageTitle_ = std::move(text); }
    std::string message() const;
    void setMessage(std::optional<std::string> text) { message_ = std::move(text); }
    std::string updateMessage() const;
    void setUpdateMessage(std::optional<std::string> text) { updateMessage_ = std::move(text); }
    std::string cancelButtonLabel() const;
    void setCancelButtonLabel(std::optional<std::string> text) { cancelButtonLabel_ = std::move(text); }
    std::string rateButtonLabel() const;
    void setRateButtonLabel(std::optional<std::string> text) { rateButtonLabel_ = std::move(text); }
    std::string remindButtonLabel() const;
    void setRemindButtonLabel(std::optional<std::string> text) { remindButtonLabel_ = std::move(text); }

    // The rating page: the custom URL when set, else the store's page for appStoreID.
    std::optional<NSURL> ratingsURL() const;
    void setRatingsURL(std::optional<NSURL> url) { ratingsURL_ = std::move(url); }

    // The delegate; while none is set (or it is gone), the application's delegate.
    std::shared_ptr<RatePromptDelegate> delegate();
    void setDelegate(const std::shared_ptr<RatePromptDelegate>& delegate) { delegate_ = delegate; }

    // --- Persisted state (user defaults; every write is synchronised at once, except the changes of
    // the launch handling, which are written together at its end) ---
    std::optional<NSDate> firstUsed() const;
    void setFirstUsed(std::optional<NSDate> date);
    std::optional<NSDate> lastReminded() const;
    void setLastReminded(std::optional<NSDate> date);
    uint64_t usesCount() const;
    void setUsesCount(uint64_t count);
    uint64_t eventCount() const;
    void setEventCount(uint64_t count);
    float usesPerWeek() const;
    bool declinedThisVersion() const;
    void setDeclinedThisVersion(bool declined);
    bool declinedAnyVersion() const;
    bool ratedVersion(const std::string& version) const;
    bool ratedThisVersion() const;
    void setRatedThisVersion(bool rated);
    bool ratedAnyVersion() const;

    // --- Counting and the rule ---
    // Counts one significant event; unless deferPrompt, prompts when the rule says so and the store can
    // be reached.
    void logEvent(bool deferPrompt);
    bool shouldPromptForRating();
    void promptIfNetworkAvailable();
    void incrementUseCount();
    void incrementEventCount();
    void applicationLaunched();
    void applicationWillEnterForeground();

    // --- Store lookup ---
    // Looks the application up in the store on a thread of its own; returns at once. A lookup started
    // while another runs does nothing.
    void checkForConnectivityInBackground();
    // Completion handlers (main thread).
    void connectionSucceeded();
    void connectionError(const std::optional<NSError>& error);
    void setAppStoreIDOnMainThread(uint64_t id);
    // Whether a lookup thread of the process has been started and has not ended yet.
    static bool isLookupRunning();

    // --- Alert and rating page (main thread) ---
    void promptForRating();
    // The alert's answer: the cancel button declines, the remind button reminds, any other rates.
    void alertViewDidDismissWithButtonIndex(int64_t buttonIndex);
    const std::optional<RatePromptAlert>& visibleAlert() const { return visibleAlert_; }
    void declineThisVersion();
    void remindLater();
    void rate();
    void openRatingsPageInAppStore();
    // The text for `key` from the prompt's own strings (or the application's, which win), else `defaultText`.
    std::string localizedStringForKey(const std::string& key, const std::string& defaultText) const;
    // Orientation changes: willRotate re-posts to the main thread, didRotate remembers the new
    // orientation and lays the visible alert out again.
    void willRotate();
    void didRotate();

private:
    struct Token {};

public:
    explicit RatePrompt(Token);

private:
    struct LookupSettings;
    struct LookupResult;

    void start();
    LookupSettings lookupSettings() const;
    void lookup(const LookupSettings& settings);
    void log(const std::string& line) const;
    std::string fillName(const std::string& text) const;
    // Writes the persisted state to the defaults file (not while a launch is being handled).
    void persist();

    uint64_t appStoreID_ = 0;
    uint64_t appStoreGenreID_ = 0;
    std::optional<std::string> appStoreCountry_;
    std::string applicationName_;
    std::string applicationVersion_;
    std::string applicationBundleID_;
    uint64_t usesUntilPrompt_ = 10;
    uint64_t eventsUntilPrompt_ = 10;
    float daysUntilPrompt_ = 10.0f;
    float usesPerWeekForPrompt_ = 0.0f;
    float remindPeriod_ = 1.0f;
    std::optional<std::string> messageTitle_;
    std::optional<std::string> message_;
    std::optional<std::string> updateMessage_;
    std::optional<std::string> cancelButtonLabel_;
    std::optional<std::string> remindButtonLabel_;
    std::optional<std::string> rateButtonLabel_;
    bool useAllAvailableLanguages_ = true;
    bool promptForNewVersionIfUserRated_ = false;
    bool onlyPromptIfLatestVersion_ = true;
    bool promptAtLaunch_ = true;
    bool verboseLogging_ = false;
    bool previewMode_ = false;
    std::optional<NSURL> ratingsURL_;
    std::weak_ptr<RatePromptDelegate> delegate_;

    std::optional<RatePromptAlert> visibleAlert_;
    int32_t previousOrientation_ = 0;
    bool checkingForPrompt_ = false;
    bool checkingForAppStoreID_ = false;
    bool inLaunch_ = false;   // applicationLaunched is running: its changes are written at its end
    std::string lookupHost_;
    std::string pageHost_;
    double lookupTimeout_ = 60.0;
};
