#pragma once
// InlinePickerRow: the picker row that the settings and reminders screens open below a tapped row of
// their table, and close again with a second tap on that row. The screens keep the picker row's index
// path themselves (empty while it is closed) and hand it in; this is what a tap does to it, written once.
//
// Main thread, between the table's beginUpdates and endUpdates.

#include <optional>

#include "platform/ui/NSIndexPath.h"

class UITableView;

namespace InlinePickerRow {

// A tap on `tapped` (not the picker row itself): deletes the open picker row from the table and empties
// `pickerRow`. Answers the row below which the tap opens a picker, with its index after that deletion
// (one less when the picker row lay above it); empty when the tap was on the row the picker belonged to,
// which closes it.
std::optional<NSIndexPath> closeForTap(UITableView& table, std::optional<NSIndexPath>& pickerRow, NSIndexPath tapped);

}  // namespace InlinePickerRow
