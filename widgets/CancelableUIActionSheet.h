#pragma once
// CancelableUIActionSheet: an action sheet that a tap above it dismisses, as if its first button had
// been chosen. Made with std::make_shared, like every action sheet.

#include "platform/ui/UIActionSheet.h"

class UIGestureRecognizer;

class CancelableUIActionSheet : public UIActionSheet {
public:
    using UIActionSheet::UIActionSheet;

    // Shows the sheet, then adds a tap recogniser for tapOut to its superview (one more on every call);
    // the recogniser leaves the touches to the views they hit.
    void showInView(UIView* view) override;
    // A tap whose point lies above the sheet's top edge dismisses it with button 0, animated.
    void tapOut(UIGestureRecognizer* recognizer);
};
