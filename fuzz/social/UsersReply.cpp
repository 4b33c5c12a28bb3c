// A reply of the social network's API as the client's HTTP operation reads it: the first line of the
// input is the reply's "Content-Type" (its charset picks the text decoding), the rest is the body. The
// finished operation decodes the body as text and JSON; the JSON is mapped to a list of users, as the
// users request maps its reply, and an "error" member becomes the API's error record.
//
// Properties: any reply is read without an exception or a sanitizer report; a body that gives no JSON
// comes with a decoding error; a mapped list serializes, and what it serializes maps again.

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/TextEncoding.h"
#include "social/SNError.h"
#include "social/SNHTTPOperation.h"
#include "social/SNUsersArray.h"

namespace {

// A finished operation as an archive holds it, with the fuzzed reply; decoding it gives the client's
// own operation in the state in which it reads a reply.
class FinishedReply : public NSCoding {
public:
    FinishedReply(std::string contentType, Value::Data body) : contentType_(std::move(contentType)), body_(std::move(body)) {}
    std::string classForCoder() const override { return "SNHTTPOperation"; }
    void encodeWithCoder(NSCoder& coder) const override
    {
        const NSURL url = *NSURL::URLWithString("https://api.snetwork.example/method/users.get");
        coder.encodePropertyList(NSURLRequest(url).propertyListRepresentation(), "request");
        coder.encodeInt32(SNOperation::Finished, "state");
        coder.encodeBool(false, "isCancelled");
        coder.encodePropertyList(NSHTTPURLResponse(url, 200, {{"Content-Type", contentType_}}).propertyListRepresentation(), "response");
        coder.encodeData(body_, "responseData");
        coder.encodeInt64(int64_t(body_.size()), "totalBytesRead");
    }

private:
    std::string contentType_;
    Value::Data body_;
};

std::shared_ptr<SNHTTPOperation> finishedOperation(std::string_view contentType, std::string_view body)
{
    auto reply = std::make_shared<FinishedReply>(std::string(contentType), Value::Data(body.begin(), body.end()));
    NSError error;
    const auto archive = NSKeyedArchiver::archivedDataWithRootObject(reply, &error);
    FUZZ_CHECK(archive.has_value(), "the reply can be archived: " + error.localizedDescription());
    return NSKeyedUnarchiver::unarchivedObjectOfClass<SNHTTPOperation>(*archive, &error);
}

void mapUsers(const Value& json)
{
    auto users = std::make_shared<SNUsersArray>();
    users->initWithDictionary(json);
    for (size_t i = 0; i < users->items().size(); ++i) (void)users->objectAtIndex(i);
    const Value serialized = users->serialize();
    auto again = std::make_shared<SNUsersArray>();
    again->initWithDictionary(Value(Value::Dictionary{{"response", serialized}}));
    if (const Value* error = json.get("error")) {
        const auto record = SNError::errorWithJson(*error);
        FUZZ_CHECK(record && record->errorCode == SN_API_ERROR, "an error member is an API error");
        (void)SNError::errorWithSnError(record).localizedDescription();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto [contentType, body] = FuzzSupport::split(FuzzSupport::text(data, size), "\n");
    // A header field arrives as UTF-8 text without line ends or NULs.
    if (contentType.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos || !TextEncoding::isValidUTF8(contentType)) return 0;
    const auto operation = finishedOperation(contentType, body);
    FUZZ_CHECK(operation != nullptr, "a finished reply decodes as an operation");
    (void)operation->responseString();
    const std::optional<Value> json = operation->responseJson();
    if (!json) {
        const bool blank = body.empty() || body == " ";
        FUZZ_CHECK(blank || operation->JSONError().has_value(), "a body that gives no JSON comes with an error");
        return 0;
    }
    mapUsers(*json);
    return 0;
}
