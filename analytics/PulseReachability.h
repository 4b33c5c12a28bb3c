#pragma once
// PulseReachability: one reachability target of the analytics agent and the status its flags give:
// 0 not reachable, 1 reachable over WiFi, 2 reachable over WWAN. While its notifier runs, every change of
// the network posts PulseReachabilityChangedNotification with the target as object, on the thread of the
// run loop that started the notifier.
//
// Ownership: whoever made the target owns it; the notifier stops when the target goes. Status queries
// may run on any thread.

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/system/SCNetworkReachability.h"

inline constexpr const char* PulseReachabilityChangedNotification = "PulseReachabilityChangedNotification";

enum PulseNetworkReachabilityStatus : int32_t {
    PulseNotReachable = 0,
    PulseReachableViaWiFi = 1,
    PulseReachableViaWWAN = 2,
};

class PulseReachability : public std::enable_shared_from_this<PulseReachability> {
public:
    static constexpr const char* kInternetConnectionKey = "InternetConnection";
    static constexpr const char* kLocalWiFiConnectionKey = "LocalWiFiConnection";

    // Null when the platform cannot make the target.
    static std::shared_ptr<PulseReachability> pulseReachabilityWithHostName(std::string_view hostName);
    static std::shared_ptr<PulseReachability> pulseReachabilityWithAddress(const sockaddr_in* address);
    // 0.0.0.0, keyed "InternetConnection"; 169.254.0.0, keyed "LocalWiFiConnection".
    static std::shared_ptr<PulseReachability> pulseReachabilityForInternetConnection();
    static std::shared_ptr<PulseReachability> pulseReachabilityForLocalWiFi();
    // The four bytes of an IPv4 address (network order) as "%d.%d.%d.%d".
    static std::string pulseMakeAddressKey(in_addr_t address);

    // Takes the platform target; use the factories.
    PulseReachability(std::shared_ptr<SCNetworkReachability> reference, std::string key);
    ~PulseReachability();
    PulseReachability(const PulseReachability&) = delete;
    PulseReachability& operator=(const PulseReachability&) = delete;

    std::string key() const;

    // Starts posting changes from the current thread's run loop; false when that cannot be done.
    [[nodiscard]] bool pulseStartNotifier();
    void pulseStopNotifier();

    // The status the flags give (see the rule in the source).
    int32_t pulseNetworkStatusForFlags(SCNetworkReachabilityFlags flags) const;
    // The status of the current flags; 0 when they cannot be read.
    int32_t pulseCurrentReachabilityStatus() const;
    bool isPulseReachable() const { return pulseCurrentReachabilityStatus() != PulseNotReachable; }
    bool isPulseReachableViaWWAN() const { return pulseCurrentReachabilityStatus() == PulseReachableViaWWAN; }
    bool isPulseReachableViaWiFi() const { return pulseCurrentReachabilityStatus() == PulseReachableViaWiFi; }
    bool isPulseConnectionRequired() const;
    bool isPulseConnectionOnDemand() const;
    bool isPulseUserInterventionRequired() const;
    // The current flags; 0 when they cannot be read.
    SCNetworkReachabilityFlags pulseReachabilityFlags() const;
    bool isPulseReachabilityEqual(const PulseReachability& other) const { return key() == other.key(); }

private:
    std::shared_ptr<SCNetworkReachability> reference_;
    mutable std::mutex mutex_;
    std::string key_;
};
