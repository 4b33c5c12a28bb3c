/*
 * Implements equality, text and kind names for ChartAnimationValue, each by visiting the
 * alternative the variant holds.
 */
#include "framework/Source/ChartAnimationValue.h"

#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/NSNumberExtensions.h"

namespace {

// Merges the lambdas into one visitor; an exact non-template overload wins over the generic
// lambda, so the generic one gets only the alternatives not named.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

bool ChartAnimationValueIsEqual(const ChartAnimationValue& value, const ChartAnimationValue& other)
{
    // Checking the index first means each std::get on other below asks for the alternative other
    // holds, so it cannot throw.
    if (value.index() != other.index()) return false;
    return std::visit(
        Overloaded{
            [&](const NSDecimal& decimal) {
                return NSDecimalCompare(&decimal, &std::get<NSDecimal>(other)) == NSOrderedSame;
            },
            [&](const std::shared_ptr<ChartPlotRange>& range) {
                const auto& otherRange = std::get<std::shared_ptr<ChartPlotRange>>(other);
                // A null range compares equal to nothing, not even to another null range.
                return range && range->isEqual(otherRange.get());
            },
            [&](const auto& plain) { return plain == std::get<std::decay_t<decltype(plain)>>(other); },
        },
        value);
}

std::string ChartAnimationValueDescription(const ChartAnimationValue& value)
{
    return std::visit(Overloaded{
                          [](CGFloat number) { return ChartExtensions::numberWithCGFloat(number)->description(); },
                          [](CGPoint point) { return "NSPoint: " + NSStringFromCGPoint(point); },
                          [](CGSize size) { return "NSSize: " + NSStringFromCGSize(size); },
                          [](CGRect rect) { return "NSRect: " + NSStringFromCGRect(rect); },
                          [](const NSDecimal& decimal) { return NSDecimalString(&decimal); },
                          [](const std::shared_ptr<ChartPlotRange>& range) {
                              return range ? range->description() : std::string("(null)");
                          },
                      },
                      value);
}

std::string ChartAnimationValueKindName(const ChartAnimationValue& value)
{
    static const char* const names[] = {"CGFloat", "CGPoint", "CGSize", "CGRect", "NSDecimal", "ChartPlotRange"};
    // names is indexed by the variant's index, so it must list the kinds in the variant's order;
    // this check fails the build when the counts differ.
    static_assert(std::size(names) == std::variant_size_v<ChartAnimationValue>);
    return names[value.index()];
}
