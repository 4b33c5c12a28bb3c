#pragma once
// UINavigationItem: what a navigation bar shows for one screen: its title (or a title view), the
// buttons left and right, and the back button that the next screen's bar shows to come back here.
// Changes show in the bar that holds the item at its next layout.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"

class UIView;

class UINavigationItem {
public:
    explicit UINavigationItem(std::string title = "") : title_(std::move(title)) {}
    UINavigationItem(const UINavigationItem&) = delete;
    UINavigationItem& operator=(const UINavigationItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view);
    // The button the bar shows over the next item to come back to this one (null: one titled with
    // this item's title, or "Back").
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backBarButtonItem_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);
    void setHidesBackButton(bool hides, bool animated) { setHidesBackButton(hides); }

    // The first of the left / right items (null when none); setting one replaces them all.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) { setLeftBarButtonItem(std::move(item)); }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) { setRightBarButtonItem(std::move(item)); }
    // Left items from the left edge inwards, right items from the right edge inwards.
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return leftItems_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);

    // --- For the bar that holds the item (not owned; it sets and clears it). ---
    void setNavigationBar(UIView* bar) { bar_ = bar; }
    UIView* navigationBar() const { return bar_; }

private:
    void changed();

    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem_;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftItems_;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightItems_;
    bool hidesBackButton_ = false;
    UIView* bar_ = nullptr;
};
