/*
 * Holds a bar button item's content and state. Every setter stores its value and then, through
 * changed, asks the bar hosting the item to lay out again, which is how the bar picks up edits. A
 * system item's title comes from a fixed English table unless setTitle has replaced it.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/UISystemText.h"
#include "platform/ui/UIView.h"

namespace {

// Maps a system item to its English title; the two spaces and any value outside the table,
// including -1 for non-system items, get an empty string.
const char* systemTitle(int64_t item)
{
    switch (item) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    case UIBarButtonSystemItemAdd: return "+";
    case UIBarButtonSystemItemCompose: return "Compose";
    case UIBarButtonSystemItemReply: return "Reply";
    case UIBarButtonSystemItemAction: return "Share";
    case UIBarButtonSystemItemOrganize: return "Organize";
    case UIBarButtonSystemItemBookmarks: return "Bookmarks";
    case UIBarButtonSystemItemSearch: return "Search";
    case UIBarButtonSystemItemRefresh: return "Refresh";
    case UIBarButtonSystemItemStop: return "Stop";
    case UIBarButtonSystemItemCamera: return "Camera";
    case UIBarButtonSystemItemTrash: return "Trash";
    case UIBarButtonSystemItemPlay: return "Play";
    case UIBarButtonSystemItemPause: return "Pause";
    case UIBarButtonSystemItemRewind: return "Rewind";
    case UIBarButtonSystemItemFastForward: return "Fast Forward";
    case UIBarButtonSystemItemUndo: return "Undo";
    case UIBarButtonSystemItemRedo: return "Redo";
    default: return "";
    }
}

}  // namespace

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action)
    : title_(std::move(title)), hasTitle_(true), style_(style), action_(std::move(action))
{
}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action))
{
}

// The done system item gets the done style, so its button is drawn bold; every other system item
// is plain.
UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, Action action)
    : style_(systemItem == UIBarButtonSystemItemDone ? UIBarButtonItemStyleDone : UIBarButtonItemStylePlain),
      systemItem_(systemItem), action_(std::move(action))
{
}

// A custom-view item has no action, and it keeps the plain style and the -1 system item.
UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

std::string UIBarButtonItem::title() const
{
    // An explicit title, set by the title constructor or by setTitle, overrides the system title
    // even when it is empty.
    if (hasTitle_) return title_;
    const std::string english = systemTitle(systemItem_);
    // Empty titles and the plus sign skip UISystemText; any other, e.g. Done, is passed through
    // it.
    return english.empty() || english == "+" ? english : UISystemText(english);
}

void UIBarButtonItem::setTitle(std::string title)
{
    title_ = std::move(title);
    hasTitle_ = true;
    changed();
}

void UIBarButtonItem::setImage(std::shared_ptr<UIImage> image)
{
    image_ = std::move(image);
    changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style)
{
    style_ = style;
    changed();
}

bool UIBarButtonItem::isSpace() const
{
    return systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace;
}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view)
{
    customView_ = std::move(view);
    changed();
}

void UIBarButtonItem::setWidth(CGFloat width)
{
    width_ = width;
    changed();
}

void UIBarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    changed();
}

void UIBarButtonItem::setTintColor(std::shared_ptr<UIColor> color)
{
    tintColor_ = std::move(color);
    changed();
}

void UIBarButtonItem::changed()
{
    // With no host set, the change is only stored.
    if (host_) host_->setNeedsLayout();
}
