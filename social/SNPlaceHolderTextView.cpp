/*
 * Shows the placeholder as a label with tag 999 behind the text, visible only while the text is
 * empty. Edits reach textChanged through a notification the view observes on itself; the observer
 * is added in make() and removed in the destructor. setText calls textChanged directly, since a
 * programmatic change does not go through that notification.
 */
#include "social/SNPlaceHolderTextView.h"

#include "platform/foundation/NSNotificationCenter.h"

std::shared_ptr<SNPlaceHolderTextView> SNPlaceHolderTextView::make(CGRect frame)
{
    auto view = std::make_shared<SNPlaceHolderTextView>(frame);
    // The closure holds the view weakly, so the notification centre does not keep the view alive.
    std::weak_ptr<SNPlaceHolderTextView> weak = view;
    NSNotificationCenter::defaultCenter()->addObserver(
        view.get(), [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->textChanged();
        },
        UITextViewTextDidChangeNotification, view.get());
    return view;
}

SNPlaceHolderTextView::SNPlaceHolderTextView(CGRect frame) : UITextView(frame) {}

SNPlaceHolderTextView::~SNPlaceHolderTextView()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void SNPlaceHolderTextView::setPlaceholder(std::string placeholder)
{
    placeholder_ = std::move(placeholder);
    if (!placeholder_.empty()) {
        // The label is made once, 4 pt past the left inset and as wide as the bounds without the
        // insets; sizeToFit then gives it its height.
        if (!placeHolderLabel_) {
            const UIEdgeInsets inset = textContainerInset();
            placeHolderLabel_ = std::make_shared<UILabel>(
                CGRectMake(inset.left + 4, inset.top, bounds().size.width - inset.left - inset.right, 0));
            placeHolderLabel_->setLineBreakMode(NSLineBreakByWordWrapping);
            placeHolderLabel_->setNumberOfLines(0);
            placeHolderLabel_->setFont(font());
            placeHolderLabel_->setBackgroundColor(UIColor::clearColor());
            placeHolderLabel_->setTextColor(placeholderColor_);
            // The label starts hidden; only the check below or textChanged shows it.
            placeHolderLabel_->setAlpha(0);
            placeHolderLabel_->setTag(PlaceholderTag);
            addSubview(placeHolderLabel_);
        }
        placeHolderLabel_->setText(placeholder_);
        placeHolderLabel_->sizeToFit();
        sendSubviewToBack(placeHolderLabel_.get());
    }
    // An empty placeholder keeps an earlier label's alpha as it was.
    if (text().empty() && !placeholder_.empty()) {
        // The label is found by its tag, so any subview tagged 999 would be the one shown.
        if (auto label = viewWithTag(PlaceholderTag)) label->setAlpha(1);
    }
}

void SNPlaceHolderTextView::setText(std::string text)
{
    UITextView::setText(std::move(text));
    textChanged();
}

void SNPlaceHolderTextView::textChanged()
{
    if (placeholder_.empty()) return;
    if (auto label = viewWithTag(PlaceholderTag)) label->setAlpha(text().empty() ? 1 : 0);
}
