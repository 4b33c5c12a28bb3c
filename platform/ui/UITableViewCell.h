#pragma once
// UITableViewCell: one row of a table. Its content lies in contentView: the style's text label, detail
// label and image view (made when first asked for), or whatever a storyboard prototype adds there. An
// accessory (a disclosure chevron, a checkmark, or a view of its own) sits at the right.
//
// Styles lay the labels out as the platform does: default (image, then the text), value 1 (text on the
// left, grey detail on the right), value 2 (a small blue text in a column, then the detail) and
// subtitle (the text over a smaller detail).
//
// Selected or highlighted (unless the selection style is none), the cell shows its selected
// background (a light grey one unless it has its own) and highlights the labels and image views of its
// content. While the table offers the row's delete button, the content moves left to make room for it.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIView.h"

class UIButton;
class UIImageView;
class UILabel;
class UITableView;

enum UITableViewCellStyle : int64_t {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellSelectionStyle : int64_t {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
    UITableViewCellSelectionStyleDefault = 3,
};

enum UITableViewCellAccessoryType : int64_t {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
    UITableViewCellAccessoryDetailButton = 4,
};

enum UITableViewCellEditingStyle : int64_t {
    UITableViewCellEditingStyleNone = 0,
    UITableViewCellEditingStyleDelete = 1,
    UITableViewCellEditingStyleInsert = 2,
};

class UITableViewCell : public UIView {
public:
    UITableViewCell() : UITableViewCell(UITableViewCellStyleDefault, "") {}
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
    // A cell of the default style framed at `frame` (the platform's initWithFrame:).
    explicit UITableViewCell(CGRect frame);
    ~UITableViewCell() override;

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before the table hands the cell out again. Subclasses reset what they show (and call
    // this, which ends selection, highlight and the delete button).
    virtual void prepareForReuse();

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    // Made on first use. The detail label is null for the default style.
    std::shared_ptr<UILabel> textLabel();
    std::shared_ptr<UILabel> detailTextLabel();
    std::shared_ptr<UIImageView> imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // Shown in place of the accessory type's mark.
    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }
    // Behind the content; the selected one replaces it while the cell is selected or highlighted.
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> selectedBackgroundView();
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    void setSelected(bool selected) { setSelected(selected, false); }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }

    // The table's editing mode, which shows the delete control at the left of editable rows.
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // Whether the row's delete button is shown.
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }

    void layoutSubviews() override;

private:
    friend class UITableView;

    void updateSelectionLook();
    // --- Driven by the table ---
    void showDeleteButton(const std::string& title, std::function<void()> action);
    void hideDeleteButton();
    void showEditingControl(bool show, std::function<void()> action);
    void setSeparatorShown(bool shown, const std::shared_ptr<UIColor>& color);

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    std::shared_ptr<UIView> accessoryView_;
    std::shared_ptr<UIView> accessoryMark_;   // the view showing the accessory type
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    std::shared_ptr<UIButton> deleteButton_;
    std::shared_ptr<UIButton> editingControl_;
    std::shared_ptr<UIView> separator_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
};
