#pragma once
// TipsPageViewController: hosts the tips pages in a page view controller. What it offers depends on
// the exercise's progress: tips 1 to 5 ending in "begin" (first time, test needed); only the "begin"
// page (a test needed again later); tips 1 to 4 with a done button to the workout (first time, no test
// needed); tips 1 to 4 to read only (from the workout screen's help).
//
// A storyboard scene (MainStoryboard, "Tips"); `training` is set by the screen that opens it. Make it
// with std::make_shared. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/TrainingScreen.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UIViewController.h"

class UIBarButtonItem;

class TipsPageViewController : public UIViewController, public UIPageViewControllerDataSource, public TrainingScreen {
public:
    TipsPageViewController() = default;

    // The embedded page view controller, made at load from its scene.
    const std::shared_ptr<UIPageViewController>& pageViewController() const { return pageViewController_; }
    // The localization keys of the pages' texts.
    const std::vector<std::string>& pageTitles() const { return pageTitles_; }
    int32_t pagesCount() const { return pagesCount_; }
    // Held strongly: it is taken off the navigation bar while hidden.
    const std::shared_ptr<UIBarButtonItem>& doneButton() const { return doneButton_; }
    void setDoneButton(std::shared_ptr<UIBarButtonItem> item) { doneButton_ = std::move(item); }

    // The done button: the tips have been seen; on to the workout.
    void doneButtonPressed(UIBarButtonItem* sender);

    // The page at position `index`; null past the last page.
    std::shared_ptr<UIViewController> viewControllerAtIndex(uint64_t index);

    // --- UIViewController ---
    void viewDidLoad() override;
    void prepareForSegue(UIStoryboardSegue& segue, const void* sender) override;

    // --- UIPageViewControllerDataSource ---
    std::shared_ptr<UIViewController> pageViewControllerViewControllerBeforeViewController(
        UIPageViewController* pageViewController, const std::shared_ptr<UIViewController>& viewController) override;
    std::shared_ptr<UIViewController> pageViewControllerViewControllerAfterViewController(
        UIPageViewController* pageViewController, const std::shared_ptr<UIViewController>& viewController) override;
    std::optional<int64_t> presentationCountForPageViewController(UIPageViewController* pageViewController) override;
    std::optional<int64_t> presentationIndexForPageViewController(UIPageViewController* pageViewController) override;

private:
    void setDoneButtonHidden(bool hidden, bool animated);

    std::shared_ptr<UIPageViewController> pageViewController_;
    std::vector<std::string> pageTitles_;
    int32_t pagesCount_ { 0 };
    std::shared_ptr<UIBarButtonItem> doneButton_;
};
