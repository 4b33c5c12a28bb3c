#pragma once
// UIKeyInput: what a keyboard types into. The responder that is first responder and adopts this
// (text fields, text views) takes the text that a front end types: find it with
// UIResponder::currentFirstResponder() and a dynamic_cast. The cursor is always at the end of the text.

#include <string>

class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    // Text typed at the cursor; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    // The backspace key: the character before the cursor goes.
    virtual void deleteBackward() = 0;
};
