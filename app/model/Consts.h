#pragma once
// Consts: the names the older image-based styling built its bundle image names from: each exercise's
// bar colour (hexadecimal) and colour name, the sides of a grouped item and the states of a button.

#include <cstdint>
#include <string>

class Consts {
public:
    Consts() = delete;

    enum Side : int32_t { SideLeft = 0, SideCenter, SideRight, SideTop, SideBottom };
    enum ButtonState : int32_t { ButtonStateBorder = 0, ButtonStateSelected, ButtonStateNormal, ButtonStatePressed };

    // "RRGGBB" of the exercise's bar colour; the first exercise's for an unknown index.
    static std::string barColorHexForTraining(int32_t training);
    // "blue", "yellow", "purple", "green", "red" by exercise; "blue" for an unknown index.
    static std::string colorNameForTraining(int32_t training);
    // "left", "center", "right", "top", "bottom"; "center" for an unknown side.
    static std::string sideName(int32_t side);
    // "border", "selected", "normal", "pressed"; "normal" for an unknown state.
    static std::string buttonStateName(int32_t state);

    // Image names: "set_<colour>_<state>", "button_<colour>_<state>", "power_<colour>_<state>",
    // "table_view_item_<side>_<colour>_selected<suffix>" and "<colour>_circle".
    static std::string setImageName(int32_t training, int32_t state);
    static std::string buttonImageName(int32_t training, int32_t state);
    static std::string powerImageName(int32_t training, int32_t state);
    static std::string tableViewItemImageName(int32_t side, int32_t training, const std::string& suffix);
    static std::string circleImageName(int32_t training);
};
