/*
 * Exercises the settings client's upload calls against a local HTTPS test server: crash-report
 * files, invalid-session records, application configuration and batches of event-log files. Each
 * test registers a reply for a method and path on the server and starts one client call through
 * await, which spins the main loop until that call's completion fires. It then checks both the
 * error the completion delivered and the requests the server recorded. file() writes inputs into
 * the fixture's data folder and url() joins a path to the server's origin, so every request stays
 * local. Errors are compared by code through codeOf, where zero means success.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "crashreporting/BBXClientError.h"
#include "crashreporting/BBXSettingsClient.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace {

// Fixture adding the helpers every upload test uses on top of the shared network fixture's server,
// client and delegate.
class BBXSettingsClientUploadTest : public CrashReportingNetworkTest {
protected:
    // Runs `start` and waits for its completion; the error it got.
    std::optional<NSError> await(const std::function<void(BBXSettingsClient::Completion)>& start)
    {
        std::mutex mutex;
        // The outer optional tells "not finished yet" (empty) apart from "finished without error"
        // (set, holding nullopt), so a successful completion still ends the wait.
        std::optional<std::optional<NSError>> result;
        // The completion may run on another thread than the loop polling below, so both the write
        // and the reads go through the mutex.
        start([&](std::optional<NSError> error) {
            std::lock_guard lock(mutex);
            result = error;
        });
        // If the wait times out, the failed expectation records it and the function still returns;
        // value_or then yields no error.
        EXPECT_TRUE(runMainLoopUntil("the upload's completion", [&] {
            std::lock_guard lock(mutex);
            return result.has_value();
        }));
        std::lock_guard lock(mutex);
        return result.value_or(std::nullopt);
    }

    std::filesystem::path file(const std::string& name, const std::string& bytes)
    {
        const auto path = dataFolder() / name;
        // Binary mode keeps bytes such as \x00 and \xff unchanged. The temporary stream closes at
        // the end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    NSURL url(const std::string& path) const { return *NSURL::URLWithString(server->origin() + path); }
};

// Maps no error to 0, so the case tables below can use 0 for success.
int64_t codeOf(const std::optional<NSError>& error) { return error ? error->code : 0; }

// Both submit calls send the same two-part form; only the invalid-session header tells them apart.
TEST_F(BBXSettingsClientUploadTest, AReportGoesAsItsIdentifierAndItsFile)
{
    server->on("POST", "/reports", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{202, "", "text/plain", {{"X-Request-Id", "r-1"}}}; });
    // The length 6 is given explicitly because the literal holds a NUL, and constructing from the
    // bare pointer would stop at that byte.
    const auto session = file("5f1e2d3c.bbx", std::string("\x0a\x02hi\x00\xff", 6));
    EXPECT_EQ(await([&](auto done) { client->submitBBXFileAtPath(session, url("/reports"), done); }), std::nullopt);
    EXPECT_EQ(await([&](auto done) { client->submitInvalidRecordAtPath(session, url("/reports"), done); }), std::nullopt);

    const auto requests = server->requests();
    // One request per call, with no retries.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("X-BLACKBOX-API-KEY"), delegate->apiKey);
        EXPECT_EQ(request.header("Accept"), "application/x-plist");
        ASSERT_EQ(request.parts.size(), 2u);
        // The file part comes first and the identifier second. The identifier is the file name
        // without its extension: "5f1e2d3c.bbx" gives "5f1e2d3c".
        EXPECT_EQ(request.parts[0].name, "report[file]");
        EXPECT_EQ(request.parts[0].filename, "5f1e2d3c.bbx");
        EXPECT_EQ(request.parts[0].contentType, "application/octet-stream");
        EXPECT_EQ(request.parts[0].content, std::string("\x0a\x02hi\x00\xff", 6));
        EXPECT_EQ(request.parts[1].name, "report[identifier]");
        EXPECT_EQ(request.parts[1].content, "5f1e2d3c");
    }
    // Only the invalid-record call sets the header, to "1".
    EXPECT_EQ(requests[0].header("X-BLACKBOX-INVALID-SESSION"), "");
    EXPECT_EQ(requests[1].header("X-BLACKBOX-INVALID-SESSION"), "1");
}

// Status mapping: 200 and 201 succeed, 403 and 404 become Rejected, and 500 and a 304 that is not
// followed become Unsuccessful, always in the client's error domain.
TEST_F(BBXSettingsClientUploadTest, AnswersBecomeTheUploadsResult)
{
    struct Case {
        const char* name;
        int status;
        int64_t code;
    };
    const Case cases[] = {{"accepted", 200, 0}, {"created", 201, 0}, {"not found", 404, BBXClientErrorRejected},
                          {"forbidden", 403, BBXClientErrorRejected}, {"server error", 500, BBXClientErrorUnsuccessful},
                          {"a redirect not followed", 304, BBXClientErrorUnsuccessful}};
    const auto session = file("a.bbx", "x");
    for (const Case& c : cases) {
        // Each iteration replaces the handler. Capturing c by reference is valid because cases
        // outlives the loop.
        server->on("POST", "/reports", [&c](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{c.status, "", "text/plain", {}}; });
        const std::optional<NSError> error = await([&](auto done) { client->submitBBXFileAtPath(session, url("/reports"), done); });
        EXPECT_EQ(codeOf(error), c.code) << "case " << c.name;
        if (error) {
            EXPECT_EQ(error->domain, BBXClientErrorDomain) << "case " << c.name;
        }
    }
    // The request count is taken here so the next two failures can be shown to stop before
    // anything is sent.
    const size_t before = server->requests().size();
    // A missing URL gives NoURL, and a file that does not exist gives UnreadableFile.
    EXPECT_EQ(codeOf(await([&](auto done) { client->submitBBXFileAtPath(session, std::nullopt, done); })), BBXClientErrorNoURL);
    EXPECT_EQ(codeOf(await([&](auto done) { client->submitBBXFileAtPath(dataFolder() / "missing.bbx", url("/reports"), done); })),
              BBXClientErrorUnreadableFile);
    EXPECT_EQ(server->requests().size(), before) << "nothing was sent";

    RefusingPort refusing;
    // With nothing accepting connections on that port, the transport's own error reaches the
    // completion without being mapped into the client's domain.
    const std::optional<NSError> refused = await(
        [&](auto done) { client->submitBBXFileAtPath(session, *NSURL::URLWithString("https://127.0.0.1:" + std::to_string(refusing.port())), done); });
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->domain, BBXClientErrorDomain) << "a transport error passes through";
}

// Checks the configure form's exact field order, its method, and how it changes when an icon is
// present.
TEST_F(BBXSettingsClientUploadTest, ConfiguringSendsTheApplicationsFieldsInOrder)
{
    // One kit entry gives exactly one app[build][libraries][...] field, named by the entry's key.
    client->setSDKKitVersions(Value::Dictionary{{"com.blackbox.sdk.ios", Value("2.2.5")}});
    const std::vector<std::string> expected = {"app[identifier]",
                                               "app[instance_identifier]",
                                               "app[name]",
                                               "app[build_version]",
                                               "app[display_version]",
                                               "app[source]",
                                               "app[minimum_sdk_version]",
                                               "app[built_sdk_version]",
                                               "app[build][libraries][com.blackbox.sdk.ios]",
                                               "app[slices][][arch]",
                                               "app[slices][][uuid]",
                                               "app[slices][][arch]",
                                               "app[slices][][uuid]"};
    // true builds a POST and false builds a PUT, as the checks just below show.
    auto request = client->configureRequest(true);
    std::vector<std::string> fields;
    for (const Value& record : request->formFields()) fields.push_back(record.get("field")->stringValue());
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(request->method(), "POST");
    EXPECT_EQ(client->configureRequest(false)->method(), "PUT");

    // With the slices cleared, the icon's five fields end the form; only the last five fields are
    // compared.
    delegate->slices.reset();
    // A width of 180.7 is sent as "180", as checked further down, so the fraction is dropped.
    delegate->iconAnswer = BBXAppIconDescription{"ab12", true, 180.7, 180, Value::Data{0x89, 'P', 'N', 'G'}};
    std::vector<std::string> withIcon;
    const auto iconRequest = client->configureRequest(true);
    for (const Value& record : iconRequest->formFields()) withIcon.push_back(record.get("field")->stringValue());
    EXPECT_EQ(std::vector<std::string>(withIcon.end() - 5, withIcon.end()),
              (std::vector<std::string>{"app[icon][hash]", "app[icon][prerendered]", "app[icon][width]", "app[icon][height]", "app[icon][data]"}));

    server->on("PUT", "/app", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "", "text/plain", {}}; });
    // false here means the PUT form, which matches the handler registered on /app.
    EXPECT_EQ(await([&](auto done) { client->configureApplicationUsingURL(url("/app"), false, done); }), std::nullopt);
    const auto sent = server->requests().back();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.header("X-BLACKBOX-API-KEY"), delegate->apiKey);
    // The parts are indexed by name because their order was already checked above.
    std::map<std::string, TestHTTPSServer::Request::Part> parts;
    for (const auto& part : sent.parts) parts[part.name] = part;
    EXPECT_EQ(parts["app[identifier]"].content, "com.trevanolix.Trevanolix");
    EXPECT_EQ(parts["app[source]"].content, "3");
    EXPECT_EQ(parts["app[minimum_sdk_version]"].content, "7.0.0");
    EXPECT_EQ(parts["app[icon][width]"].content, "180");
    EXPECT_EQ(parts["app[icon][prerendered]"].content, "true");
    EXPECT_EQ(parts["app[icon][data]"].filename, "icon.png");
    EXPECT_EQ(parts["app[icon][data]"].contentType, "image/png");

    // No handler is registered for /missing, and the client reports ConfigureFailed for that
    // answer.
    EXPECT_EQ(codeOf(await([&](auto done) { client->configureApplicationUsingURL(url("/missing"), true, done); })), BBXClientErrorConfigureFailed);
    EXPECT_EQ(codeOf(await([&](auto done) { client->configureApplicationUsingURL(std::nullopt, true, done); })), BBXClientErrorNoURL);
}

// Checks that event-log files travel together in one multipart request, one part per file.
TEST_F(BBXSettingsClientUploadTest, EventLogFilesGoOnePartEachNamedByTheirFile)
{
    server->on("POST", "/events", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "", "text/plain", {}}; });
    const auto first = file("a.zip", "first");
    const auto second = file("b.zip", "second");
    // Both files go in a single request. Each part takes its file's name as both its field name
    // and its filename.
    EXPECT_EQ(await([&](auto done) { client->submitEventLogFilesAtPaths({first, second}, url("/events"), done); }), std::nullopt);
    ASSERT_EQ(server->requests().size(), 1u);
    const auto request = server->requests()[0];
    EXPECT_EQ(request.header("X-BLACKBOX-API-KEY"), delegate->apiKey);
    ASSERT_EQ(request.parts.size(), 2u);
    EXPECT_EQ(request.parts[0].name, "a.zip");
    EXPECT_EQ(request.parts[0].filename, "a.zip");
    EXPECT_EQ(request.parts[0].contentType, "application/vnd.blackbox.ios.events");
    EXPECT_EQ(request.parts[1].content, "second");

    // An empty list completes without error.
    EXPECT_EQ(await([&](auto done) { client->submitEventLogFilesAtPaths({}, url("/events"), done); }), std::nullopt);
    // One unreadable file fails the whole batch before sending, even though the other file is
    // readable.
    EXPECT_EQ(codeOf(await([&](auto done) { client->submitEventLogFilesAtPaths({first, dataFolder() / "gone.zip"}, url("/events"), done); })),
              BBXClientErrorUnreadableFile);
    EXPECT_EQ(codeOf(await([&](auto done) { client->submitEventLogFilesAtPaths({first}, std::nullopt, done); })), BBXClientErrorNoURL);
    // The request count is still 1, so none of the last three calls reached the server.
    EXPECT_EQ(server->requests().size(), 1u) << "an empty list and an unreadable file send nothing";
}

}  // namespace
