#include "platform/frontend/ApplicationHost.h"

#include "platform/foundation/Environment.h"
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
    return UIApplication::sharedApplication()->launch(std::move(delegate), options);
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
