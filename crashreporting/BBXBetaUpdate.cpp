/*
 * Builds an update from a check's reply: the install page and version are taken only from string
 * entries, and the four prompt texts are looked up in the main bundle's "Blackbox" table with
 * English defaults.
 */
#include "crashreporting/BBXBetaUpdate.h"

#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/NSBundle.h"

namespace {

std::optional<std::string> textOf(const Value::Dictionary& reply, const char* key)
{
    auto found = reply.find(key);
    if (found == reply.end() || !found->second.asString()) return std::nullopt;
    return *found->second.asString();
}

std::string localized(const char* key, const char* fallback) { return NSBundle::mainBundle()->localizedStringForKey(key, fallback, "Blackbox"); }

}  // namespace

BBXBetaUpdate::BBXBetaUpdate(const Value::Dictionary& reply)
{
    if (std::optional<std::string> url = textOf(reply, "url")) url_ = NSURL::URLWithString(*url);
    version_ = textOf(reply, "version_string");
    promptTitle_ = localized("BlackboxDistributionPromptTitle", "New Build Available");
    promptMessage_ = localized("BlackboxDistributionPromptMessage", "A new version of %@ is available for testing.");
    // Only the first "%@" becomes the application name; a localized message without one stays as
    // it is.
    if (size_t at = promptMessage_.find("%@"); at != std::string::npos) promptMessage_.replace(at, 2, BBXApplicationName());
    cancelLabel_ = localized("BlackboxDistributionPromptCancelTitle", "Cancel");
    installLabel_ = localized("BlackboxDistributionPromptInstallTitle", "Install");
}
