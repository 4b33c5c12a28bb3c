#include "crashreporting/BBXSDKController.h"

#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr const char* kQueueLabel = "com.blackbox.sdk.controller";
constexpr const char* kDataFolderName = "com.blackbox.sdk.data";

}  // namespace

BBXSDKController::BBXSDKController() : queue_(dispatch_queue_create(kQueueLabel, DISPATCH_QUEUE_SERIAL)) {}

std::shared_ptr<BBXSettings> BBXSDKController::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void BBXSDKController::setSettings(std::shared_ptr<BBXSettings> settings)
{
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

bool BBXSDKController::retrying() const
{
    bool pending = false;
    dispatch_sync(queue_, [&] { pending = retrying_; });
    return pending;
}

std::filesystem::path BBXSDKController::rootPath() const { return Environment::cachesFolder() / kDataFolderName; }

const std::filesystem::path& BBXSDKController::cachePath()
{
    std::lock_guard lock(mutex_);
    if (!cachePath_) cachePath_ = rootPath() / BBXApplicationBundleIdentifier();
    return *cachePath_;
}

std::string BBXSDKController::settingsEndpoint() const
{
    return BBXSettingsEndpointOverride(NSBundle::mainBundle()->infoDictionary()).value_or(kDefaultSettingsEndpoint);
}

std::filesystem::path BBXSDKController::settingsCachePath()
{
    return cachePath() / Digest::sha1Hex(settingsEndpoint()) / "settings.plist";
}

bool BBXSDKController::isFirstLaunchForThisBuild() const
{
    auto client = settingsClient();
    std::optional<std::string> stored = NSUserDefaults::standardUserDefaults()->stringForKey(kBuildInstanceDefaultsKey);
    return !client || stored != client->instanceIdentifier();
}

bool BBXSDKController::shouldLoadSettings()
{
    std::shared_ptr<BBXSettings> current = settings();
    return !current || BBXDebugModeEnabled() || current->isOutdated() || !hostCanCacheSettings() || isFirstLaunchForThisBuild();
}

void BBXSDKController::loadSettings(std::function<void()> completion)
{
    dispatch_async(queue_, [self = shared_from_this(), completion = std::move(completion)] {
        if (self->retrying_) return;
        auto client = self->settingsClient();
        if (!client) return;
        BBXDebugLog("[Blackbox] Loading settings");
        std::weak_ptr<BBXSettingsClient> weakClient = client;
        client->loadSettingsWithCompletion(
            [self, weakClient, completion](std::optional<Value::Dictionary> settings, std::optional<NSError> error) {
                if (settings && !error) {
                    auto client = weakClient.lock();
                    self->settingsLoaded(*settings, client ? client->instanceIdentifier() : std::string(), completion);
                } else {
                    self->settingsFailed(completion);
                }
            });
    });
}

void BBXSDKController::settingsLoaded(const Value::Dictionary& settings, const std::string& instance,
                                      std::function<void()> completion)
{
    dispatch_async(dispatch_get_main_queue(), [instance] {
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value(instance), kBuildInstanceDefaultsKey);
        (void)defaults->synchronize();
    });
    dispatch_async(queue_, [self = shared_from_this(), settings, completion] {
        self->retrying_ = false;
        const std::filesystem::path path = self->settingsCachePath();
        if (!NSFileManager::defaultManager()->createDirectoryAtPath(path.parent_path(), true)) return;
        if (!BBXSettings::writeSettings(settings, path)) {
            BBXDebugLog("[Blackbox] Could not cache settings to disk");
            return;
        }
        self->setSettings(BBXSettings::settingsWithCachePath(path));
        BBXDebugLog("[Blackbox] Settings loaded");
        if (completion) completion();
    });
}

void BBXSDKController::settingsFailed(std::function<void()> completion)
{
    BBXDebugLog("[Blackbox] Failed to load settings");
    BBXDebugLog("[Blackbox] Settings load scheduled (%lld)", kSettingsRetryDelay);
    // The retry is scheduled in the same step that marks it pending, so whoever sees it pending also
    // finds it scheduled.
    dispatch_sync(queue_, [self = shared_from_this(), &completion] {
        self->retrying_ = true;
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, kSettingsRetryDelay * NSEC_PER_SEC), self->queue_,
                       [self, completion] {
                           self->retrying_ = false;
                           self->loadSettings(completion);
                       });
    });
}

void BBXSDKController::didLoadSettings(const std::shared_ptr<BBXSettings>& settings)
{
    if (auto delegate = delegate_.lock()) delegate->controllerDidLoadSettings(settings);
}
