#pragma once
// RatePromptDelegate: how the rating prompt tells its delegate (by default the application's delegate)
// what the user chose. Every operation is optional: the defaults answer YES to the two questions and do
// nothing for the rest. All are called on the main thread.

#include "platform/foundation/NSError.h"

class RatePromptDelegate {
public:
    virtual ~RatePromptDelegate() = default;

    // A lookup started for a prompt or for the rating page failed, or the rating page cannot be opened.
    virtual void RatePromptCouldNotConnectToAppStore(const NSError& error) {}
    // At launch, when the version differs from the one of the last launch (also on the very first launch).
    virtual void RatePromptDidDetectAppUpdate() {}
    // After a successful lookup for a pending prompt; NO suppresses the alert.
    virtual bool RatePromptShouldPromptForRating() { return true; }
    virtual void RatePromptDidPromptForRating() {}
    // The rate button (after the rating is recorded).
    virtual void RatePromptUserDidAttemptToRateApp() {}
    // The cancel button (after the refusal is recorded).
    virtual void RatePromptUserDidDeclineToRateApp() {}
    // The remind button (after the reminder date is recorded).
    virtual void RatePromptUserDidRequestReminderToRateApp() {}
    // After RatePromptUserDidAttemptToRateApp; NO keeps the store closed.
    virtual bool RatePromptShouldOpenAppStore() { return true; }
    // After the rating page was handed to the system.
    virtual void RatePromptDidOpenAppStore() {}
};
