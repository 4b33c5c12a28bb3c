#pragma once
// SNShareDialogController: the dialog that posts a text, with photos and links attached, to a wall on
// the social network. The application fills it and presents it over one of its screens; the dialog
// then makes sure the user is signed in, looks up the wall's owner (whether posting is allowed, what the
// hint says), shows the text with a strip of attachment previews, uploads the photos in the background,
// and on "Done" sends one wall.post. It closes itself when the post succeeds and reports nothing to
// the application.
//
// Every photo's upload starts as soon as the strip is built (not when its cell first shows), and each
// ends uploaded or, failed, removed from the strip, so "Done" never waits for an upload that will not
// come. A failed owner lookup says that the network cannot be reached and offers "Try again" in place
// of "Done"; the lookup also runs again when the application becomes active again. Cancel still closes.
//
// Its view comes from the nib "SNShareDialogController" of the client's resource bundle (hint label,
// text view, strip, loading indicator). Main thread only. Make it with std::make_shared.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIViewController.h"
#include "social/SNApiObject.h"
#include "social/SNObject.h"
#include "social/SNPlaceHolderTextView.h"
#include "social/SNPostSettings.h"
#include "social/SNResponse.h"
#include "social/SNSdkDelegate.h"
#include "social/SNUploadImage.h"
#include "social/SNUploadingAttachment.h"

class SNPhotoAttachmentCell;

class SNShareDialogController : public UIViewController,
                                public UITextViewDelegate,
                                public UICollectionViewDataSource,
                                public UICollectionViewDelegate,
                                public SNSdkDelegate {
public:
    // The nib's name in the resource bundle.
    static constexpr const char* NibName = "SNShareDialogController";
    // The permissions the dialog asks for when it has to log in.
    static const std::vector<std::string>& permissions();

    // Loads the nib of the resource bundle; raises NSInternalInconsistencyException when there is none.
    SNShareDialogController();
    ~SNShareDialogController() override;

    // Photos to attach. An element that is not an SNUploadImage is dropped, with a log line.
    const std::vector<std::shared_ptr<SNUploadImage>>& uploadImages() const { return uploadImages_; }
    void setUploadImages(const std::vector<std::shared_ptr<SNObject>>& images);
    // Texts attached to the post as links ("http..."). An entry that is not a text is dropped, with a
    // log line; a text not starting with "http" is left out when the strip is built.
    const std::vector<std::string>& otherAttachmentsStrings() const { return otherAttachmentsStrings_; }
    void setOtherAttachmentsStrings(const Value::Array& attachments);
    // The post's initial text.
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // The wall: a user's id (> 0) or minus a community's (< 1); empty: the signed-in user's.
    const std::optional<int64_t>& ownerId() const { return ownerId_; }
    void setOwnerId(std::optional<int64_t> ownerId) { ownerId_ = ownerId; }

    // Shows the dialog over `presenter` inside a navigation controller, as a form sheet fading in
    // (animated); on a tablet its container is 600 x 300 points.
    void presentIn(UIViewController& presenter);
    // Closes the dialog (its presenter dismisses it, animated); while it or a screen over it is being
    // presented or dismissed, 0.3 s later. Uploads still running go on.
    void close();
    // "Done": waits (in 1 s steps on the main queue) until every photo is uploaded or removed, then
    // sends wall.post; on success the dialog closes, on failure an alert says so and it stays open.
    void sendMessage();
    // Pushes the settings screen of the post's choices.
    void openSettings();
    // The right bar buttons: "Done" (made on first use).
    std::vector<std::shared_ptr<UIBarButtonItem>> rightBarButtonItems();
    // The owner does not accept posts: "Done" disabled, the text replaced by the refusal.
    void denyPostingOnWall(const std::string& name);
    // Takes the attachment out of the post and the strip (nothing when it is not in).
    void removeAttachIfExists(const std::shared_ptr<SNUploadingAttachment>& attachment);
    // Places the text view 5 points below the bars (64 high upright on a phone, 52 lying, 44 on a
    // tablet, counted from the container's top) and the strip below it (90 high with attachments, else 0).
    void resizeToInterfaceOrientation(int64_t orientation);

    // --- What the dialog shows (the nib's outlets) and holds ---
    const std::shared_ptr<UILabel>& hintLabel() const { return hintLabel_; }
    const std::shared_ptr<SNPlaceHolderTextView>& textView() const { return textView_; }
    const std::shared_ptr<UICollectionView>& attachmentsScrollView() const { return attachmentsScrollView_; }
    const std::shared_ptr<UIActivityIndicatorView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<UIBarButtonItem>& sendButton() const { return sendButton_; }
    const std::vector<std::shared_ptr<SNUploadingAttachment>>& attachmentsArray() const { return attachmentsArray_; }
    const std::shared_ptr<SNApiObject>& targetOwner() const { return targetOwner_; }
    const std::shared_ptr<SNPostSettings>& postSettings() const { return postSettings_; }
    bool isPrepared() const { return prepared_; }
    int64_t preferredStatusBarStyle() const override { return 1; }

    // --- Platform callbacks ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void textViewDidChange(UITextView* textView) override;
    int64_t collectionViewNumberOfItemsInSection(UICollectionView* collectionView, int64_t section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                               NSIndexPath indexPath) override;
    std::optional<CGSize> collectionViewSizeForItemAtIndexPath(UICollectionView* collectionView, NSIndexPath indexPath) override;

    // --- The client's delegate, while the dialog logs in ---
    void snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& captchaError) override;
    void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& expiredToken) override;
    void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& newToken) override;
    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) override;
    void snSdkUserDeniedAccess(const std::shared_ptr<SNError>& authorizationError) override;

private:
    static void registerNib();
    std::shared_ptr<SNShareDialogController> self();
    static int64_t currentOrientation();
    // With a stored login the owner lookup goes out (indicator as title); without, the login starts.
    // Nothing once the lookup has been sent.
    void prepareWhenSignedIn();
    // Runs prepareWhenSignedIn each time the application becomes active again.
    void retryWhenActiveAgain();
    void authorize();
    void prepare();
    void ownerLookupFailed();
    void showTitle();
    // A text in place of the message, grey and not editable.
    void showNotice(const std::string& notice);
    void userLoaded(const std::shared_ptr<SNResponse>& response);
    void groupLoaded(const std::shared_ptr<SNResponse>& response);
    void createAttachments();
    void startUpload(const std::shared_ptr<SNUploadingAttachment>& attachment);
    SNPhotoAttachmentCell* cellOf(const SNUploadingAttachment& attachment) const;
    void layoutAnimated();
    void showSendingIndicator();
    void postFailed();

    std::vector<std::shared_ptr<SNUploadImage>> uploadImages_;
    std::vector<std::string> otherAttachmentsStrings_;
    std::string text_;
    std::optional<int64_t> ownerId_;
    std::shared_ptr<UILabel> hintLabel_;
    std::shared_ptr<SNPlaceHolderTextView> textView_;
    std::shared_ptr<UICollectionView> attachmentsScrollView_;
    std::shared_ptr<UIActivityIndicatorView> loadingView_;
    std::shared_ptr<UIBarButtonItem> sendButton_;
    std::vector<std::shared_ptr<SNUploadingAttachment>> attachmentsArray_;
    std::shared_ptr<SNApiObject> targetOwner_;
    std::shared_ptr<SNPostSettings> postSettings_;
    bool prepared_ = false;
    std::weak_ptr<SNSdkDelegate> originalSdkDelegate_;
    std::shared_ptr<NSNotificationObserverToken> becameActiveObserver_;
};
