/*
 * Checks request building, sending and error handling against the fake API server from
 * SNApiTestSupport. Each test builds a request through SNApi's method groups, runs it with
 * execute(), and reads the RequestOutcome's responses, errors and record. It compares these with
 * the server's log of calls, where each call has its method, HTTP verb, ordered pairs, query and
 * whether it was accepted. failNext queues failures per method, which drives retries, API error
 * codes, captcha and validation flows, dependent requests, cancellation and batches.
 * OrderedDictionary, which keeps the order of parameters, is tested first on its own.
 */
#include "social/SNRequest.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Digest.h"
#include "social/SNApi.h"
#include "social/SNApiCaptcha.h"
#include "social/SNBatchRequest.h"
#include "social/SNGroups.h"
#include "social/SNUsersArray.h"
#include "tests/social/SNApiTestSupport.h"

namespace {

using Failure = FakeSNApiServer::Failure;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Parameter names in the order they were sent, for comparing the wire order.
std::vector<std::string> keys(const FakeSNApiServer::Call& call)
{
    std::vector<std::string> names;
    for (const auto& pair : call.pairs) names.push_back(pair.first);
    return names;
}

TEST(OrderedDictionaryTest, KeysKeepTheirFirstPlace)
{
    OrderedDictionary d;
    d.setObject(Value(1), "b");
    d.setObject(Value(2), "a");
    // Setting b again replaces its value with 3 but keeps it in first place.
    d.setObject(Value(3), "b");
    EXPECT_EQ(d.keyEnumerator(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(d.reverseKeyEnumerator(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*d.objectForKey("b"), Value(3));
    d.insertObject(Value(4), "c", 0);
    // a already exists and is last. Inserting it at index 9, past the three keys, leaves the order
    // c, b, a and only replaces its value with 5.
    d.insertObject(Value(5), "a", 9);
    EXPECT_EQ(d.keyEnumerator(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(d.keyAtIndex(2), "a");
    // An index past the end gives nullopt rather than failing.
    EXPECT_EQ(d.keyAtIndex(3), std::nullopt);
    d.removeObjectForKey("b");
    // At level 1 the braces are indented four spaces and the entries eight, in insertion order.
    EXPECT_EQ(d.descriptionWithLocale(1), "    {\n        c = 4;\n        a = 5;\n    }\n");
    EXPECT_EQ(d.copy(), (Value::Dictionary{{"a", Value(5)}, {"c", Value(4)}}));
}

TEST_F(SNApiTest, PairsGoOutInOrderSignedWithTheSecret)
{
    struct Case {
        const char* name;
        bool withSecret;
        bool secure;
        // The expected pair names, in send order.
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"signed", true, true, {"user_ids", "fields", "access_token", "v", "lang", "https", "sig"}},
        // A token always goes over https, even when the request would allow plain http.
        {"signed, not asked to be secure", true, false, {"user_ids", "fields", "access_token", "v", "lang", "https", "sig"}},
        {"without secret (the server wants one: refused)", false, true, {"user_ids", "fields", "access_token", "v", "lang", "https"}},
    };
    for (const Case& c : cases) {
        // Passing nullopt signs in with a token that has no secret.
        signIn(c.withSecret ? api->account().secret : std::nullopt);
        auto request = SNApi::users()->get({{"user_ids", Value(42)}, {"fields", Value("first_name,can_post")}});
        request->setSecure(c.secure);
        auto outcome = execute(request);
        // The fake server refuses an unsigned call when it expects a signature, so the no-secret
        // case gets no response.
        ASSERT_EQ(outcome->responses.size(), c.withSecret ? 1u : 0u) << "case " << c.name;
        const auto call = api->calls().back();
        EXPECT_EQ(call.accepted, c.withSecret) << "case " << c.name;
        EXPECT_EQ(keys(call), c.keys) << "case " << c.name;
        EXPECT_EQ(call.httpMethod, "GET") << "case " << c.name;
        EXPECT_TRUE(request->getPreparedRequest()->URL().absoluteString().starts_with("https://")) << "case " << c.name;
        if (c.withSecret) {
            // The signature covers the pairs before it, unescaped, in the order sent.
            Pairs before(call.pairs.begin(), call.pairs.end() - 1);
            // The signed text is the method path and a question mark, then the pairs as key=value
            // joined by & without escaping, then the secret. sig is the MD5 hex digest of that
            // text.
            std::string text = "/method/users.get?";
            for (size_t i = 0; i < before.size(); ++i) text += (i ? "&" : "") + before[i].first + "=" + before[i].second;
            EXPECT_EQ(*call.value("sig"), Digest::md5Hex(text + "s3cr3t")) << "case " << c.name;
        }
    }
    // Without a token nothing is signed and nothing asks for https but the request itself.
    SNSdk::forceLogout();
    auto anonymous = SNApi::requestWithMethod("users.get", {{"a", Value("b c")}}, "GET");
    anonymous->setSecure(false);
    const auto url = anonymous->getPreparedRequest()->URL().absoluteString();
    // The value's space is escaped as %20 in the URL, v and lang follow the caller's pair, and
    // neither access_token nor sig appears.
    EXPECT_EQ(url, "http://" + apiHost + "/method/users.get?a=b%20c&v=5.23&lang=en");
}

TEST_F(SNApiTest, TheLanguageFollowsTheDeviceWhenTheServiceKnowsIt)
{
    struct Case {
        const char* device;
        std::optional<std::string> set;
        const char* sent;
    };
    // A device language of uk is sent as ua, and ru as ru. pt falls back to en. A language set on
    // the request overrides the device.
    for (const Case& c : {Case{"uk", std::nullopt, "ua"}, Case{"ru", std::nullopt, "ru"}, Case{"pt", std::nullopt, "en"},
                          Case{"ru", std::string("de"), "de"}}) {
        // LANGUAGE is read as the device language. It is unset after the loop so that later tests
        // see no leftover setting.
        setenv("LANGUAGE", c.device, 1);
        auto request = SNApi::users()->get();
        if (c.set) request->setPreferredLang(*c.set);
        // Preparing the request fills the parameters that preparedParameters reads.
        ASSERT_TRUE(request->getPreparedRequest());
        EXPECT_EQ(*request->preparedParameters().objectForKey("lang"), Value(c.sent)) << "case " << c.device;
    }
    unsetenv("LANGUAGE");
}

TEST_F(SNApiTest, ARequestComesBackWithItsModel)
{
    auto request = SNApi::users()->get({{"user_ids", Value(42)}});
    auto outcome = execute(request);
    ASSERT_EQ(outcome->responses.size(), 1u);
    // The result block ran on the main thread.
    EXPECT_TRUE(outcome->onMainThread[0]);
    const auto& response = outcome->responses[0];
    EXPECT_EQ(response->request(), request);
    ASSERT_TRUE(response->json() && response->json()->isArray());
    // The response carries the mapped model, here an SNUsersArray holding the fake server's user.
    auto users = response->parsedModelAs<SNUsersArray>();
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(*users->at(0)->first_name(), Value("Ada"));
    // The token stays in the query of a GET: the service's wire format.
    EXPECT_TRUE(api->calls().back().query.find("access_token=T0K3N") != std::string::npos);

    // A POST carries its pairs in a form body.
    auto post = execute(SNApi::wall()->post({{"message", Value("40 push-ups & more")}, {"owner_id", Value(42)}}));
    // The message holds spaces and an ampersand; call.value returns the decoded text, so the
    // body's escaping round-trips.
    ASSERT_EQ(post->responses.size(), 1u);
    const auto call = api->calls().back();
    EXPECT_EQ(call.httpMethod, "POST");
    EXPECT_TRUE(call.query.empty());
    EXPECT_EQ(call.value("message"), "40 push-ups & more");
    EXPECT_TRUE(call.accepted);
}

TEST_F(SNApiTest, FailedTransfersAreTriedAgainAsAllowed)
{
    // Three failures are queued for three attempts, so every attempt fails and the caller gets a
    // single error.
    api->failNext("users.get", Failure{Failure::Status, 500}, 3);
    auto request = SNApi::users()->get();
    request->setAttempts(3);
    auto outcome = execute(request);
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_TRUE(outcome->responses.empty());
    // A bad HTTP status is reported as -1011, with the status itself in the record.
    EXPECT_EQ(outcome->error().code, -1011);
    EXPECT_EQ(outcome->record()->errorCode, 500);
    EXPECT_EQ(outcome->record()->request, request);
    const auto calls = api->calls("users.get");
    ASSERT_EQ(calls.size(), 3u);
    // Attempts are spaced 0.3 seconds apart on the test clock.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_NEAR(calls[i].clock.timeIntervalSinceDate(calls[i - 1].clock), 0.3, 1e-6);
    // The same prepared parameters and signature each time.
    EXPECT_EQ(calls[0].pairs, calls[2].pairs);

    // One attempt by default.
    api->failNext("users.get", Failure{Failure::Status, 404});
    // With one attempt, a single 404 adds exactly one call: 3 earlier calls plus 1 makes 4.
    outcome = execute(SNApi::users()->get());
    EXPECT_EQ(outcome->record()->errorCode, 404);
    EXPECT_EQ(api->calls("users.get").size(), 4u);
}

TEST_F(SNApiTest, RepliesThatAreNoAnswerEndInAnError)
{
    struct Case {
        const char* name;
        Failure failure;
        std::string domain;
        int64_t code;
        int64_t status;
    };
    // Bodies that are not JSON and empty bodies both give 3840 in NSCocoaErrorDomain with status
    // 200. A connection dropped after the headers gives -1005 in NSURLErrorDomain. A 404 gives
    // -1011 in SNSdkErrorDomain with status 404.
    const std::vector<Case> cases = {
        {"not JSON", Failure{Failure::NotJSON}, "NSCocoaErrorDomain", 3840, 200},
        {"empty", Failure{Failure::Empty}, "NSCocoaErrorDomain", 3840, 200},
        {"cut off after the head", Failure{Failure::Dropped}, "NSURLErrorDomain", -1005, 200},
        {"not found", Failure{Failure::Status, 404}, "SNSdkErrorDomain", -1011, 404},
    };
    for (const Case& c : cases) {
        api->failNext("groups.getById", c.failure);
        auto outcome = execute(SNApi::groups()->getById({{"group_ids", Value(5)}}));
        ASSERT_EQ(outcome->errors.size(), 1u) << "case " << c.name;
        EXPECT_TRUE(outcome->responses.empty()) << "case " << c.name;
        EXPECT_EQ(outcome->error().domain, c.domain) << "case " << c.name;
        EXPECT_EQ(outcome->error().code, c.code) << "case " << c.name;
        ASSERT_NE(outcome->record(), nullptr) << "case " << c.name;
        EXPECT_EQ(outcome->record()->errorCode, c.status) << "case " << c.name;
    }

    // A body that is not UTF-8.
    server->on("GET", "/method/users.isAppUser", [](const TestHTTPSServer::Request&) {
        // A 200 reply whose body does not decode as UTF-8 ends in error -1016.
        return TestHTTPSServer::Reply{200, "{\"response\": \"\xe9\"}", "application/json; charset=utf-8"};
    });
    auto outcome = execute(SNApi::users()->isAppUser());
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->error().code, -1016);

    // A request held past its timeout.
    server->holdReplies("/method/users.getSubscriptions");
    auto held = SNApi::users()->getSubscriptions();
    // The server holds the reply past the one-second timeout. No status arrived, so the record's
    // errorCode is 0.
    held->setRequestTimeout(1);
    outcome = execute(held);
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->error().code, NSURLErrorTimedOut);
    EXPECT_EQ(outcome->record()->errorCode, 0);
}

TEST_F(SNApiTest, ApiErrorsReachTheCallerOrAreRecoveredFrom)
{
    struct Case {
        const char* name;
        int64_t code;
        // How many failures are queued; calls is how many calls the request makes in all.
        int times;
        int64_t reported;   // the API code the caller gets; 0: success
        size_t calls;
    };
    // Codes 5 and 100 are reported at once. Code 6 is repeated until an answer comes, and stops at
    // 6 calls when none comes. Code 16 is repeated once over https and is reported if it comes
    // again.
    const std::vector<Case> cases = {
        {"invalid token", 5, 1, 5, 1},
        {"any other code", 100, 1, 100, 1},
        {"too many requests, then an answer", 6, 2, 0, 3},
        {"too many requests for ever", 6, 100, 6, 6},
        {"https required once", 16, 1, 0, 2},
        {"https required again", 16, 2, 16, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh process state with the queue cleared. The "for ever" case
        // queues 100 failures but uses only 6, which leaves 94 behind.
        restartProcess();
        api->clearFailures();
        signIn(api->account().secret);
        api->failNext("friends.get", Failure{Failure::ApiError, c.code, "Error of the case"}, c.times);
        const size_t before = api->calls("friends.get").size();
        auto outcome = execute(SNApi::friends()->get());
        ASSERT_EQ(outcome->count(), 1u) << "case " << c.name;
        EXPECT_EQ(api->calls("friends.get").size() - before, c.calls) << "case " << c.name;
        if (c.reported) {
            ASSERT_EQ(outcome->errors.size(), 1u) << "case " << c.name;
            EXPECT_EQ(outcome->error().domain, "SNSdkErrorDomain") << "case " << c.name;
            // An API error reaches the caller as -101, with the service's message as its
            // description and the API code in the record.
            EXPECT_EQ(outcome->error().code, -101) << "case " << c.name;
            EXPECT_EQ(outcome->error().localizedDescription(), "Error of the case") << "case " << c.name;
            EXPECT_EQ(outcome->record()->errorCode, c.reported) << "case " << c.name;
            EXPECT_EQ(outcome->record()->errorMessage, "Error of the case") << "case " << c.name;
        } else {
            EXPECT_EQ(outcome->responses.size(), 1u) << "case " << c.name;
        }
    }
    // The flag lives in the token, for every later call with it.
    EXPECT_TRUE(SNSdk::getAccessToken()->httpsRequired());
}

TEST_F(SNApiTest, TooManyRequestsAreRepeatedASecondApart)
{
    api->failNext("friends.get", Failure{Failure::ApiError, 6}, 2);
    auto outcome = execute(SNApi::friends()->get());
    ASSERT_EQ(outcome->responses.size(), 1u);
    const auto calls = api->calls("friends.get");
    ASSERT_EQ(calls.size(), 3u);
    // Code 6 repeats are one second apart, unlike the 0.3 seconds between transfer retries.
    EXPECT_NEAR(calls[1].clock.timeIntervalSinceDate(calls[0].clock), 1.0, 1e-6);
    EXPECT_NEAR(calls[2].clock.timeIntervalSinceDate(calls[1].clock), 1.0, 1e-6);
}

TEST_F(SNApiTest, ACaptchaIsAnsweredAndTheCallSentAgainSigned)
{
    api->failNext("wall.post", Failure{Failure::ApiError, 14, "Captcha needed"});
    auto request = SNApi::wall()->post({{"message", Value("hi")}});
    // With false, the test drives the wait itself through runUntil and finish.
    auto outcome = execute(request, false);
    ASSERT_TRUE(runUntil("the delegate's call", [&] { return !delegate->calls.empty(); }));
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"captcha"});
    EXPECT_TRUE(delegate->onMainThread[0]);
    ASSERT_NE(delegate->error, nullptr);
    EXPECT_EQ(delegate->error->errorCode, 14);
    // The captcha sid and image address come from the fake server's error reply, and the image is
    // served from the server's origin.
    EXPECT_EQ(delegate->error->captchaSid, "548734");
    EXPECT_EQ(delegate->error->captchaImg, server->origin() + "/captcha.png?sid=548734");
    EXPECT_EQ(delegate->error->request, request);
    settle();
    // settle runs the pending work, yet the request has neither a response nor an error.
    EXPECT_EQ(outcome->count(), 0u);   // pending until answered

    // After the answer, the call is sent again with captcha_sid and captcha_key among its signed
    // pairs.
    delegate->error->answerCaptcha("xk7p");
    finish(outcome);
    ASSERT_EQ(outcome->responses.size(), 1u);
    const auto call = api->calls("wall.post").back();
    EXPECT_TRUE(call.accepted);   // signed with the answer among the pairs
    EXPECT_EQ(call.value("captcha_sid"), "548734");
    EXPECT_EQ(call.value("captcha_key"), "xk7p");
}

TEST_F(SNApiTest, AValidationWaitsForItsPageAndEndsAsCanceledWhenItIsCancelled)
{
    // Code 17 presents a navigation controller with the authorization page on top. Cancelling that
    // page ends the request with SN_CANCELED.
    api->failNext("wall.post", Failure{Failure::ApiError, 17, "Validation required"});
    auto outcome = execute(SNApi::wall()->post({{"message", Value("hi")}}), false);
    ASSERT_TRUE(runUntil("the captcha presented", [&] { return delegate->presented != nullptr; }));
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(delegate->presented);
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(outcome->count(), 0u);
    auto page = std::dynamic_pointer_cast<SNAuthorizeController>(navigation->topViewController());
    ASSERT_NE(page, nullptr);
    page->cancelAuthorization();
    finish(outcome);
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->error().code, SN_CANCELED);
}

TEST_F(SNApiTest, AnExpiredTokenSaysSoAndTheServiceRefusesIt)
{
    auto token = signIn(api->account().secret);
    // The token lives 3600 seconds but was created 7200 seconds ago, so it expired an hour
    // earlier.
    token->setExpiresIn("3600");
    token->setCreated(NSDate::date().timeIntervalSince1970() - 7200);
    api->failNext("users.get", Failure{Failure::ApiError, 5, "User authorization failed: access_token has expired."});
    auto outcome = execute(SNApi::users()->get());
    // Each read of the expired token's text says so, on the main thread.
    ASSERT_FALSE(delegate->calls.empty());
    // Every delegate call is "expired", however many times the token's text was read.
    EXPECT_EQ(delegate->calls, std::vector<std::string>(delegate->calls.size(), "expired"));
    EXPECT_EQ(delegate->onMainThread, std::vector<bool>(delegate->calls.size(), true));
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->error().code, -101);
    EXPECT_EQ(outcome->record()->errorCode, 5);
}

TEST_F(SNApiTest, DependentsStartOnlyAfterASuccess)
{
    auto first = SNApi::users()->get();
    auto second = SNApi::groups()->getById({{"group_ids", Value(5)}});
    auto dependentOutcome = std::make_shared<RequestOutcome>();
    std::weak_ptr<RequestOutcome> dependentWeak = dependentOutcome;
    // The blocks hold only weak pointers to the outcome; the test keeps the outcome alive by
    // holding it.
    second->executeAfter(
        first, [dependentWeak](const std::shared_ptr<SNResponse>& r) { dependentWeak.lock()->responses.push_back(r); },
        [dependentWeak](const NSError& e) { dependentWeak.lock()->errors.push_back(e); });
    auto outcome = execute(first);
    finish(dependentOutcome);
    EXPECT_EQ(outcome->responses.size(), 1u);
    ASSERT_EQ(dependentOutcome->responses.size(), 1u);
    const auto calls = api->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "users.get");
    // The dependent is sent only after the first request has answered.
    EXPECT_EQ(calls[1].method, "groups.getById");

    api->failNext("users.get", Failure{Failure::ApiError, 100});
    auto failing = SNApi::users()->get();
    auto never = SNApi::groups()->getById({{"group_ids", Value(6)}});
    auto neverOutcome = std::make_shared<RequestOutcome>();
    std::weak_ptr<RequestOutcome> neverWeak = neverOutcome;
    // When the first request fails, the dependent's error block gets that failure's API code, 100,
    // and the dependent is never sent.
    never->executeAfter(
        failing, [neverWeak](const std::shared_ptr<SNResponse>& r) { neverWeak.lock()->responses.push_back(r); },
        [neverWeak](const NSError& e) { neverWeak.lock()->errors.push_back(e); });
    execute(failing);
    ASSERT_EQ(neverOutcome->errors.size(), 1u);
    EXPECT_EQ(SNError::snError(neverOutcome->errors[0])->errorCode, 100);
    EXPECT_EQ(api->calls("groups.getById").size(), 1u);   // the dependent never went out
}

TEST_F(SNApiTest, ACanceledCallEndsOnceAndIsNotTriedAgain)
{
    HeldGate gate;
    // The gate holds the server's reply until it is opened, and setAttempts(0) asks for no
    // attempts beyond the one already sent.
    api->failNext("users.get", Failure{Failure::Slow, 0, "", gate.waiter()});
    auto request = SNApi::users()->get();
    request->setAttempts(0);
    auto outcome = execute(request, false);
    ASSERT_TRUE(runUntil("the users.get call", [&] { return api->calls("users.get").size() == 1; }));
    // Cancelling twice still ends the request once, with one error in SNSdkErrorDomain and no
    // second call.
    request->cancel();
    request->cancel();
    gate.open();
    finish(outcome);
    passTime();
    ASSERT_EQ(outcome->count(), 1u);
    EXPECT_EQ(outcome->error().code, SN_CANCELED);
    EXPECT_EQ(outcome->error().domain, "SNSdkErrorDomain");
    EXPECT_EQ(api->calls("users.get").size(), 1u);
}

TEST_F(SNApiTest, ABatchAnswersInTheOrderOfItsCallsAndFailsOnce)
{
    HeldGate gate;
    // The first call is held, so the second call answers before it.
    api->failNext("users.get", Failure{Failure::Slow, 0, "", gate.waiter()});
    auto first = SNApi::users()->get();
    auto second = SNApi::groups()->getById({{"group_ids", Value(5)}});
    auto batch = std::make_shared<SNBatchRequest>(std::vector<std::shared_ptr<SNRequest>>{first, second});
    std::vector<std::vector<std::shared_ptr<SNResponse>>> results;
    std::vector<NSError> errors;
    batch->executeWithResultBlock([&](const auto& responses) { results.push_back(responses); },
                                  [&](const NSError& error) { errors.push_back(error); });
    ASSERT_TRUE(runUntil("the first groups.getById call", [&] { return api->calls("groups.getById").size() == 1; }));
    settle(1, 2);   // all but the held first call and the batch's end, which waits for it
    // The batch's result waits for the held call even though the other call has answered.
    EXPECT_TRUE(results.empty());   // the second answered first
    gate.open();
    ASSERT_TRUE(runUntil("the result", [&] { return !results.empty(); }));
    settle();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].size(), 2u);
    // Responses come in the order of the batch's requests, not in the order they arrived.
    EXPECT_EQ(results[0][0]->request(), first);
    EXPECT_EQ(results[0][1]->request(), second);
    EXPECT_TRUE(errors.empty());

    api->failNext("users.get", Failure{Failure::ApiError, 100});
    api->failNext("groups.getById", Failure{Failure::ApiError, 101});
    // Both calls fail, but the error block runs once and the result block not at all.
    auto failing = std::make_shared<SNBatchRequest>(std::vector<std::shared_ptr<SNRequest>>{SNApi::users()->get(),
                                                                                             SNApi::groups()->getById({})});
    errors.clear();
    failing->executeWithResultBlock([&](const auto& responses) { results.push_back(responses); },
                                    [&](const NSError& error) { errors.push_back(error); });
    ASSERT_TRUE(runUntil("the second groups.getById call", [&] { return api->calls("groups.getById").size() == 2; }));
    settle();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(results.size(), 1u);

    auto canceled = std::make_shared<SNBatchRequest>(std::vector<std::shared_ptr<SNRequest>>{SNApi::users()->get()});
    errors.clear();
    canceled->executeWithResultBlock([&](const auto& responses) { results.push_back(responses); },
                                     [&](const NSError& error) { errors.push_back(error); });
    // Cancelling twice gives exactly one SN_CANCELED error.
    canceled->cancel();
    canceled->cancel();
    settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, SN_CANCELED);
}

TEST_F(SNApiTest, ACallCanBeWaitedForFromAnotherThread)
{
    auto request = SNApi::users()->get();
    // With setWaitUntilDone, execute on another thread returns only after the reply has arrived
    // and the blocks have run.
    request->setWaitUntilDone(true);
    std::shared_ptr<RequestOutcome> outcome;
    bool returned = false;
    std::thread caller([&] {
        outcome = execute(request, false);
        returned = true;
    });
    caller.join();   // start() waited for the reply: the blocks ran on this thread
    ASSERT_TRUE(returned);
    ASSERT_EQ(outcome->responses.size(), 1u);
    // The blocks ran on the caller's thread, not on the main thread.
    EXPECT_FALSE(outcome->onMainThread[0]);
}

}  // namespace
