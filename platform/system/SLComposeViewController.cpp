/*
 * Runs a compose sheet against process-wide state: the set of offered services and the list of
 * sent posts, both behind one mutex. The state is filled from the environment on first use and
 * refilled, with posts cleared, on reset. A controller collects text, links and images while
 * editable, mirrors them into its sheet view once loaded, and on send or cancel finishes once,
 * calling the handler before dismissing.
 */
#include "platform/system/SLComposeViewController.h"

#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"
#include "platform/system/ComposeSheetView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISystemText.h"

namespace {

struct SocialState {
    std::mutex mutex;
    std::set<std::string> available;
    std::vector<SLComposeViewController::Post> posts;
};

std::set<std::string> availableFromEnvironment()
{
    // Unset gives both services; set gives only the listed ones, so "twitter, facebook " yields
    // both after trimming and an empty value yields none.
    const char* value = std::getenv("TREVANOLIX_SOCIAL_SERVICES");
    if (!value) return {SLServiceTypeFacebook, SLServiceTypeTwitter};
    std::set<std::string> services;
    for (const std::string& part : NSString::componentsSeparatedByString(value, ",")) {
        const std::string name = NSString::trimWhitespace(part);
        if (!name.empty()) services.insert(name);
    }
    return services;
}

SocialState& socialState()
{
    static SocialState s;
    static std::once_flag once;
    // call_once makes the first caller load the environment and register the reset exactly once,
    // whichever thread gets here first.
    std::call_once(once, [] {
        s.available = availableFromEnvironment();
        Environment::registerReset("SLComposeViewController", [] {
            std::lock_guard lock(s.mutex);
            s.available = availableFromEnvironment();
            s.posts.clear();
        });
    });
    return s;
}

std::string serviceTitle(const std::string& serviceType)
{
    if (serviceType == SLServiceTypeFacebook) return "Facebook";
    if (serviceType == SLServiceTypeTwitter) return "Twitter";
    // Services other than the two known ones share the localized "Post" title.
    return UISystemText("Post");
}

}  // namespace

bool SLComposeViewController::isAvailableForServiceType(const std::string& serviceType)
{
    SocialState& s = socialState();
    std::lock_guard lock(s.mutex);
    return s.available.count(serviceType) > 0;
}

void SLComposeViewController::setAvailableForServiceType(const std::string& serviceType, bool available)
{
    SocialState& s = socialState();
    std::lock_guard lock(s.mutex);
    if (available) s.available.insert(serviceType);
    else s.available.erase(serviceType);
}

std::shared_ptr<SLComposeViewController> SLComposeViewController::composeViewControllerForServiceType(const std::string& serviceType)
{
    // The constructor itself does not check availability; only this factory refuses unoffered
    // services.
    if (!isAvailableForServiceType(serviceType)) return nullptr;
    return std::make_shared<SLComposeViewController>(serviceType);
}

std::vector<SLComposeViewController::Post> SLComposeViewController::sentPosts()
{
    SocialState& s = socialState();
    std::lock_guard lock(s.mutex);
    return s.posts;
}

SLComposeViewController::SLComposeViewController(std::string serviceType)
{
    post_.serviceType = std::move(serviceType);
    setTitle(serviceTitle(post_.serviceType));
}

bool SLComposeViewController::editable() const
{
    // Editing stops once the sheet is finished, being presented or has appeared.
    return !finished_ && !isBeingPresented() && !hasAppeared();
}

bool SLComposeViewController::setInitialText(std::string text)
{
    if (!editable()) return false;
    post_.text = std::move(text);
    refreshSheet();
    return true;
}

bool SLComposeViewController::addURL(std::string url)
{
    if (!editable() || url.empty()) return false;
    post_.urls.push_back(std::move(url));
    refreshSheet();
    return true;
}

bool SLComposeViewController::addImage(std::shared_ptr<UIImage> image)
{
    if (!editable() || !image) return false;
    post_.images.push_back(std::move(image));
    refreshSheet();
    return true;
}

bool SLComposeViewController::removeAllURLs()
{
    if (!editable()) return false;
    post_.urls.clear();
    refreshSheet();
    return true;
}

bool SLComposeViewController::removeAllImages()
{
    if (!editable()) return false;
    post_.images.clear();
    refreshSheet();
    return true;
}

void SLComposeViewController::send()
{
    if (finished_) return;
    // Copied so the stored post gets its own date while the controller's post stays as composed.
    Post sent = post_;
    sent.date = NSDate::date();
    {
        SocialState& s = socialState();
        std::lock_guard lock(s.mutex);
        s.posts.push_back(std::move(sent));
    }
    finish(SLComposeViewControllerResultDone);
}

void SLComposeViewController::cancel()
{
    if (finished_) return;
    finish(SLComposeViewControllerResultCancelled);
}

void SLComposeViewController::finish(SLComposeViewControllerResult result)
{
    // Set first, so a button pressed again, or a send or cancel from within the handler, returns
    // early.
    finished_ = true;
    // The sheet goes by itself; the handler hears the result first.
    auto self = sharedController();
    if (completionHandler_) completionHandler_(result);
    if (presentingViewController()) dismissViewControllerAnimated(true);
}

void SLComposeViewController::loadView()
{
    sheet_ = std::make_shared<ComposeSheetView>(UIScreen::mainScreen()->bounds(), serviceTitle(post_.serviceType), UISystemText("Post"));
    std::weak_ptr<UIViewController> weak = sharedController();
    // The actions capture the controller weakly, so the sheet it owns does not keep it alive; the
    // pointer is cast back to reach cancel and send.
    sheet_->setCancelAction([weak] {
        if (auto self = std::static_pointer_cast<SLComposeViewController>(weak.lock())) self->cancel();
    });
    sheet_->setSendAction([weak] {
        if (auto self = std::static_pointer_cast<SLComposeViewController>(weak.lock())) self->send();
    });
    setView(sheet_);
    // Shows anything composed before the view was loaded.
    refreshSheet();
}

void SLComposeViewController::refreshSheet()
{
    // Before loadView there is no sheet, so edits only change post_.
    if (!sheet_) return;
    // The text comes first with an empty label, then one "Link:" line per URL and one "Image:"
    // line per image, such as "640 x 480".
    std::vector<ComposeSheetView::Line> lines = {{"", post_.text}};
    for (const std::string& url : post_.urls) lines.push_back({UISystemText("Link:"), url});
    for (const auto& image : post_.images) {
        const CGSize size = image->size();
        lines.push_back({UISystemText("Image:"), NSString::format("%g x %g", size.width, size.height)});
    }
    sheet_->setLines(lines);
}
