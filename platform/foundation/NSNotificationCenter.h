#pragma once
// NSNotificationCenter: observers register for a name and/or a sender; a post calls every matching
// observer synchronously on the posting thread, in the order they registered, before it returns.
// An observer removed during a post (by an earlier observer) is not called any more by that post; one
// added during a post is called from the next post on.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSNotification.h"

class NSOperationQueue;

// The handle of a block observer; the centre keeps it until it is removed.
class NSNotificationObserverToken {
public:
    NSNotificationObserverToken() = default;
    NSNotificationObserverToken(const NSNotificationObserverToken&) = delete;
    NSNotificationObserverToken& operator=(const NSNotificationObserverToken&) = delete;
};

class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;

    // The process's centre. Tests get a fresh one per case.
    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    NSNotificationCenter() = default;
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // An empty name matches every name; a null object matches every sender. With a queue, the block runs
    // as an operation of that queue and the post waits for it (inline when the poster is on that queue).
    std::shared_ptr<NSNotificationObserverToken> addObserverForName(const std::string& name, const void* object,
                                                                    const std::shared_ptr<NSOperationQueue>& queue,
                                                                    Block block);
    // An observer object with its handler (the platform's observer and selector). The same observer may
    // register several times.
    void addObserver(const void* observer, Block selector, const std::string& name, const void* object);

    // Removes every registration of the observer (an object, or a token's get()).
    void removeObserver(const void* observer);
    void removeObserver(const std::shared_ptr<NSNotificationObserverToken>& token) { removeObserver(token.get()); }
    // Removes the registrations that match all of: the observer (null: any observer), the name (empty:
    // any name) and the sender (null: any sender). A registration for every name is removed only by an
    // empty name, and one for every sender only by a null object.
    void removeObserver(const void* observer, const std::string& name, const void* object);

    // Whether a post of `name` (from any sender) would call anyone: a registration for that name or
    // for every name.
    bool hasObserversForName(const std::string& name) const;

    void postNotification(const NSNotification& notification);
    void postNotificationName(const std::string& name, const void* object = nullptr, Value::Dictionary userInfo = {});

private:
    struct Registration;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    std::vector<std::shared_ptr<NSNotificationObserverToken>> tokens_;
};
