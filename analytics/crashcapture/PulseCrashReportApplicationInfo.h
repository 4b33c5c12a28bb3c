#pragma once
// PulseCrashReportApplicationInfo: the application a report belongs to. Immutable, made by the report reader (PulseCrashReport).

#include <string>

class PulseCrashReportApplicationInfo {
public:
    PulseCrashReportApplicationInfo(std::string applicationIdentifier, std::string applicationVersion);

    const std::string& applicationIdentifier() const { return applicationIdentifier_; }
    const std::string& applicationVersion() const { return applicationVersion_; }

private:
    std::string applicationIdentifier_;
    std::string applicationVersion_;
};
