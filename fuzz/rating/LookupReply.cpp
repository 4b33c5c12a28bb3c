// The store's lookup reply of the rating prompt, as the lookup reads a reply with status 200: for an
// application that knows its store identifier and one that looks it up, with and without the
// newest-version rule.
//
// Properties: any body is read without an exception or a sanitizer report; a body that is not JSON is
// the format error 3840 and nothing found; a reply about another application finds nothing.

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSError.h"
#include "rating/RatePrompt.h"
#include "rating/RatePromptLookupReply.h"

namespace {

constexpr const char* kBundleID = "com.trevanolix.Trevanolix";

void readAs(std::string_view body, const RatePromptLookupReply::Expected& expected)
{
    RatePromptLookupReply reply;
    try {
        reply = RatePromptLookupReply::read(body, expected);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("reading a reply throws: ") + e.what());
    }
    if (reply.error && reply.error->domain == NSCocoaErrorDomain) {
        FUZZ_CHECK(reply.error->code == 3840 && !reply.genreFound && !reply.trackIDFound, "a body that is not JSON finds nothing");
    }
    if (reply.error && reply.error->code == RatePromptErrorBundleIdDoesNotMatchAppStore && reply.error->domain == RatePromptErrorDomain) {
        FUZZ_CHECK(!reply.genreFound && !reply.trackIDFound, "a reply about another application finds nothing");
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
    const std::string_view body = FuzzSupport::text(data, size);
    RatePromptLookupReply::Expected lookingUp;
    lookingUp.bundleID = kBundleID;
    lookingUp.version = "1.0";
    readAs(body, lookingUp);

    RatePromptLookupReply::Expected known = lookingUp;
    known.appStoreID = 912345678;
    known.appStoreGenreID = 6014;
    known.onlyPromptIfLatestVersion = false;
    known.hasRatingsURL = true;
    readAs(body, known);
    return 0;
}
