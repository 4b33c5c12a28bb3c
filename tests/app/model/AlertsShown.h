#pragma once
// The alerts a model operation has put on screen, for the model's tests: the main run loop turns once
// (they are shown on its next turn), each is read as "title: message" and answered with its first
// button, and the dismissal runs out.

#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIAlertView.h"

inline std::vector<std::string> alertsShown()
{
    NSRunLoop::mainRunLoop()->runFor(0.1);
    std::vector<std::string> told;
    for (const auto& alert : UIAlertView::visibleAlertViews()) {
        told.push_back(alert->title() + ": " + alert->message());
        alert->dismissWithClickedButtonIndex(0, false);
    }
    NSRunLoop::mainRunLoop()->runFor(0.5);
    return told;
}
