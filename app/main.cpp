// The process entry: the platform's application main with AppDelegate as the application's delegate
// and the screens from the main storyboard. On the desktop that main is the front end's: a window, or a
// script without one (--headless).

#include <memory>

#include "app/model/AppDelegate.h"
#include "app/screens/MainStoryboard.h"
#include "platform/frontend/FrontendMain.h"

int main(int argc, char* argv[])
{
    return FrontendApplicationMain(argc, argv, [] {
        // Every launch, a restart's too, starts from a process's state: the storyboard is registered anew.
        MainStoryboard::registerStoryboard();
        return std::make_shared<AppDelegate>();
    });
}
