/*
 * Builds reachability targets and answers their flags and change notices through one process-wide
 * source. A literal address that is not unspecified becomes the target's address; anything else,
 * host names included, becomes an empty target meaning the default route. The source sits in a
 * locked slot, created on first use and dropped by the environment's reset. Scheduling asks the
 * source for a watch; while the target holds it, each change reaches changed(), which reads fresh
 * flags and calls the callback.
 */
#include "platform/system/SCNetworkReachability.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/RouteReachabilitySource.h"

namespace {

struct SourceSlot {
    std::mutex mutex;
    std::shared_ptr<SCNetworkReachabilitySource> source;
};

SourceSlot& sourceSlot()
{
    // Made on the heap and never deleted; the lambda runs once and registers the reset, after
    // which the next source() call makes a fresh RouteReachabilitySource.
    static SourceSlot* slot = [] {
        auto* made = new SourceSlot;
        Environment::registerReset("SCNetworkReachability.source", [made] {
            std::lock_guard lock(made->mutex);
            made->source.reset();
        });
        return made;
    }();
    return *slot;
}

bool isUnspecified(const SCNetworkReachabilityAddress& address)
{
    // Only the first four bytes count for IPv4; any other family checks all sixteen.
    const size_t length = address.family == AF_INET ? 4 : 16;
    for (size_t i = 0; i < length; ++i) {
        if (address.bytes[i] != 0) return false;
    }
    return true;
}

// The unspecified address stands for "the network at large": the default route, as a name does.
std::optional<SCNetworkReachabilityAddress> routeTarget(const SCNetworkReachabilityAddress& address)
{
    if (isUnspecified(address)) return std::nullopt;
    return address;
}

}  // namespace

std::shared_ptr<SCNetworkReachability> SCNetworkReachability::createWithName(std::string_view nodename)
{
    if (nodename.empty()) return nullptr;
    const std::string text(nodename);
    SCNetworkReachabilityAddress address;
    if (::inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET;
        return std::make_shared<SCNetworkReachability>(routeTarget(address));
    }
    if (::inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET6;
        return std::make_shared<SCNetworkReachability>(routeTarget(address));
    }
    // Text that is no literal address is never looked up and becomes the default-route target.
    return std::make_shared<SCNetworkReachability>(std::nullopt);
}

std::shared_ptr<SCNetworkReachability> SCNetworkReachability::createWithAddress(const sockaddr* address)
{
    if (!address) return nullptr;
    SCNetworkReachabilityAddress target;
    // Only the address bytes are copied; the port and other sockaddr fields are not kept.
    target.family = address->sa_family;
    if (address->sa_family == AF_INET) {
        std::memcpy(target.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
    } else if (address->sa_family == AF_INET6) {
        std::memcpy(target.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
    } else {
        return nullptr;
    }
    return std::make_shared<SCNetworkReachability>(routeTarget(target));
}

void SCNetworkReachability::setSource(std::shared_ptr<SCNetworkReachabilitySource> source)
{
    std::lock_guard lock(sourceSlot().mutex);
    sourceSlot().source = std::move(source);
}

std::shared_ptr<SCNetworkReachabilitySource> SCNetworkReachability::source()
{
    std::lock_guard lock(sourceSlot().mutex);
    if (!sourceSlot().source) sourceSlot().source = std::make_shared<RouteReachabilitySource>();
    return sourceSlot().source;
}

bool SCNetworkReachability::getFlags(SCNetworkReachabilityFlags* flags) const
{
    auto read = source()->flagsFor(address_);
    if (!read) return false;
    // A null pointer still reports whether the source could answer.
    if (flags) *flags = *read;
    return true;
}

bool SCNetworkReachability::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    return true;
}

bool SCNetworkReachability::scheduleWithRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string&)
{
    if (!loop) return false;
    {
        std::lock_guard lock(mutex_);
        // The lock is released while the source sets up the watch and taken again to store it.
        if (watch_) return false;
    }
    // The watch's callback holds the target only weakly, so it never keeps an unreferenced target
    // alive; a target not owned by a shared_ptr gets an empty weak pointer and hears nothing.
    std::weak_ptr<SCNetworkReachability> weak = weak_from_this();
    auto watch = source()->watchChanges(loop, [weak] {
        if (auto self = weak.lock()) self->changed();
    });
    if (!watch) return false;
    std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
    loop_ = loop;
    return true;
}

bool SCNetworkReachability::unscheduleFromRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string&)
{
    std::shared_ptr<void> watch;
    {
        std::lock_guard lock(mutex_);
        // A loop already destroyed locks to null and so never matches a live loop argument.
        if (!watch_ || loop_.lock() != loop) return false;
        watch = std::move(watch_);
        loop_.reset();
    }
    return true;   // the watch ends here, outside the lock
}

void SCNetworkReachability::changed()
{
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so the callback may call setCallback or
        // unscheduleFromRunLoop without deadlocking on mutex_.
        callback = callback_;
    }
    if (!callback) return;
    SCNetworkReachabilityFlags flags = 0;
    // When the source cannot tell, the callback still hears of the change, with flags 0.
    if (!getFlags(&flags)) flags = 0;
    callback(*this, flags);
}
