#include "platform/system/MFMailComposeViewController.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"
#include "platform/system/ComposeSheetView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISystemText.h"

namespace {

struct MailState {
    std::mutex mutex;
    bool canSend = true;
    std::vector<MFMailComposeViewController::Message> outbox;
};

bool canSendFromEnvironment()
{
    const char* value = std::getenv("TREVANOLIX_CAN_SEND_MAIL");
    return !value || std::string(value) != "0";
}

MailState& state()
{
    static MailState s;
    static std::once_flag once;
    std::call_once(once, [] {
        s.canSend = canSendFromEnvironment();
        Environment::registerReset("MFMailComposeViewController", [] {
            std::lock_guard lock(s.mutex);
            s.canSend = canSendFromEnvironment();
            s.outbox.clear();
        });
    });
    return s;
}

// The body as a person reads it on the sheet: an HTML body without its tags.
std::string readableBody(const std::string& body, bool isHTML)
{
    if (!isHTML) return body;
    std::string text;
    bool inTag = false;
    for (char c : body) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) text += c;
    }
    return text;
}

}  // namespace

bool MFMailComposeViewController::canSendMail()
{
    MailState& s = state();
    std::lock_guard lock(s.mutex);
    return s.canSend;
}

void MFMailComposeViewController::setCanSendMail(bool canSend)
{
    MailState& s = state();
    std::lock_guard lock(s.mutex);
    s.canSend = canSend;
}

std::vector<MFMailComposeViewController::Message> MFMailComposeViewController::sentMessages()
{
    MailState& s = state();
    std::lock_guard lock(s.mutex);
    return s.outbox;
}

MFMailComposeViewController::MFMailComposeViewController()
{
    setTitle(UISystemText("New Message"));
}

void MFMailComposeViewController::setSubject(std::string subject)
{
    message_.subject = std::move(subject);
    setTitle(message_.subject.empty() ? UISystemText("New Message") : message_.subject);
    refreshSheet();
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients)
{
    message_.toRecipients = std::move(recipients);
    refreshSheet();
}

void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients)
{
    message_.ccRecipients = std::move(recipients);
    refreshSheet();
}

void MFMailComposeViewController::setBccRecipients(std::vector<std::string> recipients)
{
    message_.bccRecipients = std::move(recipients);
    refreshSheet();
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    message_.body = std::move(body);
    message_.isHTML = isHTML;
    refreshSheet();
}

void MFMailComposeViewController::addAttachmentData(Value::Data data, std::string mimeType, std::string fileName)
{
    message_.attachments.push_back(Attachment{std::move(data), std::move(mimeType), std::move(fileName)});
    refreshSheet();
}

void MFMailComposeViewController::send()
{
    if (finished_) return;
    Message sent = message_;
    sent.date = NSDate::date();
    {
        MailState& s = state();
        std::lock_guard lock(s.mutex);
        s.outbox.push_back(std::move(sent));
    }
    finish(MFMailComposeResultSent);
}

void MFMailComposeViewController::cancel()
{
    if (finished_) return;
    finish(MFMailComposeResultCancelled);
}

void MFMailComposeViewController::finish(MFMailComposeResult result)
{
    finished_ = true;
    if (auto d = mailComposeDelegate()) d->mailComposeControllerDidFinishWithResultError(this, result, nullptr);
}

void MFMailComposeViewController::loadView()
{
    sheet_ = std::make_shared<ComposeSheetView>(UIScreen::mainScreen()->bounds(), UISystemText("New Message"), UISystemText("Send"));
    std::weak_ptr<UIViewController> weak = sharedController();
    sheet_->setCancelAction([weak] {
        if (auto self = std::static_pointer_cast<MFMailComposeViewController>(weak.lock())) self->cancel();
    });
    sheet_->setSendAction([weak] {
        if (auto self = std::static_pointer_cast<MFMailComposeViewController>(weak.lock())) self->send();
    });
    setView(sheet_);
    refreshSheet();
}

void MFMailComposeViewController::refreshSheet()
{
    if (!sheet_) return;
    const auto join = [](const std::vector<std::string>& list) { return NSString::componentsJoinedByString(list, ", "); };
    std::vector<ComposeSheetView::Line> lines = {{UISystemText("To:"), join(message_.toRecipients)}};
    if (!message_.ccRecipients.empty()) lines.push_back({UISystemText("Cc:"), join(message_.ccRecipients)});
    if (!message_.bccRecipients.empty()) lines.push_back({UISystemText("Bcc:"), join(message_.bccRecipients)});
    lines.push_back({UISystemText("Subject:"), message_.subject});
    lines.push_back({"", readableBody(message_.body, message_.isHTML)});
    for (const Attachment& a : message_.attachments)
        lines.push_back({UISystemText("Attachment:"), NSString::format("%@ (%@, %zu bytes)", a.fileName, a.mimeType, a.data.size())});
    sheet_->setLines(lines);
}
