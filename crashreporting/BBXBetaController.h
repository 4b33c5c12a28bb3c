#pragma once
// BBXBetaController: checks for a newer test build after the settings have loaded and whenever the
// application returns to the foreground, and offers it in an alert whose install button opens the
// build's install page.
//
// Only while beta distribution is enabled, settings are present and checks are not suspended. A
// successful check suspends further checks for the settings' suspension time (a main-queue timer); a
// failed one (no endpoint, transport error, unsuccessful reply, reply that is no dictionary) retries once
// after kRetryInterval seconds, and checks asked for meanwhile send nothing.
//
// Threads: checks start and the held update changes on the controller's serial queue; the suspension, its
// timer and the alert live on the main queue. The operations may be called from any thread. Made with
// std::make_shared.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "crashreporting/BBXBetaClient.h"
#include "crashreporting/BBXBetaUpdate.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/UIAlertView.h"

class BBXSettings;
class NSTimer;

class BBXBetaController : public UIAlertViewDelegate, public std::enable_shared_from_this<BBXBetaController> {
public:
    // Seconds between a failed check and its retry.
    static constexpr int64_t kRetryInterval = 900;

    BBXBetaController();
    ~BBXBetaController() override;

    // Not retained: the kit owns the client.
    std::shared_ptr<BBXBetaClient> betaClient() const { return betaClient_.lock(); }
    void setBetaClient(const std::shared_ptr<BBXBetaClient>& client) { betaClient_ = client; }
    // Null until the kit hands over the first settings.
    std::shared_ptr<BBXSettings> settings() const;
    void setSettings(std::shared_ptr<BBXSettings> settings);

    // Checks now (when allowed) and offers the update the controller then holds.
    void checkForUpdate();
    // The same, when the application returns to the foreground.
    void applicationWillEnterForeground();
    // Checks when allowed; `completion` (may be empty) runs on the controller's queue after a successful
    // check, or after the successful retry of a failed one.
    void maybeGetUpdate(std::function<void()> completion);
    // Beta distribution enabled, checks not suspended, settings present.
    bool shouldGetUpdates() const;
    // Suspends checks for the settings' suspension time (on the main queue).
    void temporarilySuspendChecks();
    // Ends the suspension.
    void allowChecks();
    // Shows the update's prompt on the main queue when it has an install page.
    void didGetUpdate(const std::shared_ptr<BBXBetaUpdate>& update);
    // The prompt's buttons: install opens the install page, cancel forgets the update.
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;

    Value::Dictionary appInfoDictionary() const;

    // The update last received; null when none (or the tester cancelled it).
    std::shared_ptr<BBXBetaUpdate> update() const;
    bool checksSuspended() const { return checksSuspended_.load(); }
    // A failed check waits for its retry.
    bool isRetrying() const { return retrying_.load(); }
    // The prompt on screen; null when none. Main queue.
    std::shared_ptr<UIAlertView> updateAlert() const;
    const dispatch_queue_t& queue() const { return queue_; }

private:
    void checkFailed(std::function<void()> completion);

    std::weak_ptr<BBXBetaClient> betaClient_;
    mutable std::mutex mutex_;
    std::shared_ptr<BBXBetaUpdate> update_;
    std::shared_ptr<BBXSettings> settings_;
    std::shared_ptr<NSTimer> suspensionTimer_;   // main queue
    std::atomic<bool> checksSuspended_ { false };
    std::atomic<bool> retrying_ { false };   // written on the queue
    dispatch_queue_t queue_;
    std::shared_ptr<UIAlertView> updateAlert_;   // main queue
};
