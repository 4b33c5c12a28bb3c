/*
 * Wraps one platform reachability target under a key string and turns its flags into the
 * three-value status. The factories build the target from a host name or an IPv4 address and key
 * it by the name, by the dotted address or by a fixed key. pulseNetworkStatusForFlags treats the
 * local-WiFi key in its own way. Starting the notifier registers a callback that holds the target
 * only weakly and schedules it on the calling thread's run loop, and the destructor unschedules
 * it.
 */
#include "analytics/PulseReachability.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"

namespace {

std::shared_ptr<PulseReachability> targetForAddress(in_addr_t address, std::string key)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = address;
    // The sockaddr_in is passed as the generic sockaddr the platform call takes. Its port stays
    // zero from the value-initialization.
    auto reference = SCNetworkReachability::createWithAddress(reinterpret_cast<const sockaddr*>(&socketAddress));
    if (!reference) return nullptr;
    return std::make_shared<PulseReachability>(std::move(reference), std::move(key));
}

}  // namespace

std::shared_ptr<PulseReachability> PulseReachability::pulseReachabilityWithHostName(std::string_view hostName)
{
    auto reference = SCNetworkReachability::createWithName(hostName);
    if (!reference) return nullptr;
    return std::make_shared<PulseReachability>(std::move(reference), std::string(hostName));
}

std::shared_ptr<PulseReachability> PulseReachability::pulseReachabilityWithAddress(const sockaddr_in* address)
{
    if (!address) return nullptr;
    return targetForAddress(address->sin_addr.s_addr, pulseMakeAddressKey(address->sin_addr.s_addr));
}

std::shared_ptr<PulseReachability> PulseReachability::pulseReachabilityForInternetConnection()
{
    return targetForAddress(htonl(INADDR_ANY), kInternetConnectionKey);
}

std::shared_ptr<PulseReachability> PulseReachability::pulseReachabilityForLocalWiFi()
{
    return targetForAddress(htonl(0xA9FE0000u), kLocalWiFiConnectionKey);   // 169.254.0.0
}

std::string PulseReachability::pulseMakeAddressKey(in_addr_t address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address, 4);
    return NSString::format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

PulseReachability::PulseReachability(std::shared_ptr<SCNetworkReachability> reference, std::string key)
    : reference_(std::move(reference)), key_(std::move(key))
{
}

PulseReachability::~PulseReachability() { pulseStopNotifier(); }

std::string PulseReachability::key() const
{
    std::lock_guard lock(mutex_);
    return key_;
}

bool PulseReachability::pulseStartNotifier()
{
    // The capture is weak, so the callback never keeps the target alive and a late callback posts
    // nothing. weak_from_this is non-empty only when a shared_ptr owns the target, as the
    // factories arrange.
    std::weak_ptr<PulseReachability> weak = weak_from_this();
    (void)reference_->setCallback([weak](SCNetworkReachability&, SCNetworkReachabilityFlags) {
        if (auto self = weak.lock()) {
            NSNotificationCenter::defaultCenter()->postNotificationName(PulseReachabilityChangedNotification, self.get());
        }
    });
    return reference_->scheduleWithRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
}

void PulseReachability::pulseStopNotifier()
{
    (void)reference_->unscheduleFromRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
}

int32_t PulseReachability::pulseNetworkStatusForFlags(SCNetworkReachabilityFlags flags) const
{
    if (!(flags & kSCNetworkReachabilityFlagsReachable)) return PulseNotReachable;
    // For the local-WiFi target only a direct route counts, and it never reports WWAN.
    if (key() == kLocalWiFiConnectionKey) {
        return (flags & kSCNetworkReachabilityFlagsIsDirect) ? PulseReachableViaWiFi : PulseNotReachable;
    }
    if (flags & kSCNetworkReachabilityFlagsIsWWAN) return PulseReachableViaWWAN;
    // Example: Reachable | ConnectionRequired | ConnectionOnTraffic is neither WWAN nor transient.
    // Its rest is ConnectionRequired | ConnectionOnTraffic, so it counts as WiFi. Reachable |
    // InterventionRequired alone leaves a rest without ConnectionRequired and is not reachable.
    const SCNetworkReachabilityFlags rest = flags & ~(kSCNetworkReachabilityFlagsReachable |
                                                      kSCNetworkReachabilityFlagsIsLocalAddress |
                                                      kSCNetworkReachabilityFlagsIsDirect);
    // Exactly transient plus connection-required, with nothing else beyond the removed bits,
    // counts as not reachable. Any other transient connection counts as WiFi.
    if (rest == (kSCNetworkReachabilityFlagsTransientConnection | kSCNetworkReachabilityFlagsConnectionRequired))
        return PulseNotReachable;
    if (flags & kSCNetworkReachabilityFlagsTransientConnection) return PulseReachableViaWiFi;
    if (rest == 0) return PulseReachableViaWiFi;
    return (flags & kSCNetworkReachabilityFlagsConnectionRequired) ? PulseReachableViaWiFi : PulseNotReachable;
}

int32_t PulseReachability::pulseCurrentReachabilityStatus() const
{
    SCNetworkReachabilityFlags flags = 0;
    // A failed read of the flags reports not reachable rather than an error.
    if (!reference_->getFlags(&flags)) return PulseNotReachable;
    return pulseNetworkStatusForFlags(flags);
}

bool PulseReachability::isPulseConnectionRequired() const
{
    return pulseReachabilityFlags() & kSCNetworkReachabilityFlagsConnectionRequired;
}

bool PulseReachability::isPulseConnectionOnDemand() const
{
    const SCNetworkReachabilityFlags flags = pulseReachabilityFlags();
    // Both conditions must hold: a connection is required, and traffic or a demand would set it
    // up.
    return (flags & kSCNetworkReachabilityFlagsConnectionRequired) &&
           (flags & (kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsConnectionOnDemand));
}

bool PulseReachability::isPulseUserInterventionRequired() const
{
    const SCNetworkReachabilityFlags flags = pulseReachabilityFlags();
    return (flags & kSCNetworkReachabilityFlagsConnectionRequired) && (flags & kSCNetworkReachabilityFlagsInterventionRequired);
}

SCNetworkReachabilityFlags PulseReachability::pulseReachabilityFlags() const
{
    SCNetworkReachabilityFlags flags = 0;
    if (!reference_->getFlags(&flags)) return 0;
    return flags;
}
