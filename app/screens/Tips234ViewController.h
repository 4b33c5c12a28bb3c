#pragma once
// Tips234ViewController: the tips pages 2 to 4, each showing the workout screen's controls it talks
// about: the minus and plus buttons beside the ring and the check mark under it (page 2), the rest ring
// (page 3), the 30-second buttons (page 4).

#include <memory>

#include "app/screens/TipsViewController.h"

class CircularProgressLabel;
class UIButton;
class UITextView;

class Tips234ViewController : public TipsViewController {
public:
    // --- Outlets ---
    std::shared_ptr<UITextView> infoLabel() const { return infoLabel_.lock(); }
    void setInfoLabel(const std::shared_ptr<UITextView>& v) { infoLabel_ = v; }
    std::shared_ptr<CircularProgressLabel> counterLabel() const { return counterLabel_.lock(); }
    void setCounterLabel(const std::shared_ptr<CircularProgressLabel>& v) { counterLabel_ = v; }
    std::shared_ptr<UIButton> minusButton() const { return minusButton_.lock(); }
    void setMinusButton(const std::shared_ptr<UIButton>& v) { minusButton_ = v; }
    std::shared_ptr<UIButton> plusButton() const { return plusButton_.lock(); }
    void setPlusButton(const std::shared_ptr<UIButton>& v) { plusButton_ = v; }
    // The check mark that confirms a set, under the ring as on the workout screen.
    std::shared_ptr<UIButton> okButton() const { return okButton_.lock(); }
    void setOkButton(const std::shared_ptr<UIButton>& v) { okButton_ = v; }
    std::shared_ptr<UIButton> minus30SecButton() const { return minus30SecButton_.lock(); }
    void setMinus30SecButton(const std::shared_ptr<UIButton>& v) { minus30SecButton_ = v; }
    std::shared_ptr<UIButton> plus30SecButton() const { return plus30SecButton_.lock(); }
    void setPlus30SecButton(const std::shared_ptr<UIButton>& v) { plus30SecButton_ = v; }

    void viewDidLoad() override;

private:
    std::weak_ptr<UITextView> infoLabel_;
    std::weak_ptr<CircularProgressLabel> counterLabel_;
    std::weak_ptr<UIButton> minusButton_;
    std::weak_ptr<UIButton> plusButton_;
    std::weak_ptr<UIButton> okButton_;
    std::weak_ptr<UIButton> minus30SecButton_;
    std::weak_ptr<UIButton> plus30SecButton_;
};
