#include "app/screens/CongratulationsViewController.h"

#include <array>

#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/SettingsCell.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/system/SLComposeViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "rating/RatePrompt.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNPresenter.h"
#include "social/SNSdk.h"
#include "social/SNShareDialogController.h"
#include "widgets/UIColor+Palette.h"

namespace {

// The exercises as the texts of the share message name them ("share_count_pushups"...).
constexpr std::array<const char*, 5> kExerciseNames = {"pushups", "situps", "dips", "squats", "pullups"};

// The product's page in the other mobile platform's store, from the bundle's information.
std::string otherPlatformStoreURLString()
{
    const std::optional<Value> value = NSBundle::mainBundle()->objectForInfoDictionaryKey("OtherPlatformStoreURL");
    return value ? value->stringValue() : std::string();
}

}  // namespace

std::shared_ptr<CongratulationsViewController> CongratulationsViewController::self()
{
    return std::static_pointer_cast<CongratulationsViewController>(sharedController());
}

// --- Loading --------------------------------------------------------------------------------------------

void CongratulationsViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    layoutSocialButtons();

    Global& global = Global::instance();
    const int32_t training = this->training();
    day_ = global.dayForTraining(training);
    totalReps_ = global.userSetsCountForTraining(training);
    resetToDay_ = day_ + 1;
    needRepeatWorkout_ = global.needRepeatWorkoutForTraining(training);

    navigationItem()->setHidesBackButton(true);
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training);
    Utils::setBGColor(*view());
    setTitle(Utils::stringWeekNDay(day_));
    if (auto label = congratulationsLabel()) label->setText(NSLocalizedString("congratulations"));
    if (auto label = totalRepsLabel())
        label->setText(NSString::format(Utils::localizedStringForNumber("total_reps", totalReps_), totalReps_));
    images_ = {"calendar_1", "calendar_7"};
    labels_ = {"repeat_day", "repeat_week"};
    if (auto power = powerButton())
        power->setImage(Palette::image(UIImage::imageNamed("power"), Utils::colorForTraining(training)), UIControlStateNormal);

    // The day is stored and the exercise moves on, also when the day must be repeated: the rows set it
    // back when the user picks one. The watch's copy follows in one write of the group.
    Global::Batch batch;
    Utils::createTrainingRecord(training, day_, [this, training] { Utils::resetToDay(resetToDay_, training); });
    UtilsOS::setBackButton(*this);

    // The alerts do not wait for the user: the export and the group save run while one is shown.
    showNextAlert();
    // An export that fails leaves the watch's copy as it was (and the group untouched) until the next one.
    (void)global.exportDBForTraining(training);
    global.saveDataGroup();
}

void CongratulationsViewController::layoutSocialButtons()
{
    auto sn = snButton();
    if (!sn) return;
    if (Utils::localeLanguageString() == "ru" || SNSdk::snAppMayExists()) return;
    sn->setHidden(true);

    auto facebook = facebookButton();
    auto twitter = twitterButton();
    auto mail = mailButton();
    if (!facebook || !twitter || !mail) return;
    // Three squares of the facebook button's width, the twitter button centred, the others one gap
    // (the old gap widened by 12) to its left and right.
    const int64_t w = int64_t(facebook->frame().size.width);
    const int64_t y = int64_t(facebook->frame().origin.y);
    const int64_t gap = int64_t(twitter->frame().origin.x - facebook->frame().origin.x - CGFloat(w) + 12);
    const int64_t twitterX = 160 - w / 2;
    const int64_t facebookX = twitterX - gap - w;
    const int64_t mailX = twitterX + w + gap;
    twitter->setFrame(CGRectMake(CGFloat(twitterX), CGFloat(y), CGFloat(w), CGFloat(w)));
    facebook->setFrame(CGRectMake(CGFloat(facebookX), CGFloat(y), CGFloat(w), CGFloat(w)));
    mail->setFrame(CGRectMake(CGFloat(mailX), CGFloat(y), CGFloat(w), CGFloat(w)));
}

// --- Alerts ---------------------------------------------------------------------------------------------

void CongratulationsViewController::showNextAlert()
{
    const int32_t n = alertsCount_++;
    if (n == 0) {
        if (needRepeatWorkout_) {
            // Its button continues the chain.
            showAlert(RepeatAlertTag, "", NSLocalizedString("repeat_hard_week_message"));
            return;
        }
        // Only a day that need not be repeated counts towards the rating prompt, which may show now.
        RatePrompt::sharedInstance()->logEvent(false);
        showNextAlert();
    } else if (n == 1) {
        if (resetToDay_ >= kFinishedDay) {
            showAlert(FinalAlertTag, NSLocalizedString("final_test"),
                      Utils::localizedEntry("FinalTestMessage", training()).value_or(""));
        }
        showNextAlert();
    }
}

void CongratulationsViewController::showAlert(AlertTag tag, const std::string& title, const std::string& message)
{
    auto alert = std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>(self()),
                                               NSLocalizedString("ok"));
    alert->setTag(tag);
    alert->show();
}

void CongratulationsViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    if (alertView->tag() == RepeatAlertTag) showNextAlert();
}

// --- Rows -------------------------------------------------------------------------------------------------

int64_t CongratulationsViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section)
{
    return int64_t(labels_.size());
}

std::shared_ptr<UITableViewCell> CongratulationsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                               NSIndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<SettingsCell>(tableView->dequeueReusableCellWithIdentifier(SettingsCell::ReuseIdentifier));
    if (!cell) cell = std::make_shared<SettingsCell>();
    const size_t row = size_t(indexPath.row);
    if (row >= labels_.size()) return cell;
    if (auto image = cell->image()) image->setImage(UIImage::imageNamed(images_[row]), UIControlStateNormal);
    if (auto label = cell->label()) label->setText(NSLocalizedString(labels_[row]));
    cell->setSelectedBackgroundView(std::make_shared<UIImageView>(Palette::imageWithColor(Utils::colorForTraining(training()))));
    // The two rows never leave the screen, so a cell is filled only once.
    if (!cell->hasSeparator()) {
        const CGFloat height = CGFloat(int64_t(cell->frame().size.height));
        if (row == 0) Utils::addSeparatorViewToCellTop(*cell, height);
        Utils::addSeparatorViewToCell(*cell, height);
        cell->setHasSeparator(true);
    }
    return cell;
}

void CongratulationsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const int32_t training = this->training();
    Global::Batch batch;
    if (indexPath.row == 0) Utils::resetToDay(day_, training);            // "repeat_day": the day again
    else if (indexPath.row == 1) Utils::resetToDay(day_ / 3 * 3, training);   // "repeat_week": its first day
    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
    Global::instance().saveDataGroup();
}

void CongratulationsViewController::powerButtonPressed(UIControl* sender)
{
    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

// --- Sharing ----------------------------------------------------------------------------------------------

std::string CongratulationsViewController::shareTextMessage() const
{
    // The day's total with the exercise in the word form of the number, written as in running text
    // (German keeps its nouns' capitals).
    const int32_t training = this->training();
    std::string count;
    if (training >= 0 && size_t(training) < kExerciseNames.size()) {
        const std::string key = std::string("share_count_") + kExerciseNames[size_t(training)];
        count = NSString::format(Utils::localizedStringForNumber(key, totalReps_), totalReps_);
    }
    return NSString::format(NSLocalizedString("share_message"), count);
}

void CongratulationsViewController::facebookButtonPressed(UIControl* sender)
{
    shareWithService(SLServiceTypeFacebook);
}

void CongratulationsViewController::twitterButtonPressed(UIControl* sender)
{
    shareWithService(SLServiceTypeTwitter);
}

void CongratulationsViewController::shareWithService(const char* serviceType)
{
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(serviceType);
    if (!sheet) return;   // the device does not offer the service
    sheet->setInitialText(shareTextMessage());
    if (const auto url = Utils::appStoreLocaleURL()) sheet->addURL(url->absoluteString());
    presentViewController(sheet, true);
}

void CongratulationsViewController::mailButtonPressed(UIControl* sender)
{
    if (!MFMailComposeViewController::canSendMail()) {
        showAlert(MailAlertTag, NSLocalizedString("email_disabled_title"), NSLocalizedString("email_disabled_message"));
        return;
    }
    // The platforms' names become links to the product's pages in their stores.
    std::string text = shareTextMessage();
    text = NSString::replaceOccurrences(text, "Android",
                                        NSString::format("<a href='%@'>Android</a>", otherPlatformStoreURLString()));
    text = NSString::replaceOccurrences(text, "iOS",
                                        NSString::format("<a href='%@'>iOS</a>", Utils::appStoreLocaleURLString()));

    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate>(self()));
    composer->setSubject(NSLocalizedString("share_title"));
    composer->setMessageBody(NSString::format("<html><body>%@</body></html>", text), true);
    presentViewController(composer, true);
}

void CongratulationsViewController::mailComposeControllerDidFinishWithResultError(MFMailComposeViewController* controller,
                                                                                  MFMailComposeResult result,
                                                                                  const NSError* error)
{
    dismissViewControllerAnimated(true);
}

// --- The social network -------------------------------------------------------------------------------

void CongratulationsViewController::snButtonPressed(UIControl* sender)
{
    UtilsOS::initSNWithDelegate(self());
    if (SNSdk::wakeUpSession()) showShareDialog();
    else snLogin();
}

void CongratulationsViewController::snLogin()
{
    SNSdk::authorize({"wall"}, true, false, false);
}

void CongratulationsViewController::showShareDialog()
{
    auto dialog = std::make_shared<SNShareDialogController>();
    dialog->setText(shareTextMessage());
    dialog->setOtherAttachmentsStrings(Value::Array{Value(Utils::appStoreLocaleURLString())});
    dialog->presentIn(*this);
}

void CongratulationsViewController::snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& captchaError)
{
    SNCaptchaViewController::captchaControllerWithError(captchaError)->presentIn(sharedController());
}

void CongratulationsViewController::snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& expiredToken)
{
    snLogin();
}

void CongratulationsViewController::snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& newToken)
{
    showShareDialog();
}

void CongratulationsViewController::snSdkAcceptedUserToken(const std::shared_ptr<SNAccessToken>& token)
{
    showShareDialog();
}

void CongratulationsViewController::snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller)
{
    // The validation page comes while the share dialog is shown over this screen: over the dialog.
    SNPresenter::presentOverFrontMost(sharedController(), controller);
}

void CongratulationsViewController::snSdkUserDeniedAccess(const std::shared_ptr<SNError>& error)
{
}
