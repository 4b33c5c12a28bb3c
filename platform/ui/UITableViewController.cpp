/*
 * Makes the controller's view a table and makes the controller that table's data source and
 * delegate wherever those are still unset. The table comes from a view builder, from setTableView
 * or from loadView. viewWillAppear and setEditing pass selection clearing and editing on to the
 * table once it is loaded.
 */
#include "platform/ui/UITableViewController.h"

#include "platform/ui/UIScreen.h"

std::shared_ptr<UITableView> UITableViewController::tableView()
{
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::setTableView(std::shared_ptr<UITableView> tableView)
{
    // Adopts before setView, so the table already has its data source and delegate when it becomes
    // the view.
    adopt(tableView);
    setView(std::move(tableView));
}

void UITableViewController::adopt(const std::shared_ptr<UITableView>& table)
{
    if (!table) return;
    auto self = sharedController();
    // Only empty slots are filled: a data source or delegate set elsewhere is kept.
    if (!table->dataSource()) table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self));
    if (!table->delegate()) table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self));
}

void UITableViewController::loadView()
{
    if (hasViewBuilder()) {
        UIViewController::loadView();
        // A builder's view that is not a UITableView casts to null, which adopt ignores.
        adopt(std::dynamic_pointer_cast<UITableView>(viewIfLoaded()));
        return;
    }
    // Without a builder, the table is as large as the main screen and uses the style given at
    // construction.
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen()->bounds(), style_);
    adopt(table);
    setView(table);
}

void UITableViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    auto table = tableView();
    if (!table) return;
    if (clearsSelectionOnViewWillAppear_) {
        if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, animated);
    }
}

void UITableViewController::setEditing(bool editing, bool animated)
{
    UIViewController::setEditing(editing, animated);
    // Uses viewIfLoaded rather than tableView(), so editing before the view exists does not load
    // it.
    if (auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded())) table->setEditing(editing, animated);
}
