/*
 * Mirrors one bar button item on a system button: the constructor sends taps to the item's action,
 * update copies the item's look, and preferredWidth sizes the button for the bar.
 */
#include "platform/ui/UIBarButton.h"

#include <cmath>

UIBarButton::UIBarButton(std::shared_ptr<UIBarButtonItem> item) : UIButton(CGRectZero, UIButtonTypeSystem), item_(std::move(item))
{
    std::weak_ptr<UIBarButtonItem> weak = item_;
    addTarget(
        [weak](UIControl*) {
            auto item = weak.lock();
            if (item && item->action()) item->action()(item.get());
        },
        UIControlEventTouchUpInside);
    update();
}

void UIBarButton::update()
{
    const bool done = item_->style() == UIBarButtonItemStyleDone;
    titleLabel()->setFont(done ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
    setImage(item_->image(), UIControlStateNormal);
    // An image wins: the normal state's own title is removed so only the image shows.
    setTitle(item_->image() ? std::optional<std::string>() : std::optional<std::string>(item_->title()), UIControlStateNormal);
    setEnabled(item_->isEnabled());
    setTintColor(item_->tintColor());
    setNeedsLayout();
}

CGFloat UIBarButton::preferredWidth() const
{
    if (item_->width() > 0) return item_->width();
    // Rounded up to whole points, e.g. 43.2 becomes 44.
    return std::ceil(ownSizeThatFits().width);
}
