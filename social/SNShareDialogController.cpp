#include "social/SNShareDialogController.h"

#include "platform/foundation/NSLog.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"

void SNShareDialogController::setOtherAttachmentsStrings(const Value::Array& attachments)
{
    otherAttachmentsStrings_.clear();
    for (const Value& attachment : attachments) {
        if (const std::string* text = attachment.asString()) otherAttachmentsStrings_.push_back(*text);
        else NSLog("Object %@ not accepted, because it must be NSString like wall1_1", attachment.description());
    }
}

void SNShareDialogController::presentIn(UIViewController& presenter)
{
    auto navigation = std::make_shared<UINavigationController>(sharedController());
    navigation->setModalPresentationStyle(UIModalPresentationFormSheet);
    navigation->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    presenter.presentViewController(navigation, true);
    if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
        if (UIView* container = navigation->view()->superview()) {
            CGRect bounds = container->bounds();
            bounds.size = CGSizeMake(600, 300);
            container->setBounds(bounds);
        }
    }
}
