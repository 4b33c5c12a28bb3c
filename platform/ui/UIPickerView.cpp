/*
 * Builds one clipped column view per component, each holding one label per row, and moves the
 * labels so that the selected row sits in the vertical middle. Counts, heights and titles are
 * loaded lazily: setting the data source or the delegate clears loaded_, and accessors and layout
 * call ensureLoaded, which runs reloadAllComponents. layoutSubviews divides the width between the
 * columns. Touches on the picker itself follow one finger on one wheel and shift that wheel's rows
 * by dragOffset while it moves. finishTouch then turns the drag or tap into a new selected row and
 * tells the delegate.
 */
#include "platform/ui/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITouch.h"

namespace {

constexpr CGFloat kDefaultRowHeight = 32;
constexpr CGFloat kWheelMargin = 10;    // left and right of the wheels
constexpr CGFloat kWheelSpacing = 4;    // between wheels
constexpr CGFloat kDragStart = 10;   // movement before a touch turns the wheel

}  // namespace

// Only a size that is zero in both dimensions is replaced.
UIPickerView::UIPickerView(CGRect frame)
    : UIView(frame.size == CGSizeZero ? CGRectMake(frame.origin.x, frame.origin.y, 320, 216) : frame)
{
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource)
{
    dataSource_ = std::move(dataSource);
    loaded_ = false;
    setNeedsLayout();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate)
{
    delegate_ = std::move(delegate);
    loaded_ = false;
    setNeedsLayout();
}

void UIPickerView::setShowsSelectionIndicator(bool shows)
{
    showsSelectionIndicator_ = shows;
    setNeedsDisplay();
}

void UIPickerView::setWrapsComponent(int64_t component, bool wraps)
{
    // The set keeps the choice even for a component that does not exist yet; load copies it into
    // the component once the data source provides that component.
    if (wraps) wrapping_.insert(component);
    else wrapping_.erase(component);
    if (component >= 0 && component < int64_t(components_.size())) {
        components_[size_t(component)].wraps = wraps;
        placeRows(components_[size_t(component)]);
    }
}

void UIPickerView::ensureLoaded() const
{
    // The const_cast lets const accessors load on demand, which is why components_ and loaded_ are
    // mutable.
    if (!loaded_) const_cast<UIPickerView*>(this)->reloadAllComponents();
}

int64_t UIPickerView::numberOfComponents() const
{
    ensureLoaded();
    return int64_t(components_.size());
}

int64_t UIPickerView::numberOfRowsInComponent(int64_t component) const
{
    ensureLoaded();
    if (component < 0 || component >= int64_t(components_.size())) return 0;
    return components_[size_t(component)].rows;
}

void UIPickerView::reloadAllComponents()
{
    // This is set before the data source is asked, so a data source or delegate that calls back
    // into the picker does not start a nested reload.
    loaded_ = true;
    auto source = dataSource();
    // Negative counts are treated as zero.
    const int64_t count = source ? std::max<int64_t>(source->numberOfComponentsInPickerView(this), 0) : 0;
    // Surplus columns are removed from the end, so the remaining components keep their selections.
    while (int64_t(components_.size()) > count) {
        components_.back().column->removeFromSuperview();
        components_.pop_back();
    }
    while (int64_t(components_.size()) < count) {
        Component c;
        c.column = std::make_shared<UIView>();
        c.column->setClipsToBounds(true);
        // The picker itself takes the touches of its wheels.
        c.column->setUserInteractionEnabled(false);
        addSubview(c.column);
        components_.push_back(std::move(c));
    }
    for (int64_t i = 0; i < count; ++i) load(i);
    setNeedsLayout();
    setNeedsDisplay();
}

void UIPickerView::reloadComponent(int64_t component)
{
    // Before the first load, every component is loaded rather than just the one asked for.
    if (!loaded_) {
        reloadAllComponents();
        return;
    }
    if (component < 0 || component >= int64_t(components_.size())) return;
    load(component);
    setNeedsLayout();
}

void UIPickerView::load(int64_t index)
{
    Component& c = components_[size_t(index)];
    // Wrapping is taken from wrapping_, which is why it survives reloads.
    c.wraps = wrapsComponent(index);
    auto source = dataSource();
    auto d = delegate();
    c.rows = source ? std::max<int64_t>(source->pickerViewNumberOfRowsInComponent(this, index), 0) : 0;
    c.rowHeight = kDefaultRowHeight;
    if (d) {
        // A zero or negative height falls back to 32.
        if (auto h = d->pickerViewRowHeightForComponent(this, index); h && *h > 0) c.rowHeight = *h;
    }
    // The old selection is clamped to the new count: selected 7 with 5 rows becomes 4. With no
    // rows it becomes 0, which selectedRowInComponent reports as -1.
    c.selected = c.rows == 0 ? 0 : std::clamp<int64_t>(c.selected, 0, c.rows - 1);
    // A reload discards any drag under way and the last turn count.
    c.turned = 0;
    c.dragOffset = 0;
    while (int64_t(c.labels.size()) > c.rows) {
        c.labels.back()->removeFromSuperview();
        c.labels.pop_back();
    }
    while (int64_t(c.labels.size()) < c.rows) {
        auto label = std::make_shared<UILabel>();
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setFont(UIFont::systemFontOfSize(20));
        c.column->addSubview(label);
        c.labels.push_back(label);
    }
    for (int64_t r = 0; r < c.rows; ++r) {
        // Titles are asked for every row on each load; a missing delegate or title leaves the
        // label empty.
        std::optional<std::string> title = d ? d->pickerViewTitleForRowForComponent(this, r, index) : std::nullopt;
        c.labels[size_t(r)]->setText(title.value_or(""));
    }
    placeRows(c);
}

void UIPickerView::selectRow(int64_t row, int64_t component, bool)
{
    ensureLoaded();
    if (component < 0 || component >= int64_t(components_.size())) return;
    Component& c = components_[size_t(component)];
    if (c.rows == 0) return;
    // A row outside the range is clamped rather than rejected: row -3 selects row 0.
    c.selected = std::clamp<int64_t>(row, 0, c.rows - 1);
    c.turned = 0;
    c.dragOffset = 0;
    placeRows(c);
}

int64_t UIPickerView::selectedRowInComponent(int64_t component) const
{
    ensureLoaded();
    if (component < 0 || component >= int64_t(components_.size())) return -1;
    const Component& c = components_[size_t(component)];
    return c.rows == 0 ? -1 : c.selected;
}

int64_t UIPickerView::rowsTurnedInComponent(int64_t component) const
{
    // Unlike the other accessors this one does not load, so it reads 0 before the first load.
    if (component < 0 || component >= int64_t(components_.size())) return 0;
    return components_[size_t(component)].turned;
}

CGSize UIPickerView::rowSizeForComponent(int64_t component) const
{
    ensureLoaded();
    if (component < 0 || component >= int64_t(components_.size())) return CGSizeZero;
    const Component& c = components_[size_t(component)];
    // The width is the column's current bounds, so it is 0 until layout has run.
    return {c.column->bounds().size.width, c.rowHeight};
}

void UIPickerView::placeRows(Component& c)
{
    const CGRect b = c.column->bounds();
    // middle is the y of the centred row: a 216-high column with 32-point rows gives 92.
    const CGFloat middle = b.size.height / 2 - c.rowHeight / 2;
    const CGFloat turn = CGFloat(c.rows) * c.rowHeight;
    for (int64_t r = 0; r < c.rows; ++r) {
        auto& label = c.labels[size_t(r)];
        // Rows stack from the selected one, shifted by the drag. For a wrapping wheel the offset
        // is folded into the range from -turn/2 to turn/2: with 10 rows of 32 (turn 320), row 9
        // with row 0 selected has offset 288, which becomes -32, just above the middle.
        CGFloat offset = CGFloat(r - c.selected) * c.rowHeight + c.dragOffset;
        // A wrapping wheel shows each row at its place nearest the middle.
        if (c.wraps) offset = offset - turn * std::floor((offset + turn / 2) / turn);
        label->setFrame(CGRectMake(0, middle + offset, b.size.width, c.rowHeight));
        // Only the selected row is black, and only while no drag is under way.
        label->setTextColor(r == c.selected && c.dragOffset == 0 ? UIColor::blackColor() : UIColor::colorWithWhite(0.6, 1));
    }
}

void UIPickerView::layoutSubviews()
{
    ensureLoaded();
    const CGRect b = bounds();
    const size_t n = components_.size();
    if (n == 0) return;
    auto d = delegate();
    std::vector<std::optional<CGFloat>> asked(n);
    CGFloat fixed = 0;
    size_t free = 0;
    for (size_t i = 0; i < n; ++i) {
        // A width from the delegate fixes that column; columns without one share what is left
        // equally.
        if (d) asked[i] = d->pickerViewWidthForComponent(this, int64_t(i));
        if (asked[i]) fixed += *asked[i];
        else ++free;
    }
    // room is the width left after the two outer margins and the gaps: a 320-wide picker with 3
    // components gives 320 - 20 - 8 = 292.
    const CGFloat room = b.size.width - 2 * kWheelMargin - kWheelSpacing * CGFloat(n - 1);
    // Fixed widths larger than room leave the shared columns 0 wide, never negative.
    const CGFloat share = free > 0 ? std::max<CGFloat>(room - fixed, 0) / CGFloat(free) : 0;
    // Wheels of given widths are centred together.
    const CGFloat used = fixed + share * CGFloat(free) + kWheelSpacing * CGFloat(n - 1);
    // With two free components in 320 points: room is 296, share is 148 and used is 300, so x
    // starts at 10, the margin.
    CGFloat x = b.origin.x + (b.size.width - used) / 2;
    for (size_t i = 0; i < n; ++i) {
        const CGFloat w = asked[i] ? *asked[i] : share;
        components_[i].column->setFrame(CGRectMake(x, b.origin.y, w, b.size.height));
        placeRows(components_[i]);
        x += w + kWheelSpacing;
    }
}

void UIPickerView::drawRect(CGRect)
{
    if (!showsSelectionIndicator_ || components_.empty()) return;
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    // Both lines are placed using the first component's row height alone.
    const CGFloat h = components_.front().rowHeight;
    // The values are rounded to whole points, then moved a quarter point inwards, so each 0.5-wide
    // line covers the half point just inside the row band.
    const CGFloat top = std::round(b.size.height / 2 - h / 2) + 0.25, bottom = std::round(b.size.height / 2 + h / 2) - 0.25;
    CGContextSetRGBStrokeColor(ctx, 0.8, 0.8, 0.8, 1);
    CGContextSetLineWidth(ctx, 0.5);
    const CGPoint lines[] = {{0, top}, {b.size.width, top}, {0, bottom}, {b.size.width, bottom}};
    CGContextStrokeLineSegments(ctx, lines, 4);
}

int64_t UIPickerView::componentAt(CGPoint point) const
{
    for (size_t i = 0; i < components_.size(); ++i) {
        const CGRect f = components_[i].column->frame();
        // Half the spacing on each side belongs to the neighbouring wheel, so the gaps between
        // wheels still hit a wheel; points in the outer margins give -1.
        if (point.x >= CGRectGetMinX(f) - kWheelSpacing / 2 && point.x < CGRectGetMaxX(f) + kWheelSpacing / 2) return int64_t(i);
    }
    return -1;
}

void UIPickerView::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    // Only one finger is followed: while a tracked touch is alive, new touches are ignored, and
    // only the first touch of a set is used.
    if (!touch_.expired() || touches.empty()) return;
    ensureLoaded();
    // Layout is forced so that the column frames are current for componentAt.
    layoutIfNeeded();
    const CGPoint p = touches.front()->locationInView(this);
    touchComponent_ = componentAt(p);
    // A touch outside every wheel, or on an empty wheel, is not tracked, so the moved and ended
    // handlers ignore it.
    if (touchComponent_ < 0 || components_[size_t(touchComponent_)].rows == 0) return;
    touch_ = touches.front();
    touchStartY_ = p.y;
    dragging_ = false;
}

void UIPickerView::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    Component& c = components_[size_t(touchComponent_)];
    const CGFloat dy = touch->locationInView(this).y - touchStartY_;
    // Under 10 points the touch may still be a tap; once past that it stays a drag, even if the
    // finger comes back.
    if (!dragging_ && std::fabs(dy) < kDragStart) return;
    dragging_ = true;
    // A wheel that does not wrap stops at its first and last rows.
    c.dragOffset = c.wraps ? dy : std::clamp(dy, -CGFloat(c.rows - 1 - c.selected) * c.rowHeight, CGFloat(c.selected) * c.rowHeight);
    placeRows(c);
}

void UIPickerView::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    // A touch that never passed the drag threshold counts as a tap at the point where it lifted.
    finishTouch(touch->locationInView(this), !dragging_);
}

void UIPickerView::touchesCancelled(const UITouchSet& touches, UIEvent*)
{
    auto touch = touch_.lock();
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    Component& c = components_[size_t(touchComponent_)];
    // Cancelling snaps the wheel back to the selected row, without changing the selection or
    // telling the delegate.
    c.dragOffset = 0;
    placeRows(c);
    touch_.reset();
}

void UIPickerView::finishTouch(CGPoint point, bool tap)
{
    touch_.reset();
    const int64_t index = touchComponent_;
    Component& c = components_[size_t(index)];
    int64_t turned;
    if (tap) {
        const CGFloat middle = bounds().origin.y + bounds().size.height / 2;
        // A tap selects by its distance from the centre in rows: 70 points below the middle with
        // 32-point rows rounds to 2 rows later.
        turned = int64_t(std::lround((point.y - middle) / c.rowHeight));
    } else {
        // Dragging down (a positive offset) brings earlier rows to the middle, hence the sign
        // flip: a drag of +70 gives -2.
        turned = -int64_t(std::lround(c.dragOffset / c.rowHeight));
    }
    // A wheel that does not wrap stops at its ends: from row 1, a turn of -3 becomes -1.
    if (!c.wraps) turned = std::clamp<int64_t>(c.selected + turned, 0, c.rows - 1) - c.selected;
    // The double modulo keeps negative sums in range: with 12 rows, row 2 turned -5 gives row 9.
    const int64_t row = ((c.selected + turned) % c.rows + c.rows) % c.rows;
    c.dragOffset = 0;
    c.selected = row;
    c.turned = turned;
    placeRows(c);
    // Only a zero turn stays silent; a whole turn of a wrapping wheel returns to the same row but
    // still reports.
    if (turned == 0) return;
    auto keep = sharedView();
    if (auto d = delegate()) d->pickerViewDidSelectRowInComponent(this, row, index);
}

bool UIPickerView::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) { return recognizer->view() == this; }
