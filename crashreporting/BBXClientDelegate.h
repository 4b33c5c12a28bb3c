#pragma once
// BBXClientDelegate: what the agent's API clients ask about the application and the device. The kit
// answers (most answers come from its crash context). Called on the clients' queues, from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The application icon the configure request describes.
struct BBXAppIconDescription {
    std::string hash;
    bool prerendered = false;
    // Pixels.
    double width = 0;
    double height = 0;
    Value::Data png;
};

class BBXClientDelegate {
public:
    // Architecture name -> UUID text of each slice of an executable.
    using Slices = std::map<std::string, std::string>;

    virtual ~BBXClientDelegate() = default;

    virtual std::string APIKey() = 0;
    // The bundle identifier with "/" replaced by "_".
    virtual std::string bundleId() = 0;
    virtual std::string applicationName() = 0;
    // "0" and "0.0" when the bundle has none.
    virtual std::string bundleVersion() = 0;
    virtual std::string shortBundleVersion() = 0;
    // The running executable's slices, and those read from its file; empty when unknown.
    virtual std::optional<Slices> executableSlices() = 0;
    virtual std::optional<Slices> alternateExecutableSlices() = 0;
    // "0.0.0" when unknown.
    virtual std::string minimumSDKVersion() = 0;
    virtual std::string builtSDKVersion() = 0;
    // Bit flags: 2 jailbroken, 4 debugger attached, 32 libraries inserted.
    virtual uint32_t deviceState() = 0;
    // How the build was delivered: 0 unknown, 1 other, 3 signed for distribution, 4 store-encrypted.
    virtual int32_t deliveryMechanism() = 0;
    // The device and installation identifiers for the identification header; empty for none.
    virtual Value::Dictionary identificationDictionary() = 0;

    // The conversion events to send with the next settings request; empty when there are none.
    virtual std::optional<Value::Array> eventArray() { return std::nullopt; }
    // A settings request succeeded: the install event has been delivered.
    virtual void removeInstallEventKey() {}
    // The hash of the application icon's data; empty when the icon is unknown.
    virtual std::optional<std::string> iconDataHash() { return std::nullopt; }
    // The application icon; empty when it is unknown.
    virtual std::optional<BBXAppIconDescription> appIcon() { return std::nullopt; }
};
