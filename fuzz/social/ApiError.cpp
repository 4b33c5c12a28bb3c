// The API's "error" member of a reply, as the request layer reads it: the input is the reply's JSON;
// its "error" member (or the whole value, when it has none) becomes the error record, travels inside a
// platform error as the caller receives it, and is described as the client logs it.
//
// Properties: any member gives a record of code -101 without an exception or a sanitizer report; the
// record comes back out of the platform error it travels in.

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "social/SNError.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Value> json = NSJSONSerialization::JSONObjectWithData(FuzzSupport::bytes(data, size), NSJSONReadingAllowFragments);
    if (!json) return 0;
    const Value* member = json->get("error");
    const auto record = SNError::errorWithJson(member ? *member : *json);
    FUZZ_CHECK(record != nullptr && record->errorCode == SN_API_ERROR, "an error member is an API error");
    (void)record->description();
    const NSError error = SNError::errorWithSnError(record);
    (void)error.localizedDescription();
    const auto carried = SNError::snError(error);
    FUZZ_CHECK(carried != nullptr, "the platform error carries the record");
    FUZZ_CHECK(carried == (record->apiError ? record->apiError : record), "the record carried is the API's own");
    return 0;
}
