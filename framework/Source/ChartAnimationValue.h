#pragma once
// ChartAnimationValue: a value that a chart animation carries from its start to its end and hands to a
// property's setter, in one of the six kinds a chart property can have: a CGFloat, a point, a size, a
// rectangle, a decimal, or a plot range (a null range stands for "no range").

#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/foundation/NSDecimal.h"
#include "platform/graphics/CGGeometry.h"

class ChartPlotRange;

using ChartAnimationValue =
    std::variant<CGFloat, CGPoint, CGSize, CGRect, NSDecimal, std::shared_ptr<ChartPlotRange>>;

// The C++ types of the six kinds, as getters answer them and setters take them.
template <class T>
concept ChartAnimationKind = std::is_same_v<T, CGFloat> || std::is_same_v<T, CGPoint> || std::is_same_v<T, CGSize> ||
                             std::is_same_v<T, CGRect> || std::is_same_v<T, NSDecimal> ||
                             std::is_same_v<T, std::shared_ptr<ChartPlotRange>>;

// Equal kinds and equal values: numbers and decimals by value, points, sizes and rectangles field by
// field, plot ranges as ChartPlotRange::isEqual has it (a null range equals nothing).
bool ChartAnimationValueIsEqual(const ChartAnimationValue& value, const ChartAnimationValue& other);

// The value's text: "2.5" for numbers and decimals, "NSPoint: {1, 2}", "NSSize: {3, 4}",
// "NSRect: {{1, 2}, {3, 4}}", the range's description, "(null)" for a null range.
std::string ChartAnimationValueDescription(const ChartAnimationValue& value);

// "CGFloat", "CGPoint", "CGSize", "CGRect", "NSDecimal" or "ChartPlotRange": the kind a value holds.
std::string ChartAnimationValueKindName(const ChartAnimationValue& value);

// The same for a kind's C++ type.
template <ChartAnimationKind T>
std::string ChartAnimationKindName()
{
    return ChartAnimationValueKindName(ChartAnimationValue(std::in_place_type<T>));
}
