/*
 * Tests the base HTTP client that the crash-reporting clients share. It covers the fixed identity
 * headers on every request, the JSON text used for header values, key derivation and encryption of
 * payloads, and the instance identifier built from the executable's architecture slices. The
 * fixture provides the test server, a client, and a delegate whose values the clients read;
 * relaunch edits the app's info dictionary first. Requests go through each client's web client and
 * are checked against what the server recorded.
 */
#include "crashreporting/BBXClientBase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

#include "platform/foundation/Digest.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"

namespace {

using BBXClientBaseTest = CrashReportingNetworkTest;

TEST_F(BBXClientBaseTest, EveryRequestOfAClientCarriesTheFixedHeaders)
{
    server->on("GET", "/any", [](const auto&) { return TestHTTPSServer::Reply{200, "", "text/plain", {}}; });
    server->on("POST", "/any", [](const auto&) { return TestHTTPSServer::Reply{200, "", "text/plain", {}}; });
    // A client built only from the server origin, compared with the fixture's client.
    auto plain = std::make_shared<BBXClientBase>(*NSURL::URLWithString(server->origin()));
    std::atomic<int> done{0};
    auto count = [&](const std::shared_ptr<BBXWebResponse>&) { ++done; };
    client->webClient()->getPath("/any", count);
    client->webClient()->postFormData({{"a", Value("1")}}, "/any", count);
    plain->webClient()->getPath("/any", count);
    // Completions are counted atomically; the wait ends once all three requests, from two clients
    // and with both methods, have answered.
    ASSERT_TRUE(runMainLoopUntil("the three completions", [&] { return done.load() == 3; }));

    // Every request must carry these exact values, whichever client or method sent it.
    const std::pair<const char*, const char*> fixed[] = {
        {"X-BLACKBOX-DEVELOPER-TOKEN", "5c1e9a07d3b2f48e6a90c7d1b3e5f2a8c4d6e091"},
        {"User-Agent", "Blackbox iOS SDK/2.2.5"},
        {"X-BLACKBOX-API-CLIENT-TYPE", "Blackbox iOS SDK"},
        {"X-BLACKBOX-API-CLIENT-VERSION", "2.2.5"},
        {"X-BLACKBOX-API-CLIENT-DISPLAY-VERSION", "2.2.5"},
        {"X-BLACKBOX-API-CLIENT-BUILD-VERSION", "40"},
    };
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        for (const auto& [name, value] : fixed) EXPECT_EQ(request.header(name), value) << request.method << " " << name;
    }
    // The settings client asks for property lists; a plain client for either kind.
    int plists = 0;
    // Only the two requests from the fixture's client ask for property lists, so the count is 2.
    for (const auto& request : requests) plists += request.header("Accept") == "application/x-plist";
    EXPECT_EQ(plists, 2);
}

TEST_F(BBXClientBaseTest, WithoutADeveloperTokenThatHeaderIsLeftOut)
{
    // Removing the token from the info dictionary drops that header, which the server then reports
    // as empty, while the other fixed headers stay.
    relaunch([](Value& info) { info.remove("BlackboxDeveloperToken"); });
    server->on("GET", "/any", [](const auto&) { return TestHTTPSServer::Reply{200, "", "text/plain", {}}; });
    auto plain = std::make_shared<BBXClientBase>(*NSURL::URLWithString(server->origin()));
    std::atomic<bool> done{false};
    plain->webClient()->getPath("/any", [&](const auto&) { done = true; });
    ASSERT_TRUE(runMainLoopUntil("the completion", [&] { return done.load(); }));
    EXPECT_EQ(server->requests().back().header("X-BLACKBOX-DEVELOPER-TOKEN"), "");
    EXPECT_EQ(server->requests().back().header("X-BLACKBOX-API-CLIENT-BUILD-VERSION"), "40");
}

TEST_F(BBXClientBaseTest, HeaderTextIsAlwaysJSON)
{
    struct Case {
        const char* name;
        Value::Dictionary dictionary;
        const char* text;
    };
    const Case cases[] = {
        {"empty", {}, "{}"},
        {"two entries, no trailing comma", {{"b", Value("x")}, {"a", Value(1)}}, R"({"a":"1","b":"x"})"},
        {"quote and backslash", {{"id", Value("a\"b\\c")}}, R"({"id":"a\"b\\c"})"},
        {"control characters", {{"k\n", Value("t\tab\x01")}}, R"({"k\u000a":"t\u0009ab\u0001"})"},
        {"other bytes stay", {{"name", Value("caf\xc3\xa9 <&> /")}}, "{\"name\":\"caf\xc3\xa9 <&> /\"}"},
    };
    for (const auto& c : cases) {
        const std::string text = BBXClientBase::headerStringForDictionary(c.dictionary);
        EXPECT_EQ(text, c.text) << "case " << c.name;
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << "case " << c.name;
        // The text must parse as JSON, and each value must equal the Value's description.
        for (const auto& [key, value] : c.dictionary) EXPECT_EQ(parsed[key], value.description()) << "case " << c.name;
    }
}

TEST_F(BBXClientBaseTest, PayloadsDecryptWithTheSharedKeyToTheirJSON)
{
    // The key derivation is the endpoint's contract: a change here breaks every payload.
    auto key = BBXClientBase::newHashedKeyWithSeed(delegate->apiKey, delegate->bundle);
    EXPECT_EQ(std::string(key.begin(), key.end()), "350f96b4d69871183f3e051018584ce3");
    // The client's own key must match the seeded form built from the delegate's API key and
    // bundle.
    EXPECT_EQ(client->newHashedKey(), key);

    delegate->identification["ios_advertising_identifier"] = Value("ad\"id");
    auto data = client->identificationData();
    ASSERT_TRUE(data);
    // The encrypted data is a whole number of 16-byte blocks.
    EXPECT_EQ(data->size() % 16, 0u);
    // decryptHeader takes hex text, so the raw data is hex-encoded first.
    auto parsed = nlohmann::json::parse(decryptHeader(Digest::hexString(data->data(), data->size())), nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["ios_advertising_identifier"], "ad\"id");
    EXPECT_EQ(parsed["model"], "x86_64");
    EXPECT_EQ(parsed.size(), 3u);

    Value::Array events{Value(Value::Dictionary{{"event_type", Value("Install")}}),
                        Value(Value::Dictionary{{"event_type", Value("Activation")}})};
    // An array is encrypted the same way and keeps its element order.
    Value::Data array = client->headerDataForArray(events);
    EXPECT_EQ(decryptHeader(Digest::hexString(array.data(), array.size())),
              R"([{"event_type":"Install"},{"event_type":"Activation"}])");

    delegate->identification.clear();
    // Empty identification gives no data at all.
    EXPECT_FALSE(client->identificationData());
}

TEST_F(BBXClientBaseTest, TheInstanceIdentifierDigestsTheSlicesInArchitectureOrder)
{
    using Slices = BBXClientDelegate::Slices;
    struct Case {
        const char* name;
        std::optional<Slices> slices;
        std::optional<Slices> alternate;
        std::string expected;
    };
    const std::string both = "c51329e5a55520129b0548d95ee4aefb6c65c924";   // arm64's UUID, then x86_64's
    // The running executable's slices win over the alternate list, which is used only when the
    // running one is unknown. With neither, the result is "(unknown)", and an empty list digests
    // empty input.
    const Case cases[] = {
        {"running executable", delegate->slices, Slices{{"i386", "ffff"}}, both},
        {"executable file when the running one is unknown", std::nullopt, delegate->slices, both},
        {"no slices at all", std::nullopt, std::nullopt, "(unknown)"},
        {"an empty list", Slices{}, std::nullopt, Digest::sha1Hex("")},
    };
    for (const auto& c : cases) {
        delegate->slices = c.slices;
        delegate->alternateSlices = c.alternate;
        EXPECT_EQ(client->instanceIdentifier(), c.expected) << "case " << c.name;
    }
    // This is the value sent as the source parameter of the update query.
    EXPECT_EQ(client->sourceString(), "3");
}

}  // namespace
