#pragma once
// UIStoryboard: the application's screens and the transitions between them, built in code.
//
// A storyboard is registered under its name and filled with scenes: each scene is a builder function
// that makes the scene's controller and gives it a view builder (UIViewController::setViewBuilder)
// making its views, outlets and actions, as a storyboard file would. One scene is the initial one.
// Segues are registered per scene with an identifier, a kind (push, modal or custom) and the scene of
// their destination; UIViewController::performSegueWithIdentifier finds them here.
//
// Registered storyboards are kept for the process (the application registers its own at start);
// Environment::resetAll() forgets them. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/UIStoryboardSegue.h"

class UIViewController;

enum UIStoryboardSegueKind : int64_t {
    UIStoryboardSegueKindPush = 0,     // pushed onto the source's navigation controller
    UIStoryboardSegueKindModal = 1,    // presented by the source, animated
    UIStoryboardSegueKindCustom = 2,   // made by the segue factory given at registration
};

class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
public:
    using SceneBuilder = std::function<std::shared_ptr<UIViewController>(UIStoryboard& storyboard)>;
    using SegueFactory = std::function<std::shared_ptr<UIStoryboardSegue>(
        const std::string& identifier, std::shared_ptr<UIViewController> source, std::shared_ptr<UIViewController> destination)>;

    // The storyboard of that name to fill with scenes; made empty on first use.
    static std::shared_ptr<UIStoryboard> registerStoryboard(const std::string& name);
    // The registered storyboard of that name. Raises NSInvalidArgumentException when there is none.
    static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name);
    // Whether a storyboard of that name was registered.
    static bool hasStoryboardNamed(const std::string& name);

    explicit UIStoryboard(std::string name) : name_(std::move(name)) {}
    UIStoryboard(const UIStoryboard&) = delete;
    UIStoryboard& operator=(const UIStoryboard&) = delete;

    const std::string& name() const { return name_; }

    // --- Filling ---
    // Replaces any scene of that identifier.
    void registerScene(const std::string& identifier, SceneBuilder builder);
    void setInitialSceneIdentifier(const std::string& identifier) { initialScene_ = identifier; }
    const std::string& initialSceneIdentifier() const { return initialScene_; }
    // A segue of the source scene, to a new controller of the destination scene. A custom segue needs
    // `factory`, which makes the segue object.
    void registerSegue(const std::string& sourceScene, const std::string& identifier,
                       const std::string& destinationScene, UIStoryboardSegueKind kind, SegueFactory factory = {});

    // --- Instantiating ---
    // A new controller of the initial scene; null when the storyboard has none.
    std::shared_ptr<UIViewController> instantiateInitialViewController();
    // A new controller of the scene. Raises NSInvalidArgumentException when the storyboard has no such
    // scene.
    std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);
    // The segue `identifier` of `sourceScene` from `source` to a new destination controller; null when
    // the scene has no such segue.
    std::shared_ptr<UIStoryboardSegue> segueFromScene(const std::string& sourceScene, const std::string& identifier,
                                                      const std::shared_ptr<UIViewController>& source);

private:
    struct SegueDefinition {
        std::string destinationScene;
        UIStoryboardSegueKind kind;
        SegueFactory factory;
    };

    std::string name_;
    std::string initialScene_;
    std::map<std::string, SceneBuilder> scenes_;
    std::map<std::pair<std::string, std::string>, SegueDefinition> segues_;
};
