/*
 * Runs the starting test of an exercise, where the user types the most repetitions they can do.
 * The field takes only digits and no leading zero, and each change clamps the count to 90 % of the
 * exercise goal and shows the Done button from 1 up. Done turns the count into a percentage of the
 * goal, chooses a difficulty and, above 40 %, offers a jump to a later week in an alert. closeTest
 * then stores the difficulty, the cleared test flag and the initial value in one batch and returns
 * to the root screen.
 */
#include "app/screens/InitTestViewController.h"

#include "app/model/CustomTraining.h"
#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITextField.h"
#include "widgets/NSString+IconFont.h"

void InitTestViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training());
    Utils::setBGColor(*view());
    UtilsOS::setBackButton(*this);
    setTitle(NSLocalizedString("endurance"));
    if (auto info = repsNumberInfoLabel()) info->setText(NSLocalizedString("init_test_tip"));
    // Hidden without animation until repsChanged sees a count of at least 1.
    setDoneButtonHidden(true, false);
}

void InitTestViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (auto field = repsTextField()) field->becomeFirstResponder();
}

void InitTestViewController::setDoneButtonHidden(bool hidden, bool animated)
{
    auto item = navigationItem();
    if (hidden) {
        if (item->rightBarButtonItem()) item->setRightBarButtonItem(nullptr, animated);
    } else if (item->rightBarButtonItem() != doneButton_) {
        item->setRightBarButtonItem(doneButton_, animated);
    }
}

void InitTestViewController::repsChanged(UIControl* sender)
{
    auto field = repsTextField();
    const std::string text = field ? field->text() : std::string();
    // An empty field counts 0, which hides Done below.
    maxValue_ = IconFont::isEmpty(text) ? 0 : NSString::intValue(text);
    // With a goal of 100 the cap is 90, so typing 120 shows 90 and the cap message.
    const auto cap = int32_t(CustomTraining::goalForTraining(training()) * 0.9);
    const bool aboveCap = maxValue_ > cap;
    if (aboveCap) maxValue_ = cap;
    setDoneButtonHidden(maxValue_ < 1, true);
    const std::string shown = NSString::format("%d", maxValue_);
    // An emptied field stays empty, so that the next digit starts a new count.
    if (field && maxValue_ > 0) field->setText(shown);
    if (auto label = repsNumberLabel()) label->setText(shown);
    if (auto limit = repsLimitLabel()) limit->setText(aboveCap ? NSString::format(NSLocalizedString("init_test_cap"), cap) : std::string());
}

bool InitTestViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                     const std::string& string)
{
    for (const char c : string) {
        if (c < '0' || c > '9') return false;
    }
    // The field holds digits only, so its UTF-16 units are its bytes.
    const std::string& text = textField->text();
    // A range reaching past the current text is refused.
    if (range.location > text.size() || range.length > text.size() - range.location) return false;
    const std::string changed = text.substr(0, range.location) + string + text.substr(range.location + range.length);
    // The resulting text may be empty but may not start with '0', so "0" and "07" are refused.
    return changed.empty() || changed.front() != '0';
}

void InitTestViewController::doneButtonPressed(UIBarButtonItem* sender)
{
    const int32_t goal = CustomTraining::goalForTraining(training());
    // A goal of 100 and a count of 55 give 55 %, which means difficulty 3, week 4 and a dialog
    // value of 50.
    percents_ = float(double(float(maxValue_)) * 100.0 / double(float(goal)));
    jumpToWeek_ = 0;
    // Up to 20 % picks difficulty 1 or 2 and offers no jump; above 20 % picks 3, and only above 40
    // % is a week offered.
    if (percents_ <= 10) {
        difficulty_ = 1;
    } else if (percents_ <= 20) {
        difficulty_ = 2;
    } else {
        difficulty_ = 3;
        if (percents_ <= 40) {
            jumpToWeek_ = 0;
        } else if (percents_ <= 50) {
            jumpToWeek_ = 3;
            jumpDialogValue_ = int32_t(goal * 0.4);
        } else if (percents_ <= 60) {
            jumpToWeek_ = 4;
            jumpDialogValue_ = int32_t(goal * 0.5);
        } else if (percents_ <= 70) {
            jumpToWeek_ = 5;
            jumpDialogValue_ = int32_t(goal * 0.6);
        } else {
            jumpToWeek_ = 6;
            jumpDialogValue_ = int32_t(goal * 0.7);
        }
    }
    // With no week offered, the results are stored at once, without the alert.
    if (jumpToWeek_ == 0) {
        closeTest();
        return;
    }
    auto self = std::static_pointer_cast<InitTestViewController>(sharedController());
    auto alert = std::make_shared<UIAlertView>(
        NSLocalizedString("wow"), NSString::format(NSLocalizedString("jump3week_message"), jumpDialogValue_, jumpToWeek_),
        std::weak_ptr<UIAlertViewDelegate>(self), std::string(),
        std::vector<std::string>{NSLocalizedString("yes"), NSLocalizedString("no")});
    alert->show();
}

void InitTestViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    // The jump and the test's results are one stored change.
    Global::Batch batch;
    // Button 0 sets the offered week's first day (week 4 gives day 9); any other button sets day
    // 0.
    Global::instance().setDay(buttonIndex == 0 ? jumpToWeek_ * 3 - 3 : 0, training());
    closeTest();
}

void InitTestViewController::closeTest()
{
    Global& global = Global::instance();
    Global::Batch batch;
    global.setDifficulty(difficulty_, training());
    global.setNeedTest(false, training());
    global.setShowTipsFirstTime(false);

    // The initial value is derived for the first day of the week that was offered, whether or not
    // the user took the offer.
    const int32_t jumpDay = jumpToWeek_ * 3 - 3;
    // With no week offered jumpDay is -3 and the raw count is stored; week 3 gives day 6.
    if (jumpToWeek_ >= 1 && jumpDay >= 1) {
        CustomTraining plan(training());
        plan.setDay(jumpDay);
        plan.calcGoalFactorForTraining(training());
        // The count scaled by that day's goal factor becomes the initial value.
        plan.calcInitValueByReps(int32_t(float(maxValue_) * plan.goalFactor()));
        maxValue_ = plan.initValue();
    }
    global.setIValue(maxValue_, training());
    global.saveDataGroup();

    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}
