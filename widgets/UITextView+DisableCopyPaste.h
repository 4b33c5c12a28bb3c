#pragma once
// The category that keeps the application's read-only text views (the tips pages show their texts in
// text views) from becoming the first responder, so that none of them brings up a keyboard or a
// selection menu or can be copied from. A text view the user is meant to write in (editable) keeps
// the platform's answer and takes the keyboard.

class UITextView;

namespace DisableCopyPaste {

// The category's answer for a text view: YES only while it is editable.
bool canBecomeFirstResponder(const UITextView& textView);
// Makes that the answer of every text view of the process, as the category does once it is loaded.
// The application calls it at start-up; calling it again changes nothing.
void install();

}  // namespace DisableCopyPaste
