#pragma once
// UIStoryboardSegue: one transition from a source controller to a destination controller, named by
// its identifier. The source gets it in prepareForSegue before it is performed. The storyboard makes
// push segues (onto the source's navigation controller) and modal ones (presented from the source);
// custom segues are subclasses that override perform(), or a block.

#include <functional>
#include <memory>
#include <string>

class UIViewController;

class UIStoryboardSegue {
public:
    UIStoryboardSegue(std::string identifier, std::shared_ptr<UIViewController> source,
                      std::shared_ptr<UIViewController> destination);
    virtual ~UIStoryboardSegue() = default;
    UIStoryboardSegue(const UIStoryboardSegue&) = delete;
    UIStoryboardSegue& operator=(const UIStoryboardSegue&) = delete;

    // A segue whose perform runs `performHandler`.
    static std::shared_ptr<UIStoryboardSegue> segueWithIdentifier(std::string identifier,
                                                                 std::shared_ptr<UIViewController> source,
                                                                 std::shared_ptr<UIViewController> destination,
                                                                 std::function<void()> performHandler);

    const std::string& identifier() const { return identifier_; }
    const std::shared_ptr<UIViewController>& sourceViewController() const { return source_; }
    const std::shared_ptr<UIViewController>& destinationViewController() const { return destination_; }

    // Makes the transition. The base class does nothing.
    virtual void perform() {}

private:
    std::string identifier_;
    std::shared_ptr<UIViewController> source_;
    std::shared_ptr<UIViewController> destination_;
};
