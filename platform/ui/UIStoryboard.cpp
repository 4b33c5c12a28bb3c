/*
 * Keeps a process-wide map from name to storyboard, guarded by a mutex and emptied by a reset hook
 * that is registered with Environment on first access. Each storyboard maps scene identifiers to
 * builders, and pairs of source scene and segue identifier to segue definitions. Instantiating
 * runs the builder, then stamps the controller with a weak link to the storyboard and with its
 * scene identifier. segueFromScene builds a new destination controller on each call and wraps
 * source and destination in a push, modal or custom segue.
 */
#include "platform/ui/UIStoryboard.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

namespace {

struct StoryboardRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<UIStoryboard>> storyboards;
};

StoryboardRegistry& storyboardRegistry()
{
    static StoryboardRegistry r;
    static std::once_flag once;
    // The reset hook is registered only once, on the first access made through any of the static
    // functions.
    std::call_once(once, [] {
        Environment::registerReset("UIStoryboard", [] {
            // Swaps the map out under the lock. Because `old` is declared before the lock, it is
            // destroyed after the lock is released, so the storyboards' destruction does not run
            // while the mutex is held.
            std::map<std::string, std::shared_ptr<UIStoryboard>> old;
            std::lock_guard lock(r.mutex);
            old.swap(r.storyboards);
        });
    });
    return r;
}

class PushSegue : public UIStoryboardSegue {
public:
    using UIStoryboardSegue::UIStoryboardSegue;
    void perform() override
    {
        auto navigation = sourceViewController()->navigationController();
        if (!navigation) {
            // Raises when the source controller has no navigation controller, naming the segue in
            // the message.
            NSException::raise(NSGenericException,
                               NSString::format("Push segues can only be used when the source controller is managed by "
                                                "an instance of UINavigationController (segue '%@')",
                                                identifier()));
        }
        navigation->pushViewController(destinationViewController(), true);
    }
};

class ModalSegue : public UIStoryboardSegue {
public:
    using UIStoryboardSegue::UIStoryboardSegue;
    // The destination is presented animated from the source.
    void perform() override { sourceViewController()->presentViewController(destinationViewController(), true); }
};

}  // namespace

std::shared_ptr<UIStoryboard> UIStoryboard::registerStoryboard(const std::string& name)
{
    StoryboardRegistry& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    // operator[] adds an empty entry on first use, which is then filled. Later calls return the
    // same instance, so repeated registration adds scenes to one storyboard.
    auto& board = r.storyboards[name];
    if (!board) board = std::make_shared<UIStoryboard>(name);
    return board;
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name)
{
    StoryboardRegistry& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.storyboards.find(name);
    if (it == r.storyboards.end())
        NSException::raise(NSInvalidArgumentException,
                           NSString::format("Could not find a storyboard named '%@' in bundle", name));
    return it->second;
}

bool UIStoryboard::hasStoryboardNamed(const std::string& name)
{
    StoryboardRegistry& r = storyboardRegistry();
    std::lock_guard lock(r.mutex);
    return r.storyboards.count(name) > 0;
}

void UIStoryboard::registerScene(const std::string& identifier, SceneBuilder builder)
{
    scenes_[identifier] = std::move(builder);
}

void UIStoryboard::registerSegue(const std::string& sourceScene, const std::string& identifier,
                                 const std::string& destinationScene, UIStoryboardSegueKind kind, SegueFactory factory)
{
    // Keyed by the pair, so the same identifier may be used by different source scenes, and
    // re-registering a pair replaces its definition.
    segues_[{sourceScene, identifier}] = SegueDefinition{destinationScene, kind, std::move(factory)};
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController()
{
    // An empty initial identifier gives null rather than raising.
    if (initialScene_.empty()) return nullptr;
    return instantiateViewControllerWithIdentifier(initialScene_);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(const std::string& identifier)
{
    auto it = scenes_.find(identifier);
    // A missing scene, an empty builder and a builder that returns null all raise the same
    // exception.
    std::shared_ptr<UIViewController> controller = it == scenes_.end() || !it->second ? nullptr : it->second(*this);
    if (!controller) {
        NSException::raise(NSInvalidArgumentException,
                           NSString::format("Storyboard (%@) doesn't contain a view controller with identifier '%@'",
                                            name_, identifier));
    }
    // The link is weak, so controllers do not keep their storyboard alive.
    controller->storyboard_ = weak_from_this();
    controller->sceneIdentifier_ = identifier;
    return controller;
}

std::shared_ptr<UIStoryboardSegue> UIStoryboard::segueFromScene(const std::string& sourceScene, const std::string& identifier,
                                                                const std::shared_ptr<UIViewController>& source)
{
    auto it = segues_.find({sourceScene, identifier});
    if (it == segues_.end()) return nullptr;
    // The definition is copied before instantiating, because the scene builder runs with the
    // storyboard and could replace this entry.
    const SegueDefinition definition = it->second;
    // The destination is built before the kind is looked at, so a missing destination scene raises
    // even for a custom segue.
    auto destination = instantiateViewControllerWithIdentifier(definition.destinationScene);
    switch (definition.kind) {
    case UIStoryboardSegueKindPush: return std::make_shared<PushSegue>(identifier, source, destination);
    case UIStoryboardSegueKindModal: return std::make_shared<ModalSegue>(identifier, source, destination);
    case UIStoryboardSegueKindCustom:
        // A custom segue without a factory becomes a base segue whose perform does nothing.
        if (definition.factory) return definition.factory(identifier, source, destination);
        return std::make_shared<UIStoryboardSegue>(identifier, source, destination);
    }
    // Reached only for a kind value outside the three enumerated ones.
    return nullptr;
}
