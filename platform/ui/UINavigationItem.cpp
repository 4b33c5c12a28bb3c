/*
 * Each setter stores its value and then calls changed(), which asks the bar now holding the item
 * to lay out again, so an edit shows at that bar's next layout; an item held by no bar only stores
 * it. The single-button accessors read and replace the first element of the left or right list.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/ui/UIView.h"

void UINavigationItem::changed()
{
    // Null while no bar holds the item, so a change is only stored.
    if (bar_) bar_->setNeedsLayout();
}

void UINavigationItem::setTitle(std::string title)
{
    title_ = std::move(title);
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    titleView_ = std::move(view);
    changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    backBarButtonItem_ = std::move(item);
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides)
{
    hidesBackButton_ = hides;
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const
{
    return leftItems_.empty() ? nullptr : leftItems_.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    // A null item gives an empty list, not a list holding null, so leftBarButtonItem() then
    // answers null through its empty check.
    setLeftBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{std::move(item)}
                               : std::vector<std::shared_ptr<UIBarButtonItem>>{});
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const
{
    return rightItems_.empty() ? nullptr : rightItems_.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    setRightBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{std::move(item)}
                                : std::vector<std::shared_ptr<UIBarButtonItem>>{});
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    leftItems_ = std::move(items);
    changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    rightItems_ = std::move(items);
    changed();
}
