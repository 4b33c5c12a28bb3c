#pragma once
// A stand-in for the social network's API on the test HTTPS server: "/method/NAME" for the calls the
// client makes, checked as the service checks them (the access token, "v", "lang", "https", and "sig"
// recomputed from the pairs as sent, unescaped, with the token's secret; a bad one gets the API's error),
// answered in the API's shapes, and recorded. The upload-server calls answer an "upload_url" on this
// server, whose POST handler reads the multipart body ("file1", its file name and type, JPEG or PNG
// bytes) and answers the members the save step passes on.
//
// The login host's "/authorize" checks what the client's login page asks for (client id, scope, the
// redirect address, display, version, response type, revoke) and answers with a redirect carrying the
// outcome in its fragment: the account's token, a denial, or, for the validation address the API gives
// with error 17 ("/authorize?act=validate..."), "success" to the login host's "/blank.html". Or it shows a
// form that needs the user (no redirect). Every answer sets a cookie for the host, as the network's
// pages do.
//
// Per test, any call can instead get an API error (with a captcha or a validation address), a status,
// a body that is not JSON, a slow reply or a dropped connection, for the next N calls of that method.
//
// Thread-safe: the server's threads answer while the test reads the record.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestHTTPSServer.h"

class FakeSNApiServer {
public:
    // The signed-in user the server knows.
    struct Account {
        std::string accessToken = "T0K3N";
        std::optional<std::string> secret = std::string("s3cr3t");
        int64_t userId = 42;
        std::string appId = "4871203";
    };

    // How "/authorize" answers a request that passes its checks.
    enum class LoginAnswer { Token, Denial, Form };
    // The cookie every "/authorize" answer sets (host only, path "/").
    static constexpr const char* kLoginCookie = "remixsid=f00d";

    // One call as the server received it.
    struct Call {
        std::string method;       // "users.get"
        std::string httpMethod;   // "GET" or "POST"
        std::vector<std::pair<std::string, std::string>> pairs;   // decoded, in the order sent
        std::string query;        // as sent (GET)
        NSDate clock;             // the process's clock when it arrived
        bool accepted = false;    // the checks passed and the method answered
        int64_t apiError = 0;     // the API error it got, 0 for none

        // The first value of the pair; empty when absent.
        std::optional<std::string> value(const std::string& key) const;
        bool has(const std::string& key) const { return value(key).has_value(); }
    };

    // A multipart POST to the upload address.
    struct Upload {
        std::string partName;
        std::string fileName;
        std::string contentType;
        std::string bytes;
    };

    struct Failure {
        enum Kind { ApiError, Status, NotJSON, Empty, Slow, Dropped } kind = ApiError;
        int64_t code = 0;   // the API error's code, or the status
        std::string message = "Something failed";
        // Slow: the reply in two pieces, the second written once this returns (runs on the server's thread).
        std::function<void()> beforeSecondPiece = {};
    };

    // The account: Account's defaults.
    explicit FakeSNApiServer(TestHTTPSServer& server);
    FakeSNApiServer(TestHTTPSServer& server, Account account);

    // The next `times` calls of `method` ("users.get", "upload" for the photo POST, "authorize" for the
    // login page: a status or a dropped connection) get the failure
    // instead of their answer.
    void failNext(const std::string& method, Failure failure, int times = 1);
    // Forgets the failures not given out yet.
    void clearFailures();
    void setLoginAnswer(LoginAnswer answer);
    // What users.get answers for a user id other than the account's (the owner of another wall).
    void setOtherUser(Value user);

    std::vector<Call> calls() const;
    std::vector<Call> calls(const std::string& method) const;
    std::vector<Upload> uploads() const;
    const Account& account() const { return account_; }

    // The signature the service expects for the pairs (before "sig") of a call of the method.
    std::string signatureFor(const std::string& method, const std::vector<std::pair<std::string, std::string>>& pairs) const;
    // "{error: {error_code, error_msg, request_params, ...}}" as the API writes it.
    static Value apiError(int64_t code, const std::string& message, const std::vector<std::pair<std::string, std::string>>& pairs);

private:
    TestHTTPSServer::Reply handle(const std::string& method, const TestHTTPSServer::Request& request);
    TestHTTPSServer::Reply handleUpload(const TestHTTPSServer::Request& request);
    TestHTTPSServer::Reply handleAuthorize(const TestHTTPSServer::Request& request);
    std::optional<std::string> checkAuthorize(const TestHTTPSServer::Request& request) const;
    std::optional<Failure> takeFailure(const std::string& method);
    int64_t check(const Call& call) const;
    Value answer(const Call& call);
    TestHTTPSServer::Reply failureReply(const Failure& failure, const Call& call);
    void record(Call call);

    TestHTTPSServer& server_;
    const Account account_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<Upload> uploads_;
    std::map<std::string, std::vector<Failure>> failures_;
    Value otherUser_;
    LoginAnswer loginAnswer_ = LoginAnswer::Token;
    int64_t nextId_ = 100;
};
