/*
 * Carries out InlinePickerRow's tap rule on both the table and the screen's picker index path.
 */
#include "app/screens/InlinePickerRow.h"

#include "platform/ui/UITableView.h"

std::optional<NSIndexPath> InlinePickerRow::closeForTap(UITableView& table, std::optional<NSIndexPath>& pickerRow,
                                                        NSIndexPath tapped)
{
    const bool above = pickerRow && pickerRow->row < tapped.row;
    // The picker sits just below its row: with the picker at row 3, a tap on row 2 closes it, and
    // a tap on row 5 answers row 4.
    const bool same = pickerRow && pickerRow->row - 1 == tapped.row;
    if (pickerRow) {
        table.deleteRowsAtIndexPaths({*pickerRow}, UITableViewRowAnimationFade);
        pickerRow.reset();
    }
    if (same) return std::nullopt;
    return NSIndexPath{tapped.section, above ? tapped.row - 1 : tapped.row};
}
