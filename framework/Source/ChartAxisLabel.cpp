/*
 * A label pairs one content layer with a tick location, a distance from the axis (offset), a
 * rotation and an alignment. positionRelativeToViewPoint rotates the content, moves the given view
 * point by the offset along the chosen coordinate, shifts it by half the rotated frame for the
 * alignment, and anchors the content on the edge that faces the axis, so that edge sits on the
 * position. Equality and hash look only at the tick location. Coding writes and reads the five
 * fields under "ChartAxisLabel.*" keys.
 */
#include "framework/Source/ChartAxisLabel.h"

#include <cmath>
#include <numbers>

#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSObjCRuntime.h"

namespace {

const NSCodingRegistrar<ChartAxisLabel> registrarOfChartAxisLabel("ChartAxisLabel");

// Where the rotated content must be anchored so that the edge facing the axis sits on the position:
// the point of the bounds' edge in the direction of the facing angle.
CGPoint anchorFacing(CGFloat theta)
{
    const CGFloat c = std::cos(theta);
    const CGFloat s = std::sin(theta);
    CGFloat ax = 0.0;
    CGFloat ay = 0.0;
    // Scales the direction (c, s) so that its larger component is ±1, which puts it on the edge of
    // the square from -1 to 1; the last line maps that square to anchor space. For example, theta
    // 0 gives (1, 0), so the anchor is (1, 0.5), the middle of the right edge.
    if (std::fabs(c) <= std::fabs(s)) {
        ax = c / std::fabs(s);
        ay = std::signbit(s) ? -1.0 : 1.0;
    } else {
        ay = s / std::fabs(c);
        ax = std::signbit(c) ? -1.0 : 1.0;
    }
    return CGPointMake((ax + 1.0) / 2.0, (ay + 1.0) / 2.0);
}

}  // namespace

// Labels start 20 points from the axis, centred, at tick location 0.
ChartAxisLabel::ChartAxisLabel(std::shared_ptr<ChartLayer> layer)
    : contentLayer_(std::move(layer)), offset_(20.0), alignment_(ChartAlignmentCenter), tickLocation_(ChartDecimalFromInteger(0))
{
}

std::shared_ptr<ChartAxisLabel> ChartAxisLabel::labelWithText(std::optional<std::string> text,
                                                              std::shared_ptr<ChartTextStyle> style)
{
    return std::make_shared<ChartAxisLabel>(std::make_shared<ChartTextLayer>(std::move(text), std::move(style)));
}

std::shared_ptr<ChartAxisLabel> ChartAxisLabel::labelWithContentLayer(std::shared_ptr<ChartLayer> layer)
{
    // A null layer makes no label.
    if (!layer) return nullptr;
    return std::make_shared<ChartAxisLabel>(std::move(layer));
}

void ChartAxisLabel::positionRelativeToViewPoint(CGPoint point, ChartCoordinate coordinate, ChartSign direction)
{
    ChartLayer* content = contentLayer_.get();
    if (!content) return;
    static const char* const selector = "positionRelativeToViewPoint:forCoordinate:inDirection:";
    // Both arguments are checked before the content is changed, so an invalid call leaves the
    // layer as it was.
    if (coordinate != ChartCoordinateX && coordinate != ChartCoordinateY)
        NSException::raise(NSInvalidArgumentException, std::string("Invalid coordinate in ") + selector);
    if (direction != ChartSignNegative && direction != ChartSignNone && direction != ChartSignPositive)
        NSException::raise(NSInvalidArgumentException, std::string("Invalid direction in ") + selector);

    CGPoint newPosition = point;
    const bool alongX = coordinate == ChartCoordinateX;
    CGFloat angle = rotation_;
    // A NaN rotation means a quarter turn when the label moves along x, and no turn along y.
    if (std::isnan(angle)) angle = alongX ? std::numbers::pi / 2.0 : 0.0;
    content->setTransform(CATransform3DMakeRotation(angle, 0.0, 0.0, 1.0));
    // The frame is read after the transform is set, so width and height are those of the rotated
    // box that the alignment shifts use.
    const CGRect rotated = content->frame();
    const CGFloat width = rotated.size.width;
    const CGFloat height = rotated.size.height;

    // The side the label is pushed to, and the angle under which the axis sees the label.
    CGFloat facing = 0.0;
    const bool positive = direction == ChartSignPositive;
    if (alongX) {
        newPosition.x += positive ? offset_ : -offset_;
        facing = positive ? std::numbers::pi : 2.0 * std::numbers::pi;
        if (alignment_ == ChartAlignmentTop) newPosition.y -= height / 2.0;
        if (alignment_ == ChartAlignmentBottom) newPosition.y += height / 2.0;
    } else {
        newPosition.y += positive ? offset_ : -offset_;
        facing = positive ? 3.0 * std::numbers::pi / 2.0 : std::numbers::pi / 2.0;
        if (alignment_ == ChartAlignmentRight) newPosition.x -= width / 2.0;
        if (alignment_ == ChartAlignmentLeft) newPosition.x += width / 2.0;
    }

    // The facing angle is turned back by the rotation so that the anchor is found in the content's
    // own frame. For example, along y with a positive direction and rotation 0, facing is 3π/2, so
    // c≈0 and s=-1, giving an anchor of (0.5, 0).
    content->setAnchorPoint(anchorFacing(facing - angle));
    content->setPosition(newPosition);
    content->pixelAlign();
}

void ChartAxisLabel::positionBetweenViewPoint(CGPoint firstPoint, CGPoint secondPoint, ChartCoordinate coordinate,
                                              ChartSign direction)
{
    // The label is placed at the midpoint of the two points, with the same checks and offset as
    // above.
    positionRelativeToViewPoint(CGPointMake((firstPoint.x + secondPoint.x) / 2.0, (firstPoint.y + secondPoint.y) / 2.0),
                                coordinate, direction);
}

bool ChartAxisLabel::isEqual(const ChartAxisLabel* other) const
{
    // The content layer, offset, rotation and alignment are not compared, so two labels at equal
    // locations are equal.
    if (other == this) return true;
    if (!other) return false;
    return ChartDecimalEquals(tickLocation_, other->tickLocation_);
}

uint64_t ChartAxisLabel::hashOfDouble(double value)
{
    if (std::isnan(value)) return 0;
    // The absolute value is reduced modulo 2^64 before the cast, which keeps the conversion in
    // range. For example, -3.7 gives 3, and NaN gives 0.
    return uint64_t(std::fmod(std::fabs(value), 18446744073709551616.0));
}

uint64_t ChartAxisLabel::hash() const { return hashOfDouble(ChartDecimalDoubleValue(tickLocation_)); }

std::string ChartAxisLabel::description() const
{
    return "<" + NSObjectDescription(typeid(*this), this) + " {" + (contentLayer_ ? contentLayer_->description() : "(null)") +
           "}>";
}

void ChartAxisLabel::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeObject(contentLayer_, "ChartAxisLabel.contentLayer");
    ChartExtensions::encodeCGFloat(coder, offset_, "ChartAxisLabel.offset");
    ChartExtensions::encodeCGFloat(coder, rotation_, "ChartAxisLabel.rotation");
    coder.encodeInt(alignment_, "ChartAxisLabel.alignment");
    ChartExtensions::encodeDecimal(coder, tickLocation_, "ChartAxisLabel.tickLocation");
}

void ChartAxisLabel::initWithCoder(NSCoder& coder)
{
    contentLayer_ = coder.decodeObjectOfClass<ChartLayer>("ChartAxisLabel.contentLayer");
    offset_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartAxisLabel.offset");
    rotation_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartAxisLabel.rotation");
    alignment_ = decodeEnumeratorForKey(coder, "ChartAxisLabel.alignment", ChartAlignmentLeft, ChartAlignmentBottom);
    tickLocation_ = ChartExtensions::decodeDecimalForKey(coder, "ChartAxisLabel.tickLocation");
}
