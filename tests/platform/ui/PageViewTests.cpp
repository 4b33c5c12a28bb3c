/*
 * Embeds a UIPageViewController as a child of a Host controller that is also its data source,
 * swipes across the window through the application's event path, and checks the shown page, the
 * page control's dots and the order of appearance calls. Each Page records its appearance into the
 * Host's journal. Host builds pages on demand and returns nullptr past either end, which keeps a
 * swipe from going beyond the first or last page. show() and swipe() run the main run loop after
 * acting so that appearance and page slides finish before the checks.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"

namespace {

// A page labelled with its index, built new each time the data source is asked for it.
class Page : public UIViewController {
public:
    Page(int64_t index, std::vector<std::string>* journal) : index(index), journal_(journal) {}
    int64_t index;
    void viewDidLoad() override
    {
        auto label = std::make_shared<UILabel>(CGRectMake(20, 100, 280, 40));
        label->setText("Page " + std::to_string(index));
        view()->addSubview(label);
    }
    void viewDidAppear(bool) override { journal_->push_back("appeared " + std::to_string(index)); }
    void viewDidDisappear(bool) override { journal_->push_back("disappeared " + std::to_string(index)); }

private:
    // Points into the Host's journal, which the Host owns, so a Page must not outlive its Host.
    std::vector<std::string>* journal_;
};

// A host like the tips screen: the pages of a page view controller embedded as a child.
class Host : public UIViewController, public UIPageViewControllerDataSource {
public:
    int64_t pagesCount = 3;
    std::vector<std::string> journal;
    std::shared_ptr<UIPageViewController> pages;

    std::shared_ptr<UIViewController> page(int64_t i)
    {
        // An index out of range gives nullptr, meaning there is no page there; with pagesCount 3,
        // asking after page 2 or before page 0 leaves the shown page in place.
        if (i < 0 || i >= pagesCount) return nullptr;
        return std::make_shared<Page>(i, &journal);
    }
    void viewDidLoad() override
    {
        pages = std::make_shared<UIPageViewController>(UIPageViewControllerTransitionStyleScroll);
        // The data source is the Host itself, taken from its own shared pointer and cast to the
        // data source base.
        pages->setDataSource(std::dynamic_pointer_cast<UIPageViewControllerDataSource>(sharedController()));
        pages->setViewControllers({page(0)}, UIPageViewControllerNavigationDirectionForward, false);
        // The page view fills the host's view except for 20 points at the bottom.
        pages->view()->setFrame(CGRectMake(0, 0, view()->bounds().size.width, view()->bounds().size.height - 20));
        // Containment order: register the child, add its view, then tell it that it has moved to
        // this parent.
        addChildViewController(pages);
        view()->addSubview(pages->view());
        pages->didMoveToParentViewController(this);
    }
    std::shared_ptr<UIViewController> pageViewControllerViewControllerBeforeViewController(
        UIPageViewController*, const std::shared_ptr<UIViewController>& vc) override
    {
        return page(std::static_pointer_cast<Page>(vc)->index - 1);
    }
    std::shared_ptr<UIViewController> pageViewControllerViewControllerAfterViewController(
        UIPageViewController*, const std::shared_ptr<UIViewController>& vc) override
    {
        return page(std::static_pointer_cast<Page>(vc)->index + 1);
    }
    std::optional<int64_t> presentationCountForPageViewController(UIPageViewController*) override { return pagesCount; }
    // This is only the starting dot position; the test still expects currentPage to follow each
    // swipe.
    std::optional<int64_t> presentationIndexForPageViewController(UIPageViewController*) override { return 0; }
};

class PageViewTest : public TrxTest {
protected:
    void show(int64_t pagesCount)
    {
        host = std::make_shared<Host>();
        host->pagesCount = pagesCount;
        window = std::make_shared<UIWindow>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        NSRunLoop::mainRunLoop()->runFor(0.1);
    }
    void swipe(CGFloat fromX, CGFloat toX)
    {
        // Events go through UIApplication::sendEvent; a drag at y 300 from x 280 to 40 moves left,
        // which turns to the next page.
        UITouchInput input(window, [](UIEvent& e) { UIApplication::sharedApplication()->sendEvent(e); });
        input.drag(CGPointMake(fromX, 300), CGPointMake(toX, 300));
        // Half a second lets the page slide finish before the shown page is read.
        NSRunLoop::mainRunLoop()->runFor(0.5);
    }
    // The shown page is the first entry of the page view controller's viewControllers.
    int64_t shownPage() { return std::static_pointer_cast<Page>(host->pages->viewControllers().front())->index; }

    std::shared_ptr<Host> host;
    std::shared_ptr<UIWindow> window;
};

TEST_F(PageViewTest, SwipesTurnThePagesTheDataSourceOffersAndTheDotsFollow)
{
    show(3);
    EXPECT_EQ(host->journal, std::vector<std::string>{"appeared 0"});
    auto dots = host->pages->pageControl();
    EXPECT_FALSE(dots->isHidden());
    EXPECT_EQ(dots->numberOfPages(), 3);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_TRUE(UIDriver::showsText(*window, "Page 0"));

    swipe(280, 40);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_TRUE(UIDriver::showsText(*window, "Page 1"));
    EXPECT_FALSE(UIDriver::showsText(*window, "Page 0"));
    swipe(280, 40);
    swipe(280, 40);   // there is nothing after the last page
    EXPECT_EQ(shownPage(), 2);
    swipe(40, 280);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(dots->currentPage(), 1);
    // Each page is recorded as disappearing before the next one appears.
    EXPECT_EQ(host->journal, (std::vector<std::string>{"appeared 0", "disappeared 0", "appeared 1", "disappeared 1",
                                                        "appeared 2", "disappeared 2", "appeared 1"}));
    // Pages that slid away are no longer children; only the shown page remains.
    EXPECT_EQ(host->pages->childViewControllers().size(), 1u);
}

TEST_F(PageViewTest, ASinglePageShowsNoDots)
{
    show(1);
    // A single page gives no dots and no neighbour to swipe to.
    EXPECT_TRUE(host->pages->pageControl()->isHidden());
    swipe(280, 40);
    EXPECT_EQ(shownPage(), 0);
}

}  // namespace
