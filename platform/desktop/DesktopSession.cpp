/*
 * Carries out the desktop services the application object asks for by handing each to a desktop
 * tool or service: links go to xdg-open, mail to xdg-email, the next reminder time to systemd-run
 * as a user timer, and notifications to DesktopNotifier. Link, notification, timer and mail calls
 * do nothing, or answer false or empty, when their switch in settings_ is off. A shown
 * notification is kept in shown_ under the id the service gave it. Answers from the notifier's
 * thread come back through connectNotifier's post, either as a block on the main run loop or held
 * in arrived_ for handleArrivedAnswers, and both paths end in respond. Timer changes gather in
 * pendingTimers_ and are applied once by applyTimers.
 */
#include "platform/desktop/DesktopSession.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/desktop/DesktopCommand.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/system/AudioServices.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILocalNotification.h"
#include "platform/ui/UISystemText.h"

namespace fs = std::filesystem;

namespace {

// The key of a click on the notification itself. It is always offered and never taken from a
// category's actions, so a category button with this identifier cannot stand in for the click.
constexpr const char* kDefaultActionKey = "default";
// The bundle's sound for a notification that asks for the system's own.
constexpr const char* kDefaultSoundFile = "plink_08.caf";
// Looked for in the bundle folder; when the file is absent the notification has no icon.
constexpr const char* kIconFile = "AppIcon.png";

std::string lowerScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// A URL the opener may be given: a web or mail link (the store's own scheme becomes its web page), as
// one argument that no tool can take for an option, without blanks or control characters.
std::optional<std::string> openableURL(const std::string& url)
{
    // A leading '-' would be read as an option by the opener, and the 8192-byte cap bounds the
    // argument. Every byte up to and including the space, and DEL, is refused, so tabs and
    // newlines are refused too.
    if (url.empty() || url.size() > 8192 || url.front() == '-') return std::nullopt;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    }
    const std::string scheme = lowerScheme(url);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return url;
    if (scheme == "itms-apps" || scheme == "itms") return "https" + url.substr(scheme.size());
    return std::nullopt;
}

std::string applicationName()
{
    // Falls back to the fixed name when the bundle has no display name or when that name is not a
    // string.
    auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    return name && name->isString() ? *name->asString() : std::string("Trevanolix");
}

std::string runningProgram()
{
    std::error_code ec;
    // On Linux, /proc/self/exe links to the running executable. When it cannot be read the result
    // is empty, and settings_.program then stays empty.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// FNV-1a: a short name that stays the same for the same data folder from one run to the next.
std::string folderHash(const std::string& text)
{
    // These are the 64-bit FNV offset basis and prime. Each byte is XORed in before the multiply,
    // which is the FNV-1a order.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits plus the terminator, so every 64-bit hash fits without being cut.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// An address a mail tool cannot mistake for an option or a second address.
bool plainAddress(const std::string& address)
{
    // Refuses the same bytes as openableURL and also ',' and ';', which could split one argument
    // into two recipients.
    if (address.empty() || address.front() == '-') return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f || c == ',' || c == ';') return false;
    }
    return true;
}

// What a desktop tool said, a log line each, after the program's own line about it.
void logSaid(const std::string& tool, const std::string& said)
{
    // A trailing carriage return is stripped, so CRLF output logs cleanly. Empty lines are
    // skipped, so empty output logs nothing.
    for (std::string line : NSString::componentsSeparatedByString(said, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) NSLog("Desktop: %@ said: %@", tool, line);
    }
}

}  // namespace

DesktopSession::DesktopSession(Settings settings) : settings_(std::move(settings))
{
    // Filled only when the front end gave no program. It becomes the command that systemd-run
    // starts.
    if (settings_.program.empty()) settings_.program = runningProgram();
}

DesktopSession::~DesktopSession() = default;

// ---------------------------------------------------------------------------------------------------
// Links

bool DesktopSession::canOpenExternalURL(const std::string& url)
{
    // With recordLinks the answer is true without any tool. Otherwise links must be on and
    // DesktopCommand::find must return a non-empty path for xdg-open.
    if (!openableURL(url)) return false;
    return settings_.recordLinks || (settings_.links && !DesktopCommand::find("xdg-open").empty());
}

bool DesktopSession::openExternalURL(const std::string& url)
{
    const auto target = openableURL(url);
    if (!target) return false;
    // Recording takes precedence over links: the answer is true and nothing is run.
    if (settings_.recordLinks) return true;
    if (!settings_.links) return false;
    const auto opened = DesktopCommand::run({"xdg-open", *target});
    // No status means the command never ran, which is logged as a missing tool and returns before
    // any output is logged. A non-zero status still logs the tool's output and answers false.
    if (!opened.status) {
        NSLog("Desktop: cannot open %@: xdg-open is missing (install xdg-utils)", *target);
        return false;
    }
    if (*opened.status != 0) NSLog("Desktop: xdg-open could not open %@ (status %d)", *target, *opened.status);
    logSaid("xdg-open", opened.said);
    return *opened.status == 0;
}

// ---------------------------------------------------------------------------------------------------
// Notifications

bool DesktopSession::connectNotifier()
{
    // A live connection is reused. After one attempt, notifierTried_ makes every later call
    // without a connected notifier answer false, so a missing service is logged only once per
    // session.
    if (notifier_ && notifier_->isConnected()) return true;
    if (notifierTried_) return false;
    notifierTried_ = true;
    // Blocks posted to the run loop can run after the session is gone. The callbacks therefore
    // hold a weak pointer and do nothing when it cannot be locked.
    std::weak_ptr<DesktopSession> weak = weak_from_this();
    // The bus's thread hands its news to the main run loop, or keeps it for the front end's next step.
    auto post = [weak, held = settings_.answersBetweenSteps](uint32_t id, std::string key) {
        // Held answers are appended under arrivedMutex_, because this runs on the notifier's
        // thread while handleArrivedAnswers swaps the vector on the main thread.
        if (held) {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->arrivedMutex_);
                self->arrived_.emplace_back(id, std::move(key));
            }
            return;
        }
        NSRunLoop::mainRunLoop()->performBlock([weak, id, key] {
            if (auto self = weak.lock()) self->respond(id, key);
        });
    };
    DesktopNotifier::Events events;
    events.actionInvoked = [post](uint32_t id, const std::string& key) { post(id, key); };
    // A close becomes an empty key, which respond reads as a dismissal.
    events.closed = [post](uint32_t id) { post(id, std::string()); };
    notifier_ = std::make_unique<DesktopNotifier>(std::move(events));
    std::string why;
    // On failure the notifier is dropped, and because notifierTried_ is set it is never built
    // again.
    if (!notifier_->connect(why)) {
        NSLog("Desktop: notifications are not shown on the desktop (%@)", why);
        notifier_.reset();
        return false;
    }
    return true;
}

void DesktopSession::showNotification(const std::shared_ptr<UILocalNotification>& notification,
                                      const UIUserNotificationCategory::Actions& actions)
{
    // When notifications are off, the pointer is null or the service cannot be reached, nothing is
    // shown and no sound plays.
    if (!settings_.notifications || !notification || !connectNotifier()) return;
    DesktopNotifier::Notification n;
    n.appName = applicationName();
    n.summary = n.appName;
    n.body = notification->alertBody();
    const fs::path icon = Environment::bundleFolder() / kIconFile;
    std::error_code ec;
    if (fs::exists(icon, ec)) n.icon = icon.string();
    // The offered keys start with the click, which is always added as the first action below.
    Shown shown{notification, {kDefaultActionKey}};
    // The click's label, in the screen's language as the other buttons' titles are.
    n.actions.emplace_back(kDefaultActionKey, notification->alertAction().empty() ? UISystemText("Open") : notification->alertAction());
    for (const auto& action : actions) {
        // Null actions, empty identifiers and any action reusing "default" are left out of both
        // the buttons and the offered keys.
        if (!action || action->identifier().empty() || action->identifier() == kDefaultActionKey) continue;
        n.actions.emplace_back(action->identifier(), action->title());
        shown.keys.insert(action->identifier());
    }
    std::string why;
    const auto id = notifier_->show(n, why);
    if (!id) {
        NSLog("Desktop: the notification service did not show a notification (%@)", why);
        return;
    }
    // The entry is recorded only after the service returned an id, so respond ignores answers for
    // notifications that failed to show. The sound also plays only for a shown notification.
    shown_[*id] = std::move(shown);
    playSound(notification->soundName());
}

void DesktopSession::playSound(const std::string& soundName)
{
    if (soundName.empty()) return;
    // The default-sound name maps to the bundle's own file; any other name is taken as a file name
    // in the bundle folder.
    const std::string file = soundName == UILocalNotificationDefaultSoundName ? kDefaultSoundFile : soundName;
    auto it = sounds_.find(file);
    // Each file is registered once. A failure is cached as 0, so later notifications with that
    // sound neither retry nor log again.
    if (it == sounds_.end()) {
        const fs::path path = Environment::bundleFolder() / file;
        SystemSoundID sound = 0;
        if (AudioServicesCreateSystemSoundID("file://" + path.string(), &sound) != kAudioServicesNoError) {
            NSLog("Desktop: the notification's sound %@ cannot be played", file);
            sound = 0;
        }
        it = sounds_.emplace(file, sound).first;
    }
    if (it->second != 0) AudioServicesPlayAlertSound(it->second);
}

size_t DesktopSession::handleArrivedAnswers()
{
    std::vector<std::pair<uint32_t, std::string>> answers;
    {
        std::lock_guard lock(arrivedMutex_);
        // Swapping under the lock keeps the locked region short. Answers that arrive while respond
        // runs land in a fresh arrived_ and wait for the next call.
        answers.swap(arrived_);
    }
    for (const auto& [id, key] : answers) respond(id, key);
    return answers.size();
}

// A button chosen (`key`), the notification clicked ("default"), or closed (empty key).
void DesktopSession::respond(uint32_t id, const std::string& key)
{
    // Unknown ids are ignored. This covers a second answer for the same notification, and the
    // close the service reports after close() below.
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    // The entry is removed before any handling, so each notification is answered at most once, a
    // dismissal included.
    Shown shown = std::move(it->second);
    shown_.erase(it);
    if (key.empty()) return;
    // A key the notification did not offer is logged and dropped; its entry is already gone.
    if (!shown.keys.count(key)) {
        NSLog("Desktop: the notification service chose an action the notification does not offer: %@", key);
        return;
    }
    // After a choice the notification is taken off the screen. The closed signal that follows
    // finds no entry and does nothing.
    if (notifier_) notifier_->close(id);
    // beforeResponse runs before the application is reached, so a front end can launch the
    // application first or keep the answer for itself.
    if (beforeResponse && !beforeResponse(key)) return;
    auto application = UIApplication::sharedApplication();
    // A click brings the window forward and then opens the notification; any other key reaches the
    // application as an action.
    if (key == kDefaultActionKey) {
        if (onBringToFront) onBringToFront();
        application->openDeliveredLocalNotification(shown.notification);
    } else {
        application->performActionForLocalNotification(key, shown.notification);
    }
}

void DesktopSession::badgeChanged(int64_t badge)
{
    if (onBadgeChanged) onBadgeChanged(badge);
}

// ---------------------------------------------------------------------------------------------------
// Timers

std::string DesktopSession::timerUnitPrefix()
{
    std::error_code ec;
    // Making the path absolute gives the same prefix for one folder however it was spelled. For
    // example, "data" started from /a and "/a/data" both hash "/a/data".
    const fs::path folder = fs::absolute(Environment::dataFolder(), ec);
    return "trevanolix-reminders-" + folderHash(folder.string());
}

// Adds the constant to secondsSinceReferenceDate to get the seconds that gmtime_r takes, and
// formats in UTC to match the written suffix, so the local time zone never enters. Because of
// ceil, 10.2 seconds past a whole second becomes 11.
std::string DesktopSession::calendarTime(NSDate date)
{
    // Whole seconds, never before the moment.
    const time_t seconds = time_t(std::ceil(date.secondsSinceReferenceDate + 978307200.0));
    struct tm t{};
    gmtime_r(&seconds, &t);
    // The result is 23 characters ("YYYY-MM-DD HH:MM:SS UTC"), so 40 bytes leave room to spare.
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &t);
    return text;
}

void DesktopSession::scheduleChanged(const std::vector<NSDate>& nextFireDates, bool quitting)
{
    if (!settings_.timers) return;
    // posted records whether a run-loop block is already waiting. The newest dates replace older
    // ones either way, so that block applies only the latest list.
    const bool posted = pendingTimers_.has_value();
    pendingTimers_ = nextFireDates;
    // When quitting, the hand-over is done now rather than on a later run-loop turn.
    if (quitting) {
        applyTimers();
        return;
    }
    // Many changes in a row (a screen restarting its reminders) become one hand-over.
    if (posted) return;
    // The block holds a weak pointer, so it does nothing if the session is gone before it runs.
    std::weak_ptr<DesktopSession> weak = weak_from_this();
    NSRunLoop::mainRunLoop()->performBlock([weak] {
        if (auto self = weak.lock()) self->applyTimers();
    });
}

void DesktopSession::applyTimers()
{
    // Nothing is pending when a quitting call has already applied the list that an earlier posted
    // block was meant for.
    if (!pendingTimers_) return;
    const std::vector<NSDate> dates = std::move(*pendingTimers_);
    pendingTimers_.reset();
    // Only the earliest firing becomes a timer; the rest follow from the deliveries it starts.
    std::vector<NSDate> earliest;
    // front() is used as the earliest, so the dates must arrive sorted, earliest first.
    if (!dates.empty()) earliest.push_back(dates.front());
    // An unchanged earliest date skips both systemctl and systemd-run. Empty lists compare equal
    // too, so clearing twice stops the timers only once.
    if (appliedTimers_ && *appliedTimers_ == earliest) return;
    appliedTimers_ = earliest;

    const std::string prefix = timerUnitPrefix();
    // The previous timer goes; a unit of its own per hand-over, since the one that started this process
    // may still be running. Without a user service manager this says nothing: systemd-run below does.
    DesktopCommand::run({"systemctl", "--user", "--quiet", "stop", prefix + "-*.timer"}, true);
    // With no firing left, the old timer is only stopped.
    if (earliest.empty()) return;
    const NSDate& next = earliest.front();
    // The unit name ends in the firing's whole reference-date seconds, for example
    // prefix-700000000, so each hand-over gets its own unit. --collect lets the service manager
    // drop the unit after it ran, and AccuracySec=1s keeps the start within a second of the
    // calendar time.
    std::vector<std::string> argv = {"systemd-run", "--user", "--quiet", "--collect",
                                     "--unit=" + prefix + "-" + std::to_string(int64_t(next.secondsSinceReferenceDate)),
                                     "--description=Trevanolix reminders", "--on-calendar=" + calendarTime(next),
                                     "--timer-property=AccuracySec=1s"};
    std::error_code ec;
    // The data folder is passed as an absolute path, so a relative data folder still names the
    // same place for the started program.
    argv.push_back("--setenv=TREVANOLIX_DATA_DIR=" + fs::absolute(Environment::dataFolder(), ec).string());
    for (const char* name : {"TREVANOLIX_BUNDLE_DIR", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        // Only variables that are set and non-empty are passed on; an unset DISPLAY, for instance,
        // is left out.
        if (value && *value) argv.push_back(std::string("--setenv=") + name + "=" + value);
    }
    // The program and its flag come after every option, so systemd-run reads them as the command
    // to start.
    argv.push_back(settings_.program);
    argv.push_back("--deliver-notifications");
    const auto handed = DesktopCommand::run(argv);
    // On success the tool's output is logged. After the single warning, later failures log neither
    // the warning nor the tool's output.
    if (handed.status && *handed.status == 0) {
        logSaid("systemd-run", handed.said);
    } else if (!timerWarningGiven_) {
        // Said once: every later change would fail the same way.
        timerWarningGiven_ = true;
        NSLog("Desktop: no user service manager takes the reminders (%@); they appear at the next start",
              handed.status ? "systemd-run failed" : "systemd-run is missing");
        logSaid("systemd-run", handed.said);
    }
}

// ---------------------------------------------------------------------------------------------------
// Mail

std::optional<bool> DesktopSession::canSendMail()
{
    // nullopt when mail is off, which lets the caller tell "not offered" apart from "offered but
    // xdg-email is missing".
    if (!settings_.mail) return std::nullopt;
    return !DesktopCommand::find("xdg-email").empty();
}

bool DesktopSession::sendMail(const Mail& mail)
{
    if (!settings_.mail) return false;
    // Options come first; the recipients are positional arguments appended at the end.
    std::vector<std::string> argv = {"xdg-email", "--utf8"};
    if (!mail.subject.empty()) argv.insert(argv.end(), {"--subject", mail.subject});
    if (!mail.body.empty()) argv.insert(argv.end(), {"--body", mail.body});
    // cc and bcc share one loop. A single bad address refuses the whole mail before anything runs.
    for (const auto& [option, list] : {std::pair{"--cc", &mail.cc}, std::pair{"--bcc", &mail.bcc}}) {
        for (const std::string& address : *list) {
            if (!plainAddress(address)) {
                NSLog("Desktop: the mail is not handed on: %@ is not an address", address);
                return false;
            }
            argv.insert(argv.end(), {option, address});
        }
    }
    // Each attachment becomes its own --attach pair.
    for (const fs::path& file : mail.attachments) argv.insert(argv.end(), {"--attach", file.string()});
    // Recipients go last as plain arguments. plainAddress refuses a leading '-', so none can be
    // read as an option.
    for (const std::string& address : mail.to) {
        if (!plainAddress(address)) {
            NSLog("Desktop: the mail is not handed on: %@ is not an address", address);
            return false;
        }
        argv.push_back(address);
    }
    const auto handed = DesktopCommand::run(argv);
    // The mail counts as taken only when xdg-email ran and exited 0. When there is no status, the
    // log says "missing".
    const bool taken = handed.status && *handed.status == 0;
    if (!taken)
        NSLog("Desktop: xdg-email did not take the mail (%@)",
              handed.status ? "status " + std::to_string(*handed.status) : std::string("missing"));
    logSaid("xdg-email", handed.said);
    return taken;
}
