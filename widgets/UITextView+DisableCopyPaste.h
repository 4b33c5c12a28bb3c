#pragma once
// The category that keeps every text view of the application from becoming the first responder, so
// that no text view can be edited, selected or copied from (the tips pages show their texts in text
// views).

class UITextView;

namespace DisableCopyPaste {

// The category's answer for any text view: NO.
bool canBecomeFirstResponder(const UITextView& textView);
// Makes that the answer of every text view of the process, as the category does once it is loaded.
// The application calls it at start-up; calling it again changes nothing.
void install();

}  // namespace DisableCopyPaste
