/*
 * Exercises a table view whose data source and delegate are one controller, over a five-record
 * list built in SetUp. Each test shows the window and lets the main run loop lay out the rows. It
 * then drives touches through UITouchInput or UIDriver and checks the table against both the
 * records vector and the controller's journal of commits, selections and deselections. Individual
 * tests set the controller's flags to make the data disagree, change one row height or veto a
 * selection. Unless tallRow applies, the expected positions assume 44-point rows.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"

namespace {

// A list of records, as the statistics screen keeps them: rows can be deleted by swiping.
class RecordsController : public UITableViewController {
public:
    // Backing data: row i shows records[i], so any test that changes rows must change this vector
    // in step with the table's updates.
    std::vector<std::string> records;
    // Ordered log of commit, select and deselect callbacks, which tests compare whole.
    std::vector<std::string> journal;
    // Counts how often the prototype factory built a new cell, so a test can tell pooled reuse
    // from fresh construction.
    int cellsMade = 0;
    // When set, a delete commit drops the row from the table but leaves records as it was.
    bool deleteWithoutUpdatingData = false;
    // When set, row 2 gets this height and every other row keeps the table's default.
    std::optional<CGFloat> tallRow;
    // When set, the will-select hook vetoes every selection.
    bool refuseSelection = false;

    void viewDidLoad() override
    {
        // The factory captures this, so it relies on the controller outliving the table's calls to
        // it.
        tableView()->registerCellPrototype("Cell", [this] {
            ++cellsMade;
            return std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
        });
    }
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t) override { return int64_t(records.size()); }
    // Dequeues instead of constructing, so scrolling reuses cells; ip.row indexes records directly
    // and stays in range only while the row count below agrees with the vector.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath ip) override
    {
        auto cell = table->dequeueReusableCellWithIdentifier("Cell", ip);
        cell->textLabel()->setText(records[size_t(ip.row)]);
        // The detail text is rewritten each time a cell is configured, so a reused cell never
        // keeps an old row number.
        cell->detailTextLabel()->setText("row " + std::to_string(ip.row));
        return cell;
    }
    bool tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath) override { return true; }
    // Journals every commit, whatever its style, before looking at the style.
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* table, UITableViewCellEditingStyle style, NSIndexPath ip) override
    {
        journal.push_back("commit " + std::to_string(ip.row));
        if (style != UITableViewCellEditingStyleDelete) return;
        // Erasing before deleteRowsAtIndexPaths makes the count the table reads back match, e.g. 5
        // records become 4 and the table expects 5 - 1 = 4.
        if (!deleteWithoutUpdatingData) records.erase(records.begin() + ip.row);
        table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimationFade);
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        // nullopt keeps the default height; with tallRow = 100, row 2 starts at 88 and row 3 at 88
        // + 100 = 188.
        if (tallRow && ip.row == 2) return *tallRow;
        return std::nullopt;
    }
    // Returning nullopt cancels the selection; returning ip keeps the tapped row, and no other row
    // is substituted.
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        if (refuseSelection) return std::nullopt;
        return ip;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override { journal.push_back("select " + std::to_string(ip.row)); }
    void tableViewDidDeselectRowAtIndexPath(UITableView*, NSIndexPath ip) override { journal.push_back("deselect " + std::to_string(ip.row)); }
    // A one-point footer tagged 77 so tests can find it with viewWithTag; its height adds one
    // point to contentSize.
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* table, int64_t) override
    {
        auto footer = std::make_shared<UIView>(CGRectMake(0, 0, 320, 1));
        footer->setTag(77);
        return footer;
    }
};

// Builds the controller with records "Record 0" to "Record 4", makes it the window's root and runs
// the loop briefly before each test.
class TableViewTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        controller = std::make_shared<RecordsController>();
        for (int i = 0; i < 5; ++i) controller->records.push_back("Record " + std::to_string(i));
        window = std::make_shared<UIWindow>();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        // The short run gives the window a pass to load and lay out the table before any test
        // reads it.
        NSRunLoop::mainRunLoop()->runFor(0.1);
        table = controller->tableView();
    }

    // Title text of each visible cell, in the order visibleCells yields them, compared with
    // expected top-to-bottom lists.
    std::vector<std::string> shownRecords()
    {
        std::vector<std::string> texts;
        for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
        return texts;
    }

    // Drags horizontally at a fixed y through the application's event dispatch, then runs the loop
    // half a second so the swipe settles before assertions; right to left opens a row's delete
    // button, left to right closes it.
    void swipe(CGFloat fromX, CGFloat toX, CGFloat y)
    {
        UITouchInput input(window, [](UIEvent& e) { UIApplication::sharedApplication()->sendEvent(e); });
        input.drag(CGPointMake(fromX, y), CGPointMake(toX, y));
        NSRunLoop::mainRunLoop()->runFor(0.5);
    }

    std::shared_ptr<RecordsController> controller;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
};

// A swipe must open the confirmation without selecting; Delete commits, the count drops to 4 at
// once, and after the fade the former row 2 sits at 1 * 44 = 44.
TEST_F(TableViewTest, ASwipeToTheLeftOffersDeleteAndTheButtonDeletesTheRow)
{
    EXPECT_EQ(shownRecords(), (std::vector<std::string>{"Record 0", "Record 1", "Record 2", "Record 3", "Record 4"}));
    // Index paths read {section, row}; row 1 spans 44 to 88, so its middle is 66.
    const CGFloat rowOneY = CGRectGetMidY(table->rectForRowAtIndexPath({0, 1}));

    swipe(300, 120, rowOneY);
    EXPECT_EQ(table->indexPathForRowShowingDeleteConfirmation(), (NSIndexPath{0, 1}));
    EXPECT_TRUE(controller->journal.empty());   // a swipe selects nothing
    // The row's content moved left, out of the button's way.
    EXPECT_LT(table->cellForRowAtIndexPath({0, 1})->contentView()->frame().origin.x, 0);

    UIDriver::tapText(window, "Delete");
    EXPECT_EQ(controller->journal, std::vector<std::string>{"commit 1"});
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->indexPathForRowShowingDeleteConfirmation(), std::nullopt);
    // The count changes immediately but the fade takes time, so positions are checked only after
    // this run.
    NSRunLoop::mainRunLoop()->runFor(0.3);
    EXPECT_EQ(shownRecords(), (std::vector<std::string>{"Record 0", "Record 2", "Record 3", "Record 4"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().origin.y, 44);
    EXPECT_FALSE(UIDriver::showsText(*window, "Record 1"));
}

// Two ways to close the button: swiping back the other way, and tapping another row, which only
// closes it and neither selects nor deletes.
TEST_F(TableViewTest, ATapElsewhereOrASwipeBackTakesTheDeleteButtonAway)
{
    const CGFloat rowTwoY = CGRectGetMidY(table->rectForRowAtIndexPath({0, 2}));
    swipe(300, 120, rowTwoY);
    ASSERT_TRUE(table->indexPathForRowShowingDeleteConfirmation());
    swipe(60, 260, rowTwoY);
    EXPECT_FALSE(table->indexPathForRowShowingDeleteConfirmation());

    swipe(300, 120, rowTwoY);
    UIDriver::tapText(window, "Record 4");
    EXPECT_FALSE(table->indexPathForRowShowingDeleteConfirmation());
    EXPECT_TRUE(controller->journal.empty());   // that tap only closed the button
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
}

// Selecting row 1 while row 3 is selected reports deselect 3 before select 1; a vetoed tap leaves
// the selection as it is, and a programmatic deselect calls no delegate method.
TEST_F(TableViewTest, ATapSelectsTheRowAndDeselectsThePreviousOne)
{
    UIDriver::tapText(window, "Record 3");
    UIDriver::tapText(window, "Record 1");
    EXPECT_EQ(controller->journal, (std::vector<std::string>{"select 3", "deselect 3", "select 1"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 1}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isSelected());

    controller->refuseSelection = true;
    UIDriver::tapText(window, "Record 4");
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 1}));

    table->deselectRowAtIndexPath({0, 1}, true);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(controller->journal.size(), 3u);   // no delegate calls for the table's own deselection
}

// With 100 records, 568 / 44 = 12.9, so 12 full rows and a partial 13th are visible; row 50 has no
// cell until it is scrolled to.
TEST_F(TableViewTest, CellsAreReusedAsRowsScrollByAndOnlyVisibleRowsHaveCells)
{
    controller->records.clear();
    for (int i = 0; i < 100; ++i) controller->records.push_back("Record " + std::to_string(i));
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 13u);   // 568 points of 44-point rows
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 50}), nullptr);
    // 100 * 44 = 4400 plus the footer gives 4401.
    EXPECT_EQ(table->contentSize().height, 100 * 44 + 1);   // and the one-point footer

    const int madeBefore = controller->cellsMade;
    table->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPositionTop, false);
    auto cell = table->cellForRowAtIndexPath({0, 50});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "Record 50");
    EXPECT_EQ(table->indexPathForCell(cell.get()), (NSIndexPath{0, 50}));
    // Scrolling recycled cells that left the screen, so cellsMade did not grow.
    EXPECT_EQ(controller->cellsMade, madeBefore);   // every cell came from the pool
    // Top position puts row 50's origin, 50 * 44 = 2200, at the top edge.
    EXPECT_EQ(table->contentOffset().y, 50 * 44);
}

TEST_F(TableViewTest, UpdatesMustAgreeWithTheDataSource)
{
    controller->deleteWithoutUpdatingData = true;
    // records still holds five entries, so the data source reports 5 where the table expects 4
    // after the delete, and the table throws.
    EXPECT_THROW(table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationFade), NSException);

    // Before the batch, records reads Record 0, New, Record 1, Record 2, Record 3, Record 4.
    controller->records.insert(controller->records.begin() + 1, "New");
    table->beginUpdates();
    table->insertRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimationNone);
    table->reloadRowsAtIndexPaths({{0, 3}}, UITableViewRowAnimationNone);
    // The reloaded row is counted before the insertion: row 3 then is row 4 now. Only it is asked again.
    controller->records[4] = "Changed";
    // Index 3 now holds Record 2, whose cell is kept; had it been asked for again, "Not asked"
    // would show in place of "Record 2".
    controller->records[3] = "Not asked";
    // The table reads the data source only here, which is why the edits above, made after the
    // calls, still count.
    table->endUpdates();
    EXPECT_EQ(shownRecords(), (std::vector<std::string>{"Record 0", "New", "Record 1", "Record 2", "Changed", "Record 4"}));
}

// An update with nothing in it still re-reads heights: with row 2 at 100, row 3 moves from 3 * 44
// = 132 to 2 * 44 + 100 = 188.
TEST_F(TableViewTest, AnEmptyUpdateAsksForTheHeightsAgainAndSlidesTheRows)
{
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}).origin.y, 3 * 44);
    controller->tallRow = 100;
    table->beginUpdates();
    table->endUpdates();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}).origin.y, 2 * 44 + 100);
    auto cell = table->cellForRowAtIndexPath({0, 3});
    EXPECT_EQ(cell->frame().origin.y, 2 * 44 + 100);   // where it is going
    NSRunLoop::mainRunLoop()->runFor(0.3);
    // After the slide the layer's centre is 188 + 44 / 2 = 210.
    EXPECT_EQ(cell->layer()->position().y, 2 * 44 + 100 + 22);
    auto footer = table->viewWithTag(77);
    ASSERT_NE(footer, nullptr);
    // The footer follows the last row: rows 0 to 4 sum to 4 * 44 + 100 = 276.
    EXPECT_EQ(footer->frame(), CGRectMake(0, 4 * 44 + 100, 320, 1));
}

// Editing mode gives each row a delete control; tapping the first row's control opens its
// confirmation, and Delete commits it as a swipe would.
TEST_F(TableViewTest, InEditingModeTheDeleteControlOffersTheDeleteButton)
{
    controller->setEditing(true, true);
    EXPECT_TRUE(table->isEditing());
    auto cell = table->cellForRowAtIndexPath({0, 0});
    EXPECT_TRUE(cell->isEditing());
    UIDriver::tapText(window, "\u2212");   // the first row's control
    EXPECT_EQ(table->indexPathForRowShowingDeleteConfirmation(), (NSIndexPath{0, 0}));
    UIDriver::tapText(window, "Delete");
    EXPECT_EQ(controller->journal, std::vector<std::string>{"commit 0"});
    // Leaving editing without animation must update the visible cells at once.
    controller->setEditing(false, false);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isEditing());
}

}  // namespace
