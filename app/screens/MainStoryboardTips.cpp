// The scenes of the tips and of the initial test: the tips host with its embedded page view
// controller, the three kinds of page, and the test.

#include "app/screens/InitTestViewController.h"
#include "app/screens/MainStoryboardScenes.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITextField.h"

namespace MainStoryboardScenes {

namespace {

std::shared_ptr<UIView> buildInitTestView(InitTestViewController& controller)
{
    auto view = makeRootView();

    auto info = std::make_shared<UILabel>(CGRectMake(20, 16, 280, 84));
    info->setNumberOfLines(0);
    info->setTextAlignment(NSTextAlignmentCenter);
    info->setTextColor(UIColor::whiteColor());
    info->setFont(UIFont::systemFontOfSize(16));
    view->addSubview(info);
    controller.setRepsNumberInfoLabel(info);

    auto field = std::make_shared<UITextField>(CGRectMake(110, 112, 100, 40));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setBackgroundColor(UIColor::whiteColor());
    field->setKeyboardType(UIKeyboardTypeNumberPad);
    field->setTextAlignment(NSTextAlignmentCenter);
    field->setFont(UIFont::systemFontOfSize(22));
    view->addSubview(field);
    controller.setRepsTextField(field);
    wire(field, controller, &InitTestViewController::repsChanged, UIControlEventEditingChanged);

    auto number = std::make_shared<UILabel>(CGRectMake(20, 170, 280, 130));
    number->setTextAlignment(NSTextAlignmentCenter);
    number->setTextColor(UIColor::whiteColor());
    number->setFont(UIFont::boldSystemFontOfSize(96));
    view->addSubview(number);
    controller.setRepsNumberLabel(number);

    std::weak_ptr<InitTestViewController> weak =
        std::static_pointer_cast<InitTestViewController>(controller.sharedController());
    controller.setDoneButton(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemDone, [weak](UIBarButtonItem* sender) {
        if (auto strong = weak.lock()) strong->doneButtonPressed(sender);
    }));
    return view;
}

}  // namespace

void registerTipsScenes(UIStoryboard& storyboard)
{
    storyboard.registerScene("InitTestViewController", [](UIStoryboard&) {
        auto controller = std::make_shared<InitTestViewController>();
        controller->setViewBuilder(
            [](UIViewController& c) { return buildInitTestView(static_cast<InitTestViewController&>(c)); });
        return controller;
    });
}

}  // namespace MainStoryboardScenes
