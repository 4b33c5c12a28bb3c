#pragma once
// SettingsCell: a row of the settings list and of the congratulations screen's two choices (reuse
// identifier "Cell"): a picture on the left, shown as the normal-state image of the button `image`,
// and the row's text in `label`. The storyboard scene makes its views and sets the outlets.

#include <memory>

#include "platform/ui/UITableViewCell.h"

class UIButton;
class UILabel;

class SettingsCell : public UITableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "Cell";

    SettingsCell() : UITableViewCell(UITableViewCellStyleDefault, ReuseIdentifier) {}

    // --- Outlets ---
    std::shared_ptr<UIButton> image() const { return image_.lock(); }
    void setImage(const std::shared_ptr<UIButton>& v) { image_ = v; }
    std::shared_ptr<UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<UILabel>& v) { label_ = v; }

    // Whether the row's separator lines were added; a cell handed out again keeps the ones it has.
    bool hasSeparator() const { return hasSeparator_; }
    void setHasSeparator(bool has) { hasSeparator_ = has; }

private:
    std::weak_ptr<UIButton> image_;
    std::weak_ptr<UILabel> label_;
    bool hasSeparator_ { false };
};
