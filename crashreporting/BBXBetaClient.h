#pragma once
// BBXBetaClient: the API client of the test-build update check. It has no base URL of its own: every
// check names the endpoint's full URL, to which it adds the build's query.
//
// Any thread; completions run on a global queue. Made with std::make_shared.

#include <functional>
#include <optional>

#include "crashreporting/BBXClientBase.h"
#include "platform/foundation/NSError.h"

// The error domain of a check whose reply is unusable (code -1, no user information).
inline constexpr const char* BBXBetaErrorDomain = "BBXBetaErrorDomain";

class BBXBetaClient : public BBXClientBase {
public:
    // The reply dictionary, or empty with the error.
    using UpdateCompletion = std::function<void(std::optional<Value::Dictionary> reply, std::optional<NSError> error)>;

    BBXBetaClient();

    // The endpoint with the build's query appended after "?", or after "&" when the endpoint already has
    // a query. Empty for no endpoint.
    std::optional<NSURL> appendUpdateQueryParamsToURL(const std::optional<NSURL>& url) const;

    // GET of the endpoint with the build's query and the identity and API key headers. A transport
    // failure (no endpoint included) completes with its error; a reply that is unsuccessful or no
    // dictionary with BBXBetaErrorDomain -1.
    void getUpdateWithURL(const std::optional<NSURL>& url, UpdateCompletion completion);
};
