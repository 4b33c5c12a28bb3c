#pragma once
// PulseAutoIncrement: the per-kind counters that number a session's entries (kind 1 error ids, kind 2
// event log ids). The facade forgets them whenever it sets up a new session, so ids start again at 1.
// One shared instance (dropped by Environment::resetAll()); safe on any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class PulseAutoIncrement {
public:
    static constexpr int32_t kErrorIds = 1;
    static constexpr int32_t kEventLogIds = 2;

    static std::shared_ptr<PulseAutoIncrement> instance();

    // The kind's last value plus 1 (1 for a kind not used yet), remembered.
    int32_t nextCountFor(int32_t kind);
    void resetAll();

private:
    std::mutex mutex_;
    std::map<int32_t, int32_t> counters_;
};
