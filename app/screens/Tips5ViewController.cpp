/*
 * Sets up the last tips page: its text and a localized "begin" button in the exercise's colours.
 * It hands the exercise on to the screen that the "init" segue opens.
 */
#include "app/screens/Tips5ViewController.h"

#include "app/model/Utils.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIStoryboardSegue.h"
#include "platform/ui/UITextView.h"
#include "widgets/IconButton.h"

void Tips5ViewController::viewDidLoad()
{
    TipsViewController::viewDidLoad();
    if (auto info = infoLabel()) info->setText(infoText());
    if (auto begin = beginButton()) {
        begin->setTitle(NSLocalizedString("begin"), UIControlStateNormal);
        Utils::setColorForButton(*begin, training());
    }
}

void Tips5ViewController::prepareForSegue(UIStoryboardSegue& segue, const void* sender)
{
    if (segue.identifier() != "init") return;
    // A destination that is not a TrainingScreen is left as it is.
    if (auto test = std::dynamic_pointer_cast<TrainingScreen>(segue.destinationViewController())) test->setTraining(training());
}
