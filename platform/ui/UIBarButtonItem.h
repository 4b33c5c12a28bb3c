#pragma once
// UIBarButtonItem: a button of a toolbar or a navigation bar: a title, an image, one of the platform's
// system items, or a custom view; or a flexible or fixed space between buttons. The bar that shows the
// item makes a button for it (a system button in the bar's tint) that runs the item's action; changes
// of the item show in the bar at its next layout.
//
// System items show their titles ("Done", "Cancel", "Edit"...) in the user's language (UISystemText), the
// add item as "+".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

class UIView;

enum UIBarButtonItemStyle : int64_t {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : int64_t {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel,
    UIBarButtonSystemItemEdit,
    UIBarButtonSystemItemSave,
    UIBarButtonSystemItemAdd,
    UIBarButtonSystemItemFlexibleSpace,
    UIBarButtonSystemItemFixedSpace,
    UIBarButtonSystemItemCompose,
    UIBarButtonSystemItemReply,
    UIBarButtonSystemItemAction,
    UIBarButtonSystemItemOrganize,
    UIBarButtonSystemItemBookmarks,
    UIBarButtonSystemItemSearch,
    UIBarButtonSystemItemRefresh,
    UIBarButtonSystemItemStop,
    UIBarButtonSystemItemCamera,
    UIBarButtonSystemItemTrash,
    UIBarButtonSystemItemPlay,
    UIBarButtonSystemItemPause,
    UIBarButtonSystemItemRewind,
    UIBarButtonSystemItemFastForward,
    UIBarButtonSystemItemUndo,
    UIBarButtonSystemItemRedo,
};

class UIBarButtonItem {
public:
    using Action = std::function<void(UIBarButtonItem* sender)>;

    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action);
    UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, Action action);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);
    UIBarButtonItem(const UIBarButtonItem&) = delete;
    UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

    // The title shown (a system item's own title unless one is set).
    std::string title() const;
    void setTitle(std::string title);
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    // -1 for items that are not system items.
    int64_t systemItem() const { return systemItem_; }
    bool isSpace() const;
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view);
    // The width of a fixed space or of the button (0: as wide as its content).
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::shared_ptr<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::shared_ptr<UIColor> color);
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // --- For the bars that show items ---
    // The bar to tell of changes (not owned; a bar sets and clears it).
    void setHostView(UIView* bar) { host_ = bar; }
    UIView* hostView() const { return host_; }

private:
    void changed();

    std::string title_;
    bool hasTitle_ = false;
    std::shared_ptr<UIImage> image_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    int64_t systemItem_ = -1;
    std::shared_ptr<UIView> customView_;
    CGFloat width_ = 0;
    bool enabled_ = true;
    std::shared_ptr<UIColor> tintColor_;
    int64_t tag_ = 0;
    Action action_;
    UIView* host_ = nullptr;
};
