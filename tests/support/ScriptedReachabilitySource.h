#pragma once
// A reachability source whose flags the test sets and whose changes it announces by hand
// (SCNetworkReachability::setSource). Header only: programs that use it link the system stand-in.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/system/SCNetworkReachability.h"

class ScriptedReachabilitySource : public SCNetworkReachabilitySource {
public:
    std::optional<SCNetworkReachabilityFlags> flagsFor(const std::optional<SCNetworkReachabilityAddress>& address) override
    {
        asked.push_back(address);
        return flags;
    }
    std::shared_ptr<void> watchChanges(const std::shared_ptr<NSRunLoop>& loop, std::function<void()> changed) override
    {
        auto watch = std::make_shared<std::function<void()>>(std::move(changed));
        watches.push_back({loop, watch});
        return watch;
    }
    // Posts one change to every loop that still watches; it arrives when the loop runs.
    void announce()
    {
        for (auto& [loop, watch] : watches) {
            std::weak_ptr<std::function<void()>> weak = watch;
            loop->performBlock([weak] {
                if (auto alive = weak.lock()) (*alive)();
            });
        }
    }

    // Empty: the flags cannot be read.
    std::optional<SCNetworkReachabilityFlags> flags = kSCNetworkReachabilityFlagsReachable;
    std::vector<std::optional<SCNetworkReachabilityAddress>> asked;
    std::vector<std::pair<std::shared_ptr<NSRunLoop>, std::weak_ptr<std::function<void()>>>> watches;
};
