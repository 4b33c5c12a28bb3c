#pragma once
// Tips5ViewController: the last tips page, whose "begin" button opens the initial test (segue "init").

#include <memory>

#include "app/screens/TipsViewController.h"

class IconButton;
class UITextView;

class Tips5ViewController : public TipsViewController {
public:
    // --- Outlets ---
    std::shared_ptr<UITextView> infoLabel() const { return infoLabel_.lock(); }
    void setInfoLabel(const std::shared_ptr<UITextView>& v) { infoLabel_ = v; }
    std::shared_ptr<IconButton> beginButton() const { return beginButton_.lock(); }
    void setBeginButton(const std::shared_ptr<IconButton>& v) { beginButton_ = v; }

    void viewDidLoad() override;
    // Hands the exercise to the test.
    void prepareForSegue(UIStoryboardSegue& segue, const void* sender) override;

private:
    std::weak_ptr<UITextView> infoLabel_;
    std::weak_ptr<IconButton> beginButton_;
};
