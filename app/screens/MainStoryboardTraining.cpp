// The workout screen's scene: the five set labels across the top, the instruction, the ring with the
// minus and plus buttons beside it, the OK / stop button under it, the two 30-second buttons, and the
// toolbar with the info button that opens the panel of restart, sound and help.

#include "app/screens/MainStoryboardScenes.h"
#include "app/screens/TrainingViewController.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIToolbar.h"
#include "widgets/CircularProgressLabel.h"
#include "widgets/InsetLabel.h"

namespace MainStoryboardScenes {

namespace {

// Builds the workout screen from top to bottom. Each view goes to its controller setter, and each
// button, the info button included, is wired to its controller action with the controller held
// weakly.
std::shared_ptr<UIView> buildTrainingView(TrainingViewController& controller)
{
    auto view = makeRootView();

    // Five pills of 48 x 34 points, 12 apart.
    for (size_t i = 0; i < 5; ++i) {
        // Pill i starts at x = 16 + 60i, giving 16, 76, 136, 196 and 256. The last ends at 304,
        // leaving 16 points on both sides of the 320-point scene.
        auto label = std::make_shared<InsetLabel>(CGRectMake(16 + CGFloat(i) * 60, 14, 48, 34));
        label->setLeftInset(2);
        label->setRightInset(2);
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setTextColor(UIColor::whiteColor());
        label->layer()->setBorderWidth(1);
        label->layer()->setBorderColor(UIColor::colorWithWhite(1, 0.35)->CGColor());
        label->setClipsToBounds(true);
        view->addSubview(label);
        controller.setLabelSet(i, label);
    }

    auto message = std::make_shared<UILabel>(CGRectMake(10, 60, 300, 30));
    message->setTextAlignment(NSTextAlignmentCenter);
    message->setFont(UIFont::systemFontOfSize(20));
    view->addSubview(message);
    controller.setMessageLabel(message);

    // The ring spans x 70 to 250 and y 98 to 278, so its centre is (160, 188). The minus and plus
    // buttons below sit at y 166, putting their centre at 166 + 22 = 188, level with the ring's.
    auto ring = std::make_shared<CircularProgressLabel>(CGRectMake(70, 98, 180, 180));
    ring->setTextAlignment(NSTextAlignmentCenter);
    ring->setFont(UIFont::boldSystemFontOfSize(56));
    ring->setTextColor(UIColor::whiteColor());
    view->addSubview(ring);
    controller.setPLabel(ring);

    auto minus = makeImageButton(CGRectMake(12, 166, 44, 44), "minus");
    view->addSubview(minus);
    controller.setMinusButton(minus);
    wire(minus, controller, &TrainingViewController::minusButtonPressed);

    auto plus = makeImageButton(CGRectMake(264, 166, 44, 44), "plus");
    view->addSubview(plus);
    controller.setPlusButton(plus);
    wire(plus, controller, &TrainingViewController::plusButtonPressed);

    // OK and stop share the place under the ring, in one outlined look; one of them shows at a time.
    auto ok = makeCheckButton(CGRectMake(85, 296, 150, 48));
    view->addSubview(ok);
    controller.setOkButton(ok);
    wire(ok, controller, &TrainingViewController::okButtonPressed);

    auto stop = makeOutlinedButton(CGRectMake(85, 296, 150, 48));
    view->addSubview(stop);
    controller.setStopButton(stop);
    wire(stop, controller, &TrainingViewController::stopButtonPressed);

    // The two 30-second buttons start with no title and lie between y 360 and 400. They split the
    // width as 16-point margin, 130-point button, 28-point gap, 130-point button, 16-point margin.
    auto sub30 = makeTextButton(CGRectMake(16, 360, 130, 40), "", 18);
    view->addSubview(sub30);
    controller.setSub30SecButton(sub30);
    wire(sub30, controller, &TrainingViewController::sub30SecButtonPressed);

    auto add30 = makeTextButton(CGRectMake(174, 360, 130, 40), "", 18);
    view->addSubview(add30);
    controller.setAdd30SecButton(add30);
    wire(add30, controller, &TrainingViewController::add30SecButtonPressed);

    // The panel rests on the toolbar and covers the 30-second buttons while it is open.
    auto panel = std::make_shared<UIView>(CGRectMake(0, 404, 320, 56));
    // The panel spans y 404 to 460 and ends where the toolbar starts. Its flexible top margin
    // keeps it pinned above the toolbar when the scene's height changes, and it starts hidden.
    panel->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.95));
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    panel->setHidden(true);
    // The three 44-point buttons sit at x 52, 138 and 224, 86 points apart. The middle one's
    // centre, 138 + 22 = 160, is the scene's middle.
    auto restart = makeImageButton(CGRectMake(52, 6, 44, 44), "restart");
    panel->addSubview(restart);
    controller.setRestartButton(restart);
    wire(restart, controller, &TrainingViewController::restartButtonPressed);
    auto sound = makeImageButton(CGRectMake(138, 6, 44, 44), "sound_on");
    panel->addSubview(sound);
    controller.setSoundButton(sound);
    wire(sound, controller, &TrainingViewController::soundButtonPressed);
    auto help = makeImageButton(CGRectMake(224, 6, 44, 44), "help");
    panel->addSubview(help);
    controller.setHelpButton(help);
    wire(help, controller, &TrainingViewController::helpButtonPressed);
    view->addSubview(panel);
    controller.setThreeButtonsView(panel);

    // The 44-point toolbar at y 460 fills the scene's last stretch, since 460 + 44 = 504.
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 460, 320, 44));
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    auto info = UIButton::buttonWithType(UIButtonTypeInfoLight);
    info->setFrame(CGRectMake(0, 0, 44, 44));
    info->setTintColor(UIColor::whiteColor());
    wire(info, controller, &TrainingViewController::infoButtonPressed);
    // A flexible space ahead of the info button's bar item pushes the button to the toolbar's
    // right end.
    toolbar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, nullptr),
                       std::make_shared<UIBarButtonItem>(info)});
    view->addSubview(toolbar);
    controller.setToolbar(toolbar);
    controller.setInfoButon(info);

    return view;
}

}  // namespace

// Registers the workout scene and its two pushes, to the congratulations screen and to the tips
// host.
void registerTrainingScene(UIStoryboard& storyboard)
{
    storyboard.registerScene("TrainingViewController", [](UIStoryboard&) {
        auto controller = std::make_shared<TrainingViewController>();
        controller->setViewBuilder(
            [](UIViewController& c) { return buildTrainingView(static_cast<TrainingViewController&>(c)); });
        return controller;
    });
    storyboard.registerSegue("TrainingViewController", "congratulations", "CongratulationsViewController",
                             UIStoryboardSegueKindPush);
    storyboard.registerSegue("TrainingViewController", "tips", "Tips", UIStoryboardSegueKindPush);
}

}  // namespace MainStoryboardScenes
