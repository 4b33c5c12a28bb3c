/*
 * Runs the test-build update check on a private serial queue. checkForUpdate calls maybeGetUpdate,
 * which, when shouldGetUpdates allows, sends the client's GET. On success it stores an update
 * built from a reply with "url" and suspends checks; on failure checkFailed marks the controller
 * retrying and schedules a new attempt. The suspension and its timer are handled on the main
 * queue, while the update, settings and alert are guarded by mutex_. Every block holds only a weak
 * pointer, so a destroyed controller ends the chain silently.
 */
#include "crashreporting/BBXBetaController.h"

#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXSettings.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIApplication.h"

BBXBetaController::BBXBetaController() : queue_(dispatch_queue_create("com.blackbox.sdk.beta")) {}

BBXBetaController::~BBXBetaController()
{
    if (suspensionTimer_) suspensionTimer_->invalidate();
}

std::shared_ptr<BBXSettings> BBXBetaController::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void BBXBetaController::setSettings(std::shared_ptr<BBXSettings> settings)
{
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

std::shared_ptr<BBXBetaUpdate> BBXBetaController::update() const
{
    std::lock_guard lock(mutex_);
    return update_;
}

std::shared_ptr<UIAlertView> BBXBetaController::updateAlert() const
{
    std::lock_guard lock(mutex_);
    return updateAlert_;
}

Value::Dictionary BBXBetaController::appInfoDictionary() const { return NSBundle::mainBundle()->infoDictionary(); }

void BBXBetaController::checkForUpdate()
{
    std::weak_ptr<BBXBetaController> weak = weak_from_this();
    // The completion offers whatever update is then held, which may be one stored by an earlier
    // check when this reply had no "url".
    maybeGetUpdate([weak] {
        if (auto self = weak.lock()) self->didGetUpdate(self->update());
    });
}

void BBXBetaController::applicationWillEnterForeground() { checkForUpdate(); }

// A controller without settings never checks, so checks asked for before the first settings arrive
// are dropped, not queued.
bool BBXBetaController::shouldGetUpdates() const { return BBXBetaDistributionEnabled() && !checksSuspended_ && settings(); }

void BBXBetaController::maybeGetUpdate(std::function<void()> completion)
{
    // This test runs on the caller's thread, ahead of the queue, so a suspension starting in
    // between does not stop the queued block.
    if (!shouldGetUpdates()) return;
    std::weak_ptr<BBXBetaController> weak = weak_from_this();
    dispatch_async(queue_, [weak, completion] {
        auto self = weak.lock();
        // A check asked for while a retry is pending sends nothing; the retry's own call comes
        // after retrying_ is cleared.
        if (!self || self->retrying_) return;
        BBXDebugLog("[Blackbox] Loading beta update");
        auto client = self->betaClient();
        std::shared_ptr<BBXSettings> settings = self->settings();
        if (!client || !settings) return;
        client->getUpdateWithURL(settings->betaUpdateEndpoint(), [weak, completion](std::optional<Value::Dictionary> reply, std::optional<NSError> error) {
            auto self = weak.lock();
            if (!self) return;
            if (!reply || error) {
                self->checkFailed(completion);
                return;
            }
            // The client completes on a global queue, so handling returns to the controller's
            // serial queue.
            dispatch_async(self->queue_, [weak, completion, reply = std::move(*reply)] {
                auto self = weak.lock();
                if (!self) return;
                // The suspension takes effect later on the main queue, so a check asked for right
                // after this can still pass shouldGetUpdates.
                self->temporarilySuspendChecks();
                self->retrying_ = false;
                BBXDebugLog("[Blackbox] Beta update loaded");
                // A reply without "url" keeps the update already held; one with it replaces it
                // even when the entry is no usable URL, which didGetUpdate then skips.
                if (reply.count("url")) {
                    auto update = std::make_shared<BBXBetaUpdate>(reply);
                    std::lock_guard lock(self->mutex_);
                    self->update_ = std::move(update);
                }
                if (completion) completion();
            });
        });
    });
}

void BBXBetaController::checkFailed(std::function<void()> completion)
{
    BBXDebugLog("[Blackbox] Failed to load beta update");
    BBXDebugLog("[Blackbox] Beta update load scheduled (%lld)", kRetryInterval);
    // The flag is set synchronously through the serial queue, so it is in place before any block
    // queued after this call runs.
    dispatch_sync(queue_, [this] { retrying_ = true; });
    std::weak_ptr<BBXBetaController> weak = weak_from_this();
    // Example: kRetryInterval 900 times NSEC_PER_SEC nanoseconds schedules the retry fifteen
    // minutes after the failure.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, kRetryInterval * int64_t(NSEC_PER_SEC)), queue_, [weak, completion] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared first so the retry passes the retrying_ test; a retry that fails again goes
        // through checkFailed once more.
        self->retrying_ = false;
        self->maybeGetUpdate(completion);
    });
}

void BBXBetaController::temporarilySuspendChecks()
{
    std::weak_ptr<BBXBetaController> weak = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<BBXSettings> settings = self->settings();
        if (!settings) return;
        // Any earlier timer is invalidated, so each successful check restarts the full suspension.
        self->checksSuspended_ = true;
        if (self->suspensionTimer_) self->suspensionTimer_->invalidate();
        // The timer fires once (false: not repeating) and calls allowChecks on the main queue,
        // where suspensionTimer_ lives.
        self->suspensionTimer_ = NSTimer::scheduledTimerWithTimeInterval(double(settings->betaUpdateSuspendDurationSecs()), false, [weak](NSTimer&) {
            if (auto controller = weak.lock()) controller->allowChecks();
        });
    });
}

void BBXBetaController::allowChecks()
{
    checksSuspended_ = false;
    if (suspensionTimer_) suspensionTimer_->invalidate();
    suspensionTimer_.reset();
}

void BBXBetaController::didGetUpdate(const std::shared_ptr<BBXBetaUpdate>& update)
{
    if (!update || !update->url()) return;
    std::weak_ptr<BBXBetaController> weak = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weak, update] {
        auto self = weak.lock();
        if (!self) return;
        // Example: a message of "A new version of App is available for testing." and version "1.2"
        // gives that text, a newline and "1.2"; without a version the second line reads "(null)".
        const std::string message = update->promptMessage() + "\n" + update->version().value_or("(null)");
        auto alert = std::make_shared<UIAlertView>(update->promptTitle(), message, std::static_pointer_cast<UIAlertViewDelegate>(self),
                                                   update->cancelLabel(), std::vector<std::string>{update->installLabel()});
        {
            std::lock_guard lock(self->mutex_);
            // Stored before show so the click handler can match the alert it is given.
            self->updateAlert_ = alert;
        }
        alert->show();
    });
}

void BBXBetaController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    std::shared_ptr<BBXBetaUpdate> update;
    {
        std::lock_guard lock(mutex_);
        // Clicks from any alert other than the one last shown are ignored, as is a click after it
        // was cleared.
        if (!updateAlert_ || alertView != updateAlert_.get()) return;
        update = update_;
        // Cancel forgets the update, so a later check offers nothing until a reply brings a new
        // one; install keeps it.
        if (buttonIndex == alertView->cancelButtonIndex()) update_.reset();
        updateAlert_.reset();
    }
    if (buttonIndex == alertView->cancelButtonIndex() || !update || !update->url()) return;
    if (std::shared_ptr<UIApplication> application = BBXSharedApplication()) (void)application->openURL(update->url()->absoluteString());
}
