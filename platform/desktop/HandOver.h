#pragma once
// The hand-over between two starts of the program on one data folder. The first start becomes the one
// program of the folder (a lock file it holds while it runs) and listens on a socket in the folder; a
// later start hands it what it was started for (a URL to open, or just "come to the front") and ends,
// so that two processes never write the same data.
//
// The socket lies in the owner-only data folder, is itself owner-only, and the listener checks the
// peer's user id (SO_PEERCRED) before reading. A message is at most kMaxMessage bytes: a line
// "activate" or "open-url URL", the URL a single printable ASCII word with a scheme, followed by a line
// "env NAME=VALUE" for each of kDisplayVariables the sender has (what a window needs of the starter's
// environment to open on the starter's display). It is data: the URL is handed to the application as a
// URL and never to a shell, the values only ever become those variables. Anything else is refused with
// a line in the log and an answer "refused: why" to the sender; the running program goes on unharmed.
//
// HandOverServer's thread accepts at once whatever the main thread is doing and hands each accepted
// message to `receive` on that thread; the caller posts it to its run loop.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace HandOverMessage {

inline constexpr size_t kMaxMessage = 4096;
// The variables a window opens with: the display servers and the X server's credentials.
inline constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"};

struct Message {
    enum class Kind { Activate, OpenURL };
    Kind kind = Kind::Activate;
    std::string url;   // OpenURL
    // The sender's values of kDisplayVariables, those it has (set and not empty).
    std::map<std::string, std::string> display;

    // Whether it names a display server a window can open on.
    bool carriesDisplay() const { return display.count("DISPLAY") > 0 || display.count("WAYLAND_DISPLAY") > 0; }
};

// Reads one message (a trailing line end allowed); empty with the reason in `why` when it is not one.
std::optional<Message> parse(std::string_view bytes, std::string& why);
std::string encode(const Message& message);
// This process's values of kDisplayVariables, for a message.
std::map<std::string, std::string> displayOfThisProcess();

}  // namespace HandOverMessage

class HandOverServer {
public:
    using Receive = std::function<void(const HandOverMessage::Message&)>;
    // Why the program cannot take a message it understood (it cannot do what the start asks); empty:
    // it takes it. Called on the server's thread before the answer.
    using Decline = std::function<std::string(const HandOverMessage::Message&)>;
    enum class Outcome { Listening, AnotherRuns, Failed };

    // Becomes the one program of `folder` and listens there. AnotherRuns when another program holds the
    // folder (then hand it over with handOver()); Failed, with the reason in `why`, when the socket
    // cannot be made (the program runs on without hand-overs). `server` is set when Listening. A message
    // `decline` gives a reason for is answered "refused: reason" and not received.
    static Outcome start(const std::filesystem::path& folder, Receive receive, std::unique_ptr<HandOverServer>& server,
                         std::string& why, Decline decline = nullptr);
    // Stops listening, removes the socket and lets the folder go.
    ~HandOverServer();
    HandOverServer(const HandOverServer&) = delete;
    HandOverServer& operator=(const HandOverServer&) = delete;

    // Hands `message` to the program running on `folder`. True when it took it; the answer, or why it
    // could not be delivered, in `answer`.
    static bool handOver(const std::filesystem::path& folder, const HandOverMessage::Message& message, std::string& answer);
    // Sends raw bytes and answers the reply (empty when none came): for tests of what the listener refuses.
    static std::string sendRaw(const std::filesystem::path& folder, std::string_view bytes);

    static std::filesystem::path socketPath(const std::filesystem::path& folder);

private:
    HandOverServer() = default;
    void serve();
    void answer(int connection);

    Receive receive_;
    Decline decline_;
    std::filesystem::path socketPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};
