#pragma once
// UITableViewController: a controller whose view is a table, of which it is the data source and the
// delegate. Subclasses answer the data source and delegate operations. A storyboard scene's view
// builder may answer the table (a UITableView); without one the controller makes a plain table as
// large as the screen.
//
// The first time the table appears it loads its data; each time it appears the selected row is
// deselected (animated) unless clearsSelectionOnViewWillAppear is off. Editing the controller edits
// the table.

#include <memory>

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit UITableViewController(UITableViewStyle style = UITableViewStylePlain) : style_(style) {}

    // The view, as a table (loading it first).
    std::shared_ptr<UITableView> tableView();
    void setTableView(std::shared_ptr<UITableView> tableView);

    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    // No rows unless a subclass says otherwise.
    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override { return 0; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override
    {
        return nullptr;
    }

private:
    void adopt(const std::shared_ptr<UITableView>& table);

    UITableViewStyle style_;
    bool clearsSelectionOnViewWillAppear_ = true;
};
