#pragma once
// Utils: class operations shared by the model and the screens.

#include <cstdint>
#include <string_view>

#include "platform/foundation/Value.h"

class Utils {
public:
    Utils() = delete;

    // The older programme table, the bundle property list "Sets", loaded afresh on each call: by
    // exercise, by day, a text "<label>:<column>;<column>;..." whose columns list set items joined by
    // ",". An empty array when the resource is missing or not an array.
    static Value setsArray();
    // Total repetitions of one day of the older programme: item "8x2" counts 16, "12+" counts 12.
    // An entry that is missing, has no ":" or lacks the column counts 0.
    static int32_t oldTotalRepsForTraining(int32_t training, int32_t day, int32_t column);
    // Sum of a done-sets text: "10, 12, 8" gives 30; empty pieces are skipped; "" gives 0.
    static int32_t totalRepsForSets(std::string_view sets);
};
