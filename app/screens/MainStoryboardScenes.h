#pragma once
// The pieces of the storyboard "Main" (MainStoryboard.h): each screen's scene registration lives in a
// file of its own, with a few helpers the scenes share. Internal to app/screens.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIViewController.h"

class UIStoryboard;

namespace MainStoryboardScenes {

// The scene size below the navigation bar of the 320 x 568 point screen.
inline constexpr CGFloat kSceneWidth = 320;
inline constexpr CGFloat kSceneHeight = 504;
// Texts too long for their labels in a language are drawn smaller, down to this scale of their font.
inline constexpr CGFloat kSmallestTextScale = 0.7;

void registerListScenes(UIStoryboard& storyboard);       // the navigation controller and the list
void registerTrainingScene(UIStoryboard& storyboard);    // the workout screen
void registerTipsScenes(UIStoryboard& storyboard);       // the tips host, its pages and the initial test
// The screens that follow the workout and the list's row buttons: congratulations, statistics,
// settings and reminders (MainStoryboardLater.cpp).
void registerLaterScenes(UIStoryboard& storyboard);

// A scene's root view: the scene's size, following its container's size.
std::shared_ptr<UIView> makeRootView();

// A custom button with a title in the system font of `fontSize` (white unless changed), made smaller
// to fit the button when it is too long.
std::shared_ptr<UIButton> makeTextButton(CGRect frame, const std::string& title, CGFloat fontSize);
// A custom button showing the bundle image.
std::shared_ptr<UIButton> makeImageButton(CGRect frame, const std::string& imageName);
// The workout's pill under the ring: a text button outlined in white with round ends.
std::shared_ptr<UIButton> makeOutlinedButton(CGRect frame);
// The workout's OK button: the outlined pill with the check mark, its title (none at first) beside it.
std::shared_ptr<UIButton> makeCheckButton(CGRect frame);

// Wires the control's events to an action of the controller, as a storyboard connection does. The
// control does not keep the controller alive.
template <class Controller>
void wire(const std::shared_ptr<UIControl>& control, Controller& controller, void (Controller::*action)(UIControl*),
          UIControlEvents events = UIControlEventTouchUpInside)
{
    std::weak_ptr<Controller> weak = std::static_pointer_cast<Controller>(controller.sharedController());
    control->addTarget(
        [weak, action](UIControl* sender) {
            if (auto strong = weak.lock()) ((*strong).*action)(sender);
        },
        events);
}

// Wires the control to perform a segue of the controller's scene (asking shouldPerformSegue first).
void wireSegue(const std::shared_ptr<UIControl>& control, UIViewController& controller, const std::string& identifier);

}  // namespace MainStoryboardScenes
