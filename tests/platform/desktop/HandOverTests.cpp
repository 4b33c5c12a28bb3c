/*
 * Tests the hand-over between a later start and a running program. HandOverMessage::parse reads a
 * message: a kind line ("activate" or "open-url <url>") followed by "env NAME=value" lines.
 * HandOverMessage::encode writes one back. HandOverServer::start listens on a socket in the data
 * folder and answers each message with "ok\n" or "refused: <reason>\n". The tests start a server
 * on dataFolder(), send bytes with sendRaw or whole messages with handOver, and check what the
 * receive callback got.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/HandOver.h"
#include "tests/support/TestSupport.h"

namespace {

using HandOverTest = TrxTest;
using HandOverMessage::Message;

// Every refusal must leave a non-empty reason, and every taken message must come back unchanged
// from encode followed by parse.
TEST_F(HandOverTest, MessagesAreReadStrictly)
{
    using Display = std::map<std::string, std::string>;
    // An empty url means the case expects an activate; display is the expected set of variables
    // carried with the message.
    struct Case {
        std::string bytes;
        bool taken;
        std::string url;   // when taken as an open-url
        Display display = {};
    };
    const std::string login = "sn4871203://authorize#access_token=abc&expires_in=0&user_id=7";
    // Refusals cover an env name outside the display variables, an empty value, a repeated name, a
    // control byte, a line without "env ", a missing "=", a blank line, an unknown or repeated
    // kind, a URL with spaces, shell characters, a non-ASCII host or too many bytes, and a
    // trailing blank line. A final newline is optional.
    const Case cases[] = {
        // The starter's display comes along, a line a variable.
        {"activate\nenv DISPLAY=:0\nenv XAUTHORITY=/home/a b/.Xauthority\n", true, "",
         {{"DISPLAY", ":0"}, {"XAUTHORITY", "/home/a b/.Xauthority"}}},
        {"open-url " + login + "\nenv WAYLAND_DISPLAY=wayland-0", true, login, {{"WAYLAND_DISPLAY", "wayland-0"}}},
        {"activate\nenv LD_PRELOAD=/tmp/x.so\n", false, ""},
        {"activate\nenv DISPLAY=\n", false, ""},
        {"activate\nenv DISPLAY=:0\nenv DISPLAY=:1\n", false, ""},
        {"activate\nenv DISPLAY=:0\x1b[2J\n", false, ""},
        {"activate\nDISPLAY=:0\n", false, ""},
        {"activate\nenv DISPLAY\n", false, ""},
        {"activate\n\nenv DISPLAY=:0\n", false, ""},
        {"activate", true, ""},
        {"activate\n", true, ""},
        {"open-url " + login + "\n", true, login},
        {"open-url https://oauth.snetwork.example/authorize?a=1", true, "https://oauth.snetwork.example/authorize?a=1"},
        {"", false, ""},
        {"close", false, ""},
        {"activate\nactivate\n", false, ""},
        {"open-url ", false, ""},
        {"open-url https://a.example/a b", false, ""},
        {"open-url https://a.example/\n\n", false, ""},
        {"open-url ;rm -rf ~", false, ""},
        {"open-url $(reboot):x", false, ""},
        {"open-url x:", false, ""},
        {"open-url https://\xc3\xa4.example/", false, ""},
        {"open-url https://a.example/" + std::string(5000, 'a'), false, ""},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto message = HandOverMessage::parse(c.bytes, why);
        // The label is cut to 60 bytes so the 5000-byte case stays readable.
        EXPECT_EQ(message.has_value(), c.taken) << "case " << c.bytes.substr(0, 60);
        if (!message) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        // The kind is OpenURL exactly when the case expects a URL.
        EXPECT_EQ(message->kind == Message::Kind::OpenURL, !c.url.empty());
        EXPECT_EQ(message->url, c.url);
        EXPECT_EQ(message->display, c.display) << "case " << c.bytes.substr(0, 60);
        // What a later start writes is read back as it was.
        std::string again;
        const auto readBack = HandOverMessage::parse(HandOverMessage::encode(*message), again);
        ASSERT_TRUE(readBack) << again;
        EXPECT_EQ(readBack->url, c.url);
        EXPECT_EQ(readBack->display, c.display);
    }
}

// A message of kMaxMessage bytes, its line end counted, is taken; one byte more is refused for its
// length, whole, by the reader and by the running program, never cut to the bound and taken.
TEST_F(HandOverTest, AMessageJustPastTheLengthBoundIsRefusedForItsLength)
{
    const std::string start = "open-url https://a.example/";
    // The prefix is 27 bytes, so atBound is 27 + (kMaxMessage − 28) + 1 = kMaxMessage bytes, and
    // pastBound has one 'a' more.
    const std::string atBound = start + std::string(HandOverMessage::kMaxMessage - start.size() - 1, 'a') + "\n";
    const std::string pastBound = start + std::string(HandOverMessage::kMaxMessage - start.size(), 'a') + "\n";
    ASSERT_EQ(atBound.size(), HandOverMessage::kMaxMessage);
    // The reason must match exactly, because the server repeats it after "refused: ".
    const std::string lengthRefusal = "the message is longer than " + std::to_string(HandOverMessage::kMaxMessage) + " bytes";

    std::string why;
    EXPECT_TRUE(HandOverMessage::parse(atBound, why)) << why;
    EXPECT_FALSE(HandOverMessage::parse(pastBound, why));
    EXPECT_EQ(why, lengthRefusal);

    std::unique_ptr<HandOverServer> server;
    // The callback does nothing; only the replies matter here.
    ASSERT_EQ(HandOverServer::start(dataFolder(), [](const Message&) {}, server, why), HandOverServer::Outcome::Listening) << why;
    EXPECT_EQ(HandOverServer::sendRaw(dataFolder(), atBound), "ok\n");
    EXPECT_EQ(HandOverServer::sendRaw(dataFolder(), pastBound), "refused: " + lengthRefusal + "\n");
}

// Collects what the server delivers. The lock keeps the callback's writes and the test's reads of
// urls_ from racing.
class Received {
public:
    void add(const Message& m)
    {
        std::lock_guard lock(mutex_);
        // An activate is recorded as "(activate)" so both kinds can be checked for order in one
        // list.
        urls_.push_back(m.kind == Message::Kind::OpenURL ? m.url : "(activate)");
    }
    std::vector<std::string> urls()
    {
        std::lock_guard lock(mutex_);
        return urls_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> urls_;
};

TEST_F(HandOverTest, OneProgramPerFolderTakesALaterStartsURLAndRefusesBadMessagesUnharmed)
{
    Received received;
    std::unique_ptr<HandOverServer> server;
    std::string why;
    ASSERT_EQ(HandOverServer::start(dataFolder(), [&](const Message& m) { received.add(m); }, server, why),
              HandOverServer::Outcome::Listening)
        << why;
    // The socket must be readable and writable by its owner alone.
    struct stat st{};
    ASSERT_EQ(::stat(HandOverServer::socketPath(dataFolder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second start finds the first.
    std::unique_ptr<HandOverServer> second;
    // A second start on the same folder reports AnotherRuns and leaves its pointer empty.
    EXPECT_EQ(HandOverServer::start(dataFolder(), {}, second, why), HandOverServer::Outcome::AnotherRuns);
    EXPECT_FALSE(second);

    // Refused payloads are a space in the URL, 20000 bytes, control bytes and nothing at all. The
    // later hand-overs show the server still serves after them.
    for (const std::string& bad : {std::string("open-url https://a.example/x y"), std::string(20000, 'x'), std::string("\x01\x02"),
                                   std::string()}) {
        const std::string reply = HandOverServer::sendRaw(dataFolder(), bad);
        // rfind with position 0 is a prefix test.
        EXPECT_EQ(reply.rfind("refused: ", 0), 0u) << reply;
    }
    const std::string login = "sn4871203://authorize#access_token=abc";
    std::string answer;
    // By the time handOver returns true, the callback has already run.
    EXPECT_TRUE(HandOverServer::handOver(dataFolder(), Message{Message::Kind::OpenURL, login, {}}, answer)) << answer;
    EXPECT_EQ(received.urls(), std::vector<std::string>{login}) << "handed on by the time the later start is answered";
    // A default Message is an activate with no display.
    EXPECT_TRUE(HandOverServer::handOver(dataFolder(), Message{}, answer)) << answer;
    EXPECT_EQ(received.urls(), (std::vector<std::string>{login, "(activate)"}));

    // Once it ends, the folder is free and nobody answers.
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(HandOverServer::socketPath(dataFolder())));
    // An empty reply means no program answered.
    EXPECT_EQ(HandOverServer::sendRaw(dataFolder(), "activate"), "");
    EXPECT_EQ(HandOverServer::start(dataFolder(), {}, second, why), HandOverServer::Outcome::Listening);
}

// A running program that cannot do what a later start asks (a delivery without a display, asked for a
// window by a start without one) says why to the starter and receives nothing; the same start with a
// display is taken, its display with it.
TEST_F(HandOverTest, AStartTheProgramCannotServeIsDeclinedWithItsReason)
{
    std::mutex mutex;
    std::vector<Message> received;
    auto receive = [&](const Message& m) {
        std::lock_guard lock(mutex);
        received.push_back(m);
    };
    // An empty string accepts the message, and any other string is the reason sent back as a
    // refusal.
    auto decline = [](const Message& m) { return m.carriesDisplay() ? std::string() : std::string("no display to open a window on"); };
    std::unique_ptr<HandOverServer> server;
    std::string why;
    ASSERT_EQ(HandOverServer::start(dataFolder(), receive, server, why, decline), HandOverServer::Outcome::Listening) << why;

    std::string answer;
    // The refused message never reaches receive, which is why exactly one message is received in
    // the end.
    EXPECT_FALSE(HandOverServer::handOver(dataFolder(), Message{}, answer));
    EXPECT_EQ(answer, "refused: no display to open a window on");
    Message withDisplay;
    withDisplay.display = {{"DISPLAY", ":7"}, {"XAUTHORITY", "/run/user/1000/xauth"}};
    EXPECT_TRUE(HandOverServer::handOver(dataFolder(), withDisplay, answer)) << answer;
    // Held while reading, since receive takes the same lock.
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].display, withDisplay.display);
}

}  // namespace
