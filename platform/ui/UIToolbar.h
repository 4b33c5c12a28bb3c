#pragma once
// UIToolbar: a bar of bar button items, 44 points high, laid out from the left with flexible spaces
// sharing the room that is left and fixed spaces taking their width. Buttons show in the tint colour on
// the bar tint (a light grey by default) under a hairline.

#include <memory>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

enum UIBarStyle : int64_t {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
};

class UIToolbar : public UIView {
public:
    UIToolbar() : UIToolbar(CGRectZero) {}
    explicit UIToolbar(CGRect frame);
    ~UIToolbar() override;

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    // The platform animates the change; here it shows at once.
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated) { setItems(std::move(items)); }
    const std::shared_ptr<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::shared_ptr<UIColor> color);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    CGSize sizeThatFits(CGSize size) const override { return {size.width, 44}; }
    // The view shown for an item (its custom view or its button); null for spaces and unknown items.
    std::shared_ptr<UIView> viewForItem(const UIBarButtonItem* item) const;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIView>> itemViews_;   // parallel to items_; null for spaces
    std::shared_ptr<UIColor> barTintColor_;
    UIBarStyle barStyle_ = UIBarStyleDefault;
    bool translucent_ = true;
};
