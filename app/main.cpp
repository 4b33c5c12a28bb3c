// The process entry: the platform's application main with AppDelegate as the application's delegate.
// On the desktop that main is the front end's: a window, or a script without one (--headless).

#include <memory>

#include "app/model/AppDelegate.h"
#include "platform/frontend/FrontendMain.h"

int main(int argc, char* argv[])
{
    return FrontendApplicationMain(argc, argv, [] { return std::make_shared<AppDelegate>(); });
}
