#pragma once
// A small HTTPS server on 127.0.0.1 for the tests of URL loading and of the components that talk to
// outside services. It makes a self-signed certificate for 127.0.0.1 and "localhost" at start; clients
// trust it by taking certificateFile() as their trust anchor.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TestHTTPSServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string query;   // as received, without "?"
        std::map<std::string, std::string> params;   // the query, decoded
        std::multimap<std::string, std::string> headers;   // names as received
        std::string body;   // empty for a multipart/form-data body: see parts
        // A multipart/form-data body as cpp-httplib's own parser reads it, ordered by field name (the
        // order of parts with one name is kept).
        struct Part {
            std::string name;
            std::string filename;
            std::string contentType;
            std::string content;
        };
        std::vector<Part> parts;

        // The first value of a header field, compared without case; empty when absent.
        std::string header(const std::string& name) const;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers = {};
        // A body trickled in pieces (used instead of `body` when not empty): the head declares the whole
        // length, and each piece is written once `beforePiece(index)` returns (a gate the test opens; it
        // runs on the server's thread and may wait).
        std::vector<std::string> pieces = {};
        std::function<void(size_t index)> beforePiece = {};
        // Sends the head (declaring the whole body) and this many bytes of the body, then drops the
        // connection.
        std::optional<size_t> cutAfter = {};
    };
    using Handler = std::function<Reply(const Request&)>;

    // Writes "server-cert.pem" and "server-key.pem" into `folder` and starts listening.
    explicit TestHTTPSServer(const std::filesystem::path& folder);
    // Lets held replies go, then stops.
    ~TestHTTPSServer();
    TestHTTPSServer(const TestHTTPSServer&) = delete;
    TestHTTPSServer& operator=(const TestHTTPSServer&) = delete;

    // Answers `method` requests for `path` (exact match); other requests get 404. A request for a range
    // ("Range" header) gets the handler's reply as it stands (sent in chunks): the handler says whether
    // it honours the range.
    void on(const std::string& method, const std::string& path, Handler handler);
    // Requests for `path` get no reply until the server stops, so clients run into their timeout.
    void holdReplies(const std::string& path);
    // Requests for `path` wait, in the order they arrived, until releaseHeldReply lets the oldest go on to
    // its handler's reply (or until the server stops: 503). stopHoldingReplies lets every waiting one go
    // and holds no more.
    void holdRepliesUntilReleased(const std::string& path);
    // False when no request of the path waits.
    bool releaseHeldReply(const std::string& path);
    size_t heldReplyCount(const std::string& path) const;
    void stopHoldingReplies(const std::string& path);

    int port() const { return port_; }
    // "https://127.0.0.1:<port>"
    std::string origin() const;
    // "127.0.0.1:<port>"
    std::string hostAndPort() const;
    const std::filesystem::path& certificateFile() const { return certificateFile_; }
    std::vector<Request> requests() const;

    // A self-signed certificate (valid from a day ago for a day) for 127.0.0.1 and "localhost", with its
    // private key, as PEM files.
    static void makeSelfSignedCertificate(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::filesystem::path certificateFile_;
};
