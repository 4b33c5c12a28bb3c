// A reply of the test-build update check as the REST client decodes it: the first line of the input is
// the reply's "Content-Type", the rest is the body. A decoded dictionary is taken as the offer of a build,
// and its "url" text as an update endpoint the build's query is added to.
//
// Properties: any reply decodes or fails without an exception or a sanitizer report; an offer's install
// page is the reply's "url" text exactly, or absent; the prompt texts are never empty; an endpoint that is
// a URL keeps its text in front of the added query, joined by "?" or, when it has a query, by "&".

#include <memory>
#include <string>

#include "crashreporting/BBXBetaClient.h"
#include "crashreporting/BBXBetaUpdate.h"
#include "crashreporting/BBXWebClient/BBXWebClientTransaction.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto client = std::make_shared<BBXBetaClient>();
    const auto [field, body] = FuzzSupport::split(FuzzSupport::text(data, size), "\n");
    const std::string type = BBXWebClientTransaction::contentTypeOfField(field);
    std::optional<NSError> error;
    const std::optional<Value> object = BBXWebClientTransaction::objectFromData(type, Value::Data(body.begin(), body.end()), &error);
    if (!object || !object->asDictionary()) return 0;

    const Value::Dictionary& reply = *object->asDictionary();
    const BBXBetaUpdate update(reply);
    auto url = reply.find("url");
    const std::string* text = url != reply.end() ? url->second.asString() : nullptr;
    if (update.url()) FUZZ_CHECK(text && update.url()->absoluteString() == *text, "the install page is the reply's url");
    FUZZ_CHECK(!update.promptTitle().empty() && !update.promptMessage().empty() && !update.cancelLabel().empty() &&
                   !update.installLabel().empty(),
               "the prompt has its texts");

    if (text) {
        if (const std::optional<NSURL> endpoint = NSURL::URLWithString(*text); endpoint && !text->empty()) {
            const std::optional<NSURL> check = client->appendUpdateQueryParamsToURL(endpoint);
            const std::string joined = *text + (endpoint->query() ? "&" : "?") + "build_version=";
            FUZZ_CHECK(check && check->absoluteString().compare(0, joined.size(), joined) == 0, "the query follows the endpoint");
        }
    }
    return 0;
}
