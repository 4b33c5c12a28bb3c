#pragma once
// SLComposeViewController: the compose sheet of a social service. The application requests one for a
// service type, gives it an initial text, links and images, and presents it; the sheet shows what
// would be posted with "Cancel" and "Post" (in the user's language, UISystemText). There is no network
// behind it: "Post" keeps the post (sentPosts), where tests and a person looking at a run can read it.
// Either button dismisses the sheet (animated) and calls the completion handler with the result.
//
// Which services the device offers is a setting (setAvailableForServiceType; the environment variable
// TREVANOLIX_SOCIAL_SERVICES lists them, comma-separated, e.g. "twitter"); both are offered unless
// the setting says otherwise. Environment::resetAll() empties the posts and goes back to the default.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIViewController.h"

class ComposeSheetView;

inline constexpr const char* SLServiceTypeFacebook = "facebook";
inline constexpr const char* SLServiceTypeTwitter = "twitter";

enum SLComposeViewControllerResult : int64_t {
    SLComposeViewControllerResultCancelled = 0,
    SLComposeViewControllerResultDone = 1,
};

class SLComposeViewController : public UIViewController {
public:
    using CompletionHandler = std::function<void(SLComposeViewControllerResult result)>;

    struct Post {
        std::string serviceType;
        std::string text;
        std::vector<std::string> urls;
        std::vector<std::shared_ptr<UIImage>> images;
        NSDate date;   // when it was posted
    };

    static bool isAvailableForServiceType(const std::string& serviceType);
    static void setAvailableForServiceType(const std::string& serviceType, bool available);
    // A sheet for the service; null when the device does not offer it.
    static std::shared_ptr<SLComposeViewController> composeViewControllerForServiceType(const std::string& serviceType);
    // What was posted, oldest first.
    static std::vector<Post> sentPosts();

    explicit SLComposeViewController(std::string serviceType);

    const std::string& serviceType() const { return post_.serviceType; }
    // These answer NO (and change nothing) once the sheet is on screen, as the platform's do.
    bool setInitialText(std::string text);
    bool addURL(std::string url);
    bool addImage(std::shared_ptr<UIImage> image);
    bool removeAllURLs();
    bool removeAllImages();
    // The post as composed so far.
    const Post& post() const { return post_; }

    const CompletionHandler& completionHandler() const { return completionHandler_; }
    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }

    // What the sheet's buttons do.
    void send();
    void cancel();

    void loadView() override;

private:
    bool editable() const;
    void finish(SLComposeViewControllerResult result);
    void refreshSheet();

    Post post_;
    CompletionHandler completionHandler_;
    std::shared_ptr<ComposeSheetView> sheet_;
    bool finished_ = false;
};
