#pragma once
// SCNetworkReachability: whether a host could be reached over the network now, and word of every change.
// The flags come from a reachability source: by default the kernel's routing table (RouteReachability-
// Source.h); tests install a source of their own to set the flags and announce changes by hand.
//
// A target is a literal address or a host name. Names are never resolved (nothing here waits for a name
// server): a name, like the unspecified address 0.0.0.0, asks whether the machine has a default route.
//
// Ownership: the caller owns a target; a scheduled target is held only by its caller, and its callback
// stops when the last reference goes. Callbacks run on the thread of the run loop the target is
// scheduled on. getFlags may be called on any thread.

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class NSRunLoop;

using SCNetworkReachabilityFlags = uint32_t;

enum : SCNetworkReachabilityFlags {
    kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kSCNetworkReachabilityFlagsReachable = 1u << 1,
    kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3,
    kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4,
    kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5,
    kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16,
    kSCNetworkReachabilityFlagsIsDirect = 1u << 17,
    kSCNetworkReachabilityFlagsIsWWAN = 1u << 18,
};

// An IPv4 or IPv6 address in network byte order (IPv4 in the first four bytes).
struct SCNetworkReachabilityAddress {
    int family = AF_INET;
    std::array<uint8_t, 16> bytes{};

    friend bool operator==(const SCNetworkReachabilityAddress&, const SCNetworkReachabilityAddress&) = default;
};

// Where the flags come from.
class SCNetworkReachabilitySource {
public:
    virtual ~SCNetworkReachabilitySource() = default;
    // The flags for a literal address, or, without one, for the default route; empty when they cannot be
    // read.
    virtual std::optional<SCNetworkReachabilityFlags> flagsFor(const std::optional<SCNetworkReachabilityAddress>& address) = 0;
    // Calls `changed` on `loop`'s thread once after each burst of network changes, for as long as the
    // returned watch is held; null when changes cannot be watched.
    virtual std::shared_ptr<void> watchChanges(const std::shared_ptr<NSRunLoop>& loop, std::function<void()> changed) = 0;
};

class SCNetworkReachability : public std::enable_shared_from_this<SCNetworkReachability> {
public:
    using Callback = std::function<void(SCNetworkReachability& target, SCNetworkReachabilityFlags flags)>;

    // A target for a host name or a literal address text; null for an empty name.
    static std::shared_ptr<SCNetworkReachability> createWithName(std::string_view nodename);
    // A target for a socket address (AF_INET or AF_INET6); null for another family or a null address.
    static std::shared_ptr<SCNetworkReachability> createWithAddress(const sockaddr* address);

    // The process's source; the routing table unless a test set another. Environment::resetAll() puts
    // the routing table back.
    static void setSource(std::shared_ptr<SCNetworkReachabilitySource> source);
    static std::shared_ptr<SCNetworkReachabilitySource> source();

    // The current flags; false when the source cannot tell.
    [[nodiscard]] bool getFlags(SCNetworkReachabilityFlags* flags) const;

    // The function told of changes (null: none). Always succeeds.
    bool setCallback(Callback callback);
    // Starts telling the callback, on `loop`'s thread, after every change of the network. The mode is
    // accepted for the platform's sake: changes arrive in the loop's common modes. One loop at a time;
    // false when the target is scheduled already or changes cannot be watched.
    [[nodiscard]] bool scheduleWithRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string& mode);
    // Stops it; false when the target was not scheduled on that loop.
    bool unscheduleFromRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string& mode);

    // Made by the create functions.
    explicit SCNetworkReachability(std::optional<SCNetworkReachabilityAddress> address) : address_(address) {}
    SCNetworkReachability(const SCNetworkReachability&) = delete;
    SCNetworkReachability& operator=(const SCNetworkReachability&) = delete;

private:
    void changed();

    const std::optional<SCNetworkReachabilityAddress> address_;   // empty: the default route
    mutable std::mutex mutex_;
    Callback callback_;
    std::weak_ptr<NSRunLoop> loop_;
    std::shared_ptr<void> watch_;
};
