#pragma once
// UIPageViewController: shows one page (a controller) at a time and turns to the page before or after
// it when the user swipes (to the left: the next page; to the right: the previous one), asking its data
// source for those pages. The shown page is its child controller and follows its appearance.
//
// Page dots: with the scroll transition style and a data source that answers the presentation count
// and index, a page control (UIPageControl) at the bottom shows one dot per page (none for a single
// page) with the current one marked; the pages fill the rest of the view.
//
// Turning takes 0.3 s of the main run loop when animated (the pages slide); the delegate hears of the
// pages the user turns to, and when the turn is over. Data source and delegate are not owned. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/UIViewController.h"

class UIPageControl;
class UIPageViewController;
class UISwipeGestureRecognizer;

enum UIPageViewControllerTransitionStyle : int64_t {
    UIPageViewControllerTransitionStylePageCurl = 0,
    UIPageViewControllerTransitionStyleScroll = 1,
};

enum UIPageViewControllerNavigationOrientation : int64_t {
    UIPageViewControllerNavigationOrientationHorizontal = 0,
    UIPageViewControllerNavigationOrientationVertical = 1,
};

enum UIPageViewControllerNavigationDirection : int64_t {
    UIPageViewControllerNavigationDirectionForward = 0,
    UIPageViewControllerNavigationDirectionReverse = 1,
};

class UIPageViewControllerDataSource {
public:
    virtual ~UIPageViewControllerDataSource() = default;
    // The page before / after the given one; null at the ends.
    virtual std::shared_ptr<UIViewController> pageViewControllerViewControllerBeforeViewController(
        UIPageViewController* pageViewController, const std::shared_ptr<UIViewController>& viewController) = 0;
    virtual std::shared_ptr<UIViewController> pageViewControllerViewControllerAfterViewController(
        UIPageViewController* pageViewController, const std::shared_ptr<UIViewController>& viewController) = 0;
    // The number of dots and the marked one; the dots show only when both answer.
    virtual std::optional<int64_t> presentationCountForPageViewController(UIPageViewController* pageViewController)
    {
        return std::nullopt;
    }
    virtual std::optional<int64_t> presentationIndexForPageViewController(UIPageViewController* pageViewController)
    {
        return std::nullopt;
    }
};

class UIPageViewControllerDelegate {
public:
    virtual ~UIPageViewControllerDelegate() = default;
    virtual void pageViewControllerWillTransitionToViewControllers(
        UIPageViewController* pageViewController, const std::vector<std::shared_ptr<UIViewController>>& pendingViewControllers)
    {
    }
    virtual void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        UIPageViewController* pageViewController, bool finished,
        const std::vector<std::shared_ptr<UIViewController>>& previousViewControllers, bool completed)
    {
    }
};

class UIPageViewController : public UIViewController {
public:
    // The options are accepted and kept.
    UIPageViewController(UIPageViewControllerTransitionStyle style = UIPageViewControllerTransitionStyleScroll,
                         UIPageViewControllerNavigationOrientation orientation = UIPageViewControllerNavigationOrientationHorizontal,
                         Value::Dictionary options = {});
    ~UIPageViewController() override;

    UIPageViewControllerTransitionStyle transitionStyle() const { return style_; }
    UIPageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }

    std::shared_ptr<UIPageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UIPageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<UIPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIPageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The shown page (one controller).
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return pages_; }
    // Shows the first of the controllers; the dots ask the data source again.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers,
                            UIPageViewControllerNavigationDirection direction, bool animated,
                            std::function<void(bool finished)> completion = {});

    // The page dots (made with the view; null before).
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }

    void loadView() override;

protected:
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

private:
    friend class UIPageViewControllerContainerView;

    void layoutPages();
    void updateDots(std::optional<int64_t> index);
    void turn(bool forward);
    void show(const std::shared_ptr<UIViewController>& page, UIPageViewControllerNavigationDirection direction,
              bool animated, std::function<void(bool)> completion);
    void finishRunningTurn();

    UIPageViewControllerTransitionStyle style_;
    UIPageViewControllerNavigationOrientation orientation_;
    Value::Dictionary options_;
    std::weak_ptr<UIPageViewControllerDataSource> dataSource_;
    std::weak_ptr<UIPageViewControllerDelegate> delegate_;
    std::vector<std::shared_ptr<UIViewController>> pages_;
    std::shared_ptr<UIView> pagesView_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::shared_ptr<UISwipeGestureRecognizer> swipeNext_;
    std::shared_ptr<UISwipeGestureRecognizer> swipePrevious_;
    std::function<void()> pendingEnd_;
    uint64_t turnGeneration_ = 0;
};
