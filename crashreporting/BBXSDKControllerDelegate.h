#pragma once
// BBXSDKControllerDelegate: what the report controller tells the kit. Every operation is optional.

#include <memory>

class BBXCrashFile;
class BBXSDKController;
class BBXSettings;

class BBXSDKControllerDelegate {
public:
    virtual ~BBXSDKControllerDelegate() = default;
    // Settings are in force: read from the cache at start or freshly loaded. On the controller's queue.
    virtual void controllerDidLoadSettings(const std::shared_ptr<BBXSettings>& settings) {}
    // A record is about to be converted: the kit symbolicates it (on the context queue). On the
    // controller's queue.
    virtual void controllerWillProcessFile(BBXSDKController& controller, BBXCrashFile& file) {}
    // Whether the running processes go into crash reports from now on.
    virtual void controllerCollectProcesses(BBXSDKController& controller, bool collect) {}
    // The outbox is empty. On the main queue.
    virtual void controllerCompletedSubmissions(BBXSDKController& controller) {}
};
