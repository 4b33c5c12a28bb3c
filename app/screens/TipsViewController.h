#pragma once
// TipsViewController: the common base of the tips pages. The tips host sets the page's position, its
// text and the exercise before the page loads; the page takes the exercise colour at load and lets the
// host's background show through.
//
// Storyboard scenes (MainStoryboard). Make them with std::make_shared. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/TrainingScreen.h"
#include "platform/ui/UIViewController.h"

class TipsViewController : public UIViewController, public TrainingScreen {
public:
    // The page's position among the host's pages.
    uint64_t pageIndex() const { return pageIndex_; }
    void setPageIndex(uint64_t index) { pageIndex_ = index; }
    // The page's text.
    const std::string& infoText() const { return infoText_; }
    void setInfoText(std::string text) { infoText_ = std::move(text); }
    // The exercise colour, set by the page at load.
    const std::shared_ptr<UIColor>& colorTraining() const { return colorTraining_; }
    void setColorTraining(std::shared_ptr<UIColor> color) { colorTraining_ = std::move(color); }

    void viewDidLoad() override;

private:
    uint64_t pageIndex_ { 0 };
    std::string infoText_;
    std::shared_ptr<UIColor> colorTraining_;
};
