#pragma once
// InsetLabel: a label that draws its text inside four insets of its bounds (points, all 0 unless set).

#include "platform/ui/UILabel.h"

class InsetLabel : public UILabel {
public:
    InsetLabel() = default;
    explicit InsetLabel(CGRect frame) : UILabel(frame) {}

    double topInset() const { return topInset_; }
    void setTopInset(double inset) { topInset_ = inset; }
    double leftInset() const { return leftInset_; }
    void setLeftInset(double inset) { leftInset_ = inset; }
    double bottomInset() const { return bottomInset_; }
    void setBottomInset(double inset) { bottomInset_ = inset; }
    double rightInset() const { return rightInset_; }
    void setRightInset(double inset) { rightInset_ = inset; }

    // The inherited text drawing in rect less the insets.
    void drawTextInRect(CGRect rect) override;

private:
    double topInset_ { 0 };
    double leftInset_ { 0 };
    double bottomInset_ { 0 };
    double rightInset_ { 0 };
};
