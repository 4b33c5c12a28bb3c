#pragma once
// The crash-reporting agent's network fixture: a settings service on a local TLS server, a bundle whose
// information property list points the agent at it, the kit's answers to the clients' identity questions
// (fixed test values), and the crash context's facts as the test sets them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "crashreporting/BBXClientBase.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXConversionTracking.h"
#include "crashreporting/BBXSDKController.h"
#include "crashreporting/BBXSettingsClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestHTTPSServer.h"
#include "tests/support/TestSupport.h"

// The kit's answers, as fixed values a test may change.
class TestClientDelegate : public BBXClientDelegate {
public:
    std::string apiKey = "0123456789abcdef0123456789abcdef01234567";
    std::string bundle = "com.trevanolix.Trevanolix";
    std::string shortVersion = "1.0";
    std::optional<Slices> slices = Slices{{"x86_64", "6f1d2c3b4a5968778695a4b3c2d1e0f1"}, {"arm64", "00112233445566778899aabbccddeeff"}};
    std::optional<Slices> alternateSlices;
    uint32_t state = 4;
    int32_t delivery = 3;
    Value::Dictionary identification{{"application_installation_uuid", Value("6A1B2C3D-0000-4000-8000-00000000000A")},
                                     {"model", Value("x86_64")}};
    std::optional<std::string> icon;
    bool answersEvents = true;

    std::string APIKey() override { return apiKey; }
    std::string bundleId() override { return bundle; }
    std::string applicationName() override { return "Trevanolix"; }
    std::string bundleVersion() override { return "1"; }
    std::string shortBundleVersion() override { return shortVersion; }
    std::optional<Slices> executableSlices() override { return slices; }
    std::optional<Slices> alternateExecutableSlices() override { return alternateSlices; }
    std::string minimumSDKVersion() override { return "7.0.0"; }
    std::string builtSDKVersion() override { return "8.1.0"; }
    uint32_t deviceState() override { return state; }
    int32_t deliveryMechanism() override { return delivery; }
    Value::Dictionary identificationDictionary() override { return identification; }
    // As the kit answers: the conversion events and their clean-up.
    std::optional<Value::Array> eventArray() override { return answersEvents ? BBXConversionEvents() : std::nullopt; }
    void removeInstallEventKey() override { BBXRemoveInstallEventKey(); }
    std::optional<std::string> iconDataHash() override { return icon; }
    std::optional<BBXAppIconDescription> iconAnswer;
    std::optional<BBXAppIconDescription> appIcon() override { return iconAnswer; }
};

class CrashReportingNetworkTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        sourceBundle = Environment::bundleFolder();
        makeBundle(bundleChange);
        makeClient(server->origin());
    }

    // The process ends; the next one finds the same data folder at the same time, with a bundle changed
    // by `change`. The clients and the controller are new; the crash context's facts are gone.
    void relaunch(const std::function<void(Value&)>& change)
    {
        EXPECT_TRUE(runMainLoopUntil("the client's transactions to end", [&] { return client->webClient()->runningTransactionCount() == 0; }));
        const NSDate now = NSDate::date();
        client.reset();
        controller = std::make_shared<BBXSDKController>();
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Clock::setManual(now);
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        makeBundle(change);
        makeClient(server->origin());
    }

    void TearDown() override
    {
        if (client) {
            EXPECT_TRUE(runMainLoopUntil("the client's transactions to end", [&] { return client->webClient()->runningTransactionCount() == 0; }));
        }
        TrxTest::TearDown();
        server.reset();
    }

    // A bundle with the application's information property list pointing the agent at the test server;
    // `change` adjusts it first. The main bundle reads it once per process: change it before the first
    // client is made (bundleChange, set before SetUp) or through relaunch.
    void makeBundle(const std::function<void(Value&)>& change)
    {
        auto bundle = dataFolder() / "bundle";
        std::filesystem::create_directories(bundle);
        Value info = PropertyList::fromFile(sourceBundle / "Info.plist").value_or(Value::dictionary());
        info["BlackboxAPIEndpoint"] = Value(server->origin());
        if (change) change(info);
        ASSERT_TRUE(PropertyList::write(info, bundle / "Info.plist", PropertyList::Format::XML));
        Environment::setBundleFolder(bundle);
    }

    // A settings client for `url` (the controller's from now on).
    void makeClient(const std::string& url)
    {
        if (client) {
            EXPECT_TRUE(runMainLoopUntil("the client's transactions to end", [&] { return client->webClient()->runningTransactionCount() == 0; }));
        }
        client = std::make_shared<BBXSettingsClient>(*NSURL::URLWithString(url));
        client->setDelegate(delegate);
        controller->setSettingsClient(client);
    }

    // The crash context's facts from now on.
    void setContext(BBXContextFacts facts)
    {
        BBXContextFacts::setSource([facts](uint32_t) { return facts; });
    }

    std::string settingsPath() const { return "/spi/v2/platforms/ios/apps/" + delegate->bundle + "/settings"; }

    // What the settings service answers from now on.
    void answerSettings(TestHTTPSServer::Reply reply)
    {
        server->on("GET", settingsPath(), [reply](const TestHTTPSServer::Request&) { return reply; });
    }

    static TestHTTPSServer::Reply plistReply(const Value& settings)
    {
        return {200, *PropertyList::toXML(settings), "application/x-plist", {}};
    }

    // Settings of version 2 with a few entries.
    static Value::Dictionary goodSettings(int64_t cacheDuration = 0)
    {
        Value::Dictionary settings{{"settings_version", Value(2)},
                                   {"app", Value(Value::Dictionary{{"status", Value("activated")}})},
                                   {"settings", Value(Value::Dictionary{{"collect_reports", Value(true)}})}};
        if (cacheDuration) settings["settings"]["cache_duration"] = Value(static_cast<long long>(cacheDuration));
        return settings;
    }

    // Waits until the server has seen `count` requests in all.
    ::testing::AssertionResult waitForRequests(size_t count)
    {
        return runMainLoopUntil(std::to_string(count) + " request(s) at the server", [&] { return server->requests().size() >= count; });
    }

    // Decrypts a hex payload header as the endpoint does: same key derivation, AES-256-ECB.
    std::string decryptHeader(const std::string& hex) const
    {
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        auto key = BBXClientBase::newHashedKeyWithSeed(delegate->apiKey, delegate->bundle);
        std::string out(bytes.size() + 16, '\0');
        int written = 0;
        int finished = 0;
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key.data(), nullptr) == 1 &&
                  EVP_DecryptUpdate(context, reinterpret_cast<uint8_t*>(out.data()), &written,
                                    reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())) == 1 &&
                  EVP_DecryptFinal_ex(context, reinterpret_cast<uint8_t*>(out.data()) + written, &finished) == 1;
        EVP_CIPHER_CTX_free(context);
        EXPECT_TRUE(ok) << "the payload does not decrypt";
        out.resize(ok ? size_t(written + finished) : 0);
        return out;
    }

    std::function<void(Value&)> bundleChange;
    std::unique_ptr<TestHTTPSServer> server;
    std::filesystem::path sourceBundle;
    std::shared_ptr<TestClientDelegate> delegate = std::make_shared<TestClientDelegate>();
    std::shared_ptr<BBXSettingsClient> client;
    std::shared_ptr<BBXSDKController> controller = std::make_shared<BBXSDKController>();
};
