#include "app/model/Utils.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/NSString.h"

namespace {

int32_t clampedToInt32(int64_t total)
{
    return int32_t(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

Value Utils::setsArray()
{
    const std::string path = NSBundle::mainBundle()->pathForResource("Sets", "plist");
    std::optional<Value> sets = path.empty() ? std::nullopt : PropertyList::fromFile(path);
    return sets && sets->isArray() ? std::move(*sets) : Value::array();
}

int32_t Utils::oldTotalRepsForTraining(int32_t training, int32_t day, int32_t column)
{
    const Value sets = setsArray();
    if (training < 0 || size_t(training) >= sets.count()) return 0;
    const Value& days = sets.at(size_t(training));
    if (day < 0 || size_t(day) >= days.count()) return 0;
    const std::string* entry = days.at(size_t(day)).asString();
    if (!entry) return 0;

    // "<label>:<column>;<column>;...", the label unread.
    const std::vector<std::string> pieces = NSString::componentsSeparatedByString(*entry, ":");
    if (pieces.size() < 2) return 0;
    const std::vector<std::string> columns = NSString::componentsSeparatedByString(pieces[1], ";");
    if (column < 0 || size_t(column) >= columns.size()) return 0;

    int64_t total = 0;
    for (const std::string& item : NSString::componentsSeparatedByString(columns[size_t(column)], ",")) {
        // "8x2" stands for two sets of 8; "12+" for a last set of at least 12.
        if (NSString::contains(item, "x2"))
            total += 2 * int64_t(NSString::intValue(NSString::replaceOccurrences(item, "x2", "")));
        else
            total += NSString::intValue(NSString::replaceOccurrences(item, "+", ""));
    }
    return clampedToInt32(total);
}

int32_t Utils::totalRepsForSets(std::string_view sets)
{
    int64_t total = 0;
    for (const std::string& piece : NSString::componentsSeparatedByString(sets, ", ")) {
        const std::string trimmed = NSString::trimWhitespace(piece);
        if (!trimmed.empty()) total += NSString::intValue(trimmed);
    }
    return clampedToInt32(total);
}
