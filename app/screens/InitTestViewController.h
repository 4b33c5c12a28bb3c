#pragma once
// InitTestViewController: the initial test. The user enters the most repetitions managed in one go
// (capped at 90 % of the exercise's goal); the test sets the exercise's difficulty and initial value,
// and for a strong result offers to start at a later week. It ends by going back to the exercise list.
//
// The field takes a count only: digits, not starting with 0 (as the delegate of its text field). An
// entry above the cap is rewritten to the cap and the limit label under the field says so; the done
// button shows for every count the field holds, and hides only while it is empty.
//
// A storyboard scene (MainStoryboard); `training` is set by the screen that opens it. Make it with
// std::make_shared. Main thread only.

#include <cstdint>
#include <memory>

#include "app/screens/TrainingScreen.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

class UIBarButtonItem;
class UIControl;
class UILabel;

class InitTestViewController : public UIViewController, public UIAlertViewDelegate, public UITextFieldDelegate, public TrainingScreen {
public:
    InitTestViewController() = default;

    // --- Outlets ---
    std::shared_ptr<UITextField> repsTextField() const { return repsTextField_.lock(); }
    void setRepsTextField(const std::shared_ptr<UITextField>& v) { repsTextField_ = v; }
    std::shared_ptr<UILabel> repsNumberLabel() const { return repsNumberLabel_.lock(); }
    void setRepsNumberLabel(const std::shared_ptr<UILabel>& v) { repsNumberLabel_ = v; }
    std::shared_ptr<UILabel> repsNumberInfoLabel() const { return repsNumberInfoLabel_.lock(); }
    void setRepsNumberInfoLabel(const std::shared_ptr<UILabel>& v) { repsNumberInfoLabel_ = v; }
    // Under the field: says the cap while the entry was above it, empty otherwise.
    std::shared_ptr<UILabel> repsLimitLabel() const { return repsLimitLabel_.lock(); }
    void setRepsLimitLabel(const std::shared_ptr<UILabel>& v) { repsLimitLabel_ = v; }
    // Held strongly: it is taken off the navigation bar while hidden and put back.
    const std::shared_ptr<UIBarButtonItem>& doneButton() const { return doneButton_; }
    void setDoneButton(std::shared_ptr<UIBarButtonItem> v) { doneButton_ = std::move(v); }

    // --- Actions wired by the scene ---
    // The field's text changed: reads and caps the entry, shows the done button for 1 or more.
    void repsChanged(UIControl* sender);
    // Evaluates the test: the difficulty, and a start week to offer, or the end of the test.
    void doneButtonPressed(UIBarButtonItem* sender);

    int32_t maxValue() const { return maxValue_; }
    float percents() const { return percents_; }
    int32_t difficulty() const { return difficulty_; }
    int32_t jumpToWeek() const { return jumpToWeek_; }
    int32_t jumpDialogValue() const { return jumpDialogValue_; }

    // --- UIViewController ---
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // --- UIAlertViewDelegate: the jump dialog ---
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;

    // --- UITextFieldDelegate: the field's keys ---
    // Takes a change that leaves a count in the field (digits, the first not 0) or empties it.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;

private:
    void setDoneButtonHidden(bool hidden, bool animated);
    void closeTest();

    std::weak_ptr<UITextField> repsTextField_;
    std::weak_ptr<UILabel> repsNumberLabel_;
    std::weak_ptr<UILabel> repsNumberInfoLabel_;
    std::weak_ptr<UILabel> repsLimitLabel_;
    std::shared_ptr<UIBarButtonItem> doneButton_;

    int32_t maxValue_ { 0 };
    float percents_ { 0 };
    int32_t difficulty_ { 0 };
    int32_t jumpToWeek_ { 0 };
    int32_t jumpDialogValue_ { 0 };
};
