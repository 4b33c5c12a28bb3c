/*
 * Checks BBXWebRequest on its own, without a server: the exact bytes of its multipart bodies, how
 * it picks a boundary, how parameters are escaped into the URL, and the platform request it
 * builds. It also checks the JSON decoding that BBXWebClient applies to replies. Requests come
 * from requestTo, which swaps the relative path for an absolute URL. Bodies are compared with
 * golden strings, so any change to the body layout shows up here byte for byte.
 */
#include "crashreporting/BBXWebClient/BBXWebRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "tests/support/TestSupport.h"

namespace {

class BBXWebRequestTest : public TrxTest {};

// These helpers convert between the byte vectors Value uses and std::string, for comparison with
// the golden texts.
std::string text(const Value::Data& data) { return std::string(data.begin(), data.end()); }
Value::Data bytes(const std::string& s) { return Value::Data(s.begin(), s.end()); }

// requestWithMethod gives only a relative path; setURL replaces it with an absolute URL so that
// formData and URLRequest have a full target.
std::shared_ptr<BBXWebRequest> requestTo(const std::string& url)
{
    auto request = BBXWebRequest::requestWithMethod("POST", "/upload");
    request->setURL(NSURL::URLWithString(url));
    return request;
}

TEST_F(BBXWebRequestTest, MultipartBodiesAreExactlyTheseBytes)
{
    struct Case {
        const char* name;
        std::function<void(BBXWebRequest&)> fill;
        std::string body;
    };
    // Each body starts with a MIME-Version line, separates parts with --AaB03x lines using CRLF
    // endings, and closes with --AaB03x--. Text parts are text/plain. File parts add a filename,
    // and only those given a MIME type also get Content-Transfer-Encoding: binary; the others fall
    // back to application/octet-stream.
    const Case cases[] = {
        {"one text field", [](BBXWebRequest& r) { r.addValueForFormField("v", "n"); },
         "MIME-Version: 1.0\r\n"
         "--AaB03x\r\n"
         "Content-Disposition: form-data; name=\"n\"\r\n"
         "Content-Type: text/plain\r\n"
         "\r\n"
         "v\r\n"
         "--AaB03x--\r\n"},
        {"file part with a MIME type",
         [](BBXWebRequest& r) { r.addData(bytes(std::string("\0\x01\xff\r\n", 5)), "application/x-report", "a.bbx", "report[file]"); },
         "MIME-Version: 1.0\r\n"
         "--AaB03x\r\n"
         "Content-Disposition: form-data; name=\"report[file]\"; filename=\"a.bbx\"\r\n"
         "Content-Type: application/x-report\r\n"
         "Content-Transfer-Encoding: binary\r\n"
         "\r\n" +
             std::string("\0\x01\xff\r\n", 5) +
             "\r\n"
             "--AaB03x--\r\n"},
        {"file part without a MIME type", [](BBXWebRequest& r) { r.addData(bytes("PNG"), std::nullopt, "icon.png", "icon"); },
         "MIME-Version: 1.0\r\n"
         "--AaB03x\r\n"
         "Content-Disposition: form-data; name=\"icon\"; filename=\"icon.png\"\r\n"
         "Content-Type: application/octet-stream\r\n"
         "\r\n"
         "PNG\r\n"
         "--AaB03x--\r\n"},
        {"fields in the order added, a record of another kind left out",
         [](BBXWebRequest& r) {
             // Parts keep the order they were added in, and the record dictionary does not appear
             // in the body. A dictionary added under app becomes the field app[id].
             r.addValueForFormField("2", "b");
             r.addFormRecord({{"field", Value("skipped")}, {"value", Value(42)}});
             r.addValueForFormFromDict({{"id", Value("x")}}, "app");
         },
         "MIME-Version: 1.0\r\n"
         "--AaB03x\r\n"
         "Content-Disposition: form-data; name=\"b\"\r\n"
         "Content-Type: text/plain\r\n"
         "\r\n"
         "2\r\n"
         "--AaB03x\r\n"
         "Content-Disposition: form-data; name=\"app[id]\"\r\n"
         "Content-Type: text/plain\r\n"
         "\r\n"
         "x\r\n"
         "--AaB03x--\r\n"},
    };
    for (const auto& c : cases) {
        auto request = requestTo("https://127.0.0.1/upload");
        c.fill(*request);
        std::optional<Value::Data> body = request->formData();
        ASSERT_TRUE(body) << "case " << c.name;
        EXPECT_EQ(text(*body), c.body) << "case " << c.name;
        // As long as no part contains AaB03x, the header names that boundary.
        EXPECT_EQ(request->customHeaders().at("Content-Type"), "multipart/form-data; boundary=AaB03x") << "case " << c.name;
    }
}

TEST_F(BBXWebRequestTest, APartHoldingTheBoundaryGetsTheBodyAnotherOne)
{
    // The report contains --AaB03x, so the usual boundary would split it into a fake part.
    const std::string report = "line\r\n--AaB03x\r\nContent-Disposition: form-data; name=\"evil\"\r\n\r\n--AaB03x--";
    auto made = [&] {
        auto request = requestTo("https://127.0.0.1/upload");
        request->addValueForFormField("id", "report[identifier]");
        request->addData(bytes(report), "application/octet-stream", "r.bbx", "report[file]");
        return request;
    };
    auto request = made();
    std::string body = text(*request->formData());
    const std::string header = request->customHeaders().at("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // rfind from position 0 tests that the header begins with the prefix.
    ASSERT_EQ(header.rfind(prefix, 0), 0u);
    const std::string boundary = header.substr(prefix.size());
    EXPECT_NE(boundary, "AaB03x");
    EXPECT_LE(boundary.size(), 70u);   // what the multipart format allows
    EXPECT_EQ(report.find(boundary), std::string::npos);
    // The body still ends with the closing delimiter of the chosen boundary.
    EXPECT_NE(body.find("\r\n--" + boundary + "--\r\n"), std::string::npos);
    // The same parts always give the same boundary.
    auto again = made();
    (void)again->formData();
    // Building the same parts twice gives the same Content-Type, so the boundary depends only on
    // the parts.
    EXPECT_EQ(again->customHeaders().at("Content-Type"), header);
}

TEST_F(BBXWebRequestTest, ParametersAreEscapedIntoTheQuery)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> parameters;
        const char* url;
    };
    // Every character outside letters, digits and -._~ is percent-escaped in upper-case hex; a
    // percent sign becomes %25 and each byte of non-ASCII text is escaped on its own. Names are
    // escaped the same way and sorted, so b=2, a=1 becomes a=1&b=2, and no parameters means no
    // question mark.
    const Case cases[] = {
        {"none", {}, "https://h.test/p"},
        {"a blank", {{"a", "x y"}}, "https://h.test/p?a=x%20y"},
        {"separators in a value", {{"q", "a&b=c/d?e#f"}}, "https://h.test/p?q=a%26b%3Dc%2Fd%3Fe%23f"},
        {"separators in a name", {{"k&=", "v"}}, "https://h.test/p?k%26%3D=v"},
        {"every escaped sign", {{"s", "!*'\"();:@&=+$,/?#[] "}},
         "https://h.test/p?s=%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%20"},
        {"a percent sign and text beyond ASCII", {{"p", "100% \xc3\xa9"}}, "https://h.test/p?p=100%25%20%C3%A9"},
        {"unreserved signs stay", {{"u", "a-b.c_d~e"}}, "https://h.test/p?u=a-b.c_d~e"},
        {"names in order", {{"b", "2"}, {"a", "1"}}, "https://h.test/p?a=1&b=2"},
    };
    for (const auto& c : cases) {
        BBXWebRequest request("GET");
        request.setURL(NSURL::URLWithString("https://h.test/p"));
        request.setParameters(c.parameters);
        std::optional<NSURL> url = request.fullURL();
        ASSERT_TRUE(url) << "case " << c.name;
        EXPECT_EQ(url->absoluteString(), c.url) << "case " << c.name;
    }
    // Without a URL there is nothing to build on, so fullURL is empty.
    EXPECT_FALSE(BBXWebRequest("GET").fullURL());
}

TEST_F(BBXWebRequestTest, ThePlatformRequestCarriesMethodTimeoutBodyAndHeaders)
{
    auto plain = BBXWebRequest::requestWithMethod("GET", "/settings");
    EXPECT_FALSE(plain->URLRequest()) << "no URL yet";
    plain->setURL(NSURL::URLWithString("https://h.test/settings"));
    plain->addValueForHTTPHeaderField("first", "X-One");
    // Header names compare without regard to case: the later x-one value replaces X-One, and
    // addHeaders does not override a value the request already holds, while Accept is added.
    plain->addValueForHTTPHeaderField("second", "x-one");
    plain->addHeaders({{"X-ONE", "default"}, {"Accept", "application/x-plist"}});
    std::optional<NSMutableURLRequest> request = plain->URLRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->HTTPMethod(), "GET");
    // The platform request carries a 15-second timeout and ignores locally cached data.
    EXPECT_EQ(request->timeoutInterval(), 15.0);
    EXPECT_EQ(request->cachePolicy(), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_FALSE(request->HTTPBody());
    EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Type"));
    EXPECT_EQ(request->valueForHTTPHeaderField("X-One"), "second");
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept"), "application/x-plist");

    auto form = requestTo("https://h.test/upload");
    // A Content-Type set by hand gives way to the multipart type once the request has form data.
    form->addValueForHTTPHeaderField("text/html", "Content-Type");
    form->setFormData({{"a", Value("1")}});
    request = form->URLRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->HTTPMethod(), "POST");
    ASSERT_TRUE(request->HTTPBody());
    EXPECT_EQ(text(*request->HTTPBody()), text(*form->formData()));
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=AaB03x");
}

TEST_F(BBXWebRequestTest, JSONDecodesOnlyArraysAndObjects)
{
    EXPECT_EQ(BBXWebClient::decodeJSON(bytes(R"({"a": [1, 2.5, "x", true, null]})")),
              Value(Value::Dictionary{{"a", Value(Value::Array{Value(1), Value(2.5), Value("x"), Value(true), Value()})}}));
    EXPECT_EQ(BBXWebClient::decodeJSON(bytes("[]")), Value::array());
    // Only an object or an array at the top level is accepted; a bare number, truncated input and
    // a long run of unclosed brackets all yield nothing.
    EXPECT_FALSE(BBXWebClient::decodeJSON(bytes("42")));
    EXPECT_FALSE(BBXWebClient::decodeJSON(bytes("{\"a\": ")));
    EXPECT_FALSE(BBXWebClient::decodeJSON(bytes(std::string(100000, '['))));
}

}  // namespace
