#pragma once
// RouteReachabilitySource: reachability flags from the kernel's routing table over rtnetlink.
//  - A literal address is looked up as `ip route get` does (RTM_GETROUTE): a route makes it Reachable;
//    a local route (the address is the machine's own) adds IsLocalAddress; a route without a gateway
//    adds IsDirect. An unreachable, prohibited or black-hole route, or none, gives no flags.
//  - Without an address, the main table's default route decides, read the same way.
// WWAN is never reported: whatever the link, it reads as the platform's WiFi.
// Changes: a NETLINK_ROUTE socket subscribed to link, address and route changes, watched by the given
// run loop; each time it becomes readable, everything queued is read and `changed` runs once.
// Lookups may run on any thread; each opens a socket of its own.

#include "platform/system/SCNetworkReachability.h"

class RouteReachabilitySource final : public SCNetworkReachabilitySource {
public:
    std::optional<SCNetworkReachabilityFlags> flagsFor(const std::optional<SCNetworkReachabilityAddress>& address) override;
    std::shared_ptr<void> watchChanges(const std::shared_ptr<NSRunLoop>& loop, std::function<void()> changed) override;
};
