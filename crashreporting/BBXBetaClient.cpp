/*
 * Asks the update service about a newer beta build: the given URL gets the client's query
 * appended, the request carries identification and API key headers, and the reply's JSON
 * dictionary goes to the completion. The completion receives either a dictionary or an error,
 * never both.
 */
#include "crashreporting/BBXBetaClient.h"

#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSString.h"

BBXBetaClient::BBXBetaClient() : BBXClientBase(NSURL{}) {}

std::optional<NSURL> BBXBetaClient::appendUpdateQueryParamsToURL(const std::optional<NSURL>& url) const
{
    if (!url || url->absoluteString().empty()) return std::nullopt;
    // "/update" becomes "/update?" plus the query, and "/update?a=1" becomes "/update?a=1&" plus
    // the query.
    const char* separator = url->query() ? "&" : "?";
    return NSURL::URLWithString(url->absoluteString() + separator + buildQuery());
}

void BBXBetaClient::getUpdateWithURL(const std::optional<NSURL>& url, UpdateCompletion completion)
{
    auto request = std::make_shared<BBXWebRequest>("GET");
    request->setURL(appendUpdateQueryParamsToURL(url));
    BBXDebugLog("[Blackbox] Beta Update-Check url string: '%@'", request->URL() ? request->URL()->absoluteString() : std::string("(null)"));
    if (std::optional<Value::Data> identification = identificationData()) {
        // The identification bytes are sent as hex text; without them the header is left out.
        request->addValueForHTTPHeaderField(Digest::hexString(identification->data(), identification->size()), "X-BLACKBOX-D");
    }
    request->addValueForHTTPHeaderField(APIKey(), "X-BLACKBOX-API-KEY");
    webClient()->startRequest(request, [completion](const std::shared_ptr<BBXWebResponse>& response) {
        BBXDebugLog("[Blackbox] Beta update-check response: {status: %ld, error: %@}", int64_t(response->statusCode()),
                    response->error() ? response->error()->description() : std::string("(null)"));
        // A transport error takes precedence over the body and is passed on unchanged.
        if (response->error()) {
            completion(std::nullopt, response->error());
            return;
        }
        const Value::Dictionary* reply = response->body() ? response->body()->asDictionary() : nullptr;
        if (!response->wasSuccessful() || !reply) {
            // A failing status, or a body that is not a JSON dictionary, becomes code -1 in the
            // beta domain.
            completion(std::nullopt, NSError::errorWithDomain(BBXBetaErrorDomain, -1));
            return;
        }
        BBXDebugLog("[Blackbox] Beta update body: %@", response->body()->description());
        completion(*reply, std::nullopt);
    });
}
