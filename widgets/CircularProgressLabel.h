#pragma once
// CircularProgressLabel: a label that draws a ring behind its text: a thin background ring, a
// full-circle track and a progress arc whose sweep follows `progress` (1.0 = the full circle). A change
// of progress can be animated along a timing curve through the property animations, and every
// effective change is reported to progressLabelVCBlock, through which screens update the text.
//
// Made with std::make_shared (the animations hold the label while they run). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/UILabel.h"
#include "widgets/NSKeyValueCoding.h"

class PropertyAnimation;

// The key of a colour-table slot: 0 "fillColor" (background ring), 1 "trackColor" (the track),
// 2 "progressColor" (the progress arc); null for any other slot.
const char* CircularProgressLabelColorTableKeyName(int32_t slot);

class CircularProgressLabel : public UILabel, public NSKeyValueCoding {
public:
    using ProgressBlock = std::function<void(CircularProgressLabel& label, double progress)>;
    using ColorTable = std::map<std::string, std::shared_ptr<UIColor>>;

    // Both set the defaults, then make the frame square (its height becomes its width); storyboard
    // scenes make the label with its frame.
    CircularProgressLabel();
    explicit CircularProgressLabel(CGRect frame);

    // Called synchronously after every effective change of progress.
    const ProgressBlock& progressLabelVCBlock() const { return progressLabelVCBlock_; }
    void setProgressLabelVCBlock(ProgressBlock block) { progressLabelVCBlock_ = std::move(block); }

    // Width of the background ring in points; the track is drawn 0.2 thinner, the arc 0.2 thicker.
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    // Stored in the label's own frame (0 degrees points right, clockwise on screen): the setters take
    // angles from 12 o'clock and store them less 90, the getters answer the stored values.
    double startDegree() const { return startDegree_; }
    void setStartDegree(double degrees);
    double endDegree() const { return endDegree_; }
    // Also sets progress to degrees ÷ 360.
    void setEndDegree(double degrees);

    // Fraction of the circle; not clamped (beyond 1 or below 0 the arc sweeps further or backwards).
    double progress() const { return progress_; }
    // Redraws and reports the new value; a value equal to the current one does nothing.
    void setProgress(double progress);
    // Animates progress to the value over `duration` seconds after `delay` seconds along `timing` (a
    // PropertyAnimationTiming code). A running animation is not cancelled: both run on.
    void setProgress(double progress, int32_t timing, double duration, double delay);
    // Cancels the latest animation (progress stays where it got to); nothing when there is none.
    void stopAmimation();
    // The latest animation while something holds it (the animations hold it while it runs).
    std::shared_ptr<PropertyAnimation> animation() const { return animation_.lock(); }

    // The colours by key; always holds the three defaults' keys.
    const ColorTable& colorTable() const { return colorTable_; }
    // Merges: the defaults, then the current entries, then these.
    void setColorTable(const ColorTable& table);
    // Fills in the defaults when the table is missing its "fillColor".
    void colorTableDictionaryWarmer();

    // Direction of the progress arc: YES clockwise on screen.
    bool clockWise() const { return clockWise_; }
    void setClockWise(bool clockWise);

    // Sets the frame's height to its width.
    void squareDimensions();
    // The square of the background ring: side 2r, r = half the bounds' width less twice borderWidth,
    // centred on rect's centre.
    CGRect rectForCircle(CGRect rect) const;

    void drawRect(CGRect rect) override;
    void drawProgressLabelCircleInRect(CGRect rect);

    // Key-value coding of "progress" (a number), as the animations drive it.
    Value valueForKeyPath(const std::string& keyPath) const override;
    void setValue(const Value& value, const std::string& keyPath) override;

private:
    void baseInit();

    ProgressBlock progressLabelVCBlock_;
    std::function<double(double)> radiansFromDegrees_;
    double borderWidth_ { 5.0 };
    double startDegree_ { -90.0 };
    double endDegree_ { -90.0 };
    double progress_ { 0.0 };
    ColorTable colorTable_;
    bool clockWise_ { true };
    // Weak: the running animation holds the label strongly, and a strong reference back would keep
    // both alive for good once it has finished.
    std::weak_ptr<PropertyAnimation> animation_;
};
