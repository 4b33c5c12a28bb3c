#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/HandOver.h"
#include "tests/support/TestSupport.h"

namespace {

using HandOverTest = TrxTest;
using HandOverMessage::Message;

TEST_F(HandOverTest, MessagesAreReadStrictly)
{
    struct Case {
        std::string bytes;
        bool taken;
        std::string url;   // when taken as an open-url
    };
    const std::string login = "sn4871203://authorize#access_token=abc&expires_in=0&user_id=7";
    const Case cases[] = {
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
        EXPECT_EQ(message.has_value(), c.taken) << "case " << c.bytes.substr(0, 60);
        if (!message) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(message->kind == Message::Kind::OpenURL, !c.url.empty());
        EXPECT_EQ(message->url, c.url);
        // What a later start writes is read back as it was.
        std::string again;
        EXPECT_EQ(HandOverMessage::parse(HandOverMessage::encode(*message), again)->url, c.url);
    }
}

// A message of kMaxMessage bytes, its line end counted, is taken; one byte more is refused for its
// length, whole, by the reader and by the running program, never cut to the bound and taken.
TEST_F(HandOverTest, AMessageJustPastTheLengthBoundIsRefusedForItsLength)
{
    const std::string start = "open-url https://a.example/";
    const std::string atBound = start + std::string(HandOverMessage::kMaxMessage - start.size() - 1, 'a') + "\n";
    const std::string pastBound = start + std::string(HandOverMessage::kMaxMessage - start.size(), 'a') + "\n";
    ASSERT_EQ(atBound.size(), HandOverMessage::kMaxMessage);
    const std::string lengthRefusal = "the message is longer than " + std::to_string(HandOverMessage::kMaxMessage) + " bytes";

    std::string why;
    EXPECT_TRUE(HandOverMessage::parse(atBound, why)) << why;
    EXPECT_FALSE(HandOverMessage::parse(pastBound, why));
    EXPECT_EQ(why, lengthRefusal);

    std::unique_ptr<HandOverServer> server;
    ASSERT_EQ(HandOverServer::start(dataFolder(), [](const Message&) {}, server, why), HandOverServer::Outcome::Listening) << why;
    EXPECT_EQ(HandOverServer::sendRaw(dataFolder(), atBound), "ok\n");
    EXPECT_EQ(HandOverServer::sendRaw(dataFolder(), pastBound), "refused: " + lengthRefusal + "\n");
}

class Received {
public:
    void add(const Message& m)
    {
        std::lock_guard lock(mutex_);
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
    struct stat st{};
    ASSERT_EQ(::stat(HandOverServer::socketPath(dataFolder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second start finds the first.
    std::unique_ptr<HandOverServer> second;
    EXPECT_EQ(HandOverServer::start(dataFolder(), {}, second, why), HandOverServer::Outcome::AnotherRuns);
    EXPECT_FALSE(second);

    for (const std::string& bad : {std::string("open-url https://a.example/x y"), std::string(20000, 'x'), std::string("\x01\x02"),
                                   std::string()}) {
        const std::string reply = HandOverServer::sendRaw(dataFolder(), bad);
        EXPECT_EQ(reply.rfind("refused: ", 0), 0u) << reply;
    }
    const std::string login = "sn4871203://authorize#access_token=abc";
    std::string answer;
    EXPECT_TRUE(HandOverServer::handOver(dataFolder(), Message{Message::Kind::OpenURL, login}, answer)) << answer;
    EXPECT_EQ(received.urls(), std::vector<std::string>{login}) << "handed on by the time the later start is answered";
    EXPECT_TRUE(HandOverServer::handOver(dataFolder(), Message{}, answer)) << answer;
    EXPECT_EQ(received.urls(), (std::vector<std::string>{login, "(activate)"}));

    // Once it ends, the folder is free and nobody answers.
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(HandOverServer::socketPath(dataFolder())));
    EXPECT_EQ(HandOverServer::sendRaw(dataFolder(), "activate"), "");
    EXPECT_EQ(HandOverServer::start(dataFolder(), {}, second, why), HandOverServer::Outcome::Listening);
}

}  // namespace
