// The analytics collector's reply to an upload, as the sender reads it: a chunk of type 286 with the
// cookies to set or remove.
//
// Properties: any reply is read or refused as "Malformed data" (nothing else is thrown), without a
// sanitizer report; a reply that is read has its cookies saved, and the next process on the same
// folder reads the same cookies back; at most 1000 cookies are ever kept.

#include "analytics/PulseDataSender.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseHTTPResponse.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSException.h"

namespace {

constexpr const char* kApiKey = "QW7RT2KMX9PLBZ4VNC8D";

class Host : public PulseDataSenderHost {
public:
    std::string apiKey() const override { return kApiKey; }
    bool isBackgroundSupported() const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto host = std::make_shared<Host>();
    static const dispatch_queue_t queue = dispatch_queue_create("org.pulseagent.session");
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    settings->setApiKey(kApiKey);
    // A cookie from an earlier reply, which an empty reply forgets.
    (void)settings->updateIfChangedCookieValue(Value::Data{'v'}, Value::Data{'k'});

    PulseDataSender sender(queue, host);
    const PulseHTTPResponse response(Value::Data(data, data + size), 200, {}, std::nullopt);
    bool read = true;
    try {
        sender.parseResponse(response);
    } catch (const NSException& exception) {
        FUZZ_CHECK(exception.name() == "Malformed data", "a reply is refused only as malformed: " + exception.name());
        read = false;
    } catch (const std::exception& exception) {
        FUZZ_CHECK(false, std::string("reading a reply throws: ") + exception.what());
    }
    const PulseCookieMap cookies = settings->persistentCookiesMap();
    FUZZ_CHECK(cookies.size() <= PulseGlobalVariableStorage::kMaxCookies, "at most 1000 cookies are kept");
    if (read && size > 0) {
        FuzzSupport::newProcess();
        auto next = PulseGlobalVariableStorage::sharedInstance();
        next->setApiKey(kApiKey);
        FUZZ_CHECK(next->persistentCookiesMap() == cookies, "the cookies saved are those read back");
    }
    FuzzSupport::resetState();
    return 0;
}
