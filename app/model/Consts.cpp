/*
 * Maps exercise, side and button-state indices to fixed name tables and joins the names into
 * image-name strings. Each lookup falls back to a fixed entry for an out-of-range index, so every
 * builder always returns a name.
 */
#include "app/model/Consts.h"

#include <array>

#include "platform/foundation/NSString.h"

namespace {

// By exercise: push-ups, sit-ups, dips, squats, pull-ups (the exercise colours of Utils).
constexpr std::array<const char*, 5> kBarColors = {"00B2EE", "FFCC03", "C745FC", "63D64A", "FF3838"};
// The colour order matches kBarColors, one per exercise index.
constexpr std::array<const char*, 5> kColorNames = {"blue", "yellow", "purple", "green", "red"};
// The order matches the Side and ButtonState enums, whose values index these tables.
constexpr std::array<const char*, 5> kSides = {"left", "center", "right", "top", "bottom"};
constexpr std::array<const char*, 4> kStates = {"border", "selected", "normal", "pressed"};

// An index outside 0..N-1, negatives included, yields names[fallback]. For example, state 7 gives
// "normal".
template <size_t N>
const char* entry(const std::array<const char*, N>& names, int32_t index, size_t fallback)
{
    return index >= 0 && size_t(index) < N ? names[size_t(index)] : names[fallback];
}

}  // namespace

std::string Consts::barColorHexForTraining(int32_t training) { return entry(kBarColors, training, 0); }
std::string Consts::colorNameForTraining(int32_t training) { return entry(kColorNames, training, 0); }
std::string Consts::sideName(int32_t side) { return entry(kSides, side, SideCenter); }
std::string Consts::buttonStateName(int32_t state) { return entry(kStates, state, ButtonStateNormal); }

// For example, training 2 with state 1 gives "set_purple_selected".
std::string Consts::setImageName(int32_t training, int32_t state)
{
    return NSString::format("set_%@_%@", colorNameForTraining(training), buttonStateName(state));
}

std::string Consts::buttonImageName(int32_t training, int32_t state)
{
    return NSString::format("button_%@_%@", colorNameForTraining(training), buttonStateName(state));
}

std::string Consts::powerImageName(int32_t training, int32_t state)
{
    return NSString::format("power_%@_%@", colorNameForTraining(training), buttonStateName(state));
}

std::string Consts::tableViewItemImageName(int32_t side, int32_t training, const std::string& suffix)
{
    // For example, side 0, training 4 and suffix "_x" give "table_view_item_left_red_selected_x".
    return NSString::format("table_view_item_%@_%@_selected%@", sideName(side), colorNameForTraining(training), suffix);
}

std::string Consts::circleImageName(int32_t training)
{
    // For example, training 9 falls back to "blue_circle".
    return NSString::format("%@_circle", colorNameForTraining(training));
}
