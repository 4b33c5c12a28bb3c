#pragma once
// Starts the application as the system does for a front end: makes its delegate, launches the shared
// application with it, and can end it and start it again on the same data folder (what a person does
// by killing the application and opening it again).
//
// Main thread only.

#include <functional>
#include <memory>

#include "platform/foundation/Value.h"

class UIApplication;
class UIApplicationDelegate;

class ApplicationHost {
public:
    // Called before every launch: registers what the application needs (its storyboard) and answers
    // its delegate.
    using MakeDelegate = std::function<std::shared_ptr<UIApplicationDelegate>()>;

    explicit ApplicationHost(MakeDelegate makeDelegate);
    ApplicationHost(const ApplicationHost&) = delete;
    ApplicationHost& operator=(const ApplicationHost&) = delete;

    // Launches the shared application with a new delegate and runs what the launch left on the main
    // queue; answers the delegate's answer.
    bool launch(const Value::Dictionary& options = {});
    // Terminates the application, ends every shared instance of the process (Environment::resetAll:
    // files written, databases closed, loops and queues fresh; the clock and the data folder stay),
    // runs `afterReset` (a front end puts back its settings there), and launches again.
    bool restart(const std::function<void()>& afterReset = {});

    std::shared_ptr<UIApplication> application() const;

private:
    MakeDelegate makeDelegate_;
};
