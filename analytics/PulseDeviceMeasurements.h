#pragma once
// PulseDeviceMeasurements: the device facts a session keeps as texts in its parameters at its start
// (phase 0) and at every finish (phase 1): memory, the process's processor load, boot time, disk and
// battery; and the change tracking that marks slow-changing properties of a report as new, changed or
// unchanged by comparing salted digests kept in the persistent globals map.
//
// Runs on the agent's queue.

#include <cstdint>
#include <map>
#include <string>

class PulseDeviceMeasurements {
public:
    PulseDeviceMeasurements() = delete;

    // Writes the figures of the phase into `params` (".start" keys at 0, ".end" keys at 1; the others at
    // both). A memory figure that cannot be read is 0; a processor load that cannot be measured is -1.
    static void measure(int32_t phase, std::map<std::string, std::string>& params);

    // 0 for a key outside the seven tracked ones; 1 when the value is new or changed (its digest is then
    // stored); 2 when unchanged.
    static int8_t updateIfTrackedAndChangedPropertyValue(const std::string& value, const std::string& key);
};
