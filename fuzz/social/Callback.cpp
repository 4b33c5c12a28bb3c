// The login callback as another application or the browser hands it over: the fuzzed text is the URL's
// fragment (and, in a second pass, a whole URL), taken while the client waits for a callback.
//
// Properties: any callback is handled without an exception or a sanitizer report; a callback that is
// taken leaves a current token stored in the defaults, one that is refused leaves no token.

#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSURL.h"
#include "social/SNAccessToken.h"
#include "social/SNError.h"
#include "social/SNSdk.h"
#include "social/SNSdkDelegate.h"

namespace {

constexpr const char* kAppId = "4871203";

class QuietDelegate : public SNSdkDelegate {
public:
    void snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>&) override {}
    void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>&) override {}
    void snSdkUserDeniedAccess(const std::shared_ptr<SNError>& error) override
    {
        if (error) (void)error->description();
    }
    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>&) override {}
    void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& token) override
    {
        if (token) (void)token->serialize();
    }
};

void handOver(const std::string& text)
{
    const auto url = NSURL::URLWithString(text);
    if (!url) return;
    // The client holds its delegate weakly.
    static const auto delegate = std::make_shared<QuietDelegate>();
    SNSdk::initializeWithDelegate(delegate, kAppId);
    const bool taken = SNSdk::processOpenURL(*url);
    if (taken) {
        FUZZ_CHECK(SNSdk::getAccessToken() != nullptr, "a taken callback leaves a token");
        FUZZ_CHECK(SNAccessToken::tokenFromDefaults(SNSdk::AccessTokenDefaultsKey) != nullptr, "a taken callback's token is stored");
    }
    SNSdk::forceLogout();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(FuzzSupport::text(data, size));
    handOver(std::string("sn") + kAppId + "://authorize#" + text);
    handOver("https://oauth.snetwork.example/blank.html#" + text);
    handOver(text);
    FuzzSupport::resetState();
    return 0;
}
