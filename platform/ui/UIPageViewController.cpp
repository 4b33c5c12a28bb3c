/*
 * Keeps a single page controller, with its view inside the clipping pagesView_ and an optional dot
 * row beneath. Swipes (through turn, which asks the data source for neighbours) and
 * setViewControllers both go through show. show does the child and appearance bookkeeping in two
 * halves. It stores the second half in pendingEnd_, which runs at once, on the slide's completion,
 * or from finishRunningTurn when another change comes first. turnGeneration_ lets a late animation
 * completion see that its turn already ended.
 */
#include "platform/ui/UIPageViewController.h"

#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISwipeGestureRecognizer.h"

namespace {

constexpr NSTimeInterval kTurnDuration = 0.3;
constexpr CGFloat kDotsHeight = 37;

}  // namespace

// The page view controller's own view: places the pages and the dots.
class UIPageViewControllerContainerView : public UIView {
public:
    UIPageViewControllerContainerView(CGRect frame, UIPageViewController* owner) : UIView(frame), owner_(owner) {}
    void layoutSubviews() override
    {
        if (owner_) owner_->layoutPages();
    }
    // Raw pointer that the controller's destructor clears, so a view that outlives its controller
    // lays out nothing.
    UIPageViewController* owner_;
};

UIPageViewController::UIPageViewController(UIPageViewControllerTransitionStyle style,
                                           UIPageViewControllerNavigationOrientation orientation, Value::Dictionary options)
    : style_(style), orientation_(orientation), options_(std::move(options))
{
}

UIPageViewController::~UIPageViewController()
{
    if (auto container = std::dynamic_pointer_cast<UIPageViewControllerContainerView>(viewIfLoaded())) container->owner_ = nullptr;
}

void UIPageViewController::loadView()
{
    auto container = std::make_shared<UIPageViewControllerContainerView>(UIScreen::mainScreen()->bounds(), this);
    pagesView_ = std::make_shared<UIView>(container->bounds());
    pagesView_->setClipsToBounds(true);
    container->addSubview(pagesView_);
    pageControl_ = std::make_shared<UIPageControl>();
    pageControl_->setHidesForSinglePage(true);
    // Hidden until updateDots decides, and not interactive, so the control's own tap stepping
    // cannot move the dots apart from the shown page.
    pageControl_->setHidden(true);
    pageControl_->setUserInteractionEnabled(false);
    container->addSubview(pageControl_);

    const bool horizontal = orientation_ == UIPageViewControllerNavigationOrientationHorizontal;
    swipeNext_ = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerStateEnded) turn(true);
    });
    // Horizontal: a swipe to the left shows the next page; vertical: a swipe up does.
    swipeNext_->setDirection(horizontal ? UISwipeGestureRecognizerDirectionLeft : UISwipeGestureRecognizerDirectionUp);
    container->addGestureRecognizer(swipeNext_);
    swipePrevious_ = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerStateEnded) turn(false);
    });
    swipePrevious_->setDirection(horizontal ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionDown);
    container->addGestureRecognizer(swipePrevious_);
    setView(container);

    // Pages set before the view loaded.
    if (!pages_.empty()) {
        auto page = pages_.front();
        pagesView_->addSubview(page->view());
    }
    updateDots(std::nullopt);
    layoutPages();
}

void UIPageViewController::layoutPages()
{
    auto container = viewIfLoaded();
    if (!container) return;
    const CGRect b = container->bounds();
    const bool dots = pageControl_ && !pageControl_->isHidden();
    // Bounds 320 × 480 with dots shown give the pages 320 × 443; the page control sits in the
    // bottom 37 points even while hidden.
    pagesView_->setFrame(CGRectMake(0, 0, b.size.width, b.size.height - (dots ? kDotsHeight : 0)));
    pageControl_->setFrame(CGRectMake(0, b.size.height - kDotsHeight, b.size.width, kDotsHeight));
    // Skipped while a turn runs, so the slide's frames are not overwritten; the turn's end sets
    // the new page's frame itself.
    if (!pendingEnd_) {
        for (const auto& page : pages_) {
            if (page->isViewLoaded()) page->viewIfLoaded()->setFrame(pagesView_->bounds());
        }
    }
}

void UIPageViewController::updateDots(std::optional<int64_t> index)
{
    if (!pageControl_) return;
    auto ds = dataSource();
    // The count is asked for only with the scroll style, and the index only when the caller gave
    // none and a count came back.
    const auto count = ds && style_ == UIPageViewControllerTransitionStyleScroll ? ds->presentationCountForPageViewController(this)
                                                                               : std::nullopt;
    if (!index && ds && count) index = ds->presentationIndexForPageViewController(this);
    // value_or rather than *count: GCC at -O1 takes the optional's value for uninitialised here.
    const int64_t pages = count.value_or(0);
    // Dots show only with an index and at least two pages; without a count, the page control keeps
    // its old number of pages.
    const bool shown = index && pages > 1;
    if (count) pageControl_->setNumberOfPages(pages);
    if (index) pageControl_->setCurrentPage(*index);
    pageControl_->setHidden(!shown);
    // Showing or hiding the dots changes the pages' height, so the container lays out again.
    if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

std::vector<std::shared_ptr<UIViewController>> UIPageViewController::childViewControllersForAppearance() const
{
    if (pages_.empty()) return {};
    return {pages_.front()};
}

void UIPageViewController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers,
                                              UIPageViewControllerNavigationDirection direction, bool animated,
                                              std::function<void(bool)> completion)
{
    // An empty list or a null first controller is ignored, and the completion is never called.
    if (viewControllers.empty() || !viewControllers.front()) return;
    show(viewControllers.front(), direction, animated, std::move(completion));
    updateDots(std::nullopt);
}

void UIPageViewController::turn(bool forward)
{
    auto ds = dataSource();
    if (!ds || pages_.empty()) return;
    // Any running turn ends first, so its appearance calls finish before the next turn starts.
    finishRunningTurn();
    auto current = pages_.front();
    auto next = forward ? ds->pageViewControllerViewControllerAfterViewController(this, current)
                        : ds->pageViewControllerViewControllerBeforeViewController(this, current);
    if (!next) return;
    auto d = delegate();
    if (d) d->pageViewControllerWillTransitionToViewControllers(this, {next});
    std::weak_ptr<UIViewController> weak = sharedController();
    std::vector<std::shared_ptr<UIViewController>> previous{current};
    show(next, forward ? UIPageViewControllerNavigationDirectionForward : UIPageViewControllerNavigationDirectionReverse, true,
         [weak, previous](bool finished) {
             auto self = std::static_pointer_cast<UIPageViewController>(weak.lock());
             if (!self) return;
             if (auto del = self->delegate())
                 del->pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(self.get(), finished, previous, true);
         });
    // The dot steps by one rather than asking the data source again; setCurrentPage clamps it at
    // the ends.
    if (pageControl_ && !pageControl_->isHidden()) pageControl_->setCurrentPage(pageControl_->currentPage() + (forward ? 1 : -1));
}

void UIPageViewController::show(const std::shared_ptr<UIViewController>& page, UIPageViewControllerNavigationDirection direction,
                                bool animated, std::function<void(bool)> completion)
{
    finishRunningTurn();
    std::shared_ptr<UIViewController> old = pages_.empty() ? nullptr : pages_.front();
    // Showing the page already shown runs no transition and reports finished at once.
    if (old == page) {
        if (completion) completion(true);
        return;
    }
    pages_ = {page};
    addChildViewController(page);
    // With no view loaded there is nothing to animate or make appear, so the child moves are done
    // at once.
    if (!isViewLoaded()) {
        if (old) {
            old->willMoveToParentViewController(nullptr);
            old->removeFromParentViewController();
        }
        page->didMoveToParentViewController(this);
        if (completion) completion(true);
        return;
    }
    // Appearance calls are sent only while this controller is on screen or on its way there.
    const bool shown = hasAppeared() || isAppearing();
    if (shown) {
        if (old) old->beginAppearanceTransition(false, animated);
        page->beginAppearanceTransition(true, animated);
    }
    auto pageView = page->view();
    auto oldView = old ? old->viewIfLoaded() : nullptr;
    const CGRect frame = pagesView_->bounds();
    pagesView_->addSubview(pageView);
    if (old) old->willMoveToParentViewController(nullptr);

    // Each show takes a new generation; an end or an animation completion that carries an older
    // one does nothing.
    const uint64_t generation = ++turnGeneration_;
    std::weak_ptr<UIViewController> weak = sharedController();
    pendingEnd_ = [weak, generation, old, page, oldView, pageView, frame, shown, completion] {
        auto self = std::static_pointer_cast<UIPageViewController>(weak.lock());
        if (!self || self->turnGeneration_ != generation) return;
        self->pendingEnd_ = nullptr;
        // The old view is removed only at the end, so it stays visible during the slide.
        if (oldView && oldView != pageView) oldView->removeFromSuperview();
        pageView->setFrame(frame);
        if (old) old->removeFromParentViewController();
        page->didMoveToParentViewController(self.get());
        if (shown) {
            if (old) old->endAppearanceTransition();
            page->endAppearanceTransition();
        }
        if (completion) completion(true);
    };
    // Slides only when animated and the old page has a loaded view; otherwise the end runs before
    // show returns.
    if (animated && oldView) {
        const bool horizontal = orientation_ == UIPageViewControllerNavigationOrientationHorizontal;
        const CGFloat sign = direction == UIPageViewControllerNavigationDirectionForward ? 1 : -1;
        // Forward and horizontal in a 320-wide frame, the new page starts at x = 320 and the old
        // one slides to x = −320; reverse mirrors this.
        const CGFloat dx = horizontal ? sign * frame.size.width : 0;
        const CGFloat dy = horizontal ? 0 : sign * frame.size.height;
        UIView::performWithoutAnimation([&] { pageView->setFrame(CGRectOffset(frame, dx, dy)); });
        UIView::animateWithDuration(
            kTurnDuration,
            [pageView, oldView, frame, dx, dy] {
                pageView->setFrame(frame);
                oldView->setFrame(CGRectOffset(frame, -dx, -dy));
            },
            [weak, generation](bool) {
                auto self = std::static_pointer_cast<UIPageViewController>(weak.lock());
                // pendingEnd_ is null when finishRunningTurn has already ended this turn.
                if (self && self->turnGeneration_ == generation && self->pendingEnd_) {
                    auto end = self->pendingEnd_;
                    end();
                }
            });
        return;
    }
    // Copied before the call because the end clears pendingEnd_, which would otherwise destroy the
    // function while it runs.
    auto end = pendingEnd_;
    end();
}

void UIPageViewController::finishRunningTurn()
{
    if (pendingEnd_) {
        auto end = pendingEnd_;
        end();
    }
}
