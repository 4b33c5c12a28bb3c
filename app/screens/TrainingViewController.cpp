/*
 * Runs one workout day of an exercise. The ring shows the current set's planned count, and the
 * user confirms it with the check mark, adjusting it first with minus and plus if needed. Each set
 * but the last is followed by a rest on the ring, which goes through three states: Preparing while
 * the ring fills, CountingDown while a 50 ms repeating timer empties it, and Idle again at zero,
 * on stop or on restart. Every confirmed count is stored at once, and the last set leads to the
 * congratulations screen. The countdown pauses when the app goes to the background and catches up
 * by the time spent away on return.
 */
#include "app/screens/TrainingViewController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/model/CustomTraining.h"
#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageRendering.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboardSegue.h"
#include "platform/ui/UIToolbar.h"
#include "widgets/CircularProgressLabel.h"
#include "widgets/InsetLabel.h"
#include "widgets/PropertyAnimation.h"
#include "widgets/XOVSystemSoundPlayer.h"

namespace {

// The timer's period; kTickMillis is the same period in milliseconds and is what each tick
// subtracts.
constexpr double kTickSeconds = 0.05;
constexpr int64_t kTickMillis = 50;
constexpr int64_t kThirtySeconds = 30000;
// Upper limits, in milliseconds for the rest and in repetitions for a set's count, that the
// 30-second and plus buttons keep to.
constexpr int64_t kLongestRest = 999000;
constexpr int32_t kHighestCount = 999;
constexpr double kFadeSeconds = 0.3;

// The template image of the button's normal image, so that it shows in the button's tint.
void makeTemplateImage(const std::shared_ptr<UIButton>& button, const std::shared_ptr<UIColor>& tint)
{
    if (!button) return;
    auto image = UIImageRendering::imageWithRenderingMode(button->imageForState(UIControlStateNormal),
                                                          UIImageRenderingModeAlwaysTemplate);
    button->setImage(image, UIControlStateNormal);
    button->setTintColor(tint);
}

// Width of the text drawn on one line in the system font of that size, with the height bounded to
// 34 points.
CGFloat textWidth(const std::string& text, CGFloat fontSize)
{
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(fontSize);
    return NSStringDrawing::boundingRectWithSize(text, CGSizeMake(FLT_MAX, 34), NSStringDrawingUsesLineFragmentOrigin,
                                                 attributes)
        .size.width;
}

}  // namespace

TrainingViewController::~TrainingViewController()
{
    // The timer and observers are ended here so that nothing fires for this controller after it is
    // gone.
    if (timer_) timer_->invalidate();
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

std::shared_ptr<TrainingViewController> TrainingViewController::self()
{
    // Requires the controller to be owned by a std::shared_ptr already; otherwise shared_from_this
    // throws std::bad_weak_ptr.
    return std::static_pointer_cast<TrainingViewController>(shared_from_this());
}

// --- Loading and appearing --------------------------------------------------------------------------

void TrainingViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    Global& global = Global::instance();
    // A hand-over the database cannot take stays pending in the group and is tried again at the next load.
    (void)global.loadDataGroup();
    state_ = StateIdle;
    // -1 means the user has not changed the planned count of the current set.
    userSet_ = -1;
    textColor_ = UIColor::whiteColor();
    trainingColor_ = Utils::colorForTraining(training());

    makeTemplateImage(minusButton(), textColor_);
    makeTemplateImage(plusButton(), textColor_);
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training());
    Utils::setBGColor(*view());
    UtilsOS::setBackButton(*this);

    soundOn_ = global.soundOn();
    updateSoundButton();

    if (auto label = messageLabel()) label->setTextColor(textColor_);
    if (auto ok = okButton()) ok->setTitleColor(textColor_, UIControlStateNormal);

    const std::string plus30 = NSLocalizedString("sec30");
    if (auto add = add30SecButton()) {
        add->setTitle(plus30, UIControlStateNormal);
        add->setTitleColor(trainingColor_, UIControlStateNormal);
    }
    if (auto sub = sub30SecButton()) {
        sub->setTitle(NSString::replaceOccurrences(plus30, "+", "-"), UIControlStateNormal);
        sub->setTitleColor(trainingColor_, UIControlStateNormal);
    }
    if (auto stop = stopButton()) stop->setTitle(NSLocalizedString("stop"), UIControlStateNormal);

    setLabels_.clear();
    for (const auto& label : labelSets_) setLabels_.push_back(label.lock());
    if (auto bar = toolbar()) Utils::setToolbarColor(*bar, training());

    day_ = global.dayForTraining(training());
    initValue_ = global.iValueForTraining(training());
    setTitle(Utils::stringWeekNDay(day_));

    if (auto add = add30SecButton()) add->setHidden(true);
    if (auto sub = sub30SecButton()) sub->setHidden(true);

    if (auto ring = pLabel()) {
        // The block holds the controller weakly so that the ring does not keep it alive.
        std::weak_ptr<TrainingViewController> weak = self();
        ring->setProgressLabelVCBlock([weak](CircularProgressLabel&, double progress) {
            // Posted, so that the state is looked at after the call that set the progress has returned.
            dispatch_async(dispatch_get_main_queue(), [weak, progress] {
                if (auto controller = weak.lock()) controller->progressChanged(progress);
            });
        });
        ring->setBorderWidth(2.0);
        ring->setColorTable({{CircularProgressLabelColorTableKeyName(1), UIColor::whiteColor()},
                             {CircularProgressLabelColorTableKeyName(2), trainingColor_}});
    }

    CustomTraining plan(training());
    plan.setInitValue(initValue_);
    plan.setDay(day_);
    plan.calcSets();
    // A plan of 90 s gives 90000 for both. restTimeMillis_ can grow during a rest and is reset
    // from initRestTimeMillis_ afterwards.
    initRestTimeMillis_ = restTimeMillis_ = int64_t(plan.restSeconds()) * 1000;
    sets_ = plan.sets();
    // There is one count per set label: a shorter plan is padded with zeros and a longer one cut,
    // so the same index serves both lists.
    sets_.resize(setLabels_.size(), 0);

    // A day left after some sets resumes at its next set; a stored index outside the day starts it
    // from its first set.
    currentSetIndex_ = global.setForTraining(training());
    if (currentSetIndex_ < 0 || currentSetIndex_ >= int32_t(sets_.size())) currentSetIndex_ = 0;

    // fill highlights the current set and shows its count; layoutSetLabels writes every count, the
    // last with "+", in one font size.
    fill();
    layoutSetLabels();
    observeApplication();
}

void TrainingViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The screen stays awake while the workout is shown.
    UIApplication::sharedApplication()->setIdleTimerDisabled(true);
    // Set again at every appearance; only helpButtonPressed clears it, so a trip to the tips keeps
    // the rest running and the observers in place.
    needStopTimer_ = true;
}

void TrainingViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    UIApplication::sharedApplication()->setIdleTimerDisabled(false);
    // Leaving in any other way stops observing and ends a rest that is running, which resets the
    // ring.
    if (needStopTimer_) {
        stopObservingApplication();
        if (state_ != StateIdle) stopTimer();
    }
}

void TrainingViewController::observeApplication()
{
    auto center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<TrainingViewController> weak = self();
    center->addObserver(
        this, [weak](const NSNotification&) {
            if (auto controller = weak.lock()) controller->appHasGoneInBackground();
        },
        UIApplicationDidEnterBackgroundNotification, nullptr);
    center->addObserver(
        this, [weak](const NSNotification&) {
            if (auto controller = weak.lock()) controller->appHasBecomeInForeground();
        },
        UIApplicationDidBecomeActiveNotification, nullptr);
    // The destructor removes the observers only while this flag is set.
    observing_ = true;
}

void TrainingViewController::stopObservingApplication()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    observing_ = false;
}

void TrainingViewController::prepareForSegue(UIStoryboardSegue& segue, const void* sender)
{
    // Both destinations get the exercise; other segues pass nothing on.
    if (segue.identifier() == "congratulations" || segue.identifier() == "tips") {
        if (auto destination = std::dynamic_pointer_cast<TrainingScreen>(segue.destinationViewController()))
            destination->setTraining(training());
    }
}

// --- What the screen shows ---------------------------------------------------------------------------

int32_t TrainingViewController::plannedCount() const
{
    // Throws std::out_of_range if the index is outside sets_.
    return sets_.at(size_t(currentSetIndex_));
}

void TrainingViewController::fill()
{
    auto ring = pLabel();
    // Idle shows the set: the count the user entered, or else the planned one with "+" on the last
    // set, so a planned 12 on the last set reads "12+".
    if (state_ == StateIdle) {
        if (auto label = messageLabel())
            label->setText(Utils::localizedEntry("TrainingLabel", training()).value_or(""));
        if (ring) {
            std::string count = userSet_ >= 0 ? NSString::format("%d", userSet_) : NSString::format("%d", plannedCount());
            if (userSet_ < 0 && isLastSet()) count += "+";
            ring->setText(count);
        }
        if (auto stop = stopButton()) stop->setTitleColor(textColor_, UIControlStateNormal);
    } else {
        if (auto label = messageLabel()) label->setText(NSLocalizedString("rest_time"));
    }

    // Only the label before the current one is cleared, which is enough as the index moves forward
    // one step at a time; restartDay clears its own label.
    if (currentSetIndex_ > 0) {
        if (auto previous = setLabels_.at(size_t(currentSetIndex_ - 1))) {
            previous->setTextColor(textColor_);
            previous->setBackgroundColor(UIColor::clearColor());
        }
    }
    if (auto current = setLabels_.at(size_t(currentSetIndex_))) {
        current->setTextColor(trainingColor_);
        current->setBackgroundColor(UIColor::whiteColor());
    }

    auto ok = okButton();
    auto stop = stopButton();
    // In Idle the check mark returns with an empty title. Minus may show later, and plus only on
    // the last set, where the count may pass the plan.
    if (state_ == StateIdle) {
        if (ok) {
            ok->setHidden(false);
            ok->setTitle(std::string(), UIControlStateNormal);
        }
        if (stop) stop->setHidden(true);
        showMinusButton_ = true;
        showPlusButton_ = isLastSet();
    } else if (state_ == StatePreparing) {
        if (ok) ok->setHidden(true);
        if (stop) stop->setHidden(false);
    }
    // All three are hidden in every state; only okButtonPressed and infoButtonPressed bring them
    // back.
    setThreeButtonsHidden(true);
    setMinusButtonHidden(true);
    setPlusButtonHidden(true);
}

CGFloat TrainingViewController::setLabelsFontSize() const
{
    // The widest of the counts (the first of equals) decides; the size is the largest from 18 down to
    // 9 whose next smaller size draws it narrower than 30 points.
    std::string widest;
    // -1 lets the first count win; a later count replaces it only if it is strictly wider.
    CGFloat widestWidth = -1;
    for (int32_t count : sets_) {
        const std::string text = NSString::format("%d", count);
        const CGFloat width = textWidth(text, 17);
        if (width > widestWidth) {
            widest = text;
            widestWidth = width;
        }
    }
    int size = 18;
    // For example, if the widest count measures 30 points or more at 17 but less at 16, the loop
    // stops at 17. The size never goes below 9.
    while (textWidth(widest, size - 1) >= 30) {
        --size;
        if (size <= 9) break;
    }
    return size;
}

void TrainingViewController::layoutSetLabels()
{
    auto font = UIFont::systemFontOfSize(setLabelsFontSize());
    for (size_t i = 0; i < setLabels_.size(); ++i) {
        const auto& label = setLabels_[i];
        if (!label) continue;
        std::string text = NSString::format("%d", sets_[i]);
        // Only the last label gets "+", as only the last set's count may pass the plan.
        if (i + 1 == setLabels_.size()) text += "+";
        label->setText(text);
        label->layer()->setCornerRadius(17.0);
        label->setFont(font);
    }
}

void TrainingViewController::updateSoundButton()
{
    if (auto button = soundButton())
        button->setImage(UIImage::imageNamed(soundOn_ ? "sound_on" : "sound_off"), UIControlStateNormal);
    // The shared sound player is switched on or off to match the button.
    XOVSystemSoundPlayer::sharedPlayer()->toggleSoundPlayerOn(soundOn_);
}

// --- Sets ----------------------------------------------------------------------------------------------

void TrainingViewController::okButtonPressed(UIControl* sender)
{
    Global& global = Global::instance();
    // The first press only arms the check mark: its title becomes "done" and the adjust buttons
    // appear. A second press records the set.
    if (!showDoneText_) {
        showDoneText_ = true;
        if (auto ok = okButton()) ok->setTitle(NSLocalizedString("done"), UIControlStateNormal);
        if (!isLastSet()) {
            setMinusButtonHidden(false);
        } else {
            // On the last set the "+" is dropped from the ring, so "12+" becomes "12", as the user
            // now enters the exact count.
            if (auto ring = pLabel()) ring->setText(NSString::replaceOccurrences(ring->text(), "+", ""));
            setMinusButtonHidden(false);
            setPlusButtonHidden(false);
        }
        return;
    }

    // The set's count and the index of the next set are one stored change; after the last set, the
    // congratulations screen stores the day and moves the progress on within the same change.
    Global::Batch batch;
    const int32_t planned = plannedCount();
    // An untouched count records the plan, and a count below the plan marks the workout to be
    // repeated. A count above it, reachable only on the last set, is stored as it is.
    if (userSet_ == -1) {
        userSet_ = planned;
    } else if (userSet_ < planned) {
        global.setNeedRepeatWorkout(true, training());
    }
    std::string done = global.userSetsForTraining(training());
    // The counts build a comma list, for example "12" and then "12, 10".
    if (!done.empty()) done += ", ";
    done += NSString::format("%d", userSet_);
    global.setUserSets(done, training());
    userSet_ = -1;

    // The last set does not advance the index; the congratulations screen takes over.
    if (isLastSet()) {
        performSegueWithIdentifier("congratulations", sender);
        return;
    }
    ++currentSetIndex_;
    // The next index is stored so that a day left now resumes at this set.
    global.setSet(currentSetIndex_, training());
    startPrepareTimer();
}

void TrainingViewController::minusButtonPressed(UIControl* sender)
{
    if (userSet_ == -1) userSet_ = plannedCount();
    userSet_ -= 1;
    // At 0 the minus hides and showMinusButton_ keeps it off, so the count never goes below 0.
    if (userSet_ <= 0) {
        setMinusButtonHidden(true);
        showMinusButton_ = false;
    }
    // Any decrease leaves room to increase again, so plus is allowed and shown.
    if (!showPlusButton_) {
        showPlusButton_ = true;
        setPlusButtonHidden(false);
    }
    if (auto ring = pLabel()) ring->setText(NSString::format("%i", userSet_));
}

void TrainingViewController::plusButtonPressed(UIControl* sender)
{
    if (userSet_ == -1) userSet_ = plannedCount();
    userSet_ += 1;
    // Before the last set the count may only climb back to the plan; on the last set it may reach
    // kHighestCount.
    if ((!isLastSet() && userSet_ >= plannedCount()) || userSet_ >= kHighestCount) {
        setPlusButtonHidden(true);
        showPlusButton_ = false;
    }
    if (!showMinusButton_) {
        showMinusButton_ = true;
        setMinusButtonHidden(false);
    }
    if (auto ring = pLabel()) ring->setText(NSString::format("%i", userSet_));
}

// --- The rest ------------------------------------------------------------------------------------------

void TrainingViewController::startPrepareTimer()
{
    state_ = StatePreparing;
    fill();
    // The ring fills to 1 over 0.5 s; progressChanged starts the countdown when the fill reports
    // 1.0.
    if (auto ring = pLabel()) ring->setProgress(1.0, PropertyAnimationTimingEaseInOut, 0.5, 0.0);
}

void TrainingViewController::progressChanged(double progress)
{
    auto ring = pLabel();
    if (!ring) return;
    if (state_ == StatePreparing) {
        // While filling, the ring counts up to the rest in seconds: a rest of 90000 ms at progress
        // 0.5 shows 45. At 1.0 the countdown begins.
        if (progress == 1.0) {
            ring->setTextColor(trainingColor_);
            startTimer();
        }
        ring->setText(NSString::format("%i", int32_t(progress * double(restTimeMillis_) / 1000.0)));
    } else if (progress == 0.0) {
        ring->setTextColor(textColor_);
    }
}

void TrainingViewController::startTimer()
{
    state_ = StateCountingDown;
    millisLeft_ = restTimeMillis_;
    if (auto ring = pLabel()) ring->setTextColor(trainingColor_);
    if (auto stop = stopButton()) stop->setTitleColor(trainingColor_, UIControlStateNormal);
    if (auto add = add30SecButton()) add->setHidden(false);
    if (auto sub = sub30SecButton()) sub->setHidden(false);
    // prevMillisLeft_ holds the previous tick's value for the beep check in updateTimer; it starts
    // at 0.
    prevMillisLeft_ = 0;
    scheduleTimer();
}

void TrainingViewController::scheduleTimer()
{
    // A running timer is ended first, so a resume never leaves two timers ticking.
    if (timer_) timer_->invalidate();
    std::weak_ptr<TrainingViewController> weak = self();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickSeconds, true, [weak](NSTimer&) {
        if (auto controller = weak.lock()) controller->updateTimer();
    });
}

void TrainingViewController::updateTimer()
{
    // Each tick takes 50 ms, clamped at 0. The rest is counted in ticks, not by the clock, and
    // appHasBecomeInForeground corrects it after a background stay.
    millisLeft_ = std::max<int64_t>(millisLeft_ - kTickMillis, 0);
    if (auto ring = pLabel()) {
        // Progress is the share of the rest still left: 45000 of 90000 gives 0.5.
        ring->setProgress(double(float(millisLeft_) / float(restTimeMillis_)));
        // The shown seconds are the whole seconds left plus one: 4999 ms shows 5 and 5000 ms shows
        // 6.
        ring->setText(NSString::format("%lli", static_cast<long long>(millisLeft_ / 1000 + 1)));
    }
    // Minus 30 s is offered only while at least 30 s are left.
    if (auto sub = sub30SecButton()) sub->setHidden(millisLeft_ < kThirtySeconds);

    if (millisLeft_ == 0) {
        XOVSystemSoundPlayer::sharedPlayer()->playSoundWithName("lift_arrive_beep", "caf");
        stopTimer();
    } else if (millisLeft_ <= 5000 && (millisLeft_ - kTickMillis) / 1000 != (prevMillisLeft_ - kTickMillis) / 1000) {
        XOVSystemSoundPlayer::sharedPlayer()->playSoundWithName("plink_08", "caf");
    }
    prevMillisLeft_ = millisLeft_;
}

void TrainingViewController::stopTimer()
{
    // A rest that is still filling has no timer yet, only the ring's animation to stop.
    if (state_ == StatePreparing) {
        if (auto ring = pLabel()) ring->stopAmimation();
    } else if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    state_ = StateIdle;
    // Any added 30 s last only for that rest.
    restTimeMillis_ = initRestTimeMillis_;
    if (auto ring = pLabel()) ring->setProgress(0.0);
    fill();
    if (auto add = add30SecButton()) add->setHidden(true);
    if (auto sub = sub30SecButton()) sub->setHidden(true);
    // The next set's check mark starts unarmed again.
    showDoneText_ = false;
}

void TrainingViewController::pauseTimer()
{
    // millisLeft_ is kept, so resumeTimer continues from it.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void TrainingViewController::resumeTimer()
{
    scheduleTimer();
}

void TrainingViewController::stopButtonPressed(UIControl* sender)
{
    stopTimer();
}

void TrainingViewController::add30SecButtonPressed(UIControl* sender)
{
    // Adds 30 s up to the 999 s cap. When the time left passes the rest length, the length grows
    // by 30 s too, so 45000 left of 60000 becomes 75000 of 90000 and progress stays at most 1.
    millisLeft_ = std::min(millisLeft_ + kThirtySeconds, kLongestRest);
    if (millisLeft_ > restTimeMillis_) restTimeMillis_ = std::min(restTimeMillis_ + kThirtySeconds, kLongestRest);
}

void TrainingViewController::sub30SecButtonPressed(UIControl* sender)
{
    // Applied only when at least 1 ms would remain, so 30000 stays 30000 and this button never
    // ends a rest.
    if (millisLeft_ - kThirtySeconds >= 1) millisLeft_ -= kThirtySeconds;
}

// --- Background ------------------------------------------------------------------------------------

void TrainingViewController::appHasGoneInBackground()
{
    appWasInBG_ = true;
    // A rest still filling becomes a full countdown at once, so the pause below has a time left to
    // keep.
    if (state_ == StatePreparing) {
        if (auto ring = pLabel()) ring->stopAmimation();
        startTimer();
    }
    if (state_ == StatePreparing || state_ == StateCountingDown) {
        pauseTimer();
        // The return measures the background stay from this time.
        stopDate_ = Clock::now();
    }
}

int64_t TrainingViewController::roundedElapsedMillis(NSTimeInterval elapsed)
{
    // Counted in twentieths of a second. A tie is recognised within a nanosecond, as the time comes
    // as a binary fraction that rarely holds a half exactly.
    const double units = elapsed * 20.0;
    const double lower = std::floor(units);
    double rounded;
    // Ties round half to even: 1.5 units gives 2 (100 ms), 2.5 gives 2 and -0.5 gives 0. Other
    // values round to the nearest unit, so 24.6 gives 25, 1250 ms.
    if (std::fabs(units - lower - 0.5) < 1e-8)
        rounded = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    else
        rounded = std::round(units);
    return int64_t(rounded) * kTickMillis;
}

void TrainingViewController::appHasBecomeInForeground()
{
    // Only a return that follows a background notification counts; becoming active for other
    // reasons changes nothing.
    if (!appWasInBG_) return;
    appWasInBG_ = false;
    if (state_ == StateIdle) return;
    // The stop date is measured against now, so the interval is negative once time has passed and
    // the sum shortens the rest: 12.3 s away takes off 12300 ms.
    millisLeft_ += roundedElapsedMillis(stopDate_.timeIntervalSinceDate(Clock::now()));
    // A rest that ran out while away ends on return; otherwise the timer restarts from what is
    // left.
    if (millisLeft_ < 1)
        stopTimer();
    else
        resumeTimer();
}

// --- Panel: restart, sound, help ----------------------------------------------------------------------

void TrainingViewController::infoButtonPressed(UIControl* sender)
{
    // Toggles the panel: with editingMode_ true (shown) it hides, with false it shows.
    setThreeButtonsHidden(editingMode_);
}

void TrainingViewController::setThreeButtonsHidden(bool hidden)
{
    auto panel = threeButtonsView();
    auto info = infoButon();
    if (panel) {
        if (!hidden) {
            // While the panel is shown the info button turns black, and the panel fades in from
            // alpha 0 over 0.3 s.
            if (info) info->setTintColor(UIColor::blackColor());
            panel->setAlpha(0);
            panel->setHidden(false);
            UIView::animateWithDuration(kFadeSeconds, [panel] { panel->setAlpha(1.0); });
        } else {
            if (info) info->setTintColor(UIColor::whiteColor());
            std::weak_ptr<UIView> weakPanel = panel;
            UIView::animateWithDuration(
                kFadeSeconds, [panel] { panel->setAlpha(0); },
                [weakPanel](bool finished) {
                    auto shown = weakPanel.lock();
                    // The panel is hidden only after a finished fade, so an interrupted fade-out
                    // leaves it visible.
                    if (shown && finished) shown->setHidden(true);
                });
        }
    }
    // editingMode_ records whether the panel is shown, for the next toggle.
    editingMode_ = !hidden;
}

void TrainingViewController::setMinusButtonHidden(bool hidden)
{
    fadeButton(minusButton(), hidden, showMinusButton_);
}

void TrainingViewController::setPlusButtonHidden(bool hidden)
{
    fadeButton(plusButton(), hidden, showPlusButton_);
}

void TrainingViewController::fadeButton(const std::shared_ptr<UIView>& button, bool hidden, bool allowedToShow)
{
    // Hiding fades to 0 and then hides; showing fades a hidden button from 0 to 1, and only when
    // its flag allows it.
    if (!button) return;
    if (hidden) {
        if (button->isHidden()) return;
        std::weak_ptr<UIView> weak = button;
        UIView::animateWithDuration(
            kFadeSeconds, [button] { button->setAlpha(0); },
            [weak](bool finished) {
                auto faded = weak.lock();
                if (faded && finished) faded->setHidden(true);
            });
    } else {
        // A button already visible is not faded in again.
        if (!allowedToShow || !button->isHidden()) return;
        button->setAlpha(0);
        button->setHidden(false);
        UIView::animateWithDuration(kFadeSeconds, [button] { button->setAlpha(1.0); });
    }
}

void TrainingViewController::soundButtonPressed(UIControl* sender)
{
    soundOn_ = !soundOn_;
    // The choice is stored globally and read again at the next load.
    Global::instance().setSoundOn(soundOn_);
    updateSoundButton();
}

void TrainingViewController::helpButtonPressed(UIControl* sender)
{
    // Going to the tips keeps the rest running, as viewWillDisappear then skips its stop.
    needStopTimer_ = false;
    performSegueWithIdentifier("tips", sender);
}

void TrainingViewController::restartButtonPressed(UIControl* sender)
{
    auto alert = std::make_shared<UIAlertView>(NSLocalizedString("restart_day"), NSLocalizedString("restart_day_message"),
                                               std::weak_ptr<UIAlertViewDelegate>(self()), std::string(),
                                               std::vector<std::string>{NSLocalizedString("yes"), NSLocalizedString("no")});
    alert->show();
}

void TrainingViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    // Index 0 is "yes", the first of the listed buttons; "no" does nothing.
    if (buttonIndex == 0) restartDay();
}

void TrainingViewController::restartDay()
{
    restTimeMillis_ = initRestTimeMillis_;
    // The current label is cleared here, as fill only clears the one before the index.
    if (auto current = setLabels_.at(size_t(currentSetIndex_))) {
        current->setTextColor(textColor_);
        current->setBackgroundColor(UIColor::clearColor());
    }
    currentSetIndex_ = 0;
    userSet_ = -1;
    // The day's record is created with Utils::resetToDay(day_, training()) as its callback.
    Utils::createTrainingRecord(training(), day_, [this] { Utils::resetToDay(day_, training()); });
    // stopTimer ends any rest, resets the rest length and the ring, and calls fill, which
    // highlights set 0 and shows its planned count.
    stopTimer();
}
