/*
 * Every HTTP method is routed to Impl::serve, which logs the request, may block it on one mutex
 * and condition variable, then runs the handler found by exact (method, path) outside the lock and
 * writes its reply whole, trickled or cut short. A path under holdReplies waits until shutdown; a
 * gated path takes a ticket and waits until the released count passes it. The constructor writes
 * the certificate, binds and starts the accept thread; the destructor sets stopping and wakes the
 * waiters before it stops the server.
 */
#include "tests/support/TestHTTPSServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace {

// ASCII comparison without case, for header names: "content-type" matches "Content-Type".
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The context names the certificate as both issuer and subject, as a self-signed one needs (the
// "hash" key identifier is taken from the subject's public key).
void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) throw std::runtime_error("cannot make a certificate extension");
    // -1 appends at the end; the certificate keeps its own copy, so the extension is freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

// The multimap orders keys with case, so of "Foo" and "foo" the one that sorts first wins.
std::string TestHTTPSServer::Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return {};
}

struct TestHTTPSServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> handlers;
    std::set<std::string> heldPaths;
    // Paths whose requests wait for releaseHeldReply: tickets handed out and tickets let go.
    struct Gate {
        bool holding = true;
        uint64_t issued = 0;
        uint64_t released = 0;
    };
    std::map<std::string, Gate> gates;
    std::vector<Request> requests;

    void serve(const httplib::Request& in, httplib::Response& out)
    {
        Request request;
        request.method = in.method;
        request.path = in.path;
        // A repeated query key keeps its last value here; the raw query stays in `query`.
        for (const auto& [key, value] : in.params) request.params[key] = value;
        for (const auto& [key, value] : in.headers) request.headers.emplace(key, value);
        request.body = in.body;
        for (const auto& [name, file] : in.files) request.parts.push_back({file.name, file.filename, file.content_type, file.content});
        // Everything after the first '?' of the raw target, still encoded.
        if (size_t mark = in.target.find('?'); mark != std::string::npos) request.query = in.target.substr(mark + 1);

        Handler handler;
        {
            std::unique_lock lock(mutex);
            // Logged before any hold, so requests() lists waiting requests too.
            requests.push_back(request);
            // A path in heldPaths is checked before its gate and never reaches its handler.
            if (heldPaths.contains(request.path)) {
                // The client's timeout does the waiting; the reply goes out (to nobody) at shutdown.
                released.wait(lock, [this] { return stopping; });
                out.status = 503;
                return;
            }
            if (auto gate = gates.find(request.path); gate != gates.end() && gate->second.holding) {
                // Tickets are handed out under the lock, so their order is the order in which
                // requests took it.
                const uint64_t ticket = gate->second.issued++;
                // All paths share one condition variable, so every wake-up re-checks this
                // request's own ticket; stopping wins even if its ticket was released.
                released.wait(lock, [&] { return stopping || ticket < gates[request.path].released; });
                if (stopping) {
                    out.status = 503;
                    return;
                }
            }
            // The handler is copied out so that it runs unlocked and may block or call on()
            // without stalling other requests.
            auto it = handlers.find({request.method, request.path});
            if (it != handlers.end()) handler = it->second;
        }
        if (!handler) {
            out.status = 404;
            out.set_content("no handler", "text/plain");
            return;
        }
        Reply reply = handler(request);
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        // A Range header overrides pieces and cutAfter; pieces in turn come before cutAfter.
        if (!in.get_header_value("Range").empty()) {
            // The handler alone says whether it honours a range: the body goes out as it gave it.
            whole(out, std::move(reply));
        } else if (!reply.pieces.empty()) {
            trickle(out, std::move(reply));
        } else if (reply.cutAfter) {
            cut(out, std::move(reply));
        } else {
            out.set_content(reply.body, reply.contentType.c_str());
        }
    }

    // The head declares the summed length; the body is ignored. Each call gets the bytes sent so
    // far and writes the rest of the piece holding that offset, calling beforePiece only at a
    // piece's start. For "ab" and "cde": offset 0 calls beforePiece(0) and writes "ab", offset 2
    // calls beforePiece(1) and writes "cde". An empty piece never holds an offset, so its
    // beforePiece never runs.
    static void trickle(httplib::Response& out, Reply reply)
    {
        size_t length = 0;
        for (const auto& piece : reply.pieces) length += piece.size();
        // Shared so the reply outlives serve(), since the provider runs after it returns.
        auto shared = std::make_shared<Reply>(std::move(reply));
        out.set_content_provider(length, shared->contentType.c_str(), [shared](size_t offset, size_t, httplib::DataSink& sink) {
            size_t start = 0;
            for (size_t index = 0; index < shared->pieces.size(); ++index) {
                const std::string& piece = shared->pieces[index];
                if (offset < start + piece.size()) {
                    if (offset == start && shared->beforePiece) shared->beforePiece(index);
                    const size_t skip = offset - start;
                    return sink.write(piece.data() + skip, piece.size() - skip);
                }
                start += piece.size();
            }
            return false;
        });
    }

    // Sends body followed by every piece in chunks, with no declared length and no beforePiece
    // calls; an empty result ends at the first call.
    static void whole(httplib::Response& out, Reply reply)
    {
        auto body = std::make_shared<std::string>(reply.body);
        for (const auto& piece : reply.pieces) *body += piece;
        out.set_chunked_content_provider(reply.contentType.c_str(), [body](size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) sink.write(body->data() + offset, body->size() - offset);
            else sink.done();
            return true;
        });
    }

    // Declares the whole body length but writes at most cutAfter bytes: with a 10-byte body and
    // cutAfter 4, the first call writes 4 bytes and returns false. cutAfter 0 writes nothing.
    static void cut(httplib::Response& out, Reply reply)
    {
        auto shared = std::make_shared<Reply>(std::move(reply));
        out.set_content_provider(shared->body.size(), shared->contentType.c_str(),
                                 [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t end = std::min(*shared->cutAfter, shared->body.size());
                                     if (offset < end) sink.write(shared->body.data() + offset, end - offset);
                                     return false;   // the rest never comes: the connection closes
                                 });
    }
};

TestHTTPSServer::TestHTTPSServer(const std::filesystem::path& folder) : impl_(std::make_unique<Impl>())
{
    certificateFile_ = folder / "server-cert.pem";
    std::filesystem::path keyFile = folder / "server-key.pem";
    // The folder must exist before the PEM files are written into it.
    std::filesystem::create_directories(folder);
    makeSelfSignedCertificate(certificateFile_, keyFile);

    impl_->server = std::make_unique<httplib::SSLServer>(certificateFile_.c_str(), keyFile.c_str());
    if (!impl_->server->is_valid()) throw std::runtime_error("the test HTTPS server cannot use its certificate");
    // Enough workers for many replies held at once besides the ones that go on.
    impl_->server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // A raw pointer is enough: the destructor joins the accept thread before impl_ goes.
    auto serve = [impl = impl_.get()](const httplib::Request& in, httplib::Response& out) { impl->serve(in, out); };
    // Each ".*" route sends every path to serve(), which does the exact matching itself.
    impl_->server->Get(".*", serve);
    impl_->server->Post(".*", serve);
    impl_->server->Put(".*", serve);
    impl_->server->Delete(".*", serve);
    impl_->server->Patch(".*", serve);
    impl_->server->Options(".*", serve);
    // Listening starts with the bind: connections wait in the backlog until the accept loop runs.
    port_ = impl_->server->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test HTTPS server cannot bind");
    // Port 0 was not returned above, so the thread accepts on the bound loopback port.
    impl_->thread = std::thread([server = impl_->server.get()] { server->listen_after_bind(); });
    // stop() only ends a loop that has begun; the loop begins within moments of the thread's start.
    while (!impl_->server->is_running()) std::this_thread::yield();
}

TestHTTPSServer::~TestHTTPSServer()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->released.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void TestHTTPSServer::on(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(impl_->mutex);
    // Replaces any handler for the same pair; later requests use the new one.
    impl_->handlers[{method, path}] = std::move(handler);
}

void TestHTTPSServer::holdReplies(const std::string& path)
{
    std::lock_guard lock(impl_->mutex);
    impl_->heldPaths.insert(path);
}

// Creates a gate with zero counters, or reopens one kept after stopHoldingReplies, whose released
// equals issued, so only new tickets wait.
void TestHTTPSServer::holdRepliesUntilReleased(const std::string& path)
{
    std::lock_guard lock(impl_->mutex);
    impl_->gates[path].holding = true;
}

bool TestHTTPSServer::releaseHeldReply(const std::string& path)
{
    {
        std::lock_guard lock(impl_->mutex);
        auto gate = impl_->gates.find(path);
        // Nothing to let go when every issued ticket is already released.
        if (gate == impl_->gates.end() || gate->second.released >= gate->second.issued) return false;
        ++gate->second.released;
    }
    // Notified after the lock is dropped so woken waiters can take it at once.
    impl_->released.notify_all();
    return true;
}

size_t TestHTTPSServer::heldReplyCount(const std::string& path) const
{
    std::lock_guard lock(impl_->mutex);
    auto gate = impl_->gates.find(path);
    // Tickets issued but not released; it drops as soon as a release is counted, before that
    // request's reply has gone out.
    return gate == impl_->gates.end() ? 0 : size_t(gate->second.issued - gate->second.released);
}

void TestHTTPSServer::stopHoldingReplies(const std::string& path)
{
    {
        std::lock_guard lock(impl_->mutex);
        // Creates the gate when absent; released = issued frees every current waiter, and holding
        // = false stops issuing tickets.
        auto& gate = impl_->gates[path];
        gate.holding = false;
        gate.released = gate.issued;
    }
    impl_->released.notify_all();
}

std::string TestHTTPSServer::origin() const
{
    return "https://" + hostAndPort();
}

std::string TestHTTPSServer::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<TestHTTPSServer::Request> TestHTTPSServer::requests() const
{
    std::lock_guard lock(impl_->mutex);
    // A copy taken under the lock, so it stays valid while requests keep arriving.
    return impl_->requests;
}

void TestHTTPSServer::makeSelfSignedCertificate(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate) throw std::runtime_error("cannot make a key or a certificate");
    // Version field 2 is X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    // A process-wide counter, so each server made in one run gets its own serial.
    static std::atomic<long> serial{1};
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Valid from 86400 s before now to 86400 s after.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject: the certificate signs itself.
    X509_set_issuer_name(certificate, name);
    // CA:TRUE with keyCertSign lets the certificate act as its own trust anchor.
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Both names the tests connect by must appear here for host name checks to pass.
    addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(certificate, NID_subject_key_identifier, "hash");
    if (X509_sign(certificate, key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the certificate");

    FILE* out = std::fopen(certificateFile.c_str(), "w");
    if (!out) throw std::runtime_error("cannot write the certificate");
    PEM_write_X509(out, certificate);
    std::fclose(out);
    out = std::fopen(keyFile.c_str(), "w");
    if (!out) throw std::runtime_error("cannot write the key");
    // Written without a cipher or passphrase, so the server loads it directly.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(certificate);
    EVP_PKEY_free(key);
}
