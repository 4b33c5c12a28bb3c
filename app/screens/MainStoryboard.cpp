/*
 * Builds the storyboard "Main" by handing it to each group of scenes in turn and then naming the
 * initial scene. It also holds the helpers the scene builders share: a root view on the screen's
 * background, text, picture, outlined and check buttons, and a control that starts a segue.
 */
#include "app/screens/MainStoryboard.h"

#include "app/model/Utils.h"
#include "app/screens/MainStoryboardScenes.h"
#include "platform/graphics/CALayer.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIStoryboard.h"

namespace MainStoryboard {

std::shared_ptr<UIStoryboard> registerStoryboard()
{
    auto storyboard = UIStoryboard::registerStoryboard(Name);
    MainStoryboardScenes::registerListScenes(*storyboard);
    MainStoryboardScenes::registerTrainingScene(*storyboard);
    MainStoryboardScenes::registerTipsScenes(*storyboard);
    MainStoryboardScenes::registerLaterScenes(*storyboard);
    storyboard->setInitialSceneIdentifier("Navigation");
    return storyboard;
}

}  // namespace MainStoryboard

namespace MainStoryboardScenes {

std::shared_ptr<UIView> makeRootView()
{
    // Made at the scene's design size, then stretched with its superview through the resize mask.
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, kSceneWidth, kSceneHeight));
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    Utils::setBGColor(*view);
    return view;
}

std::shared_ptr<UIButton> makeTextButton(CGRect frame, const std::string& title, CGFloat fontSize)
{
    auto button = std::make_shared<UIButton>(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(fontSize));
    // Titles longer in other languages are drawn smaller rather than cut.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // kSmallestTextScale bounds how far a long title may shrink.
    button->titleLabel()->setMinimumScaleFactor(kSmallestTextScale);
    return button;
}

std::shared_ptr<UIButton> makeImageButton(CGRect frame, const std::string& imageName)
{
    auto button = std::make_shared<UIButton>(frame);
    button->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
    return button;
}

std::shared_ptr<UIButton> makeOutlinedButton(CGRect frame)
{
    // An empty title at 20 points; the caller sets the title.
    auto button = makeTextButton(frame, "", 20);
    // Half the height rounds the short ends fully: a button 40 points tall gets a radius of 20.
    button->layer()->setCornerRadius(frame.size.height / 2);
    button->layer()->setBorderWidth(1.5);
    button->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    return button;
}

std::shared_ptr<UIButton> makeCheckButton(CGRect frame)
{
    auto button = makeOutlinedButton(frame);
    button->setImage(UIImage::imageNamed("check"), UIControlStateNormal);
    // Moves the title 8 points off the check picture.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 8, 0, 0));
    return button;
}

void wireSegue(const std::shared_ptr<UIControl>& control, UIViewController& controller, const std::string& identifier)
{
    // Held weakly so the control's handler does not keep the controller alive; once the controller
    // is gone, a tap does nothing.
    std::weak_ptr<UIViewController> weak = controller.sharedController();
    control->addTarget(
        [weak, identifier](UIControl* sender) {
            if (auto strong = weak.lock()) strong->triggerSegueWithIdentifier(identifier, sender);
        },
        UIControlEventTouchUpInside);
}

}  // namespace MainStoryboardScenes
