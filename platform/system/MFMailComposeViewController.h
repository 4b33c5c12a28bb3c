#pragma once
// MFMailComposeViewController: the mail composer. The application fills in a message and presents it;
// the sheet shows what would be sent (recipients, subject, body, attachments) with "Cancel" and "Send"
// (its texts are the system texts in the user's language, UISystemText).
// There is no mail transport: "Send" puts the message in the outbox (sentMessages), where tests and a
// person looking at a run can read it. Where the desktop takes mail (DesktopServices::canSendMail), "Send"
// first hands it to the desktop's mail program (attachments written to the caches folder, an HTML body
// as text), and reports a failure when that does not take it. Either button reports to the delegate,
// which dismisses the sheet.
//
// Whether the device can send mail: the desktop's answer when it gives one; otherwise a setting
// (setCanSendMail; the environment variable TREVANOLIX_CAN_SEND_MAIL=0 turns it off), on unless turned off. Environment::resetAll()
// empties the outbox and turns the setting on again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIViewController.h"

class ComposeSheetView;
class MFMailComposeViewController;

enum MFMailComposeResult : int64_t {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // The user sent or cancelled; `error` is null unless the result is a failure. The delegate
    // dismisses the composer.
    virtual void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController* controller,
                                                               MFMailComposeResult result, const NSError* error)
    {
    }
};

class MFMailComposeViewController : public UIViewController {
public:
    struct Attachment {
        Value::Data data;
        std::string mimeType;
        std::string fileName;
    };
    struct Message {
        std::vector<std::string> toRecipients;
        std::vector<std::string> ccRecipients;
        std::vector<std::string> bccRecipients;
        std::string subject;
        std::string body;
        bool isHTML = false;
        std::vector<Attachment> attachments;
        NSDate date;   // when it was sent
    };

    static bool canSendMail();
    static void setCanSendMail(bool canSend);
    // What was sent, oldest first.
    static std::vector<Message> sentMessages();

    MFMailComposeViewController();

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
    void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void setSubject(std::string subject);
    void setToRecipients(std::vector<std::string> recipients);
    void setCcRecipients(std::vector<std::string> recipients);
    void setBccRecipients(std::vector<std::string> recipients);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(Value::Data data, std::string mimeType, std::string fileName);
    // The message as composed so far.
    const Message& message() const { return message_; }

    // What the sheet's buttons do: "Send" keeps the message in the outbox and reports
    // MFMailComposeResultSent; "Cancel" reports MFMailComposeResultCancelled.
    void send();
    void cancel();

    void loadView() override;

private:
    void finish(MFMailComposeResult result);
    void refreshSheet();

    std::weak_ptr<MFMailComposeViewControllerDelegate> delegate_;
    Message message_;
    std::shared_ptr<ComposeSheetView> sheet_;
    bool finished_ = false;
};
