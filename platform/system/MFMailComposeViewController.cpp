/*
 * Keeps the process-wide mail state (the can-send setting and the outbox) behind one mutex, and
 * lets each composer fill in a message, show it on a compose sheet and finish once. Every setter
 * updates the message and redraws the sheet if the view is loaded; loadView builds the sheet and
 * wires its buttons to send and cancel. Sending hands the message to the desktop's mail program
 * when the desktop says it can send. Otherwise, or after a successful hand-off, it appends the
 * message to the shared outbox. Either ending goes through finish, which marks the composer done
 * and tells the delegate.
 */
#include "platform/system/MFMailComposeViewController.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"
#include "platform/system/ComposeSheetView.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISystemText.h"

namespace {

// Shared by every composer; the mutex guards canSend and outbox, which the reset hook and the
// static accessors may touch from any thread.
struct MailState {
    std::mutex mutex;
    bool canSend = true;
    std::vector<MFMailComposeViewController::Message> outbox;
};

// Only the exact value "0" turns sending off: an unset variable, "false" or "no" all read as on.
bool canSendFromEnvironment()
{
    const char* value = std::getenv("TREVANOLIX_CAN_SEND_MAIL");
    return !value || std::string(value) != "0";
}

MailState& mailState()
{
    static MailState s;
    static std::once_flag once;
    // call_once reads the environment and registers the reset hook exactly once, even when the
    // first calls race; the reset rereads the variable rather than forcing the setting on.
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
    // Plain bodies are shown unchanged.
    if (!isHTML) return body;
    std::string text;
    bool inTag = false;
    // Everything from a '<' to the next '>' is dropped, so "<b>Hi</b> there" reads "Hi there"; a
    // stray '>' outside a tag is dropped as well.
    for (char c : body) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) text += c;
    }
    return text;
}

// The HTML body as plain text for a mail program: tags dropped, a link's address kept after its text.
std::string plainBody(const std::string& body, bool isHTML)
{
    if (!isHTML) return body;
    std::string text;
    std::string href;
    size_t i = 0;
    // Copies text and parses each tag: "<a href="x">link</a>" becomes "link <x>". Whatever
    // character follows href= is taken as the quote that closes the address.
    while (i < body.size()) {
        if (body[i] != '<') {
            text += body[i++];
            continue;
        }
        const size_t end = body.find('>', i);
        // A '<' with no closing '>' ends the text there, and the rest of the body is dropped.
        if (end == std::string::npos) break;
        const std::string tag = body.substr(i + 1, end - i - 1);
        if (tag.rfind("a ", 0) == 0) {
            const size_t start = tag.find("href=");
            // start + 6 <= size makes sure the quote at start + 5 exists; an unmatched quote
            // leaves href empty, so no address is appended at "</a>".
            if (start != std::string::npos && start + 6 <= tag.size()) {
                const char quote = tag[start + 5];
                const size_t close = tag.find(quote, start + 6);
                href = close == std::string::npos ? std::string() : tag.substr(start + 6, close - start - 6);
            }
        } else if (tag == "/a" && !href.empty()) {
            text += " <" + href + ">";
            href.clear();
        }
        i = end + 1;
    }
    return text;
}

// Hands the message to the desktop's mail program: attachments are written to the caches folder
// first. False when the desktop did not take it.
bool sendThroughDesktop(DesktopServices& desktop, const MFMailComposeViewController::Message& message)
{
    namespace fs = std::filesystem;
    // The body goes out as plain text; the attachment list starts empty and is filled below with
    // file paths.
    DesktopServices::Mail mail{message.toRecipients, message.ccRecipients, message.bccRecipients, message.subject,
                               plainBody(message.body, message.isHTML), {}};
    const fs::path folder = Environment::cachesFolder() / "Mail";
    std::error_code ec;
    // Errors creating the folder are ignored here; a folder that cannot be written shows up as a
    // failed write below.
    fs::create_directories(folder, ec);
    for (size_t i = 0; i < message.attachments.size(); ++i) {
        const auto& a = message.attachments[i];
        // Only the name's last part, so that a name cannot lead out of the folder.
        std::string name = fs::path(a.fileName).filename().string();
        // A name with nothing usable left, such as ".." or one ending in a slash, becomes
        // "attachment-" plus its position, e.g. "attachment-1" for the first.
        if (name.empty() || name == "." || name == "..") name = "attachment-" + std::to_string(i + 1);
        const fs::path file = folder / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(a.data.data()), std::streamsize(a.data.size()));
        // A failed write abandons the hand-off; files already written stay in the folder.
        if (!out) return false;
        mail.attachments.push_back(file);
    }
    return desktop.sendMail(mail);
}

}  // namespace

bool MFMailComposeViewController::canSendMail()
{
    // The desktop's answer, when it gives one, overrides the setting, so setCanSendMail only
    // matters when there is no answer.
    if (auto desktop = DesktopServices::current()) {
        if (auto answer = desktop->canSendMail()) return *answer;
    }
    MailState& s = mailState();
    std::lock_guard lock(s.mutex);
    return s.canSend;
}

void MFMailComposeViewController::setCanSendMail(bool canSend)
{
    MailState& s = mailState();
    std::lock_guard lock(s.mutex);
    s.canSend = canSend;
}

std::vector<MFMailComposeViewController::Message> MFMailComposeViewController::sentMessages()
{
    MailState& s = mailState();
    std::lock_guard lock(s.mutex);
    // Returns a copy, so callers read it without holding the lock.
    return s.outbox;
}

MFMailComposeViewController::MFMailComposeViewController()
{
    setTitle(UISystemText("New Message"));
}

void MFMailComposeViewController::setSubject(std::string subject)
{
    message_.subject = std::move(subject);
    // An empty subject puts the default title back.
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
    // Only the first send or cancel counts; later calls, including button taps, do nothing.
    if (finished_) return;
    Message sent = message_;
    // Only the stored copy is stamped; message_ keeps no date.
    sent.date = NSDate::date();
    auto desktop = DesktopServices::current();
    // Failed is reported only when the desktop claims it can send and then refuses, or an
    // attachment cannot be written; such a message never reaches the outbox. With no desktop, or
    // one that cannot or will not say, the message goes straight to the outbox.
    if (desktop && desktop->canSendMail().value_or(false) && !sendThroughDesktop(*desktop, sent)) {
        finish(MFMailComposeResultFailed);
        return;
    }
    {
        MailState& s = mailState();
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
    // Set before the delegate runs, so a send or cancel from inside the callback is ignored.
    finished_ = true;
    if (auto d = mailComposeDelegate()) d->mailComposeControllerDidFinishWithResultError(this, result, nullptr);
}

void MFMailComposeViewController::loadView()
{
    sheet_ = std::make_shared<ComposeSheetView>(UIScreen::mainScreen()->bounds(), UISystemText("New Message"), UISystemText("Send"));
    // Weak, because this controller owns the sheet and a strong capture would keep both alive; a
    // tap after the controller is gone does nothing.
    std::weak_ptr<UIViewController> weak = sharedController();
    sheet_->setCancelAction([weak] {
        if (auto self = std::static_pointer_cast<MFMailComposeViewController>(weak.lock())) self->cancel();
    });
    sheet_->setSendAction([weak] {
        if (auto self = std::static_pointer_cast<MFMailComposeViewController>(weak.lock())) self->send();
    });
    setView(sheet_);
    // Shows whatever the setters stored before the view existed.
    refreshSheet();
}

void MFMailComposeViewController::refreshSheet()
{
    // Before loadView there is no sheet; the setters still record the message.
    if (!sheet_) return;
    const auto join = [](const std::vector<std::string>& list) { return NSString::componentsJoinedByString(list, ", "); };
    // To: always shows, while Cc: and Bcc: show only when non-empty; the body line has no label,
    // and each attachment gets its own line.
    std::vector<ComposeSheetView::Line> lines = {{UISystemText("To:"), join(message_.toRecipients)}};
    if (!message_.ccRecipients.empty()) lines.push_back({UISystemText("Cc:"), join(message_.ccRecipients)});
    if (!message_.bccRecipients.empty()) lines.push_back({UISystemText("Bcc:"), join(message_.bccRecipients)});
    lines.push_back({UISystemText("Subject:"), message_.subject});
    lines.push_back({"", readableBody(message_.body, message_.isHTML)});
    for (const Attachment& a : message_.attachments)
        lines.push_back({UISystemText("Attachment:"), NSString::format(UISystemText("%@ (%@, %zu bytes)"), a.fileName, a.mimeType, a.data.size())});
    sheet_->setLines(lines);
}
