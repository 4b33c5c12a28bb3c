/*
 * Tests UICollectionView against a one-section strip whose `widths` vector gives both the item
 * count and each item's width. The fixture registers "Cell", sets the delegate and data source,
 * and lays the view out once, so every test starts with visible cells. Updates change `widths`
 * first and only then tell the view, because the view checks the data source's new count against
 * the update. A mismatch, an out-of-range item or an unregistered identifier raises
 * NSInternalInconsistencyException.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UICollectionView.h"
#include "tests/support/TestSupport.h"

namespace {

// A strip of items of the given widths, 40 high.
class Strip : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    std::vector<CGFloat> widths;
    // Counts every cell handed to the view, so the test can see how many a reload asks for.
    int made = 0;

    int64_t collectionViewNumberOfItemsInSection(UICollectionView*, int64_t) override { return int64_t(widths.size()); }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* view, NSIndexPath path) override
    {
        auto cell = view->dequeueReusableCellWithReuseIdentifier("Cell", path);
        // The tag holds the item's width, so a cell can be matched to its item after items move.
        cell->setTag(int64_t(widths.at(size_t(path.row))));
        ++made;
        return cell;
    }
    std::optional<CGSize> collectionViewSizeForItemAtIndexPath(UICollectionView*, NSIndexPath path) override
    {
        return CGSizeMake(widths.at(size_t(path.row)), 40);
    }
};

class CollectionViewTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        strip = std::make_shared<Strip>();
        strip->widths = {100, 50, 70};
        view = std::make_shared<UICollectionView>(CGRectMake(0, 0, 320, 40));
        view->registerClass<UICollectionViewCell>("Cell");
        view->setCollectionDelegate(strip);
        view->setDataSource(strip);
        view->layoutIfNeeded();
    }

    std::vector<CGRect> frames() const
    {
        std::vector<CGRect> result;
        for (const auto& cell : view->visibleCells()) result.push_back(cell->frame());
        return result;
    }

    std::shared_ptr<Strip> strip;
    std::shared_ptr<UICollectionView> view;
};

TEST_F(CollectionViewTest, ItemsLieInOneRowAtTheirSizesAndABatchDeleteSlidesTheRestIntoPlace)
{
    // Worked example: items sit 10 apart, so 100 at 0, 50 at 110, 70 at 170, ending at 170 + 70 =
    // 240, the content width.
    EXPECT_EQ(frames(), (std::vector<CGRect>{CGRectMake(0, 0, 100, 40), CGRectMake(110, 0, 50, 40), CGRectMake(170, 0, 70, 40)}));
    EXPECT_EQ(view->contentSize(), CGSizeMake(240, 40));

    int completions = 0;
    bool finished = false;
    // The width is removed before the update, so the count falls from 3 to 2 as the delete claims.
    strip->widths.erase(strip->widths.begin());
    view->performBatchUpdates([&] { view->deleteItemsAtIndexPaths({NSIndexPath::indexPathForRow(0, 0)}); },
                              [&](bool done) {
                                  ++completions;
                                  finished = done;
                              });
    EXPECT_EQ(completions, 0);   // the items are still moving
    // The completion waits for the slide to end, and running the main loop for half a second lets
    // it finish.
    NSRunLoop::mainRunLoop()->runFor(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finished);
    // With the 100 gone, the 50 starts at 0 and the 70 at 50 + 10 = 60.
    EXPECT_EQ(frames(), (std::vector<CGRect>{CGRectMake(0, 0, 50, 40), CGRectMake(60, 0, 70, 40)}));
    EXPECT_EQ(view->cellForItemAtIndexPath(NSIndexPath::indexPathForRow(0, 0))->tag(), 50);
    // The deleted item's cell is handed out again.
    const int before = strip->made;
    strip->widths.push_back(30);
    view->reloadData();
    view->layoutIfNeeded();
    // A reload asks the data source again for a cell for each of the 3 items: 50, 70 and 30.
    EXPECT_EQ(strip->made, before + 3);
    EXPECT_EQ(view->visibleCells().size(), 3u);
}

TEST_F(CollectionViewTest, UpdatesThatDisagreeWithTheDataSourceAndUnknownIdentifiersRaise)
{
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"count not changed", [&] { view->deleteItemsAtIndexPaths({NSIndexPath::indexPathForRow(1, 0)}); }},
        {"item out of range",
         [&] {
             // Dropping one width makes the count agree, which leaves row 5 out of range as the
             // only fault.
             strip->widths.pop_back();
             view->deleteItemsAtIndexPaths({NSIndexPath::indexPathForRow(5, 0)});
         }},
        {"no class for the identifier", [&] { view->dequeueReusableCellWithReuseIdentifier("Other", NSIndexPath{}); }},
    };
    for (const Case& c : cases) {
        try {
            c.act();
            // Reached only when the action returned without raising.
            ADD_FAILURE() << "case " << c.name << ": nothing raised";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException) << "case " << c.name;
        }
    }
}

}  // namespace
