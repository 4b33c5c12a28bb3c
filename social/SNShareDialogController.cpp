/*
 * Drives a modal posting dialog that writes on a wall. The dialog first makes sure a login exists:
 * it restores a stored session or starts a login with the wall, groups and photos permissions,
 * retrying when the application becomes active again. It then looks up the wall's owner, a group
 * when ownerId_ is below 1 and a user otherwise. After that it builds attachmentsArray_ from the
 * upload images and link strings, starts every photo upload at once, and feeds the array to the
 * attachment strip as its data source. Sending waits until every attachment is uploaded, then
 * posts the text and the attachment strings. Callbacks capture weak pointers from self(), so a
 * dialog that is gone ignores late answers.
 */
#include "social/SNShareDialogController.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UINib.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "social/SNApi.h"
#include "social/SNBundle.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNGroup.h"
#include "social/SNGroups.h"
#include "social/SNOtherAttachCell.h"
#include "social/SNPhoto.h"
#include "social/SNPhotoArray.h"
#include "social/SNPhotoAttachmentCell.h"
#include "social/SNPresenter.h"
#include "social/SNRoundedImage.h"
#include "social/SNSdk.h"
#include "social/SNShareSettingsController.h"
#include "social/SNUser.h"
#include "social/SNUsersArray.h"

namespace {

constexpr const char* kPhotoCell = "SNPhotoAttachmentCell";
constexpr const char* kOtherCell = "SNOtherAttachCell";
constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
// The height of the attachment strip and of every preview. While attachments exist, the text view
// shrinks to the same height.
constexpr CGFloat kStripHeight = 90;

std::shared_ptr<UIColor> shareDialogBlue()
{
    return UIColor::colorWithRed(85 / 255.0f, 133 / 255.0f, 188 / 255.0f, 1);
}

std::string localized(const std::string& key)
{
    return SNBundle::localizedString(key);
}

bool isTrue(const Value* value)
{
    // A null value counts as false.
    return value && value->boolValue();
}

// Non-text values use their description, so a numeric id reads as its digits for comparison with
// the token's user id text.
std::string textOf(const Value* value)
{
    if (!value) return {};
    if (const std::string* s = value->asString()) return *s;
    return value->description();
}

// The format takes exactly one %@ argument.
std::string rendered(const std::string& format, const std::string& argument)
{
    return NSString::format(format, argument);
}

}  // namespace

const std::vector<std::string>& SNShareDialogController::permissions()
{
    // Built once. sendMessage's wall post and the photo uploads need these permissions.
    static const std::vector<std::string> names{"wall", "groups", "photos"};
    return names;
}

// The nib: the hint line, the text view, the strip of attachments and the loading indicator.
void SNShareDialogController::registerNib()
{
    // The builder is registered once per process. Each nib load runs the lambda again and makes
    // new views.
    static std::once_flag once;
    std::call_once(once, [] {
        UINib::registerNib("SNSdkResources.bundle", NibName, [](UIViewController& owner) -> std::shared_ptr<UIView> {
            // Built at the screen's size with fixed frames; resizeToInterfaceOrientation later
            // places the text view and the strip.
            auto root = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
            root->setBackgroundColor(UIColor::whiteColor());
            root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            // When the owner is not a dialog, the views are built but not wired to any fields.
            auto* dialog = dynamic_cast<SNShareDialogController*>(&owner);
            const CGFloat width = root->bounds().size.width;

            auto text = SNPlaceHolderTextView::make(CGRectMake(0, 69, width, 180));
            text->setFont(UIFont::systemFontOfSize(15));
            text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            root->addSubview(text);
            // Zero height until attachments exist.
            auto strip = std::make_shared<UICollectionView>(CGRectMake(0, 254, width, 0));
            strip->setBackgroundColor(UIColor::clearColor());
            strip->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            root->addSubview(strip);
            // Placed 36 points above the bottom. The flexible top margin keeps it at the bottom
            // when the root is resized.
            auto hint = std::make_shared<UILabel>(CGRectMake(10, root->bounds().size.height - 36, width - 20, 26));
            hint->setFont(UIFont::systemFontOfSize(13));
            hint->setTextColor(UIColor::colorWithRed(144 / 255.0f, 147 / 255.0f, 153 / 255.0f, 1));
            hint->setTextAlignment(NSTextAlignmentCenter);
            hint->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
            root->addSubview(hint);
            // Not added to the root: prepareWhenSignedIn shows it as the navigation bar's title
            // view.
            auto loading = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
            loading->setHidesWhenStopped(true);
            loading->setHidden(true);

            if (dialog) {
                dialog->textView_ = text;
                dialog->attachmentsScrollView_ = strip;
                dialog->hintLabel_ = hint;
                dialog->loadingView_ = loading;
            }
            return root;
        });
    });
}

SNShareDialogController::SNShareDialogController()
{
    // Registering first guarantees that the load below finds the builder.
    registerNib();
    auto bundle = SNBundle::snLibraryResourcesBundle();
    UINib::loadNibNamed(NibName, bundle.get(), *this);
}

SNShareDialogController::~SNShareDialogController()
{
    // The notification centre holds the observer block, so it must be removed here.
    if (becameActiveObserver_) NSNotificationCenter::defaultCenter()->removeObserver(becameActiveObserver_);
}

std::shared_ptr<SNShareDialogController> SNShareDialogController::self()
{
    // Each callback captures this pointer weakly. A strong capture, as in sendMessage's retry,
    // keeps the dialog alive.
    return std::static_pointer_cast<SNShareDialogController>(sharedController());
}

void SNShareDialogController::setUploadImages(const std::vector<std::shared_ptr<SNObject>>& images)
{
    // The list is replaced, not extended. Objects that are not SNUploadImage are logged and
    // dropped.
    uploadImages_.clear();
    for (const auto& object : images) {
        if (auto image = std::dynamic_pointer_cast<SNUploadImage>(object)) uploadImages_.push_back(image);
        else NSLog("Object %@ not accepted, because it must subclass SNUploadImage", object ? "object" : "(null)");
    }
}

void SNShareDialogController::setOtherAttachmentsStrings(const Value::Array& attachments)
{
    // Only text items are kept; each rejected item is logged with its description.
    otherAttachmentsStrings_.clear();
    for (const Value& attachment : attachments) {
        if (const std::string* text = attachment.asString()) otherAttachmentsStrings_.push_back(*text);
        else NSLog("Object %@ not accepted, because it must be NSString like wall1_1", attachment.description());
    }
}

void SNShareDialogController::presentIn(UIViewController& presenter)
{
    // The shared controller becomes the navigation controller's root, which gives it the bar with
    // the Cancel and Done buttons.
    auto navigation = std::make_shared<UINavigationController>(sharedController());
    navigation->setModalPresentationStyle(UIModalPresentationFormSheet);
    navigation->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    presenter.presentViewController(navigation, true);
    // The container exists only after presentation, so it is resized to 600 by 300 points after
    // presentViewController. Without a superview nothing is resized.
    if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
        if (UIView* container = navigation->view()->superview()) {
            CGRect bounds = container->bounds();
            bounds.size = CGSizeMake(600, 300);
            container->setBounds(bounds);
        }
    }
}

void SNShareDialogController::close()
{
    std::shared_ptr<UIViewController> container = navigationController();
    // Falls back to the shared controller when there is no navigation controller.
    if (!container) container = sharedController();
    // While the dialog, or a screen over it (the captcha going away), is still moving, the platform
    // would refuse the dismissal: try again when it has settled.
    for (auto screen = container; screen; screen = screen->presentedViewController()) {
        if (screen->isBeingPresented() || screen->isBeingDismissed()) {
            std::weak_ptr<SNShareDialogController> weak = self();
            // Retries after 0.3 seconds, and keeps retrying until the chain has settled. A dialog
            // released meanwhile stops the retries.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(0.3 * NSEC_PER_SEC)), dispatch_get_main_queue(), [weak] {
                if (auto dialog = weak.lock()) dialog->close();
            });
            return;
        }
    }
    // With no presenting controller, nothing is dismissed.
    if (auto presenter = container->presentingViewController()) presenter->dismissViewControllerAnimated(true);
}

// --- Loading and preparing ---------------------------------------------------------------------------

void SNShareDialogController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setBarTintColor(shareDialogBlue());
        navigation->navigationBar()->setTintColor(UIColor::whiteColor());
    }
    resizeToInterfaceOrientation(currentOrientation());
    // Stays read-only until the owner lookup shows that posting is allowed.
    textView_->setEditable(false);
    textView_->setTextContainerInset(UIEdgeInsets{0, 8, 0, 8});
    textView_->setTextAlignment(NSTextAlignmentLeft);
    std::weak_ptr<SNShareDialogController> weak = self();
    // Cancel only closes the dialog; uploads already running are not cancelled here.
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        localized("Cancel"), UIBarButtonItemStyleBordered, [weak](UIBarButtonItem*) {
            if (auto dialog = weak.lock()) dialog->close();
        }));
}

void SNShareDialogController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Now the view stands where its container shows it.
    resizeToInterfaceOrientation(currentOrientation());
    prepareWhenSignedIn();
}

void SNShareDialogController::prepareWhenSignedIn()
{
    // Once a lookup has been sent, later appearances and activations do nothing. ownerLookupFailed
    // clears the flag.
    if (prepared_) return;
    // A stored, unexpired token lets the owner lookup start at once, with the loading indicator as
    // the title and no buttons.
    if (SNSdk::wakeUpSession()) {
        loadingView_->setHidden(false);
        loadingView_->startAnimating();
        navigationItem()->setTitleView(loadingView_);
        navigationItem()->setRightBarButtonItems({});
        textView_->setText("");
        prepare();
        return;
    }
    // Without a session, a login starts. When the user returns from the browser or the network's
    // application, the activation observer runs this method again.
    authorize();
    retryWhenActiveAgain();
}

void SNShareDialogController::retryWhenActiveAgain()
{
    // At most one activation observer is added; it stays until the dialog is destroyed.
    if (becameActiveObserver_) return;
    std::weak_ptr<SNShareDialogController> weak = self();
    becameActiveObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kDidBecomeActive, nullptr, nullptr, [weak](const NSNotification&) {
            if (auto dialog = weak.lock()) dialog->prepareWhenSignedIn();
        });
}

void SNShareDialogController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // Shows the keyboard once the dialog is on screen.
    textView_->becomeFirstResponder();
}

void SNShareDialogController::authorize()
{
    auto sdk = SNSdk::instance();
    if (!sdk) return;
    // Kept weak so that token and denial events can be forwarded to the application's delegate.
    originalSdkDelegate_ = sdk->delegate();
    const std::string appId = sdk->currentAppId();
    // Only what the client says during the call reaches the dialog.
    SNSdk::initializeWithDelegate(self(), appId);
    // Asks with revokeAccess set to true.
    SNSdk::authorize(permissions(), true);
    SNSdk::initializeWithDelegate(originalSdkDelegate_.lock(), appId);
}

void SNShareDialogController::prepare()
{
    // When no owner was given, the signed-in user's wall is used. The user id text is read as an
    // integer by Value, falling back to atoll, e.g. "123" gives 123. With no token, the owner is
    // 0.
    if (!ownerId_) {
        auto token = SNSdk::getAccessToken();
        ownerId_ = token ? std::optional<int64_t>(Value(token->userId()).asInteger().value_or(
                               std::atoll(token->userId().c_str())))
                         : std::optional<int64_t>(0);
    }
    // New settings on every lookup, so a retry starts from the defaults.
    postSettings_ = std::make_shared<SNPostSettings>();
    std::weak_ptr<SNShareDialogController> weak = self();
    auto failed = [weak](const NSError&) {
        if (auto dialog = weak.lock()) dialog->ownerLookupFailed();
    };
    // An owner below 1 names a group by its negation, e.g. -15 looks up group 15.
    if (*ownerId_ < 1) {
        hintLabel_->setText(rendered(localized("NewPostHint%@"), localized("GroupWall")));
        auto request = SNApi::groups()->getById({{"group_ids", Value(-*ownerId_)}, {"fields", Value("can_post")}});
        request->executeWithResultBlock(
            [weak](const std::shared_ptr<SNResponse>& response) {
                if (auto dialog = weak.lock()) dialog->groupLoaded(response);
            },
            failed);
    } else {
        auto request = SNApi::users()->get({{"user_id", Value(*ownerId_)}, {"fields", Value("first_name_acc,can_post,sex,exports")}});
        request->executeWithResultBlock(
            [weak](const std::shared_ptr<SNResponse>& response) {
                if (auto dialog = weak.lock()) dialog->userLoaded(response);
            },
            failed);
    }
    // Set once either request is sent. A failure clears it again through ownerLookupFailed.
    prepared_ = true;
}

void SNShareDialogController::ownerLookupFailed()
{
    // Nothing was sent: the dialog says the network is out of reach and looks the owner up again when
    // the user asks, or when the application becomes active again.
    prepared_ = false;
    showTitle();
    showNotice(NSLocalizedString("Please check your internet connection"));
    std::weak_ptr<SNShareDialogController> weak = self();
    navigationItem()->setRightBarButtonItems({std::make_shared<UIBarButtonItem>(
        localized("TryAgain"), UIBarButtonItemStyleBordered, [weak](UIBarButtonItem*) {
            if (auto dialog = weak.lock()) dialog->prepareWhenSignedIn();
        })});
    retryWhenActiveAgain();
}

void SNShareDialogController::groupLoaded(const std::shared_ptr<SNResponse>& response)
{
    // A missing response, a failed parse or an empty list all count as a failed lookup.
    auto groups = response ? response->parsedModelAs<SNGroups>() : nullptr;
    auto group = groups ? groups->objectAs<SNGroup>(0) : nullptr;
    if (!group) {
        ownerLookupFailed();
        return;
    }
    targetOwner_ = group;
    // Posting is allowed only when can_post is present and true.
    if (isTrue(group->can_post())) createAttachments();
    else denyPostingOnWall(textOf(group->name()));
}

void SNShareDialogController::userLoaded(const std::shared_ptr<SNResponse>& response)
{
    auto users = response ? response->parsedModelAs<SNUsersArray>() : nullptr;
    auto user = users ? users->objectAs<SNUser>(0) : nullptr;
    if (!user) {
        ownerLookupFailed();
        return;
    }
    targetOwner_ = user;
    auto token = SNSdk::getAccessToken();
    const std::string signedIn = token ? token->userId() : std::string();
    // Comparing the id as text with the token's user id tells another user's wall from the user's
    // own.
    if (textOf(user->id()) != signedIn) {
        const std::string name = textOf(user->first_name_acc());
        hintLabel_->setText(rendered(localized("NewPostHint%@"), rendered(localized("UserWall%@"), name)));
        if (isTrue(user->can_post())) createAttachments();
        else denyPostingOnWall(name);
        return;
    }
    hintLabel_->setText(rendered(localized("NewPostHint%@"), localized("YourWall")));
    // On the user's own wall, export flags come from the user's exports and friendsOnly starts at
    // 0.
    postSettings_->friendsOnly = 0;
    if (auto exports = user->exports()) {
        if (exports->twitter()) postSettings_->exportTwitter = 1;
        if (exports->facebook()) postSettings_->exportFacebook = 1;
        if (exports->instagram()) postSettings_->exportInstagram = 1;
        if (exports->livejournal()) postSettings_->exportLivejournal = 1;
    }
    createAttachments();
}

// --- The screen ----------------------------------------------------------------------------------

int64_t SNShareDialogController::currentOrientation()
{
    // Read from the status bar, so it gives the interface orientation rather than the device's.
    return UIApplication::sharedApplication()->statusBarOrientation();
}

void SNShareDialogController::resizeToInterfaceOrientation(int64_t orientation)
{
    const bool pad = UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad;
    const bool upright = orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
    // Phone bars are 64 points upright and 52 in landscape, iPad bars 44. Example: a phone upright
    // gives top 69, the nib's starting position.
    const CGFloat barHeight = pad ? 44 : (upright ? 64 : 52);
    // The height is counted from the top of the container, under the bars; where the container shows
    // this view below them, the text view moves up by as much.
    CGFloat top = barHeight + 5;
    auto navigation = navigationController();
    // The value is a point in the container's coordinates; converting it moves the text view up by
    // as much as this view already sits below the bars.
    if (auto container = navigation ? navigation->viewIfLoaded() : nullptr)
        top = view()->convertPointFromView(CGPointMake(0, top), container.get()).y;
    const CGFloat width = view()->bounds().size.width;
    const bool attached = !attachmentsArray_.empty();
    // Example: top 69 with attachments puts the text view at 69 to 159 and the strip at 164 to
    // 254. Without attachments the text view is 180 high and the strip 0.
    textView_->setFrame(CGRectMake(0, top, width, attached ? kStripHeight : 180));
    attachmentsScrollView_->setFrame(CGRectMake(0, CGRectGetMaxY(textView_->frame()) + 5, width, attached ? kStripHeight : 0));
}

void SNShareDialogController::layoutAnimated()
{
    std::weak_ptr<SNShareDialogController> weak = self();
    // The weak capture lets a dialog that is gone skip the animation's layout.
    UIView::animateWithDuration(0.25, [weak] {
        if (auto dialog = weak.lock()) dialog->resizeToInterfaceOrientation(currentOrientation());
    });
}

std::vector<std::shared_ptr<UIBarButtonItem>> SNShareDialogController::rightBarButtonItems()
{
    // Created once and reused, so its enabled state carries across screens; denyPostingOnWall and
    // textViewDidChange call this only to make sure it exists.
    if (!sendButton_) {
        std::weak_ptr<SNShareDialogController> weak = self();
        sendButton_ = std::make_shared<UIBarButtonItem>(localized("Done"), UIBarButtonItemStyleDone, [weak](UIBarButtonItem*) {
            if (auto dialog = weak.lock()) dialog->sendMessage();
        });
    }
    return {sendButton_};
}

void SNShareDialogController::showTitle()
{
    auto title = std::make_shared<UILabel>(CGRectZero);
    title->setTextColor(UIColor::whiteColor());
    title->setBackgroundColor(UIColor::clearColor());
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setText(localized("NewPost"));
    title->setTextAlignment(NSTextAlignmentCenter);
    // Where the bar's buttons leave it less room than its text takes, the title is drawn smaller
    // there, as the bar's own titles are.
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.7);
    title->sizeToFit();
    navigationItem()->setTitleView(title);
    // Replaces the loading title, so the indicator stops too.
    loadingView_->stopAnimating();
}

void SNShareDialogController::showNotice(const std::string& notice)
{
    // The notice text is gray and read-only; createAttachments restores black, editable text.
    textView_->setEditable(false);
    textView_->setTextColor(UIColor::lightGrayColor());
    textView_->setText(notice);
    loadingView_->stopAnimating();
}

void SNShareDialogController::createAttachments()
{
    showTitle();
    navigationItem()->setRightBarButtonItems(rightBarButtonItems());

    // The text kept in text_ is shown again, because prepareWhenSignedIn cleared the view.
    textView_->setEditable(true);
    textView_->setTextColor(UIColor::blackColor());
    textView_->setTextAlignment(NSTextAlignmentLeft);
    textView_->setPlaceholder(localized("NewMessageText"));
    textView_->setText(text_);

    // Rebuilt from the inputs on each call, so a second lookup does not duplicate attachments.
    attachmentsArray_.clear();
    for (const auto& upload : uploadImages_) {
        std::shared_ptr<UIImage> image = upload->sourceImage();
        // When there is no source image, one is decoded from the image data.
        if (!image && upload->imageData()) image = UIImage::imageWithData(*upload->imageData());
        // Without an image, a square 90 by 90 preview size is assumed.
        const CGSize size = image ? image->size() : CGSizeMake(kStripHeight, kStripHeight);
        // The width is scaled to the 90-point height, at least 50. Example: a 400 by 300 image
        // gives floor(400 × 90 / 300) = 120. A zero height gives 50.
        const CGFloat width = std::max<CGFloat>(50, std::floor(size.height > 0 ? size.width * kStripHeight / size.height : 50));
        auto attachment = std::make_shared<SNUploadingAttachment>();
        attachment->attachSize = CGSizeMake(width, kStripHeight);
        attachment->targetUpload = upload;
        // The preview is cropped to the item size with 10-point corners, and is null when there is
        // no image.
        attachment->preview = SNRoundedImage::snRoundCornersImage(image, 10, attachment->attachSize);
        attachmentsArray_.push_back(attachment);
    }
    for (const std::string& link : otherAttachmentsStrings_) {
        // Only strings starting with "http" (https included) become link items; the others are
        // logged and skipped.
        if (!link.starts_with("http")) {
            NSLog("Non-links attachments are not supported yet");
            continue;
        }
        auto attachment = std::make_shared<SNUploadingAttachment>();
        // A link needs no upload, so sendMessage never waits for it. Its item is 120 points wide.
        attachment->isUploaded = true;
        attachment->attachSize = CGSizeMake(120, kStripHeight);
        attachment->attachmentString = link;
        attachmentsArray_.push_back(attachment);
    }
    attachmentsScrollView_->registerClass<SNPhotoAttachmentCell>(kPhotoCell);
    attachmentsScrollView_->registerClass<SNOtherAttachCell>(kOtherCell);
    // The strip and the text view report to the dialog only once the array they read is filled.
    attachmentsScrollView_->setCollectionDelegate(std::weak_ptr<UICollectionViewDelegate>(self()));
    attachmentsScrollView_->setDataSource(std::weak_ptr<UICollectionViewDataSource>(self()));
    textView_->setDelegate(std::weak_ptr<UITextViewDelegate>(self()));
    // Every photo starts its upload now, whether its cell ever shows or not.
    for (const auto& attachment : attachmentsArray_)
        if (attachment->targetUpload) startUpload(attachment);
    // Only a non-empty array needs the animated relayout that opens the strip.
    if (!attachmentsArray_.empty()) layoutAnimated();
}

void SNShareDialogController::denyPostingOnWall(const std::string& name)
{
    // Called only to make sure the button exists; the disabled button stays visible.
    rightBarButtonItems();
    sendButton_->setEnabled(false);
    navigationItem()->setRightBarButtonItems({sendButton_});
    showNotice(rendered(localized("DenyPostingOn%@Wall"), name));
}

// --- Attachments ---------------------------------------------------------------------------------

void SNShareDialogController::startUpload(const std::shared_ptr<SNUploadingAttachment>& attachment)
{
    const int64_t owner = ownerId_.value_or(0);
    // A user owner goes in the first id argument with 0 in the second. A group (below 1) goes in
    // the second as its negation, e.g. -15 gives (0, 15).
    auto request = SNApi::uploadWallPhotoRequest(attachment->targetUpload->sourceImage(), attachment->targetUpload->parameters(),
                                                 owner >= 1 ? owner : 0, owner >= 1 ? 0 : -owner);
    std::weak_ptr<SNShareDialogController> weakDialog = self();
    std::weak_ptr<SNUploadingAttachment> weakAttachment = attachment;
    request->setProgressBlock([weakDialog, weakAttachment](SNProgressType, int64_t current, int64_t total) {
        auto dialog = weakDialog.lock();
        auto attachment = weakAttachment.lock();
        // Updates with no known total are ignored.
        if (!dialog || !attachment || total <= 0) return;
        // No cell is found while the item is off screen or already removed; the upload still runs,
        // and only the bar is skipped.
        if (auto* cell = dialog->cellOf(*attachment)) cell->setProgress(double(float(current) / float(total)));
    });
    request->executeWithResultBlock(
        [weakDialog, weakAttachment](const std::shared_ptr<SNResponse>& response) {
            auto dialog = weakDialog.lock();
            auto attachment = weakAttachment.lock();
            if (!dialog || !attachment) return;
            if (auto* cell = dialog->cellOf(*attachment)) cell->hideProgress();
            auto photos = response ? response->parsedModelAs<SNPhotoArray>() : nullptr;
            auto photo = photos ? photos->objectAs<SNPhoto>(0) : nullptr;
            // A reply without a photo removes the attachment, so sendMessage does not wait on it
            // forever.
            if (!photo) {
                NSLog("Error: %@", "the upload answered no photo");
                dialog->removeAttachIfExists(attachment);
                return;
            }
            // sendMessage waits for this flag on every attachment.
            attachment->isUploaded = true;
            attachment->attachmentString = photo->attachmentString();
            attachment->uploadingRequest.reset();
        },
        [weakDialog, weakAttachment](const NSError& error) {
            auto dialog = weakDialog.lock();
            auto attachment = weakAttachment.lock();
            // The error is logged even when the dialog or the attachment is already gone.
            auto record = SNError::snError(error);
            NSLog("Error: %@", record ? record->description() : error.localizedDescription());
            if (!dialog || !attachment) return;
            attachment->uploadingRequest.reset();
            dialog->removeAttachIfExists(attachment);
        });
    // Stored after executing, so the delete block can cancel the running request.
    attachment->uploadingRequest = request;
}

SNPhotoAttachmentCell* SNShareDialogController::cellOf(const SNUploadingAttachment& attachment) const
{
    // Identity search: an item's index in the array is also its row in the strip.
    for (size_t i = 0; i < attachmentsArray_.size(); ++i) {
        if (attachmentsArray_[i].get() != &attachment) continue;
        auto cell = attachmentsScrollView_->cellForItemAtIndexPath(NSIndexPath::indexPathForRow(int64_t(i), 0));
        return dynamic_cast<SNPhotoAttachmentCell*>(cell.get());
    }
    return nullptr;
}

int64_t SNShareDialogController::collectionViewNumberOfItemsInSection(UICollectionView*, int64_t)
{
    return int64_t(attachmentsArray_.size());
}

std::optional<CGSize> SNShareDialogController::collectionViewSizeForItemAtIndexPath(UICollectionView*, NSIndexPath indexPath)
{
    // A row outside the array gives no size.
    if (indexPath.row < 0 || size_t(indexPath.row) >= attachmentsArray_.size()) return std::nullopt;
    return attachmentsArray_[size_t(indexPath.row)]->attachSize;
}

std::shared_ptr<UICollectionViewCell> SNShareDialogController::collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                                   NSIndexPath indexPath)
{
    // at() throws for a row outside the array; the strip asks only for rows below the count given
    // above.
    auto attachment = attachmentsArray_.at(size_t(indexPath.row));
    std::weak_ptr<SNShareDialogController> weakDialog = self();
    std::weak_ptr<SNUploadingAttachment> weakAttachment = attachment;
    if (attachment->targetUpload) {
        auto cell = std::static_pointer_cast<SNPhotoAttachmentCell>(
            collectionView->dequeueReusableCellWithReuseIdentifier(kPhotoCell, indexPath));
        cell->attachImageView()->setImage(attachment->preview);
        // A reused cell may still show another upload's bar; it reappears with the next progress
        // update.
        cell->hideProgress();
        cell->setOnDeleteBlock([weakDialog, weakAttachment] {
            auto dialog = weakDialog.lock();
            auto attachment = weakAttachment.lock();
            if (!dialog || !attachment) return;
            // The request is taken before removal and cancelled after it, so its failure callback
            // finds the attachment already gone and does nothing more.
            auto running = attachment->uploadingRequest.lock();
            dialog->removeAttachIfExists(attachment);
            if (running) running->cancel();
        });
        return cell;
    }
    auto cell = std::static_pointer_cast<SNOtherAttachCell>(collectionView->dequeueReusableCellWithReuseIdentifier(kOtherCell, indexPath));
    cell->attachImageView()->setImage(SNBundle::snLibraryImageNamed("img_newpostattachlink"));
    cell->attachLabel()->setText(rendered(localized("Link%@"), attachment->attachmentString));
    cell->setOnDeleteBlock([weakDialog, weakAttachment] {
        auto dialog = weakDialog.lock();
        auto attachment = weakAttachment.lock();
        if (dialog && attachment) dialog->removeAttachIfExists(attachment);
    });
    return cell;
}

void SNShareDialogController::removeAttachIfExists(const std::shared_ptr<SNUploadingAttachment>& attachment)
{
    // Attachments already removed, such as a second delete or a failing upload, are ignored.
    auto found = std::find(attachmentsArray_.begin(), attachmentsArray_.end(), attachment);
    if (found == attachmentsArray_.end()) return;
    const int64_t index = int64_t(found - attachmentsArray_.begin());
    attachmentsArray_.erase(found);
    std::weak_ptr<SNShareDialogController> weak = self();
    // The completion runs after the row is gone; once the array is empty the strip collapses and
    // the text view grows back to 180.
    attachmentsScrollView_->performBatchUpdates(
        [this, index] { attachmentsScrollView_->deleteItemsAtIndexPaths({NSIndexPath::indexPathForRow(index, 0)}); },
        [weak](bool) {
            auto dialog = weak.lock();
            if (dialog && dialog->attachmentsArray_.empty()) dialog->layoutAnimated();
        });
    // Removing the last attachment from an empty message disables Done.
    textViewDidChange(textView_.get());
}

void SNShareDialogController::textViewDidChange(UITextView*)
{
    rightBarButtonItems();
    sendButton_->setEnabled(true);
    // Done is disabled only when there is neither text nor an attachment.
    if (textView_->text().empty() && attachmentsArray_.empty()) sendButton_->setEnabled(false);
}

// --- Sending -------------------------------------------------------------------------------------

void SNShareDialogController::showSendingIndicator()
{
    textView_->setEditable(false);
    // Hides the keyboard while the post is sent.
    textView_->resignFirstResponder();
    auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    indicator->startAnimating();
    navigationItem()->setRightBarButtonItems({std::make_shared<UIBarButtonItem>(indicator)});
}

void SNShareDialogController::sendMessage()
{
    showSendingIndicator();
    std::vector<std::string> strings;
    for (const auto& attachment : attachmentsArray_) {
        // Any upload still running postpones the whole post by one second. The strong capture
        // keeps the dialog alive until the retry.
        if (!attachment->isUploaded) {
            auto dialog = self();
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(1 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                           [dialog] { dialog->sendMessage(); });
            return;
        }
        strings.push_back(attachment->attachmentString);
    }
    // Attachment strings are joined with commas; with none, the value is empty text.
    OrderedDictionary parameters{{"message", Value(textView_->text())},
                                 {"attachments", Value(NSString::componentsJoinedByString(strings, ","))},
                                 {"owner_id", Value(ownerId_.value_or(0))}};
    auto request = SNApi::wall()->post(std::move(parameters));
    // friends_only is sent only when the settings hold a non-zero value.
    if (postSettings_ && postSettings_->friendsOnly.value_or(0) != 0) request->addExtraParameters({{"friends_only", Value(1)}});
    std::weak_ptr<SNShareDialogController> weak = self();
    request->executeWithResultBlock(
        [weak](const std::shared_ptr<SNResponse>&) {
            // A successful post closes the dialog.
            if (auto dialog = weak.lock()) dialog->close();
        },
        [weak](const NSError&) {
            if (auto dialog = weak.lock()) dialog->postFailed();
        });
}

void SNShareDialogController::postFailed()
{
    // The Done button comes back, so the user can edit and send again.
    navigationItem()->setRightBarButtonItems(rightBarButtonItems());
    textView_->setEditable(true);
    textView_->becomeFirstResponder();
    auto alert = std::make_shared<UIAlertView>("", localized("ErrorWhilePosting"), std::weak_ptr<UIAlertViewDelegate>(), "OK",
                                               std::vector<std::string>{});
    alert->show();
}

void SNShareDialogController::openSettings()
{
    // The settings screen edits the same settings object that sendMessage reads.
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<SNShareSettingsController>(postSettings_), true);
}

// --- The client's delegate while logging in --------------------------------------------------------

void SNShareDialogController::snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& captchaError)
{
    // The captcha is shown over the dialog, not over the application's screens.
    SNCaptchaViewController::captchaControllerWithError(captchaError)->presentIn(sharedController());
}

void SNShareDialogController::snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller)
{
    // Login pages appear over whatever is front-most above the dialog.
    SNPresenter::presentOverFrontMost(sharedController(), controller);
}

void SNShareDialogController::snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& expiredToken)
{
    // Token and denial events go on to the application's own delegate, if it still exists.
    if (auto original = originalSdkDelegate_.lock()) original->snSdkTokenHasExpired(expiredToken);
}

void SNShareDialogController::snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& newToken)
{
    if (auto original = originalSdkDelegate_.lock()) original->snSdkReceivedNewToken(newToken);
}

void SNShareDialogController::snSdkUserDeniedAccess(const std::shared_ptr<SNError>& authorizationError)
{
    if (auto original = originalSdkDelegate_.lock()) original->snSdkUserDeniedAccess(authorizationError);
}
