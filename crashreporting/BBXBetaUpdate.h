#pragma once
// BBXBetaUpdate: a newer test build that the update check offers, with the texts of its prompt. The
// texts come from the main bundle's "Blackbox" strings table, with English defaults.
//
// Immutable; any thread.

#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

class BBXBetaUpdate {
public:
    // From the check's reply: "url" (the install page) and "version_string"; entries of another type, or
    // a "url" that is no URL, count as absent.
    explicit BBXBetaUpdate(const Value::Dictionary& reply);

    const std::optional<NSURL>& url() const { return url_; }
    const std::optional<std::string>& version() const { return version_; }
    const std::string& promptTitle() const { return promptTitle_; }
    // The message with the application's name in it.
    const std::string& promptMessage() const { return promptMessage_; }
    const std::string& cancelLabel() const { return cancelLabel_; }
    const std::string& installLabel() const { return installLabel_; }

private:
    std::optional<NSURL> url_;
    std::optional<std::string> version_;
    std::string promptTitle_;
    std::string promptMessage_;
    std::string cancelLabel_;
    std::string installLabel_;
};
