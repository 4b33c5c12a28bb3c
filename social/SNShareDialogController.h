#pragma once
// SNShareDialogController: the dialog that posts a text, with links attached, to the user's wall on
// the social network. The application fills it and presents it over one of its screens.
//
// Main thread. Make it with std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/UIViewController.h"

class SNShareDialogController : public UIViewController {
public:
    SNShareDialogController() = default;

    // The post's text.
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // Texts attached to the post as links ("wall1_1", an address...). An entry that is not a text is
    // dropped, with a log line.
    const std::vector<std::string>& otherAttachmentsStrings() const { return otherAttachmentsStrings_; }
    void setOtherAttachmentsStrings(const Value::Array& attachments);

    // Shows the dialog over `presenter` inside a navigation controller, as a form sheet fading in
    // (animated); on a tablet its container is 600 x 300 points.
    void presentIn(UIViewController& presenter);

private:
    std::string text_;
    std::vector<std::string> otherAttachmentsStrings_;
};
