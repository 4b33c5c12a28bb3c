/*
 * Defines the segue base, which only stores its identifier and both controllers, and a hidden
 * subclass that runs a stored handler when performed. segueWithIdentifier returns that subclass as
 * the base type, so a custom segue can be made from a block without declaring a subclass. Both are
 * immutable after construction, and copying is disabled.
 */
#include "platform/ui/UIStoryboardSegue.h"

#include "platform/ui/UIViewController.h"

namespace {

class BlockSegue : public UIStoryboardSegue {
public:
    BlockSegue(std::string identifier, std::shared_ptr<UIViewController> source,
               std::shared_ptr<UIViewController> destination, std::function<void()> handler)
        : UIStoryboardSegue(std::move(identifier), std::move(source), std::move(destination)), handler_(std::move(handler))
    {
    }
    void perform() override
    {
        // An empty handler makes perform do nothing.
        if (handler_) handler_();
    }

private:
    std::function<void()> handler_;
};

}  // namespace

UIStoryboardSegue::UIStoryboardSegue(std::string identifier, std::shared_ptr<UIViewController> source,
                                     std::shared_ptr<UIViewController> destination)
    : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination))
{
}

std::shared_ptr<UIStoryboardSegue> UIStoryboardSegue::segueWithIdentifier(std::string identifier,
                                                                         std::shared_ptr<UIViewController> source,
                                                                         std::shared_ptr<UIViewController> destination,
                                                                         std::function<void()> performHandler)
{
    return std::make_shared<BlockSegue>(std::move(identifier), std::move(source), std::move(destination),
                                        std::move(performHandler));
}
