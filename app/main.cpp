// The process entry: the platform's application main with AppDelegate as the application's delegate
// and the screens from the main storyboard. On the desktop that main is the front end's: a window, or a
// script without one (--headless).

#include <cstdlib>
#include <memory>
#include <string>

#include "app/model/AppDelegate.h"
#include "app/screens/MainStoryboard.h"
#include "platform/frontend/FrontendMain.h"
#include "platform/ui/UIApplication.h"
#include "social/SNSdk.h"
#include "widgets/UITextView+DisableCopyPaste.h"

namespace {

// TREVANOLIX_SN_APP_INSTALLED=1: the social network's own application counts as installed. It takes the
// authorization URL the program hands it and does nothing more; whoever runs the program answers for it
// (a script's open-url with the login callback).
void installSocialNetworkApplication()
{
    const char* installed = std::getenv("TREVANOLIX_SN_APP_INSTALLED");
    if (!installed || std::string(installed) != "1") return;
    const std::string url = SNSdk::NativeAuthorizeURL;
    UIApplication::registerURLHandler(url.substr(0, url.find(':')), [](const std::string&) { return true; });
}

}  // namespace

int main(int argc, char* argv[])
{
    // No text view of the program can be edited, selected or copied from (the tips pages show their
    // texts in text views).
    DisableCopyPaste::install();
    return FrontendApplicationMain(argc, argv, [] {
        // Every launch, a restart's too, starts from a process's state: the storyboard is registered anew.
        MainStoryboard::registerStoryboard();
        installSocialNetworkApplication();
        return std::make_shared<AppDelegate>();
    });
}
