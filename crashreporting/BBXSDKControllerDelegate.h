#pragma once
// BBXSDKControllerDelegate: what the report controller tells the kit. Every operation is optional.

#include <memory>

class BBXSettings;

class BBXSDKControllerDelegate {
public:
    virtual ~BBXSDKControllerDelegate() = default;
    // Settings are in force: read from the cache at start or freshly loaded. On the controller's queue.
    virtual void controllerDidLoadSettings(const std::shared_ptr<BBXSettings>& settings) {}
};
