/*
 * Draws a label over circular rings and sets its progress either at once or through an animation.
 * Angles are stored in degrees shifted by -90 and turned into radians when drawn. drawRect strokes
 * a fill ellipse, a full track circle and the progress arc, then draws the label text over them.
 * Colours come from a table keyed by three names, always merged over defaults. The label exposes
 * "progress" through key-value coding, so a PropertyAnimation steps it, each step going through
 * setProgress and its optional callback.
 */
#include "widgets/CircularProgressLabel.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "widgets/PropertyAnimation.h"

namespace {

constexpr const char* kFillColor = "fillColor";
constexpr const char* kTrackColor = "trackColor";
constexpr const char* kProgressColor = "progressColor";
constexpr const char* kProgressKeyPath = "progress";
constexpr double kPi = 3.141592653589793;

CircularProgressLabel::ColorTable defaultColors()
{
    return {{kFillColor, UIColor::clearColor()},
            {kTrackColor, UIColor::lightGrayColor()},
            {kProgressColor, UIColor::blackColor()}};
}

void strokeColor(const CGContextRef& context, const std::shared_ptr<UIColor>& color)
{
    CGContextSetStrokeColorWithColor(context, color ? color->CGColor() : nullptr);
}

}  // namespace

// Slots 0, 1 and 2 map to the fill, track and progress key names; any other slot gives nullptr.
const char* CircularProgressLabelColorTableKeyName(int32_t slot)
{
    switch (slot) {
    case 0: return kFillColor;
    case 1: return kTrackColor;
    case 2: return kProgressColor;
    default: return nullptr;
    }
}

CircularProgressLabel::CircularProgressLabel() { baseInit(); }

CircularProgressLabel::CircularProgressLabel(CGRect frame) : UILabel(frame) { baseInit(); }

void CircularProgressLabel::baseInit()
{
    // Worked: 90 degrees gives 90 / 180 × π = π/2.
    radiansFromDegrees_ = [](double degrees) { return degrees / 180.0 * kPi; };
    borderWidth_ = 5.0;
    startDegree_ = -90.0;
    // Start and end both at -90 make a zero-length arc, so no progress shows until progress is
    // set.
    endDegree_ = -90.0;
    progress_ = 0;
    clockWise_ = true;
    colorTableDictionaryWarmer();
    // Only the height changes, to equal the width, so a 100 × 60 frame becomes 100 × 100 at the
    // same origin.
    squareDimensions();
}

void CircularProgressLabel::squareDimensions()
{
    CGRect frame = this->frame();
    frame.size.height = frame.size.width;
    setFrame(frame);
}

void CircularProgressLabel::setBorderWidth(double width)
{
    borderWidth_ = width;
    setNeedsDisplay();
}

void CircularProgressLabel::setClockWise(bool clockWise)
{
    clockWise_ = clockWise;
    setNeedsDisplay();
}

void CircularProgressLabel::setStartDegree(double degrees)
{
    startDegree_ = degrees - 90.0;
    setNeedsDisplay();
}

void CircularProgressLabel::setEndDegree(double degrees)
{
    endDegree_ = degrees - 90.0;
    // The end angle also sets progress as a fraction of a full turn: 180 degrees gives endDegree_
    // 90 and progress 0.5.
    progress_ = degrees / 360.0;
    setNeedsDisplay();
}

void CircularProgressLabel::setProgress(double progress)
{
    // Exact equality: setting the same value again skips the redraw and the callback.
    if (progress == progress_) return;
    progress_ = progress;
    setStartDegree(0);
    // Worked: progress 0.25 sets the start to -90 and the end to 90 − 90 = 0 degrees, a quarter
    // turn.
    setEndDegree(progress * 360.0);
    // p × 360 ÷ 360 may differ from p in the last bit; keep p itself, so that setting it again is
    // recognised as no change.
    progress_ = progress;
    if (progressLabelVCBlock_) progressLabelVCBlock_(*this, progress);
}

void CircularProgressLabel::setProgress(double progress, int32_t timing, double duration, double delay)
{
    // sharedView gives null for a label not made with make_shared.
    auto self = std::static_pointer_cast<CircularProgressLabel>(sharedView());
    if (!self) return;   // not made with make_shared: nothing can hold it while it animates
    auto animation = PropertyAnimation::propertyAnimationWithKeyPath(kProgressKeyPath);
    // Only a weak link is kept here, so stopAmimation can reach the animation without keeping it
    // alive.
    animation_ = animation;
    // The animation starts from the current progress, so a second call picks up from wherever the
    // first left it.
    animation->setFromValue(progress_);
    animation->setToValue(progress);
    animation->setDuration(duration);
    animation->setStartDelay(delay);
    animation->setTiming(timing);
    animation->beginWithTarget(std::move(self));
}

void CircularProgressLabel::stopAmimation()
{
    // Does nothing once the animation has finished or been released, because lock then fails.
    if (auto animation = animation_.lock()) animation->cancel();
}

void CircularProgressLabel::setColorTable(const ColorTable& table)
{
    // Merge order is defaults, then the current table, then the new entries, with later entries
    // winning. So an empty table restores missing keys and keeps the current colours.
    ColorTable merged = defaultColors();
    for (const auto& [key, color] : colorTable_) merged[key] = color;
    for (const auto& [key, color] : table) merged[key] = color;
    colorTable_ = std::move(merged);
    setNeedsDisplay();
}

void CircularProgressLabel::colorTableDictionaryWarmer()
{
    // Refills the table when it is empty or has lost the fill key.
    if (colorTable_.empty() || !colorTable_.contains(kFillColor)) setColorTable({});
}

CGRect CircularProgressLabel::rectForCircle(CGRect rect) const
{
    // Worked: width 100 and border 5 give radius 100/2 − 10 = 40, a circle 80 wide around the
    // rect's centre.
    const double radius = bounds().size.width / 2.0 - borderWidth_ * 2.0;
    return CGRectMake(CGRectGetMidX(rect) - radius, CGRectGetMidY(rect) - radius, radius * 2.0, radius * 2.0);
}

void CircularProgressLabel::drawRect(CGRect rect)
{
    drawProgressLabelCircleInRect(rect);
    UILabel::drawRect(rect);   // the text lies on top of the rings
}

void CircularProgressLabel::drawProgressLabelCircleInRect(CGRect rect)
{
    colorTableDictionaryWarmer();
    const auto fillColor = colorTable_[kFillColor];
    const auto trackColor = colorTable_[kTrackColor];
    const auto progressColor = colorTable_[kProgressColor];

    const CGRect circleRect = rectForCircle(rect);
    // The arcs are centred on the rectangle's size alone: its origin is not added.
    const double centerX = rect.size.width / 2.0;
    const double centerY = rect.size.height / 2.0;
    // Worked: width 100 and border 5 give radius 47.5 for the track and progress arcs.
    const double radius = (rect.size.width - borderWidth_) / 2.0;
    const double fullStart = radiansFromDegrees_(0);
    const double fullEnd = radiansFromDegrees_(360);
    const double start = radiansFromDegrees_(startDegree_);
    const double end = radiansFromDegrees_(endDegree_);

    CGContextRef context = UIGraphicsGetCurrentContext();
    // Without a current graphics context the rings are skipped, and drawRect still draws the text.
    if (!context) return;

    strokeColor(context, fillColor);
    CGContextSetLineWidth(context, borderWidth_);
    CGContextStrokeEllipseInRect(context, circleRect);

    CGContextAddArc(context, centerX, centerY, radius, fullStart, fullEnd, 1);
    strokeColor(context, trackColor);
    // The track is 0.2 thinner than the border and the progress arc 0.2 thicker, so the progress
    // covers the track's edges.
    CGContextSetLineWidth(context, borderWidth_ - 0.2);
    CGContextStrokePath(context);

    // In the view's y-down space the platform's flag 0 sweeps clockwise on screen.
    CGContextAddArc(context, centerX, centerY, radius, start, end, clockWise_ ? 0 : 1);
    strokeColor(context, progressColor);
    CGContextSetLineWidth(context, borderWidth_ + 0.2);
    CGContextStrokePath(context);
}

Value CircularProgressLabel::valueForKeyPath(const std::string& keyPath) const
{
    // Gives the animation its start value and each step's target value.
    if (keyPath == kProgressKeyPath) return Value(progress_);
    return NSKeyValueCoding::valueForKeyPath(keyPath);
}

void CircularProgressLabel::setValue(const Value& value, const std::string& keyPath)
{
    // Animation steps go through setProgress, so they update the angles and call the callback like
    // a direct set.
    if (keyPath == kProgressKeyPath) return setProgress(value.doubleValue());
    NSKeyValueCoding::setValue(value, keyPath);
}
