#pragma once
// UITableView: a scrolling list of rows in sections, filled by its data source and steered by its
// delegate.
//
// Rows: the table asks the data source for the counts and, for each row that comes into view, a cell
// (tableViewCellForRowAtIndexPath); cells that scroll out or are replaced go to a reuse pool per reuse
// identifier, from which dequeueReusableCellWithIdentifier hands them out again. A storyboard scene
// registers its prototype cells with registerCellPrototype, so that dequeuing an identifier with an
// empty pool makes a new cell from the prototype. The table loads its data when it is first laid out,
// and again on reloadData.
//
// Heights: the delegate's tableViewHeightForRowAtIndexPath, else rowHeight (44). Each section may end
// with a footer view (the delegate's, as high as the delegate says or as the view is).
//
// Selection: a tap on a row highlights it while the finger is down and selects it when it lifts
// (delegate: will select, did select); the previous selection is deselected. Scrolling cancels the tap.
//
// Editing: a row the data source says can be edited, with the delete editing style, shows a delete
// button when swiped to the left (or when its delete control is tapped in editing mode); tapping the
// button asks the data source to commit the deletion (tableViewCommitEditingStyleForRowAtIndexPath),
// which deletes the row from its data and then from the table (deleteRowsAtIndexPaths). A swipe to the
// right, or a tap elsewhere in the table, takes the button away. A data source that wants swiping to
// delete answers tableViewCanEditRowAtIndexPath with YES (the default here is NO).
//
// Updates: insertions, deletions and reloads of rows change the rows shown at once, or together at
// endUpdates when made between beginUpdates and endUpdates; rows then slide into place and deleted
// rows fade out over 0.3 s of the main run loop (at once with UITableViewRowAnimationNone). The data
// source's counts must agree with the changes, as on the platform: otherwise
// NSInternalInconsistencyException is raised.
//
// Data source and delegate are not owned. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

class UITableView;
class UISwipeGestureRecognizer;

enum UITableViewStyle : int64_t {
    UITableViewStylePlain = 0,
    UITableViewStyleGrouped = 1,
};

enum UITableViewRowAnimation : int64_t {
    UITableViewRowAnimationFade = 0,
    UITableViewRowAnimationRight = 1,
    UITableViewRowAnimationLeft = 2,
    UITableViewRowAnimationTop = 3,
    UITableViewRowAnimationBottom = 4,
    UITableViewRowAnimationNone = 5,
    UITableViewRowAnimationMiddle = 6,
    UITableViewRowAnimationAutomatic = 100,
};

enum UITableViewScrollPosition : int64_t {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3,
};

enum UITableViewCellSeparatorStyle : int64_t {
    UITableViewCellSeparatorStyleNone = 0,
    UITableViewCellSeparatorStyleSingleLine = 1,
    UITableViewCellSeparatorStyleSingleLineEtched = 2,
};

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) = 0;
    // Must answer a cell (a null cell raises NSInternalInconsistencyException).
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) = 0;
    virtual int64_t numberOfSectionsInTableView(UITableView* tableView) { return 1; }
    virtual bool tableViewCanEditRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) { return false; }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle editingStyle,
                                                              NSIndexPath indexPath)
    {
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // Empty: the table's row height.
    virtual std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
    {
        return std::nullopt;
    }
    // The row to select instead (empty: select none). Default: the row itself.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
    {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {}
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {}
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, UITableViewCell* cell, NSIndexPath indexPath) {}
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* tableView, int64_t section) { return nullptr; }
    // Empty: the footer view's own height (0 without a view).
    virtual std::optional<CGFloat> tableViewHeightForFooterInSection(UITableView* tableView, int64_t section)
    {
        return std::nullopt;
    }
    virtual UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
    {
        return UITableViewCellEditingStyleDelete;
    }
    // Empty: "Delete".
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView* tableView,
                                                                                                   NSIndexPath indexPath)
    {
        return std::nullopt;
    }
    virtual void tableViewWillBeginEditingRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(UITableView* tableView, std::optional<NSIndexPath> indexPath) {}
};

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame, UITableViewStyle style = UITableViewStylePlain);
    UITableView() : UITableView(CGRectZero) {}
    ~UITableView() override;

    UITableViewStyle style() const { return style_; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const std::shared_ptr<UIColor>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::shared_ptr<UIColor> color);
    // Below the last section.
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }

    // --- Cells ---
    using CellBuilder = std::function<std::shared_ptr<UITableViewCell>()>;
    // The storyboard's prototype of an identifier: makes a new cell with that reuse identifier.
    void registerCellPrototype(const std::string& identifier, CellBuilder builder);
    // A cell from the pool (prepared for reuse), else a new one from the prototype; null when neither.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The same, raising NSInternalInconsistencyException when the identifier has no prototype.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier, NSIndexPath indexPath);

    // --- Data ---
    void reloadData();
    int64_t numberOfSections();
    int64_t numberOfRowsInSection(int64_t section);
    void beginUpdates();
    void endUpdates();
    // Index paths of the rows after the changes.
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    // Index paths of the rows before the changes.
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);

    // --- Geometry and visible rows (laid out first) ---
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    // The cell of a visible row; null otherwise.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    // Top to bottom.
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);

    // --- Selection ---
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    // Without the delegate's will/did select calls, as on the platform.
    void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);

    // --- Editing ---
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    // The row whose delete button is shown.
    std::optional<NSIndexPath> indexPathForRowShowingDeleteConfirmation() const { return swipedRow_; }

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    struct Section {
        std::vector<CGFloat> heights;
        std::vector<CGFloat> origins;
        CGFloat footerHeight = 0;
        CGFloat footerOrigin = 0;
        std::shared_ptr<UIView> footerView;
    };
    struct PendingUpdates {
        std::vector<NSIndexPath> inserted;
        std::vector<NSIndexPath> deleted;
        std::vector<NSIndexPath> reloaded;
        UITableViewRowAnimation animation = UITableViewRowAnimationAutomatic;
    };
    class PanGate;

    void ensureLoaded();
    void loadGeometry();
    CGFloat contentHeight() const;
    bool validIndexPath(NSIndexPath indexPath) const;
    void placeRows(const std::vector<NSIndexPath>& appearing);
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void configureCell(UITableViewCell& cell, NSIndexPath indexPath);
    void applyUpdates(PendingUpdates updates);
    bool rowCanBeDeleted(NSIndexPath indexPath);
    void showDeleteConfirmation(NSIndexPath indexPath);
    void hideDeleteConfirmation();
    void commitDeletion(NSIndexPath indexPath);
    void userSelectRow(NSIndexPath indexPath);
    void setHighlightedRow(std::optional<NSIndexPath> indexPath);

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    CGFloat rowHeight_ = 44;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
    std::shared_ptr<UIColor> separatorColor_;
    std::shared_ptr<UIView> tableFooterView_;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;

    std::map<std::string, CellBuilder> prototypes_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reusePool_;

    bool loaded_ = false;
    std::vector<Section> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::vector<std::shared_ptr<UIView>> shownFooters_;

    int updateDepth_ = 0;
    PendingUpdates pending_;

    std::optional<NSIndexPath> selected_;
    std::optional<NSIndexPath> highlighted_;
    std::optional<NSIndexPath> swipedRow_;
    bool touchDismissesDelete_ = false;
    bool editing_ = false;

    std::shared_ptr<PanGate> panGate_;
    std::shared_ptr<UISwipeGestureRecognizer> swipeLeft_;
    std::shared_ptr<UISwipeGestureRecognizer> swipeRight_;
};
