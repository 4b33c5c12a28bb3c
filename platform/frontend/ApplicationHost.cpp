#include "platform/frontend/ApplicationHost.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/WriteGathering.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

ApplicationHost::ApplicationHost(MakeDelegate makeDelegate) : makeDelegate_(std::move(makeDelegate)) {}

bool ApplicationHost::launch(const Value::Dictionary& options)
{
    // The launch's steps keep several marks in the standard defaults and rewrite the notification list
    // in turn: one write of each file for them all, at the launch's end.
    WriteGathering launch;
    auto delegate = makeDelegate_ ? makeDelegate_() : nullptr;
    const bool result = UIApplication::sharedApplication()->launch(std::move(delegate), options);
    // What the launch left on the main queue runs before anything else reaches the application (the
    // rating prompt counts the launch there, once the delegate's settings are in force): it belongs to
    // the launch, and so do its writes.
    NSRunLoop::mainRunLoop()->runFor(0);
    return result;
}

bool ApplicationHost::restart(const std::function<void()>& afterReset)
{
    auto application = UIApplication::sharedApplication();
    if (!application->isTerminated()) application->terminate();
    application.reset();
    // The ended process's windows leave the screen, even if something still holds them.
    for (UIWindow* window : UIWindow::windows()) window->setHidden(true);
    Environment::resetAll();
    if (afterReset) afterReset();
    return launch();
}

std::shared_ptr<UIApplication> ApplicationHost::application() const { return UIApplication::sharedApplication(); }
