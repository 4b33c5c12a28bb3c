/*
 * Common load step of every tips page, run by each subclass's viewDidLoad before it reads
 * colorTraining.
 */
#include "app/screens/TipsViewController.h"

#include "app/model/Utils.h"

void TipsViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    colorTraining_ = Utils::colorForTraining(training());
    view()->setBackgroundColor(UIColor::clearColor());
}
