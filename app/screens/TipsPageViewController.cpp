/*
 * Builds the tips host at load. It picks the page count from the exercise's progress, embeds a
 * page view controller made from the storyboard and serves it pages created on demand from three
 * page scenes. Each page gets its position, its localized text and the exercise. The done button
 * marks the tips as seen and leaves for the workout, which gets the same exercise through the
 * segue.
 */
#include "app/screens/TipsPageViewController.h"

#include <limits>

#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/TipsViewController.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIStoryboardSegue.h"

namespace {

// The platform's marker of an index that was not found.
constexpr uint64_t kNotFound = std::numeric_limits<int64_t>::max();
// The content of the last page, "begin".
constexpr uint64_t kLastContent = 4;

}  // namespace

void TipsPageViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training());
    Utils::setBGColor(*view());
    UtilsOS::setBackButton(*this);

    Global& global = Global::instance();
    const bool needTest = global.needTestForTraining(training());
    const bool firstTime = global.showTipsFirstTime();
    // Test needed: 5 pages the first time, otherwise 1, the begin page alone. No test needed: 4
    // pages.
    pagesCount_ = needTest ? (firstTime ? 5 : 1) : 4;
    // The done button shows only on a first visit with no test needed, the one case whose last
    // page has no begin button.
    setDoneButtonHidden(!(firstTime && !needTest), false);
    // A single page means only the begin page, so the title changes with it.
    setTitle(NSLocalizedString(pagesCount_ == 1 ? "endurance" : "tips"));

    pageTitles_ = {"tip1", "tip2", "tip3", "tip4", "tip5"};
    pageViewController_ =
        std::dynamic_pointer_cast<UIPageViewController>(storyboard()->instantiateViewControllerWithIdentifier("TipsPageViewController"));
    if (!pageViewController_) return;
    pageViewController_->setDataSource(std::static_pointer_cast<TipsPageViewController>(sharedController()));
    if (auto first = viewControllerAtIndex(0))
        pageViewController_->setViewControllers({first}, UIPageViewControllerNavigationDirectionForward, false);
    const CGRect bounds = view()->bounds();
    // The embedded view spans the host's full width and all but the bottom 20 points of its
    // height.
    pageViewController_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - 20));
    // The child is added, its view inserted, then it is told it has moved to its parent, the
    // container order the platform expects.
    addChildViewController(pageViewController_);
    view()->addSubview(pageViewController_->view());
    pageViewController_->didMoveToParentViewController(this);
}

void TipsPageViewController::setDoneButtonHidden(bool hidden, bool animated)
{
    auto item = navigationItem();
    const bool shown = item->rightBarButtonItem() != nullptr;
    // Nothing is done when the bar already matches; the strong doneButton_ keeps the item alive
    // while it is off the bar.
    if (hidden == !shown) return;
    item->setRightBarButtonItem(hidden ? nullptr : doneButton_, animated);
}

void TipsPageViewController::doneButtonPressed(UIBarButtonItem* sender)
{
    // The first-time flag is cleared before leaving, so later visits no longer offer the done
    // button.
    Global::instance().setShowTipsFirstTime(false);
    performSegueWithIdentifier("training", sender);
}

void TipsPageViewController::prepareForSegue(UIStoryboardSegue& segue, const void* sender)
{
    if (segue.identifier() != "training") return;
    if (auto destination = std::dynamic_pointer_cast<TrainingScreen>(segue.destinationViewController()))
        destination->setTraining(training());
}

std::shared_ptr<UIViewController> TipsPageViewController::viewControllerAtIndex(uint64_t index)
{
    // Gives no page while the titles are not yet set or for a position at or past the page count.
    if (pageTitles_.empty() || index >= uint64_t(pagesCount_)) return nullptr;
    // With one page, position 0 shows content 4, the begin page. Otherwise content equals
    // position; for example index 2 makes a Tips234 page with the text of "tip3".
    const uint64_t content = pagesCount_ == 1 ? kLastContent : index;
    const char* scene = content == 0              ? "Tips1PageViewContentController"
                        : content == kLastContent ? "Tips5PageViewContentController"
                                                  : "Tips234PageViewContentController";
    auto page = std::dynamic_pointer_cast<TipsViewController>(storyboard()->instantiateViewControllerWithIdentifier(scene));
    if (!page) return nullptr;
    page->setInfoText(NSLocalizedString(pageTitles_.at(content)));
    page->setPageIndex(index);
    page->setTraining(training());
    return page;
}

std::shared_ptr<UIViewController> TipsPageViewController::pageViewControllerViewControllerBeforeViewController(
    UIPageViewController* pageViewController, const std::shared_ptr<UIViewController>& viewController)
{
    auto page = std::dynamic_pointer_cast<TipsViewController>(viewController);
    if (!page) return nullptr;
    const uint64_t index = page->pageIndex();
    // The first page and a page without a position have nothing before them.
    if (index == 0 || index == kNotFound) return nullptr;
    return viewControllerAtIndex(index - 1);
}

std::shared_ptr<UIViewController> TipsPageViewController::pageViewControllerViewControllerAfterViewController(
    UIPageViewController* pageViewController, const std::shared_ptr<UIViewController>& viewController)
{
    auto page = std::dynamic_pointer_cast<TipsViewController>(viewController);
    if (!page) return nullptr;
    const uint64_t index = page->pageIndex();
    // The last position has nothing after it; with one page, 0 + 1 == 1 ends the list at once.
    if (index == kNotFound || index + 1 == uint64_t(pagesCount_)) return nullptr;
    return viewControllerAtIndex(index + 1);
}

std::optional<int64_t> TipsPageViewController::presentationCountForPageViewController(UIPageViewController* pageViewController)
{
    // The page indicator shows one dot per page and starts on the first, as the index below is
    // always 0.
    return pagesCount_;
}

std::optional<int64_t> TipsPageViewController::presentationIndexForPageViewController(UIPageViewController* pageViewController)
{
    return 0;
}
