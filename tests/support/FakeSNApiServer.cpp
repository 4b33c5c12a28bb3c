/*
 * Serves the API methods, the photo upload and the login page on a TestHTTPSServer, each from its
 * own handler. A method call is decoded into a Call, then checked against a queued failure, the
 * account checks, the captcha method and finally a canned answer, and is recorded at whichever
 * step it stops. All state the handlers and the test share (calls, uploads, queued failures, the
 * other user, the login answer, the id counter) sits behind one mutex, while the account is const
 * and read without it.
 */
#include "tests/support/FakeSNApiServer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSString.h"

namespace {

// The API methods the client calls.
const char* const kMethods[] = {"users.get", "users.search", "users.isAppUser", "users.getSubscriptions", "users.getFollowers",
                                "friends.get", "wall.post", "groups.getById", "photos.getUploadServer",
                                "photos.getWallUploadServer", "photos.saveWallPhoto", "photos.save", "captcha.force"};

// Splits on "&" first and percent-decodes only afterwards, so an encoded "&" or "=" inside a value
// survives. Each piece splits at its first "=": "a=1&b&c=x=y" gives ("a","1"), ("b",""),
// ("c","x=y"). Empty text gives no pairs rather than one empty pair.
std::vector<std::pair<std::string, std::string>> decodePairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (text.empty()) return pairs;
    for (const std::string& piece : NSString::componentsSeparatedByString(text, "&")) {
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) pairs.emplace_back(NSString::percentDecode(piece), "");
        else pairs.emplace_back(NSString::percentDecode(piece.substr(0, equals)), NSString::percentDecode(piece.substr(equals + 1)));
    }
    return pairs;
}

// Falls back to the body "null" when the value cannot be serialized.
TestHTTPSServer::Reply json(const Value& value, int status = 200)
{
    return TestHTTPSServer::Reply{status, NSJSONSerialization::dataWithJSONObject(value).value_or("null"), "application/json"};
}

}  // namespace

// Returns the first pair with the key, so a repeated key reads as its first occurrence; an empty
// value is still present, which is what has() tests.
std::optional<std::string> FakeSNApiServer::Call::value(const std::string& key) const
{
    for (const auto& [name, text] : pairs) {
        if (name == key) return text;
    }
    return std::nullopt;
}

FakeSNApiServer::FakeSNApiServer(TestHTTPSServer& server) : FakeSNApiServer(server, Account{})
{
}

// Each listed method is reachable by both GET and POST. The handlers capture `this`, so this
// object must outlive the server's use of them.
FakeSNApiServer::FakeSNApiServer(TestHTTPSServer& server, Account account) : server_(server), account_(std::move(account))
{
    for (const char* method : kMethods) {
        for (const char* http : {"GET", "POST"}) {
            server_.on(http, std::string("/method/") + method,
                       [this, method](const TestHTTPSServer::Request& request) { return handle(method, request); });
        }
    }
    server_.on("POST", "/upload", [this](const TestHTTPSServer::Request& request) { return handleUpload(request); });
    server_.on("GET", "/authorize", [this](const TestHTTPSServer::Request& request) { return handleAuthorize(request); });
}

void FakeSNApiServer::setLoginAnswer(LoginAnswer answer)
{
    std::lock_guard lock(mutex_);
    loginAnswer_ = answer;
}

// Returns the name of the first parameter that fails, or nothing when all pass. A missing
// parameter reads as empty text. A validation request ("act=validate") skips every other check and
// needs only a non-empty hash, which matches the address failureReply gives with error 17.
std::optional<std::string> FakeSNApiServer::checkAuthorize(const TestHTTPSServer::Request& request) const
{
    auto param = [&](const char* name) {
        auto it = request.params.find(name);
        return it == request.params.end() ? std::string() : it->second;
    };
    if (param("act") == "validate") return param("hash").empty() ? std::optional<std::string>("hash") : std::nullopt;
    const std::string redirect = param("redirect_uri");
    if (param("client_id") != account_.appId) return "client_id";
    if (param("scope").empty()) return "scope";
    // Either redirect is accepted: this server's own "/blank.html", or "sn" + app id +
    // "://authorize".
    if (redirect != server_.origin() + "/blank.html" && redirect != "sn" + account_.appId + "://authorize") return "redirect_uri";
    const std::string display = param("display");
    if (display != "mobile" && display != "page" && display != "popup") return "display";
    if (param("v") != "5.23") return "v";
    if (param("response_type") != "token") return "response_type";
    if (param("revoke") != "0" && param("revoke") != "1") return "revoke";
    return std::nullopt;
}

// A queued "authorize" failure comes before the checks and is answered with an empty Call, so an
// API-error failure here carries no request_params. The login answer is copied under the lock so a
// concurrent setLoginAnswer cannot change it mid-reply.
TestHTTPSServer::Reply FakeSNApiServer::handleAuthorize(const TestHTTPSServer::Request& request)
{
    if (auto failure = takeFailure("authorize")) return failureReply(*failure, Call{});
    const std::vector<std::pair<std::string, std::string>> cookie = {{"Set-Cookie", std::string(kLoginCookie) + "; Path=/; Secure; HttpOnly"}};
    if (auto bad = checkAuthorize(request)) {
        // The rejection still sets the cookie, as every answer here does.
        return TestHTTPSServer::Reply{400, "<html>invalid request: " + *bad + "</html>", "text/html", cookie};
    }
    LoginAnswer answer;
    {
        std::lock_guard lock(mutex_);
        answer = loginAnswer_;
    }
    if (answer == LoginAnswer::Form) {
        return TestHTTPSServer::Reply{200, "<html><form method=\"post\"><input name=\"email\"></form></html>", "text/html", cookie};
    }
    const bool validation = request.params.count("act") && request.params.at("act") == "validate";
    // at("redirect_uri") is reached only after checkAuthorize has passed a non-validation request,
    // and that check rejects a missing redirect (empty matches neither accepted address).
    const std::string target = validation ? server_.origin() + "/blank.html" : request.params.at("redirect_uri");
    std::string fragment;
    if (answer == LoginAnswer::Denial) {
        fragment = validation ? "fail=1" : "error=access_denied&error_reason=user_denied&error_description=User%20denied%20your%20request";
    } else {
        // With the default account's user id the token fragment ends "&expires_in=0&user_id=42". A
        // validation request gets "success=1&" in front and is sent to "/blank.html" instead of
        // the client's redirect.
        fragment = (validation ? "success=1&" : "") + std::string("access_token=") + account_.accessToken +
                   "&expires_in=0&user_id=" + std::to_string(account_.userId);
        if (account_.secret) fragment += "&secret=" + *account_.secret;
    }
    auto headers = cookie;
    headers.emplace_back("Location", target + "#" + fragment);
    return TestHTTPSServer::Reply{302, "<html>moved</html>", "text/html", headers};
}

void FakeSNApiServer::failNext(const std::string& method, Failure failure, int times)
{
    std::lock_guard lock(mutex_);
    // Queues `times` copies, so a count of zero or less queues nothing. Failures are per method
    // and accumulate across calls, given out first in, first out.
    for (int i = 0; i < times; ++i) failures_[method].push_back(failure);
}

void FakeSNApiServer::clearFailures()
{
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void FakeSNApiServer::setOtherUser(Value user)
{
    std::lock_guard lock(mutex_);
    otherUser_ = std::move(user);
}

std::vector<FakeSNApiServer::Call> FakeSNApiServer::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

// Copies the record under the lock through calls(), then filters the copy without holding it.
std::vector<FakeSNApiServer::Call> FakeSNApiServer::calls(const std::string& method) const
{
    std::vector<Call> matching;
    for (const Call& call : calls()) {
        if (call.method == method) matching.push_back(call);
    }
    return matching;
}

std::vector<FakeSNApiServer::Upload> FakeSNApiServer::uploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

// Signs the decoded pairs as sent, with no re-escaping, after "/method/NAME?" and followed by the
// secret. For users.get with pairs (a,1), (b,2) the digest input is "/method/users.get?a=1&b=2"
// plus the secret. Without a secret nothing is appended.
std::string FakeSNApiServer::signatureFor(const std::string& method, const std::vector<std::pair<std::string, std::string>>& pairs) const
{
    std::string text = "/method/" + method + "?";
    for (size_t i = 0; i < pairs.size(); ++i) text += (i ? "&" : "") + pairs[i].first + "=" + pairs[i].second;
    return Digest::md5Hex(text + account_.secret.value_or(""));
}

// The token and the signature are left out of request_params; every other pair is echoed in order
// as a key/value dictionary.
Value FakeSNApiServer::apiError(int64_t code, const std::string& message, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    Value::Array params;
    for (const auto& [key, value] : pairs) {
        if (key != "access_token" && key != "sig") params.push_back(Value(Value::Dictionary{{"key", Value(key)}, {"value", Value(value)}}));
    }
    return Value(Value::Dictionary{{"error", Value(Value::Dictionary{{"error_code", Value(static_cast<long long>(code))},
                                                                     {"error_msg", Value(message)},
                                                                     {"request_params", Value(std::move(params))}})}});
}

// Removes the failure it returns, so each queued failure answers exactly one call.
std::optional<FakeSNApiServer::Failure> FakeSNApiServer::takeFailure(const std::string& method)
{
    std::lock_guard lock(mutex_);
    auto it = failures_.find(method);
    if (it == failures_.end() || it->second.empty()) return std::nullopt;
    Failure failure = it->second.front();
    it->second.erase(it->second.begin());
    return failure;
}

void FakeSNApiServer::record(Call call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// The order fixes which code a call with several faults gets: a bad or missing token (5) wins over
// missing v or lang (8), then https (16), then the signature (4). The signature is checked only
// when the account has a secret, and "sig" must be the last pair; every other pair is signed in
// order. Zero means the call passed.
int64_t FakeSNApiServer::check(const Call& call) const
{
    const auto token = call.value("access_token");
    if (!token || *token != account_.accessToken) return 5;
    if (call.value("v") != "5.23" || !call.has("lang")) return 8;
    if (call.value("https") != "1") return 16;
    if (account_.secret) {
        std::vector<std::pair<std::string, std::string>> signedPairs;
        for (const auto& pair : call.pairs) {
            if (pair.first != "sig") signedPairs.push_back(pair);
        }
        if (call.pairs.empty() || call.pairs.back().first != "sig" || call.pairs.back().second != signatureFor(call.method, signedPairs)) return 4;
    }
    return 0;
}

TestHTTPSServer::Reply FakeSNApiServer::handle(const std::string& method, const TestHTTPSServer::Request& request)
{
    Call call;
    call.method = method;
    call.httpMethod = request.method;
    call.query = request.query;
    // GET calls carry their pairs in the query and POST calls in the body.
    call.pairs = decodePairs(request.method == "GET" ? request.query : request.body);
    call.clock = Clock::now();

    // A queued failure takes precedence over every check, so even a call with a bad token gets it.
    // The call is recorded as not accepted, and apiError is set only for the ApiError kind.
    if (auto failure = takeFailure(method)) {
        TestHTTPSServer::Reply reply = failureReply(*failure, call);
        if (failure->kind == Failure::ApiError) call.apiError = failure->code;
        record(call);
        return reply;
    }
    if (const int64_t error = check(call)) {
        // Has a message for each nonzero code check() returns, so at() finds every one.
        static const std::map<int64_t, std::string> messages = {{4, "Incorrect signature"},
                                                                {5, "User authorization failed: invalid access_token"},
                                                                {8, "Invalid request: v and lang are required"},
                                                                {16, "HTTP authorization failed"}};
        call.apiError = error;
        record(call);
        return json(apiError(error, messages.at(error), call.pairs));
    }
    // This method passes the checks and then always answers error 14, never reaching answer().
    if (method == "captcha.force") {
        call.apiError = 14;
        Value error = apiError(14, "Captcha needed", call.pairs);
        (*error.get("error"))["captcha_sid"] = Value("548734");
        (*error.get("error"))["captcha_img"] = Value(server_.origin() + "/captcha.png?sid=548734");
        record(call);
        return json(error);
    }
    // Set before answer() runs and recorded after it, so the record shows the call as answered.
    call.accepted = true;
    Value reply = answer(call);
    record(call);
    return json(reply);
}

TestHTTPSServer::Reply FakeSNApiServer::failureReply(const Failure& failure, const Call& call)
{
    switch (failure.kind) {
    case Failure::ApiError: {
        Value error = apiError(failure.code, failure.message, call.pairs);
        // Error 14 gets the captcha fields and error 17 a validation address on this server's
        // "/authorize"; other codes carry only the basic error.
        if (failure.code == 14) {
            (*error.get("error"))["captcha_sid"] = Value("548734");
            (*error.get("error"))["captcha_img"] = Value(server_.origin() + "/captcha.png?sid=548734");
        } else if (failure.code == 17) {
            (*error.get("error"))["redirect_uri"] = Value(server_.origin() + "/authorize?act=validate&hash=1");
        }
        return json(error);
    }
    // The code is used directly as the HTTP status.
    case Failure::Status: return TestHTTPSServer::Reply{int(failure.code), "<html>error</html>", "text/html"};
    case Failure::NotJSON: return TestHTTPSServer::Reply{200, "<html>not json</html>", "text/html; charset=utf-8"};
    case Failure::Empty: return TestHTTPSServer::Reply{200, "", "application/json"};
    case Failure::Slow: {
        TestHTTPSServer::Reply reply{200, "", "application/json"};
        // Joined, the two pieces form a complete JSON reply. The function is copied into the
        // callback and runs on the server's thread before piece index 1, the second, so a test can
        // hold the reply half written.
        reply.pieces = {R"({"response": )", R"([{"id": 1}]})"};
        reply.beforePiece = [wait = failure.beforeSecondPiece](size_t index) {
            if (index == 1 && wait) wait();
        };
        return reply;
    }
    case Failure::Dropped: {
        // The body is complete JSON in itself; only cutAfter keeps the client from receiving all
        // of it.
        TestHTTPSServer::Reply reply{200, R"({"response": [{"id": 1, "first_name": "never complete"}]})", "application/json"};
        reply.cutAfter = 12;
        return reply;
    }
    }
    // Reached only for a kind outside the enum's listed values.
    return TestHTTPSServer::Reply{503, "", "text/plain"};
}

Value FakeSNApiServer::answer(const Call& call)
{
    // Parses the pair's text when present, otherwise returns the fallback.
    auto integer = [&](const char* key, int64_t fallback) {
        const auto text = call.value(key);
        return text ? NSString::longLongValue(*text) : fallback;
    };
    auto response = [](Value value) { return Value(Value::Dictionary{{"response", std::move(value)}}); };
    const std::string& method = call.method;
    if (method == "users.get") {
        // user_id is preferred over user_ids, and the account's own id is used when neither is
        // sent. Another id gets the user set by setOtherUser, if any, else the built-in user under
        // that id.
        const int64_t id = integer("user_id", integer("user_ids", account_.userId));
        if (id != account_.userId) {
            std::lock_guard lock(mutex_);
            if (!otherUser_.isNull()) return response(Value(Value::Array{otherUser_}));
        }
        return response(Value(Value::Array{Value(Value::Dictionary{
            {"id", Value(static_cast<long long>(id))},
            {"first_name", Value("Ada")},
            {"last_name", Value("Lovelace")},
            {"first_name_acc", Value("Ada")},
            {"can_post", Value(1)},
            {"sex", Value(1)},
            {"exports", Value(Value::Dictionary{{"twitter", Value(1)}})},
        })}));
    }
    if (method == "groups.getById") {
        // group_ids is preferred over group_id, with 1 as the default.
        const int64_t id = integer("group_ids", integer("group_id", 1));
        return response(Value(Value::Array{Value(Value::Dictionary{
            {"id", Value(static_cast<long long>(id))}, {"name", Value("Bodyweight Club")}, {"can_post", Value(1)}})}));
    }
    if (method == "wall.post") {
        std::lock_guard lock(mutex_);
        // nextId_ is shared by posts, upload servers and saved photos, so the ids they hand out
        // are distinct and increase from 100 across all three; the lock guards the counter against
        // concurrent calls.
        return response(Value(Value::Dictionary{{"post_id", Value(static_cast<long long>(nextId_++))}}));
    }
    if (method == "photos.getWallUploadServer" || method == "photos.getUploadServer") {
        std::lock_guard lock(mutex_);
        return response(Value(Value::Dictionary{{"upload_url", Value(server_.origin() + "/upload?server=" + std::to_string(nextId_++))},
                                                {"album_id", Value(static_cast<long long>(integer("album_id", -14)))},
                                                {"user_id", Value(static_cast<long long>(account_.userId))}}));
    }
    if (method == "photos.saveWallPhoto" || method == "photos.save") {
        std::lock_guard lock(mutex_);
        // A group's photo is owned by the negated group id, for example group_id=5 gives owner -5;
        // otherwise the account's user owns it.
        const int64_t owner = call.has("group_id") ? -integer("group_id", 0) : account_.userId;
        return response(Value(Value::Array{Value(Value::Dictionary{{"id", Value(static_cast<long long>(nextId_++))},
                                                                   {"owner_id", Value(static_cast<long long>(owner))},
                                                                   {"photo_604", Value(server_.origin() + "/photo.jpg")}})}));
    }
    if (method == "friends.get" || method == "users.search" || method == "users.getFollowers") {
        return response(Value(Value::Dictionary{{"count", Value(2)}, {"items", Value(Value::Array{Value(Value::Dictionary{{"id", Value(7)}})})}}));
    }
    // Any other listed method, users.isAppUser for example, answers {"response": 1}.
    return response(Value(1));
}

// Recorded under "upload", the name failNext takes for this address. The call is recorded before
// either reply and carries no pairs.
TestHTTPSServer::Reply FakeSNApiServer::handleUpload(const TestHTTPSServer::Request& request)
{
    Call call;
    call.method = "upload";
    call.httpMethod = request.method;
    call.query = request.query;
    call.clock = Clock::now();
    if (auto failure = takeFailure("upload")) {
        record(call);
        return failureReply(*failure, call);
    }
    // The multipart body: its first part.
    Upload upload;
    // Only the first part of a multipart body is read; any other content type, or no parts at all,
    // leaves the upload empty and so rejected.
    const bool readable = request.header("Content-Type").starts_with("multipart/form-data") && !request.parts.empty();
    if (readable) {
        const auto& part = request.parts.front();
        upload = Upload{part.name, part.filename, part.contentType, part.content};
    }
    const bool jpeg = upload.bytes.size() > 2 && upload.bytes[0] == '\xff' && upload.bytes[1] == '\xd8';
    const bool png = upload.bytes.starts_with("\x89PNG");
    // Acceptance needs the part named "file1" and content starting with the JPEG (FF D8) or PNG
    // signature.
    call.accepted = readable && upload.partName == "file1" && (jpeg || png);
    record(call);
    // A rejected upload is recorded as a call but not kept among uploads().
    if (!call.accepted) return json(Value(Value::Dictionary{{"error", Value("no photo")}}), 400);
    // The lock covers both the push and the size, so the first accepted upload gets hash "h1", the
    // second "h2".
    std::lock_guard lock(mutex_);
    uploads_.push_back(upload);
    return json(Value(Value::Dictionary{{"server", Value(618)},
                                        {"photo", Value("[{\"photo\":\"a1b2\",\"sizes\":[]}]")},
                                        {"hash", Value("h" + std::to_string(uploads_.size()))}}));
}
