#pragma once
// UISegmentedControl: a row of equal segments with titles, outlined in the tint colour; the selected
// segment is filled with the tint and shows its title in white. A tap on an enabled segment that is not
// selected selects it and sends value changed (a momentary control selects nothing and sends it on
// every tap). Setting the selection in code sends nothing. Each segment's title is shown by a label
// subview, so listings name the segments.

#include <string>
#include <vector>

#include "platform/graphics/NSAttributedString.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"

inline constexpr int64_t UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
public:
    UISegmentedControl() : UISegmentedControl(std::vector<std::string>{}) {}
    // The platform's initWithItems: with titles; 29 points high, 70 wide per segment.
    explicit UISegmentedControl(std::vector<std::string> items);

    uint64_t numberOfSegments() const { return segments_.size(); }
    // index clamped to the number of segments.
    void insertSegmentWithTitle(const std::string& title, uint64_t segment, bool animated);
    void removeSegmentAtIndex(uint64_t segment, bool animated);
    void removeAllSegments();
    void setTitle(const std::string& title, uint64_t segment);
    std::string titleForSegmentAtIndex(uint64_t segment) const;   // empty past the end
    void setEnabled(bool enabled) override;
    void setEnabled(bool enabled, uint64_t segment);
    bool isEnabledForSegmentAtIndex(uint64_t segment) const;

    int64_t selectedSegmentIndex() const { return selected_; }
    // Out of range: no segment.
    void setSelectedSegmentIndex(int64_t index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    // Attributes of the titles in the normal and the selected state (font, colour).
    void setTitleTextAttributes(const NSTextAttributes& attributes, UIControlState state);
    NSTextAttributes titleTextAttributesForState(UIControlState state) const;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    void tintColorDidChange() override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    struct Segment {
        std::string title;
        bool enabled = true;
        std::shared_ptr<UILabel> label;
    };
    CGRect segmentFrame(uint64_t segment) const;
    void updateLabels();

    std::vector<Segment> segments_;
    int64_t selected_ = UISegmentedControlNoSegment;
    bool momentary_ = false;
    NSTextAttributes normalAttributes_;
    NSTextAttributes selectedAttributes_;
};
