/*
 * Lets a text view become first responder only while editable, installed as the class-wide
 * override.
 */
#include "widgets/UITextView+DisableCopyPaste.h"

#include "platform/ui/UITextView.h"

namespace DisableCopyPaste {

bool canBecomeFirstResponder(const UITextView& textView)
{
    return textView.isEditable();
}

void install()
{
    UITextView::setCanBecomeFirstResponderOverride(canBecomeFirstResponder);
}

}  // namespace DisableCopyPaste
