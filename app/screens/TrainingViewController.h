#pragma once
// TrainingViewController: the workout screen. It trains one day of one exercise set by set: it shows
// the day's five planned counts, lets the user confirm (and lower, or on the last set raise) the count
// of the current set, records each finished set in Global as it goes, runs the rest between sets on
// the ring (it fills in half a second, then counts down on the main run loop's 0.05 s timer with
// sounds in the last five seconds), and after the last set moves on to "congratulations".
//
// A rest goes on while the application is in the background: the timer is paused and the time spent
// away is taken off when the application becomes active again.
//
// A storyboard scene (MainStoryboard): the scene makes the views, sets the outlets and wires the
// actions. `training` is set by the presenting screen before the view loads. Make it with
// std::make_shared. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/screens/TrainingScreen.h"
#include "platform/foundation/NSDate.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIViewController.h"

class CircularProgressLabel;
class InsetLabel;
class NSTimer;
class UIButton;
class UIControl;
class UILabel;
class UIToolbar;

class TrainingViewController : public UIViewController,
                               public UIAlertViewDelegate,
                               public TrainingScreen {
public:
    // What the screen is doing.
    enum State : int32_t {
        StateIdle = 0,         // a set is being done
        StatePreparing = 1,    // the ring fills before a rest
        StateCountingDown = 2, // the rest counts down
    };

    TrainingViewController() = default;
    ~TrainingViewController() override;

    // --- Outlets (views of the scene, not owned) ---
    std::shared_ptr<CircularProgressLabel> pLabel() const { return pLabel_.lock(); }
    void setPLabel(const std::shared_ptr<CircularProgressLabel>& v) { pLabel_ = v; }
    // labelSet1 ... labelSet5 by index 0 to 4.
    std::shared_ptr<InsetLabel> labelSet(size_t index) const { return labelSets_.at(index).lock(); }
    void setLabelSet(size_t index, const std::shared_ptr<InsetLabel>& v) { labelSets_.at(index) = v; }
    std::shared_ptr<UIButton> okButton() const { return okButton_.lock(); }
    void setOkButton(const std::shared_ptr<UIButton>& v) { okButton_ = v; }
    std::shared_ptr<UIButton> stopButton() const { return stopButton_.lock(); }
    void setStopButton(const std::shared_ptr<UIButton>& v) { stopButton_ = v; }
    std::shared_ptr<UIButton> minusButton() const { return minusButton_.lock(); }
    void setMinusButton(const std::shared_ptr<UIButton>& v) { minusButton_ = v; }
    std::shared_ptr<UIButton> plusButton() const { return plusButton_.lock(); }
    void setPlusButton(const std::shared_ptr<UIButton>& v) { plusButton_ = v; }
    std::shared_ptr<UIButton> add30SecButton() const { return add30SecButton_.lock(); }
    void setAdd30SecButton(const std::shared_ptr<UIButton>& v) { add30SecButton_ = v; }
    std::shared_ptr<UIButton> sub30SecButton() const { return sub30SecButton_.lock(); }
    void setSub30SecButton(const std::shared_ptr<UIButton>& v) { sub30SecButton_ = v; }
    std::shared_ptr<UIButton> infoButon() const { return infoButon_.lock(); }
    void setInfoButon(const std::shared_ptr<UIButton>& v) { infoButon_ = v; }
    std::shared_ptr<UIView> threeButtonsView() const { return threeButtonsView_.lock(); }
    void setThreeButtonsView(const std::shared_ptr<UIView>& v) { threeButtonsView_ = v; }
    std::shared_ptr<UIButton> restartButton() const { return restartButton_.lock(); }
    void setRestartButton(const std::shared_ptr<UIButton>& v) { restartButton_ = v; }
    std::shared_ptr<UIButton> soundButton() const { return soundButton_.lock(); }
    void setSoundButton(const std::shared_ptr<UIButton>& v) { soundButton_ = v; }
    std::shared_ptr<UIButton> helpButton() const { return helpButton_.lock(); }
    void setHelpButton(const std::shared_ptr<UIButton>& v) { helpButton_ = v; }
    std::shared_ptr<UILabel> messageLabel() const { return messageLabel_.lock(); }
    void setMessageLabel(const std::shared_ptr<UILabel>& v) { messageLabel_ = v; }
    std::shared_ptr<UIToolbar> toolbar() const { return toolbar_.lock(); }
    void setToolbar(const std::shared_ptr<UIToolbar>& v) { toolbar_ = v; }

    // --- Actions wired by the scene ---
    // First press: "done" and the count buttons; second press: records the set, then the rest (or,
    // after the last set, "congratulations").
    void okButtonPressed(UIControl* sender);
    void minusButtonPressed(UIControl* sender);
    void plusButtonPressed(UIControl* sender);
    // Ends the rest.
    void stopButtonPressed(UIControl* sender);
    // 30 s more rest (at most 999 s) / 30 s less (only while more than that is left).
    void add30SecButtonPressed(UIControl* sender);
    void sub30SecButtonPressed(UIControl* sender);
    // Shows or hides the panel of restart, sound and help.
    void infoButtonPressed(UIControl* sender);
    // Asks whether to restart the day (the sets done so far become a record).
    void restartButtonPressed(UIControl* sender);
    void soundButtonPressed(UIControl* sender);
    // The tips; a running rest goes on meanwhile.
    void helpButtonPressed(UIControl* sender);

    // --- What the screen shows and counts (read by tests and the scene) ---
    State state() const { return state_; }
    int32_t day() const { return day_; }
    int32_t initValue() const { return initValue_; }
    // The day's planned counts.
    const std::vector<int32_t>& sets() const { return sets_; }
    int32_t currentSetIndex() const { return currentSetIndex_; }
    // The count the user set for the current set; -1 while the planned count holds.
    int32_t userSet() const { return userSet_; }
    int64_t initRestTimeMillis() const { return initRestTimeMillis_; }
    int64_t restTimeMillis() const { return restTimeMillis_; }
    int64_t millisLeft() const { return millisLeft_; }
    bool showDoneText() const { return showDoneText_; }
    bool editingMode() const { return editingMode_; }
    bool soundOn() const { return soundOn_; }
    // The font size the five set labels share for the day's counts (9 to 18).
    CGFloat setLabelsFontSize() const;

    // The time spent in the background, rounded to a multiple of 0.05 s with ties to the even
    // multiple, in milliseconds (negative for time in the past).
    static int64_t roundedElapsedMillis(NSTimeInterval elapsed);

    // --- UIViewController ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(UIStoryboardSegue& segue, const void* sender) override;

    // --- UIAlertViewDelegate: the restart alert ---
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;

private:
    std::shared_ptr<TrainingViewController> self();
    void fill();
    void layoutSetLabels();
    void updateSoundButton();
    void startPrepareTimer();
    void progressChanged(double progress);
    void startTimer();
    void updateTimer();
    void stopTimer();
    void pauseTimer();
    void resumeTimer();
    void scheduleTimer();
    void appHasGoneInBackground();
    void appHasBecomeInForeground();
    void restartDay();
    void setThreeButtonsHidden(bool hidden);
    void setMinusButtonHidden(bool hidden);
    void setPlusButtonHidden(bool hidden);
    void fadeButton(const std::shared_ptr<UIView>& view, bool hidden, bool allowedToShow);
    bool isLastSet() const { return currentSetIndex_ == int32_t(sets_.size()) - 1; }
    int32_t plannedCount() const;
    void observeApplication();
    void stopObservingApplication();

    std::weak_ptr<CircularProgressLabel> pLabel_;
    std::array<std::weak_ptr<InsetLabel>, 5> labelSets_;
    std::weak_ptr<UIButton> okButton_;
    std::weak_ptr<UIButton> stopButton_;
    std::weak_ptr<UIButton> minusButton_;
    std::weak_ptr<UIButton> plusButton_;
    std::weak_ptr<UIButton> add30SecButton_;
    std::weak_ptr<UIButton> sub30SecButton_;
    std::weak_ptr<UIButton> infoButon_;
    std::weak_ptr<UIView> threeButtonsView_;
    std::weak_ptr<UIButton> restartButton_;
    std::weak_ptr<UIButton> soundButton_;
    std::weak_ptr<UIButton> helpButton_;
    std::weak_ptr<UILabel> messageLabel_;
    std::weak_ptr<UIToolbar> toolbar_;

    int32_t day_ { 0 };
    int32_t initValue_ { 0 };
    std::vector<int32_t> sets_;
    int32_t currentSetIndex_ { 0 };
    int32_t userSet_ { -1 };
    int64_t initRestTimeMillis_ { 0 };
    int64_t restTimeMillis_ { 0 };
    int64_t millisLeft_ { 0 };
    int64_t prevMillisLeft_ { 0 };
    State state_ { StateIdle };
    std::shared_ptr<NSTimer> timer_;
    NSDate stopDate_;
    bool appWasInBG_ { false };
    bool needStopTimer_ { false };
    bool showDoneText_ { false };
    bool editingMode_ { false };
    bool showMinusButton_ { false };
    bool showPlusButton_ { false };
    bool soundOn_ { false };
    bool observing_ { false };
    std::shared_ptr<UIColor> textColor_;
    std::shared_ptr<UIColor> trainingColor_;
    std::vector<std::shared_ptr<InsetLabel>> setLabels_;
};
