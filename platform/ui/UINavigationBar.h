#pragma once
// UINavigationBar: a 44-point bar showing the top one of a stack of navigation items: its buttons at
// the sides, and, unless the item hides it or has left buttons, a back button titled for the item
// below (its back item's title, else its title, else "Back") with a chevron; between them its title
// (the title text attributes' font and colour, bold 17-point black by default) or its title view. The
// buttons keep their whole titles, all in one size; the title takes the room they leave, centred on
// the bar where it fits there, never under a button: a title label too long for that room is drawn
// down to 0.7 of its size and then cut with "…", a title view is narrowed to the room. Buttons show
// in the tint colour on the bar tint (a light grey by default) over a hairline.
//
// Tapping the back button asks the delegate; when it agrees the bar pops its top item and tells the
// delegate. A navigation controller answers no and pops its screen (and with it the item) itself.
//
// The delegate is not owned. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/NSAttributedString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"

class UINavigationBar;
class UIBarButton;

class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;
    virtual bool navigationBarShouldPushItem(UINavigationBar* bar, UINavigationItem* item) { return true; }
    virtual void navigationBarDidPushItem(UINavigationBar* bar, UINavigationItem* item) {}
    virtual bool navigationBarShouldPopItem(UINavigationBar* bar, UINavigationItem* item) { return true; }
    virtual void navigationBarDidPopItem(UINavigationBar* bar, UINavigationItem* item) {}
};

class UINavigationBar : public UIView {
public:
    UINavigationBar() : UINavigationBar(CGRectZero) {}
    // A zero size becomes 320 x 44.
    explicit UINavigationBar(CGRect frame);
    ~UINavigationBar() override;

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items);
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated) { setItems(std::move(items)); }
    // Both ask the delegate first. The platform slides the items; here they show at once.
    void pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated);
    // The item taken off (null when the stack is empty or the delegate refused).
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<UINavigationItem> topItem() const;
    std::shared_ptr<UINavigationItem> backItem() const;

    const std::shared_ptr<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::shared_ptr<UIColor> color);
    const NSTextAttributes& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(NSTextAttributes attributes);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    std::shared_ptr<UINavigationBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UINavigationBarDelegate> delegate) { delegate_ = std::move(delegate); }

    // The views that show the top item: its back button (hidden when none is shown) and title.
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // The button that shows one of the top item's bar button items; null when the bar does not show
    // the item, or shows it as the item's custom view. The bar makes it as it lays out.
    std::shared_ptr<UIButton> buttonForItem(const UIBarButtonItem* item) const;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    CGSize sizeThatFits(CGSize size) const override { return {size.width, 44}; }

private:
    // A button of the bar and the width it takes with its title at the title's own size; `spare` is
    // what its title can give up by shrinking to its smallest (0 for a view without a title).
    struct Slot {
        std::shared_ptr<UIView> view;
        CGFloat width = 0;
        CGFloat spare = 0;
    };
    void backTapped();
    // The back button, set up for the item below, and its place; none when it is not shown.
    std::optional<Slot> backSlot();
    // What a button's title can give up of its width by shrinking (0 without one).
    static CGFloat spareOf(const UIButton& button);
    // Shows the top item's title or title view; the least width it can take.
    CGFloat prepareTitle();
    void placeTitle(CGFloat leftEdge, CGFloat rightEdge);
    std::shared_ptr<UIView> viewFor(const std::shared_ptr<UIBarButtonItem>& item);
    void adopt(const std::shared_ptr<UINavigationItem>& item);
    void release(const std::shared_ptr<UINavigationItem>& item);

    std::vector<std::shared_ptr<UINavigationItem>> items_;
    std::weak_ptr<UINavigationBarDelegate> delegate_;
    std::shared_ptr<UIColor> barTintColor_;
    NSTextAttributes titleTextAttributes_;
    bool translucent_ = true;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> titleView_;   // the top item's title view while it is shown
    CGFloat titleViewWidth_ = 0;          // its width when it became the title
    std::map<const UIBarButtonItem*, std::shared_ptr<UIView>> buttons_;   // views of the shown items
};
