// The scenes of the tips and of the initial test: the tips host with its embedded page view
// controller, the three kinds of page, and the test.

#include "app/screens/InitTestViewController.h"
#include "app/screens/MainStoryboardScenes.h"
#include "app/screens/Tips1ViewController.h"
#include "app/screens/Tips234ViewController.h"
#include "app/screens/Tips5ViewController.h"
#include "app/screens/TipsPageViewController.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "widgets/CircularProgressLabel.h"
#include "widgets/IconButton.h"

namespace MainStoryboardScenes {

namespace {

// The pages fill the host less the 20 points of its page dots.
constexpr CGFloat kPageHeight = kSceneHeight - 20;

// Every page shares this frame: the full scene width and kPageHeight, 504 − 20 = 484 points,
// resizing with its superview.
std::shared_ptr<UIView> makePageView()
{
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, kSceneWidth, kPageHeight));
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return view;
}

// A page's text: white on the host's background, neither editable nor selectable.
std::shared_ptr<UITextView> makeInfoText(CGRect frame)
{
    auto text = std::make_shared<UITextView>(frame);
    text->setBackgroundColor(UIColor::clearColor());
    text->setTextColor(UIColor::whiteColor());
    text->setFont(UIFont::systemFontOfSize(16));
    text->setEditable(false);
    text->setSelectable(false);
    return text;
}

// Builds the first page. The info text sits on top, and from y 152 comes a 260-point-wide block of
// the seven days. The controller receives the block itself plus each day's label and check box by
// index 0 to 6.
std::shared_ptr<UIView> buildTips1View(Tips1ViewController& controller)
{
    auto view = makePageView();
    auto info = makeInfoText(CGRectMake(12, 12, 296, 130));
    view->addSubview(info);
    controller.setInfoLabel(info);

    // The week: one row of 36 points a day, the day's name and its check box.
    auto border = std::make_shared<UIView>(CGRectMake(30, 152, 260, 7 * 36));
    // Row k starts at y = 36k, so the seven rows fill the block's 252 points. The 22-point box
    // sits 7 points down, centred in its 36-point row since (36 − 22) / 2 = 7.
    for (size_t k = 0; k < 7; ++k) {
        const CGFloat y = CGFloat(k) * 36;
        auto label = std::make_shared<UILabel>(CGRectMake(16, y, 180, 36));
        label->setTextColor(UIColor::whiteColor());
        border->addSubview(label);
        controller.setDayLabel(k, label);
        auto box = std::make_shared<UIImageView>(CGRectMake(222, y + 7, 22, 22));
        box->setImage(UIImage::imageNamed("checkbox"));
        box->setHighlightedImage(UIImage::imageNamed("checkbox_checked"));
        border->addSubview(box);
        controller.setCheckBox(k, box);
        // Dividers go only between rows: none above row 0, and one at the top of each of rows 1 to
        // 6, half a point high in 30% white.
        if (k > 0) {
            auto line = std::make_shared<UIView>(CGRectMake(0, y, 260, 0.5));
            line->setBackgroundColor(UIColor::colorWithWhite(1, 0.3));
            border->addSubview(line);
        }
    }
    view->addSubview(border);
    controller.setBorderView(border);
    return view;
}

// Builds the page shared by the second to fourth tips. It holds info text, a 140-point ring
// counter that starts at "60", minus and plus image buttons, the check button and two 30-second
// text buttons, each handed to the controller.
std::shared_ptr<UIView> buildTips234View(Tips234ViewController& controller)
{
    auto view = makePageView();
    auto info = makeInfoText(CGRectMake(12, 12, 296, 150));
    view->addSubview(info);
    controller.setInfoLabel(info);

    auto counter = std::make_shared<CircularProgressLabel>(CGRectMake(90, 176, 140, 140));
    counter->setTextAlignment(NSTextAlignmentCenter);
    counter->setFont(UIFont::boldSystemFontOfSize(44));
    counter->setText("60");
    view->addSubview(counter);
    controller.setCounterLabel(counter);

    // The ring spans y 176 to 316 with its centre at 246, and these 44-point buttons at y 224
    // share that centre (224 + 22 = 246). At x 24 and 252 they leave 22 points on each side of the
    // ring, which runs from x 90 to 230.
    auto minus = makeImageButton(CGRectMake(24, 224, 44, 44), "minus");
    view->addSubview(minus);
    controller.setMinusButton(minus);
    auto plus = makeImageButton(CGRectMake(252, 224, 44, 44), "plus");
    view->addSubview(plus);
    controller.setPlusButton(plus);

    // As on the workout screen: minus and plus beside the ring's middle, the check mark under it (it
    // shares the room with the 30-second buttons, which another page shows).
    auto ok = makeCheckButton(CGRectMake(85, 332, 150, 48));
    view->addSubview(ok);
    controller.setOkButton(ok);

    // Both 30-second buttons start without a title. They lie at y 336 to 376, inside the check
    // button's band of 332 to 380.
    auto minus30 = makeTextButton(CGRectMake(16, 336, 130, 40), "", 18);
    view->addSubview(minus30);
    controller.setMinus30SecButton(minus30);
    auto plus30 = makeTextButton(CGRectMake(174, 336, 130, 40), "", 18);
    view->addSubview(plus30);
    controller.setPlus30SecButton(plus30);
    return view;
}

// Builds the last page: info text and a bold-titled IconButton. Through wireSegue, the button
// performs this page's "init" segue to the initial test, registered in registerTipsScenes.
std::shared_ptr<UIView> buildTips5View(Tips5ViewController& controller)
{
    auto view = makePageView();
    auto info = makeInfoText(CGRectMake(12, 12, 296, 150));
    view->addSubview(info);
    controller.setInfoLabel(info);

    auto begin = std::make_shared<IconButton>(CGRectMake(60, 190, 200, 50));
    begin->titleLabel()->setFont(UIFont::boldSystemFontOfSize(20));
    view->addSubview(begin);
    controller.setBeginButton(begin);
    wireSegue(begin, controller, "init");
    return view;
}

// The tips host builds only an empty root view. Building it also gives the controller a Done bar
// item whose handler holds the controller weakly, so a press after the controller is gone does
// nothing.
std::shared_ptr<UIView> buildTipsHostView(TipsPageViewController& controller)
{
    std::weak_ptr<TipsPageViewController> weak =
        std::static_pointer_cast<TipsPageViewController>(controller.sharedController());
    controller.setDoneButton(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemDone, [weak](UIBarButtonItem* sender) {
        if (auto strong = weak.lock()) strong->doneButtonPressed(sender);
    }));
    return makeRootView();
}

// Registers a page scene by identifier. Each instantiation makes a fresh Page and sets a view
// builder that casts the view controller back to Page and calls the captured build function, so
// one template serves all three page kinds.
template <class Page>
void registerPage(UIStoryboard& storyboard, const std::string& identifier,
                  std::shared_ptr<UIView> (*build)(Page& controller))
{
    storyboard.registerScene(identifier, [build](UIStoryboard&) {
        auto controller = std::make_shared<Page>();
        controller->setViewBuilder([build](UIViewController& c) { return build(static_cast<Page&>(c)); });
        return controller;
    });
}

// Builds the initial test: an instruction label, a centred number-pad field for the repetitions, a
// small limit label and a 96-point number label. The field calls repsChanged on every edit, not on
// touch-up.
std::shared_ptr<UIView> buildInitTestView(InitTestViewController& controller)
{
    auto view = makeRootView();

    auto info = std::make_shared<UILabel>(CGRectMake(20, 16, 280, 84));
    // Zero lines lets the instruction wrap onto any number of lines within its 84-point height.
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

    auto limit = std::make_shared<UILabel>(CGRectMake(20, 153, 280, 17));
    limit->setTextAlignment(NSTextAlignmentCenter);
    limit->setTextColor(UIColor::whiteColor());
    limit->setFont(UIFont::systemFontOfSize(13));
    view->addSubview(limit);
    controller.setRepsLimitLabel(limit);

    auto number = std::make_shared<UILabel>(CGRectMake(20, 170, 280, 130));
    number->setTextAlignment(NSTextAlignmentCenter);
    number->setTextColor(UIColor::whiteColor());
    number->setFont(UIFont::boldSystemFontOfSize(96));
    view->addSubview(number);
    controller.setRepsNumberLabel(number);

    std::weak_ptr<InitTestViewController> weak =
        std::static_pointer_cast<InitTestViewController>(controller.sharedController());
    // The field gets the controller as its delegate through a weak pointer, so the field does not
    // own it. If the controller is already gone, the lock yields an empty delegate.
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(weak.lock()));
    controller.setDoneButton(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemDone, [weak](UIBarButtonItem* sender) {
        if (auto strong = weak.lock()) strong->doneButtonPressed(sender);
    }));
    return view;
}

}  // namespace

// Registers the tips host and its push to the workout, then the horizontally scrolling page view
// controller and the three page scenes. It also registers the last page's push to the initial test
// and the test scene itself.
void registerTipsScenes(UIStoryboard& storyboard)
{
    storyboard.registerScene("Tips", [](UIStoryboard&) {
        auto controller = std::make_shared<TipsPageViewController>();
        controller->setViewBuilder(
            [](UIViewController& c) { return buildTipsHostView(static_cast<TipsPageViewController&>(c)); });
        return controller;
    });
    storyboard.registerSegue("Tips", "training", "TrainingViewController", UIStoryboardSegueKindPush);
    storyboard.registerScene("TipsPageViewController", [](UIStoryboard&) {
        return std::make_shared<UIPageViewController>(UIPageViewControllerTransitionStyleScroll,
                                                      UIPageViewControllerNavigationOrientationHorizontal);
    });
    registerPage<Tips1ViewController>(storyboard, "Tips1PageViewContentController", &buildTips1View);
    registerPage<Tips234ViewController>(storyboard, "Tips234PageViewContentController", &buildTips234View);
    registerPage<Tips5ViewController>(storyboard, "Tips5PageViewContentController", &buildTips5View);
    storyboard.registerSegue("Tips5PageViewContentController", "init", "InitTestViewController", UIStoryboardSegueKindPush);

    storyboard.registerScene("InitTestViewController", [](UIStoryboard&) {
        auto controller = std::make_shared<InitTestViewController>();
        controller->setViewBuilder(
            [](UIViewController& c) { return buildInitTestView(static_cast<InitTestViewController&>(c)); });
        return controller;
    });
}

}  // namespace MainStoryboardScenes
