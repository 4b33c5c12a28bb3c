#pragma once
// The platform's application main on the desktop: reads the front end's options (FrontendOptions.h),
// launches the application with the delegate that `makeDelegate` makes (called again for every launch,
// so it also registers what the application needs, such as its storyboard), and runs it in a window
// (WindowFrontend.h) or, with --headless, under a script (ScriptDriver.h).
//
// Like the platform's application main it does not return: when the application has ended it ends the
// process with the exit status: 0; 1 when a script command failed or the application raised; 2 for
// wrong options, an unreadable script, or when no window can be opened.

#include "platform/frontend/ApplicationHost.h"

[[noreturn]] int FrontendApplicationMain(int argc, char* argv[], ApplicationHost::MakeDelegate makeDelegate);
