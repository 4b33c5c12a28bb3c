/*
 * Keeps the segments as a vector of title, enabled flag and label subview, with the selected index
 * beside it (-1 for none). Every change to titles, enabled state, selection, attributes or tint
 * goes through updateLabels, which restyles all labels and asks for layout and a redraw.
 * layoutSubviews then places each label in its equal-width slice, and drawRect fills the selected
 * slice and strokes the outline and dividers. A tap is resolved in endTrackingWithTouch from the
 * position where the finger lifted.
 */
#include "platform/ui/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITouch.h"

UISegmentedControl::UISegmentedControl(std::vector<std::string> items)
    : UIControl(CGRectMake(0, 0, 70.0 * CGFloat(std::max<size_t>(items.size(), 1)), 29))
{
    for (auto& title : items) insertSegmentWithTitle(title, segments_.size(), false);
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, uint64_t segment, bool)
{
    // An index past the end appends the segment.
    segment = std::min<uint64_t>(segment, segments_.size());
    Segment s;
    s.title = title;
    s.label = std::make_shared<UILabel>();
    s.label->setTextAlignment(NSTextAlignmentCenter);
    addSubview(s.label);
    segments_.insert(segments_.begin() + std::ptrdiff_t(segment), std::move(s));
    // Keeps the same segment selected: with segment 1 selected, inserting at 0 or 1 moves the
    // selection to 2. No selection (-1) never matches, because segment is at least 0.
    if (selected_ >= int64_t(segment)) ++selected_;
    updateLabels();
}

void UISegmentedControl::removeSegmentAtIndex(uint64_t segment, bool)
{
    if (segment >= segments_.size()) return;
    segments_[segment].label->removeFromSuperview();
    segments_.erase(segments_.begin() + std::ptrdiff_t(segment));
    // Removing the selected segment clears the selection, and a selection after the removed
    // segment shifts down by one.
    if (selected_ == int64_t(segment)) selected_ = UISegmentedControlNoSegment;
    else if (selected_ > int64_t(segment)) --selected_;
    updateLabels();
}

void UISegmentedControl::removeAllSegments()
{
    for (auto& s : segments_) s.label->removeFromSuperview();
    segments_.clear();
    selected_ = UISegmentedControlNoSegment;
    updateLabels();
}

void UISegmentedControl::setTitle(const std::string& title, uint64_t segment)
{
    if (segment >= segments_.size()) return;
    segments_[segment].title = title;
    updateLabels();
}

std::string UISegmentedControl::titleForSegmentAtIndex(uint64_t segment) const
{
    return segment < segments_.size() ? segments_[segment].title : std::string();
}

void UISegmentedControl::setEnabled(bool enabled, uint64_t segment)
{
    if (segment >= segments_.size()) return;
    segments_[segment].enabled = enabled;
    updateLabels();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(uint64_t segment) const
{
    return segment < segments_.size() && segments_[segment].enabled;
}

void UISegmentedControl::setSelectedSegmentIndex(int64_t index)
{
    // Any negative or past-the-end index becomes no segment.
    if (index < 0 || index >= int64_t(segments_.size())) index = UISegmentedControlNoSegment;
    // An unchanged selection returns before restyling.
    if (index == selected_) return;
    selected_ = index;
    updateLabels();
}

void UISegmentedControl::setTitleTextAttributes(const NSTextAttributes& attributes, UIControlState state)
{
    // Any state that includes the selected bit sets the selected attributes; every other state
    // sets the normal ones.
    if (state & UIControlStateSelected) selectedAttributes_ = attributes;
    else normalAttributes_ = attributes;
    updateLabels();
}

NSTextAttributes UISegmentedControl::titleTextAttributesForState(UIControlState state) const
{
    return state & UIControlStateSelected ? selectedAttributes_ : normalAttributes_;
}

void UISegmentedControl::tintColorDidChange() { updateLabels(); }

void UISegmentedControl::updateLabels()
{
    auto tint = tintColor();
    for (size_t i = 0; i < segments_.size(); ++i) {
        Segment& s = segments_[i];
        const bool selected = int64_t(i) == selected_;
        const NSTextAttributes& own = selected ? selectedAttributes_ : normalAttributes_;
        // The selected title falls back on the normal font.
        auto font = own.font ? own.font : (normalAttributes_.font ? normalAttributes_.font : UIFont::systemFontOfSize(13));
        auto color = own.foregroundColor ? own.foregroundColor : (selected ? UIColor::whiteColor() : tint);
        // Dims the title to 40% alpha when either the segment or the whole control is disabled.
        if (!s.enabled || !isEnabled()) color = color->colorWithAlphaComponent(0.4);
        s.label->setText(s.title);
        s.label->setFont(font);
        s.label->setTextColor(color);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::setEnabled(bool enabled)
{
    UIControl::setEnabled(enabled);
    updateLabels();
}

CGRect UISegmentedControl::segmentFrame(uint64_t segment) const
{
    const CGRect b = bounds();
    // Slices the current bounds equally, and with no segments one slice fills them, so
    // segmentFrame(0) always has a width. Example: a width of 210 with 3 segments gives 70, so
    // segment 2 starts at x 140.
    const CGFloat width = segments_.empty() ? b.size.width : b.size.width / CGFloat(segments_.size());
    return CGRectMake(b.origin.x + width * CGFloat(segment), b.origin.y, width, b.size.height);
}

void UISegmentedControl::layoutSubviews()
{
    // Each label is inset 4 points on each side within its slice.
    for (size_t i = 0; i < segments_.size(); ++i) segments_[i].label->setFrame(CGRectInset(segmentFrame(i), 4, 0));
}

void UISegmentedControl::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    auto tint = tintColor();
    if (!isEnabled()) tint = tint->colorWithAlphaComponent(0.4);
    // Inset half a point so that the 1-point stroke, centred on the path, stays inside the bounds.
    const CGRect outline = CGRectInset(bounds(), 0.5, 0.5);
    if (selected_ >= 0) {
        // Clipping to the rounded outline makes the fill of an end segment follow the corners. The
        // state is restored afterwards so the clip does not cut the strokes that follow.
        CGContextSaveGState(ctx);
        auto clip = CGPathCreateMutable();
        CGPathAddRoundedRect(clip, nullptr, outline, 4, 4);
        CGContextAddPath(ctx, clip);
        CGContextClip(ctx);
        CGContextSetFillColorWithColor(ctx, tint->CGColor());
        CGContextFillRect(ctx, segmentFrame(uint64_t(selected_)));
        CGContextRestoreGState(ctx);
    }
    CGContextSetStrokeColorWithColor(ctx, tint->CGColor());
    CGContextSetLineWidth(ctx, 1);
    auto path = CGPathCreateMutable();
    CGPathAddRoundedRect(path, nullptr, outline, 4, 4);
    CGContextAddPath(ctx, path);
    CGContextStrokePath(ctx);
    for (size_t i = 1; i < segments_.size(); ++i) {
        // A divider sits at the left edge of each segment after the first, rounded and moved onto
        // a half point. With a width of 70, segment 1's line is at 70.5.
        const CGFloat x = std::round(segmentFrame(i).origin.x) + 0.5;
        const CGPoint line[] = {{x, 0}, {x, bounds().size.height}};
        CGContextStrokeLineSegments(ctx, line, 2);
    }
}

void UISegmentedControl::endTrackingWithTouch(UITouch* touch, UIEvent*)
{
    // Only a touch lifted inside the control counts.
    if (!isTouchInside() || segments_.empty()) return;
    const CGPoint p = touch->locationInView(this);
    if (!CGRectContainsPoint(bounds(), p)) return;
    // Example: a width of 210 with three segments and a lift at x 150 gives 150 / 70 = 2.14, so
    // segment 2. The clamp keeps the result a valid index.
    const int64_t segment = std::clamp<int64_t>(int64_t((p.x - bounds().origin.x) / segmentFrame(0).size.width), 0,
                                                int64_t(segments_.size()) - 1);
    if (!segments_[size_t(segment)].enabled) return;
    // A momentary control sends value changed on every tap to an enabled segment and leaves the
    // selection untouched.
    if (momentary_) {
        sendActionsForControlEvents(UIControlEventValueChanged);
        return;
    }
    // A tap on the already selected segment sends nothing.
    if (segment == selected_) return;
    setSelectedSegmentIndex(segment);
    sendActionsForControlEvents(UIControlEventValueChanged);
}
