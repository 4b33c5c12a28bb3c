#include "widgets/CancelableUIActionSheet.h"

#include "platform/ui/UITapGestureRecognizer.h"

void CancelableUIActionSheet::showInView(UIView* view)
{
    UIActionSheet::showInView(view);
    UIView* host = superview();
    if (!host) return;
    // The superview owns the recogniser; the sheet is only observed, so that neither keeps the other.
    std::weak_ptr<CancelableUIActionSheet> weak = std::static_pointer_cast<CancelableUIActionSheet>(sharedView());
    auto tap = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer* recognizer) {
        if (auto sheet = weak.lock()) sheet->tapOut(recognizer);
    });
    tap->setCancelsTouchesInView(false);
    host->addGestureRecognizer(tap);
}

void CancelableUIActionSheet::tapOut(UIGestureRecognizer* recognizer)
{
    const CGPoint point = recognizer->locationInView(this);
    if (point.y < 0) dismissWithClickedButtonIndex(0, true);
}
