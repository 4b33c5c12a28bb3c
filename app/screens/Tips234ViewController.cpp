/*
 * Sets up the tips pages 2 to 4 at load. It colours their buttons, 30-second titles and ring in
 * the exercise colour. Then, by the page's position among the host's pages, it shows only the
 * workout screen's controls that the page explains and hides the rest.
 */
#include "app/screens/Tips234ViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageRendering.h"
#include "platform/ui/UITextView.h"
#include "widgets/CircularProgressLabel.h"

namespace {

// Replaces the button's normal image with its template version so that it draws in the tint
// colour; a missing outlet is skipped.
void tintImage(const std::shared_ptr<UIButton>& button, const std::shared_ptr<UIColor>& color)
{
    if (!button) return;
    button->setImage(UIImageRendering::imageWithRenderingMode(button->imageForState(UIControlStateNormal),
                                                              UIImageRenderingModeAlwaysTemplate),
                     UIControlStateNormal);
    button->setTintColor(color);
}

// Missing outlets are skipped, so pages whose scene lacks a control still load.
void show(const std::shared_ptr<UIButton>& button, bool shown)
{
    if (button) button->setHidden(!shown);
}

}  // namespace

void Tips234ViewController::viewDidLoad()
{
    TipsViewController::viewDidLoad();
    if (auto info = infoLabel()) info->setText(infoText());
    tintImage(minusButton(), colorTraining());
    tintImage(plusButton(), colorTraining());
    if (auto ok = okButton()) {
        tintImage(ok, colorTraining());
        ok->layer()->setBorderColor(colorTraining()->CGColor());
    }
    const std::string plus30 = NSLocalizedString("sec30");
    if (auto plus = plus30SecButton()) {
        plus->setTitleColor(colorTraining(), UIControlStateNormal);
        plus->setTitle(plus30, UIControlStateNormal);
    }
    if (auto minus = minus30SecButton()) {
        minus->setTitleColor(colorTraining(), UIControlStateNormal);
        // The minus title is the plus title with every "+" turned into "-", so both follow the one
        // localized string.
        minus->setTitle(NSString::replaceOccurrences(plus30, "+", "-"), UIControlStateNormal);
    }
    auto counter = counterLabel();
    if (counter) {
        counter->setBorderWidth(2.0);
        counter->setTextColor(colorTraining());
        // Only key 1 of the ring's colour table is set, to white.
        counter->setColorTable({{CircularProgressLabelColorTableKeyName(1), UIColor::whiteColor()}});
    }

    // Position 1 is the second page and 2 the third; every other position, which the host only
    // gives as 3, gets the fourth page's controls.
    switch (pageIndex()) {
    case 1:   // the count of a set: minus and plus, and the check mark that confirms it
        show(minusButton(), true);
        show(plusButton(), true);
        show(okButton(), true);
        show(minus30SecButton(), false);
        show(plus30SecButton(), false);
        // The ring is emptied so that no count shows beside the buttons on this page.
        if (counter) counter->setText("");
        break;
    case 2:   // the rest: the ring with the scene's figure
        show(minusButton(), false);
        show(plusButton(), false);
        show(okButton(), false);
        show(minus30SecButton(), false);
        show(plus30SecButton(), false);
        break;
    default:   // more or less rest: the 30-second buttons
        show(minusButton(), false);
        show(plusButton(), false);
        show(okButton(), false);
        show(minus30SecButton(), true);
        show(plus30SecButton(), true);
        // The ring is emptied here too; only the 30-second buttons are meant to be seen.
        if (counter) counter->setText("");
        break;
    }
}
