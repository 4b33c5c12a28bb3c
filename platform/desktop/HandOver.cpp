/*
 * Keeps a data folder to one running program and lets a later start pass its request to that
 * program. HandOverServer::start takes an exclusive flock on a lock file, then listens on a Unix
 * socket in the same folder from a thread of its own. serve waits on that socket and a stop pipe,
 * and answer checks the peer's user, reads one message, parses it, asks decline_ and then
 * receive_, and replies "ok" or "refused: ...". A later start calls handOver, which encodes a
 * message, sends it through sendRaw and waits for that reply. A message is text lines: "activate"
 * or "open-url URL", then "env NAME=VALUE" lines.
 */
#include "platform/desktop/HandOver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace fs = std::filesystem;

namespace {

// Both files live in the data folder. The destructor removes the socket; the lock file stays
// between runs and is only ever locked.
constexpr const char* kSocketName = "trevanolix.sock";
constexpr const char* kLockName = "trevanolix.lock";
constexpr const char* kActivate = "activate";
// The trailing space separates the keyword from the URL; kEnv's space likewise separates it from
// NAME=VALUE.
constexpr const char* kOpenURL = "open-url ";
constexpr const char* kEnv = "env ";
// How long a peer may take to send its message, and a sender to wait for the answer.
constexpr int kIOTimeoutSeconds = 2;

bool socketAddress(const fs::path& path, sockaddr_un& address, std::string& why)
{
    // sun_path must hold the path and its terminating zero, so a path of sizeof sun_path bytes or
    // more is refused rather than cut short.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) {
        why = "the data folder's path is too long for a socket (" + text + ")";
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void setTimeouts(int fd)
{
    // Both directions wait at most two seconds. A peer that connects and never sends, or a server
    // that never replies, makes recv or send fail after that.
    timeval t{kIOTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A short send
        // loops on the rest, and any other error or zero stops without reporting.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

// Reads until the peer ends its side, at most `limit` + 1 bytes (to tell an over-long message).
std::string readAll(int fd, size_t limit)
{
    std::string bytes;
    char buffer[1024];
    // A timeout, an error or the peer's shutdown ends the read with what came so far. The loop
    // stops once more than limit bytes are held.
    while (bytes.size() <= limit) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

bool validScheme(std::string_view url)
{
    // The scheme must be a letter followed by letters, digits, '+', '-' or '.', and something must
    // follow the colon. "mailto:" alone and ":x" are refused.
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return colon + 1 < url.size();
}

}  // namespace

namespace HandOverMessage {

namespace {

bool isDisplayVariable(std::string_view name)
{
    // kDisplayVariables is the whole list of accepted names, and displayOfThisProcess reads the
    // same list.
    for (const char* known : kDisplayVariables) {
        if (name == known) return true;
    }
    return false;
}

// The first line: what the start asks for.
std::optional<Message> parseRequest(std::string_view line, std::string& why)
{
    // "activate" must be the whole line; any other first line must begin with "open-url ".
    if (line == kActivate) return Message{};
    if (line.substr(0, std::strlen(kOpenURL)) != kOpenURL) {
        why = "not a message of this program";
        return std::nullopt;
    }
    const std::string_view url = line.substr(std::strlen(kOpenURL));
    for (unsigned char c : url) {
        // Bytes from 0x7f up are refused as well, so the URL is printable ASCII without spaces.
        if (c <= 0x20 || c >= 0x7f) {
            why = "the URL holds a blank, a control character or a byte outside ASCII";
            return std::nullopt;
        }
    }
    if (!validScheme(url)) {
        why = "not a URL";
        return std::nullopt;
    }
    return Message{Message::Kind::OpenURL, std::string(url), {}};
}

// A later line: "env NAME=VALUE", one of the display's variables, each at most once.
bool parseVariable(std::string_view line, Message& message, std::string& why)
{
    const size_t equals = line.find('=');
    // The name is whatever lies between "env " and the first '=', so a value may itself hold '='.
    // "env DISPLAY=:0" gives DISPLAY and ":0".
    if (line.substr(0, std::strlen(kEnv)) != kEnv || equals == std::string_view::npos) {
        why = "not a message of this program";
        return false;
    }
    const std::string name(line.substr(std::strlen(kEnv), equals - std::strlen(kEnv)));
    const std::string_view value = line.substr(equals + 1);
    if (!isDisplayVariable(name)) {
        why = "the variable " + name + " is not one a window needs";
        return false;
    }
    // A repeated name is refused instead of overwritten, so the message holds one value per
    // variable.
    if (value.empty() || message.display.count(name)) {
        why = "the variable " + name + " is empty or given twice";
        return false;
    }
    for (unsigned char c : value) {
        // Unlike in the URL, spaces and bytes above 0x7f are allowed in a value; only control
        // bytes and DEL are not.
        if (c < 0x20 || c == 0x7f) {
            why = "the variable " + name + " holds a control character";
            return false;
        }
    }
    message.display.emplace(name, std::string(value));
    return true;
}

}  // namespace

std::optional<Message> parse(std::string_view bytes, std::string& why)
{
    // The size is checked first, on the raw bytes, so whatever readAll read past the limit fails
    // here.
    if (bytes.size() > kMaxMessage) {
        why = "the message is longer than " + std::to_string(kMaxMessage) + " bytes";
        return std::nullopt;
    }
    // One trailing newline, as encode writes, is dropped so it does not become an empty last line.
    // With "activate\n\n", a second empty line remains and fails parseVariable.
    if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
    const std::vector<std::string> lines = NSString::componentsSeparatedByString(bytes, "\n");
    // The first line decides the kind; every later line must be a variable.
    auto message = parseRequest(lines.front(), why);
    if (!message) return std::nullopt;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (!parseVariable(lines[i], *message, why)) return std::nullopt;
    }
    return message;
}

std::string encode(const Message& message)
{
    // Every line ends in a newline, and the variables come out in the map's sorted order, which
    // parse reads back unchanged.
    std::string bytes = message.kind == Message::Kind::Activate ? std::string(kActivate) + "\n" : kOpenURL + message.url + "\n";
    for (const auto& [name, value] : message.display) bytes += kEnv + name + "=" + value + "\n";
    return bytes;
}

std::map<std::string, std::string> displayOfThisProcess()
{
    std::map<std::string, std::string> display;
    // Empty variables are left out, matching parse's refusal of empty values.
    for (const char* name : kDisplayVariables) {
        const char* value = std::getenv(name);
        if (value && *value) display.emplace(name, value);
    }
    return display;
}

}  // namespace HandOverMessage

fs::path HandOverServer::socketPath(const fs::path& folder) { return folder / kSocketName; }

HandOverServer::Outcome HandOverServer::start(const fs::path& folder, Receive receive, std::unique_ptr<HandOverServer>& server,
                                              std::string& why, Decline decline)
{
    // On every failure below, s is destroyed with whatever it opened, and its destructor closes
    // the lock file, which releases the lock. server is set only on success.
    std::unique_ptr<HandOverServer> s(new HandOverServer());
    s->receive_ = std::move(receive);
    s->decline_ = std::move(decline);
    s->socketPath_ = socketPath(folder);
    // Mode 0600 keeps the file the user's own. O_CLOEXEC keeps the descriptor, and with it the
    // lock, out of programs this process executes.
    s->lockFd_ = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (s->lockFd_ < 0) {
        why = "cannot open the lock file in " + folder.string() + ": " + std::strerror(errno);
        return Outcome::Failed;
    }
    // EWOULDBLOCK means another process holds the lock, and that is the only case reported as
    // AnotherRuns. The lock stays held through lockFd_ until the server is destroyed.
    if (flock(s->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Outcome::AnotherRuns;
        why = std::string("cannot lock the data folder: ") + std::strerror(errno);
        return Outcome::Failed;
    }
    sockaddr_un address;
    // The lock is held at this point, so the unlink below cannot remove the socket of a running
    // program.
    if (!socketAddress(s->socketPath_, address, why)) return Outcome::Failed;
    // A socket left by a program that ended without removing it.
    ::unlink(s->socketPath_.c_str());
    s->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // chmod 0600 limits connecting to the owner, and answer still checks the peer's uid. whatever
    // step fails leaves its errno for the message.
    if (s->listenFd_ < 0 || ::bind(s->listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(s->socketPath_.c_str(), 0600) != 0 || ::listen(s->listenFd_, 8) != 0 || pipe2(s->stopPipe_, O_CLOEXEC) != 0) {
        why = "cannot listen on " + s->socketPath_.string() + ": " + std::strerror(errno);
        return Outcome::Failed;
    }
    // The thread gets the raw pointer. The destructor joins the thread before any member goes, so
    // the pointer stays valid for every use.
    HandOverServer* raw = s.get();
    s->thread_ = std::thread([raw] { raw->serve(); });
    server = std::move(s);
    return Outcome::Listening;
}

HandOverServer::~HandOverServer()
{
    // A byte on the stop pipe wakes poll in serve, which then returns. Joining first means no
    // connection is still being answered while the descriptors close.
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    for (int fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
    }
    if (lockFd_ >= 0) ::close(lockFd_);   // lets the lock go
}

void HandOverServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // poll waits without a timeout. An interrupted poll retries; any other poll error ends the
        // thread.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request wins over a pending connection.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        // Connections are answered one at a time on this thread, and each is bounded by the
        // two-second timeouts.
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void HandOverServer::answer(int connection)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    // The peer's uid from SO_PEERCRED must equal this process's effective uid. A failed query is
    // refused too, and the log then shows the zeroed struct's uid 0.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        NSLog("Hand-over: refused a connection of another user (uid %d)", int(peer.uid));
        writeAll(connection, "refused: another user\n");
        return;
    }
    // Timeouts are set only after the uid check, which reads nothing from the peer.
    setTimeouts(connection);
    const std::string bytes = readAll(connection, HandOverMessage::kMaxMessage);
    std::string why;
    const auto message = HandOverMessage::parse(bytes, why);
    if (!message) {
        NSLog("Hand-over: refused a message: %@", why);
        writeAll(connection, "refused: " + why + "\n");
        return;
    }
    // decline_ returns a reason to refuse. An empty string, or no decline_ at all, accepts the
    // message.
    if (const std::string reason = decline_ ? decline_(*message) : std::string(); !reason.empty()) {
        NSLog("Hand-over: declined a later start: %@", reason);
        writeAll(connection, "refused: " + reason + "\n");
        return;
    }
    // The reply goes out before receive_ runs, so the later start is not held while the message is
    // handled.
    writeAll(connection, "ok\n");
    if (receive_) receive_(*message);
}

std::string HandOverServer::sendRaw(const fs::path& folder, std::string_view bytes)
{
    sockaddr_un address;
    std::string why;
    // Every failure returns an empty reply, which handOver treats as no answer and retries.
    if (!socketAddress(socketPath(folder), address, why)) return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string reply;
    // After sending, the write side is shut down so that the server's readAll sees the end of the
    // message. The reply is read until the server closes the connection or the timeout passes.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        setTimeouts(fd);
        writeAll(fd, bytes);
        ::shutdown(fd, SHUT_WR);
        reply = readAll(fd, 1024);
    }
    ::close(fd);
    return reply;
}

bool HandOverServer::handOver(const fs::path& folder, const HandOverMessage::Message& message, std::string& answer)
{
    // The running program may be between taking the lock and listening: a few tries.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Twenty tries 100 ms apart give the running program about two seconds to start listening.
        // Any non-empty reply ends the tries.
        answer = sendRaw(folder, HandOverMessage::encode(message));
        if (!answer.empty()) break;
        ::usleep(100 * 1000);
    }
    // Only the exact reply "ok" counts. A "refused: ..." reply is handed back in answer without
    // its newline.
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.empty()) answer = "the running program does not answer on " + socketPath(folder).string();
    return answer == "ok";
}
