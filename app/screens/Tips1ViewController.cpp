/*
 * Fills the first tips page at load. It sets the page's text and puts a white rounded frame around
 * the schedule. It then writes the seven weekday rows in order from the calendar's first weekday
 * and highlights the training days' check boxes in the exercise colour.
 */
#include "app/screens/Tips1ViewController.h"

#include "app/model/Utils.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/ui/UIImageRendering.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextView.h"

void Tips1ViewController::viewDidLoad()
{
    TipsViewController::viewDidLoad();
    if (auto info = infoLabel()) info->setText(infoText());
    if (auto border = borderView()) {
        border->layer()->setCornerRadius(5.0);
        border->setClipsToBounds(true);
        border->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
        border->layer()->setBorderWidth(1.0);
    }

    checkBoxes_.clear();
    dayLabels_.clear();
    // The weak outlets are locked once into strong lists, indexed by position like the outlet
    // arrays they come from.
    for (const auto& box : checkBoxOutlets_) checkBoxes_.push_back(box.lock());
    for (const auto& label : dayLabelOutlets_) dayLabels_.push_back(label.lock());

    // Weekday numbers of the calendar count from 1 = Sunday; the indexes here from 0 = Sunday.
    const auto firstWeekday = int32_t(NSCalendar::currentCalendar()->firstWeekday());
    sortedIndexes_.clear();
    // Position k holds weekday (firstWeekday - 1 + k) mod 7. With a Monday start (2), position 0
    // is 1 and position 6 is 0, Sunday. The added 7 and second % 7 keep the result within 0 to 6
    // even if the sum is negative.
    for (int32_t k = 0; k < 7; ++k) sortedIndexes_.push_back(((firstWeekday - 1 + k) % 7 + 7) % 7);

    for (size_t position = 0; position < sortedIndexes_.size(); ++position) {
        const int32_t weekday = sortedIndexes_[position];
        if (const auto& label = dayLabels_[position]) label->setText(Utils::localizedEntry("DayOFWeek", weekday).value_or(""));
        // In this numbering 1, 3 and 5 are Monday, Wednesday and Friday; the other boxes keep the
        // scene's look.
        const bool trainingDay = weekday == 1 || weekday == 3 || weekday == 5;
        const auto& box = checkBoxes_[position];
        if (box && trainingDay) {
            box->setHighlightedImage(
                UIImageRendering::imageWithRenderingMode(box->highlightedImage(), UIImageRenderingModeAlwaysTemplate));
            box->setTintColor(colorTraining());
            box->setHighlighted(true);
        }
    }
}
