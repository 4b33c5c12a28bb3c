#pragma once
// CongratulationsViewController: the screen after the last set of a day. When it loads it stores the
// finished day as a training record, moves the exercise on to the next day, tells the user when the day
// must be repeated or the programme is finished, counts one event towards the rating prompt (only for a
// day that need not be repeated), exports the exercise's records for the watch application and mirrors
// the progress to the app group. It shows the day's total, offers to repeat the day or the whole week,
// and shares the result through the social network's share dialog, the compose sheets of two other
// services, or mail. Leaving is always back to the exercise list (there is no back button).
//
// While it is shown it is the social-network client's delegate.
//
// A storyboard scene (MainStoryboard): the scene makes the views and the table with its prototype
// "Cell" (SettingsCell), sets the outlets, wires the buttons to the actions and makes this controller
// the table's data source and delegate. `training` is set by the workout screen before the view loads.
// Make it with std::make_shared. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/TrainingScreen.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "social/SNSdkDelegate.h"

class UIButton;
class UIControl;
class UILabel;

class CongratulationsViewController : public UIViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public UIAlertViewDelegate,
                                      public MFMailComposeViewControllerDelegate,
                                      public SNSdkDelegate,
                                      public TrainingScreen {
public:
    // Tags of the alerts.
    enum AlertTag : int64_t { MailAlertTag = 0, RepeatAlertTag = 1, FinalAlertTag = 2 };
    // The number of days of the programme: a day index this high means the programme is finished.
    static constexpr int32_t kFinishedDay = 18;

    CongratulationsViewController() = default;

    // --- Outlets ---
    std::shared_ptr<UILabel> congratulationsLabel() const { return congratulationsLabel_.lock(); }
    void setCongratulationsLabel(const std::shared_ptr<UILabel>& v) { congratulationsLabel_ = v; }
    std::shared_ptr<UILabel> totalRepsLabel() const { return totalRepsLabel_.lock(); }
    void setTotalRepsLabel(const std::shared_ptr<UILabel>& v) { totalRepsLabel_ = v; }
    std::shared_ptr<UIButton> powerButton() const { return powerButton_.lock(); }
    void setPowerButton(const std::shared_ptr<UIButton>& v) { powerButton_ = v; }
    std::shared_ptr<UIButton> facebookButton() const { return facebookButton_.lock(); }
    void setFacebookButton(const std::shared_ptr<UIButton>& v) { facebookButton_ = v; }
    std::shared_ptr<UIButton> twitterButton() const { return twitterButton_.lock(); }
    void setTwitterButton(const std::shared_ptr<UIButton>& v) { twitterButton_ = v; }
    std::shared_ptr<UIButton> snButton() const { return snButton_.lock(); }
    void setSnButton(const std::shared_ptr<UIButton>& v) { snButton_ = v; }
    std::shared_ptr<UIButton> mailButton() const { return mailButton_.lock(); }
    void setMailButton(const std::shared_ptr<UIButton>& v) { mailButton_ = v; }
    std::shared_ptr<UITableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<UITableView>& v) { tableView_ = v; }

    // The day just trained, the day the exercise moved on to, whether the day must be repeated, and the
    // day's total, all as they were at load; and how far the chain of alerts has gone.
    int32_t day() const { return day_; }
    int32_t resetToDay() const { return resetToDay_; }
    bool needRepeatWorkout() const { return needRepeatWorkout_; }
    int32_t totalReps() const { return totalReps_; }
    int32_t alertsCount() const { return alertsCount_; }

    // --- Actions wired by the scene ---
    // Back to the exercise list; the progress stays as it is.
    void powerButtonPressed(UIControl* sender);
    void facebookButtonPressed(UIControl* sender);
    void twitterButtonPressed(UIControl* sender);
    void snButtonPressed(UIControl* sender);
    void mailButtonPressed(UIControl* sender);

    // The text shared: the exercise's title with its goal replaced by the day's total, lower-cased, in
    // the localized "share_message".
    std::string shareTextMessage() const;

    // --- UIViewController ---
    void viewDidLoad() override;

    // --- Table: "repeat_day" and "repeat_week" ---
    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // --- UIAlertViewDelegate: the repeat alert continues the chain ---
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;

    // --- MFMailComposeViewControllerDelegate ---
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController* controller,
                                                       MFMailComposeResult result, const NSError* error) override;

    // --- SNSdkDelegate ---
    void snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& captchaError) override;
    void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& expiredToken) override;
    void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& newToken) override;
    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) override;
    void snSdkUserDeniedAccess(const std::shared_ptr<SNError>& error) override;
    void snSdkAcceptedUserToken(const std::shared_ptr<SNAccessToken>& token) override;

private:
    std::shared_ptr<CongratulationsViewController> self();
    // Without the social network in reach, its button is hidden and the other three are centred.
    void layoutSocialButtons();
    // One step of the chain of alerts: the repeat alert (which continues the chain when closed) or the
    // rating event, then the final alert when the programme is finished.
    void showNextAlert();
    void showAlert(AlertTag tag, const std::string& title, const std::string& message);
    void shareWithService(const char* serviceType);
    void snLogin();
    void showShareDialog();

    std::weak_ptr<UILabel> congratulationsLabel_;
    std::weak_ptr<UILabel> totalRepsLabel_;
    std::weak_ptr<UIButton> powerButton_;
    std::weak_ptr<UIButton> facebookButton_;
    std::weak_ptr<UIButton> twitterButton_;
    std::weak_ptr<UIButton> snButton_;
    std::weak_ptr<UIButton> mailButton_;
    std::weak_ptr<UITableView> tableView_;

    int32_t day_ { 0 };
    int32_t resetToDay_ { 0 };
    bool needRepeatWorkout_ { false };
    int32_t totalReps_ { 0 };
    int32_t alertsCount_ { 0 };
    std::vector<std::string> images_;
    std::vector<std::string> labels_;
};
