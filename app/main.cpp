// The process entry: the platform's application main with AppDelegate as the application's delegate
// and the screens from the main storyboard. On the desktop that main is the front end's: a window, or a
// script without one (--headless).

#include <memory>

#include "app/model/AppDelegate.h"
#include "app/screens/MainStoryboard.h"
#include "platform/frontend/FrontendMain.h"
#include "widgets/UITextView+DisableCopyPaste.h"

int main(int argc, char* argv[])
{
    // No text view of the program can be edited, selected or copied from (the tips pages show their
    // texts in text views).
    DisableCopyPaste::install();
    return FrontendApplicationMain(argc, argv, [] {
        // Every launch, a restart's too, starts from a process's state: the storyboard is registered anew.
        MainStoryboard::registerStoryboard();
        return std::make_shared<AppDelegate>();
    });
}
