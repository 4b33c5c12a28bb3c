#pragma once
// The button that a toolbar or navigation bar shows for a bar button item without a custom view: a
// system button with the item's title (bold for the done style) or image, enabled as the item is,
// tinted by the item or else by the bar, running the item's action when tapped.

#include <memory>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"

class UIBarButton : public UIButton {
public:
    explicit UIBarButton(std::shared_ptr<UIBarButtonItem> item);

    const std::shared_ptr<UIBarButtonItem>& item() const { return item_; }
    // Takes the item's current title, image, state and tint.
    void update();
    // The width the bar gives it: the item's width, else its content's with the title at its own size
    // (whatever size the bar's buttons share).
    CGFloat preferredWidth() const;

private:
    std::shared_ptr<UIBarButtonItem> item_;
};
