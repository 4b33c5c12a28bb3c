/*
 * Tests PulseDataSender against a local TLS TestCollector: reports are stored before upload,
 * deleted after a 200, and retried on triggers; uploads are capped while in flight, repeats are
 * merged, and the store is pruned to fifty blocks. Further cases cover dropping blocks on a key
 * change and applying or rejecting reply cookies. The fixture's startProcess wires the trust
 * anchor, endpoint, key, host and queue, and restart builds a fresh sender on the same data
 * folder. Every access to the sender goes through its queue, either synchronously with onQueue or
 * asynchronously with send.
 */
#include "analytics/PulseDataSender.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseHttpAsyncTask.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulseSession.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURLSession.h"
#include "tests/analytics/AnalyticsTestSupport.h"
#include "tests/support/PulseReportReader.h"
#include "tests/support/TestCollector.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kApiKey = "QW7PE9TMF1XXZQ7FJX8D";

// The host the sender asks for its key and background support. It answers with the key given to
// startProcess, and with true for background support.
class FakeFacade : public PulseDataSenderHost {
public:
    explicit FakeFacade(std::string key) : key(std::move(key)) {}
    std::string apiKey() const override { return key; }
    bool isBackgroundSupported() const override { return true; }
    std::string key;
};

Value::Data bytesOf(const std::string& text) { return Value::Data(text.begin(), text.end()); }

// A reply of type 286 carrying the cookies, and the closing field unless left out.
std::string cookieReply(const std::vector<std::pair<std::string, std::string>>& cookies, bool closed = true)
{
    // The cookie count and every length take a single byte here, so larger values would wrap.
    std::string body = {'\x01', '\x1e', 0, 0, 0, 0, 0, 0, 0, char(cookies.size())};
    for (const auto& [key, value] : cookies) {
        // Each key and value is preceded by a two-byte length whose first byte is zero.
        body += {0, char(key.size())};
        body += key;
        body += {0, char(value.size())};
        body += value;
    }
    // A zero-length pair closes the list. The malformed-reply test leaves it out.
    if (closed) body += {0, 0};
    return body;
}

class PulseDataSenderTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        collector = std::make_unique<TestCollector>(dataFolder() / "tls");
        startProcess(kApiKey);
    }

    void TearDown() override
    {
        // Releasing held replies first lets pending uploads end, so settle can see no running
        // task.
        collector->stopHolding();
        settle();
        TrxTest::TearDown();
        collector.reset();
    }

    // What a start of the agent sets up: trust anchor, endpoint, key, the queue and the sender.
    void startProcess(const std::string& key)
    {
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(collector->certificateFile());
        PulseNetworkUtil::setServerURL(collector->url());
        PulseGlobalVariableStorage::sharedInstance()->setApiKey(key);
        facade = std::make_shared<FakeFacade>(key);
        queue = dispatch_queue_create("org.pulseagent.session");
        // The setup runs on the sender's queue, like every later access.
        dispatch_sync(queue, [this] { PulseDataSender::setupInstanceWithQueue(queue, facade); });
    }

    // Ends the process (the sender and every shared instance) and starts the next on the same folder.
    void restart(const std::string& key = kApiKey)
    {
        settle();
        // resetAll drops the sender and every shared instance. Restoring the data folder lets the
        // next sender find the blocks the old one stored.
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Clock::setManual(startDate());
        startProcess(key);
    }

    template <class F>
    auto onQueue(F work)
    {
        // The result is value-initialised, then filled inside the synchronous block, so F must
        // return a default-constructible, assignable type.
        decltype(work(std::declval<PulseDataSender&>())) result{};
        dispatch_sync(queue, [&] { result = work(*PulseDataSender::instance()); });
        return result;
    }

    void send(const std::string& report)
    {
        // The report is captured by value because send returns before the block runs.
        dispatch_async(queue, [report] { PulseDataSender::instance()->sendSessionsData(bytesOf(report)); });
    }
    // Counts the index's unsent blocks under the current data key.
    size_t stored() { return onQueue([](PulseDataSender& s) { return s.dataIndex().notSentBlocksForDataKey(s.dataKey()).size(); }); }
    size_t running() { return onQueue([](PulseDataSender& s) { return s.runningTasks().size(); }); }

    // Runs the main loop until the condition holds (evaluated between passes).
    void waitFor(const std::function<bool()>& condition, const char* what)
    {
        ASSERT_TRUE(runMainLoopUntil(what, condition));
    }
    // Until no upload runs and the queue is idle.
    void settle()
    {
        // After resetAll there may be no sender, and running() would then use a null instance.
        if (!PulseDataSender::instance()) return;
        EXPECT_TRUE(runMainLoopUntil("the uploads' end", [&] { return running() == 0; })) << "uploads still running";
        // One more pass with no wait, so completion work already posted to the main loop runs.
        NSRunLoop::mainRunLoop()->runFor(0);
    }
    size_t blockFiles() const
    {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(PulseUtil::filePathDirectory())) {
            // Block files are told apart by their 36-character names, the length of a generated
            // GUID.
            if (entry.path().filename().string().size() == 36) ++count;
        }
        return count;
    }

    std::unique_ptr<TestCollector> collector;
    std::shared_ptr<FakeFacade> facade;
    dispatch_queue_t queue;
};

TEST_F(PulseDataSenderTest, AReportIsStoredPostedAndDeletedAfterATwoHundred)
{
    EXPECT_FALSE(onQueue([](PulseDataSender& s) { return s.everSentReportSuccessfully(); }));
    // Held replies keep the POST pending, so the state between upload and reply can be checked.
    collector->holdReplies();
    send("report one");
    waitFor([&] { return collector->heldReplies() == 1; }, "the POST");
    EXPECT_EQ(stored(), 1u) << "stored before it is sent";
    EXPECT_EQ(blockFiles(), 1u);
    collector->releaseReply();
    waitFor([&] { return running() == 0; }, "the reply");
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(blockFiles(), 0u);
    const auto requests = collector->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/octet-stream");
    // No reply has set cookies yet.
    EXPECT_EQ(requests[0].header("Cookie"), "");
    EXPECT_EQ(requests[0].body, "report one");
    EXPECT_TRUE(onQueue([](PulseDataSender& s) { return s.everSentReportSuccessfully(); }));

    restart();
    // The success flag is read back from storage by the new sender.
    EXPECT_TRUE(onQueue([](PulseDataSender& s) { return s.everSentReportSuccessfully(); })) << "outlives the sender";
}

TEST_F(PulseDataSenderTest, AFailedReportStaysStoredAndGoesAgainAtTheNextTrigger)
{
    // One second, so the /slow case, whose replies are held, fails quickly as a timeout.
    PulseHttpAsyncTask::setDefaultTimeout(1);
    collector->server().holdReplies("/slow");
    struct Case {
        const char* name;
        int status;
        std::string url;
    };
    // The failures are a server error, a non-200 success status, a refused connection on a closed
    // port, and a timeout.
    const Case cases[] = {
        {"500", 500, collector->url()},   // the first: nothing was ever accepted before it
        {"304", 304, collector->url()},
        {"refused", 200, "https://127.0.0.1:" + std::to_string(closedPort()) + "/aas.do"},
        {"timeout", 200, collector->server().origin() + "/slow"},
    };
    for (const Case& c : cases) {
        collector->setReply({c.status, ""});
        PulseNetworkUtil::setServerURL(c.url);
        send(std::string("report ") + c.name);
        settle();
        EXPECT_EQ(stored(), 1u) << "case " << c.name;
        if (c.status == 500) {
            EXPECT_FALSE(onQueue([](PulseDataSender& s) { return s.everSentReportSuccessfully(); }));
        }

        // Trigger: a network change.
        collector->setReply({200, ""});
        PulseNetworkUtil::setServerURL(collector->url());
        // A network-status change makes the sender retry its stored blocks.
        NSNotificationCenter::defaultCenter()->postNotificationName(PulseNetworkStatusChangedNotification,
                                                                    PulseNetworkUtil::notificationObject());
        waitFor([&] { return stored() == 0 && running() == 0; }, c.name);
        EXPECT_EQ(collector->reports().back(), std::string("report ") + c.name) << "case " << c.name;
    }

    // Trigger: another block's success.
    collector->setReply({500, ""});
    send("early");
    settle();
    collector->setReply({200, ""});
    // The success of "late" triggers a resend of "early", so both leave the store.
    send("late");
    waitFor([&] { return stored() == 0 && running() == 0; }, "both after the success");
    // Trigger: a new sender on the same folder.
    collector->setReply({500, ""});
    send("left over");
    settle();
    collector->setReply({200, ""});
    // A new sender on the same folder sends what the old one left stored.
    restart();
    waitFor([&] { return stored() == 0 && running() == 0; }, "the left-over report");
    EXPECT_EQ(collector->reports().back(), "left over");
}

TEST_F(PulseDataSenderTest, ABlockInFlightIsNeverSentTwiceAndATenthWaitsOnDisk)
{
    collector->holdReplies();
    for (int i = 0; i < 10; ++i) send("report " + std::to_string(i));
    // At most nine uploads run at once, so the tenth report is stored but not started.
    waitFor([&] { return collector->heldReplies() == 9; }, "nine uploads");
    EXPECT_EQ(stored(), 10u);
    EXPECT_EQ(running(), 9u);
    NSNotificationCenter::defaultCenter()->postNotificationName(PulseNetworkStatusChangedNotification,
                                                                PulseNetworkUtil::notificationObject());
    EXPECT_EQ(running(), 9u) << "the window is closed";

    // One reply ends one task, which frees the slot the tenth report takes.
    collector->releaseReply();
    waitFor([&] { return collector->requests().size() == 10; }, "the tenth report");
    collector->stopHolding();
    waitFor([&] { return stored() == 0 && running() == 0; }, "every reply");
    std::map<std::string, int> sent;
    for (const auto& body : collector->reports()) ++sent[body];
    EXPECT_EQ(sent.size(), 10u);
    // Each of the ten bodies was posted exactly once, so no block went twice.
    for (const auto& [body, times] : sent) EXPECT_EQ(times, 1) << body;
}

// The same bytes handed over again are the same report: one block, one upload, whether the first is on
// its way, waits stored after a failure, or a store holds the report twice from before.
TEST_F(PulseDataSenderTest, TheSameReportHandedOverAgainIsStoredAndSentOnce)
{
    collector->holdReplies();
    send("on its way");
    waitFor([&] { return collector->heldReplies() == 1; }, "the first upload");
    // Identical bytes while the first upload runs add neither a block nor a task.
    send("on its way");
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(running(), 1u) << "not started a second time";
    collector->stopHolding();
    settle();

    collector->setReply({500, ""});
    send("waiting");
    settle();
    collector->setReply({200, ""});
    // Handing over bytes that already wait in the store sends that block at once, which makes two
    // posts of "waiting" in total.
    send("waiting");
    waitFor([&] { return stored() == 0 && running() == 0; }, "the stored report, sent at once");
    EXPECT_EQ(blockFiles(), 0u);

    collector->setReply({500, ""});
    // storeData is called directly, so no upload starts. The duplicate write still makes its own
    // file, which is why three files are counted.
    onQueue([](PulseDataSender& s) {
        (void)s.storeData(bytesOf("stored twice"));
        (void)s.storeData(bytesOf("stored once"));
        // Returned only so that onQueue gets a non-void result type.
        return s.storeData(bytesOf("stored twice"));
    });
    EXPECT_EQ(blockFiles(), 3u);
    collector->setReply({200, ""});
    restart();
    settle();
    // After the restart both files of "stored twice" are gone, yet it was posted once.
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(blockFiles(), 0u);

    std::map<std::string, int> sent;
    for (const auto& body : collector->reports()) ++sent[body];
    EXPECT_EQ(sent, (std::map<std::string, int>{{"on its way", 1}, {"waiting", 2}, {"stored twice", 1}, {"stored once", 1}}))
        << "\"waiting\": refused once, then accepted once";
}

TEST_F(PulseDataSenderTest, OnceEveryTaskEndedTheNewestFiftyBlocksStay)
{
    std::vector<std::string> identifiers = onQueue([](PulseDataSender& s) {
        std::vector<std::string> made;
        // storeData's identifier is dereferenced unchecked here; each one names the block's file.
        for (int i = 0; i < 51; ++i) made.push_back(*s.storeData(bytesOf("block " + std::to_string(i))));
        return made;
    });
    // Fifty-one blocks stay while no task has ended.
    EXPECT_EQ(stored(), 51u) << "the limit applies only once the tasks have ended";
    collector->setReply({500, ""});
    // A failing upload of the newest block. When it ends, pruning keeps the fifty newest, so block
    // 0 is deleted and block 1 stays.
    dispatch_async(queue, [id = identifiers.back()] { PulseDataSender::instance()->sendData(bytesOf("block 50"), id); });
    settle();
    EXPECT_EQ(stored(), 50u);
    EXPECT_EQ(blockFiles(), 50u);
    EXPECT_FALSE(fs::exists(PulseUtil::filePathDirectory() + "/" + identifiers.front())) << "the oldest goes";
    EXPECT_TRUE(fs::exists(PulseUtil::filePathDirectory() + "/" + identifiers[1]));
}

TEST_F(PulseDataSenderTest, ANewApiKeyDropsTheOldKeysBlocks)
{
    collector->setReply({500, ""});
    send("old key's report");
    settle();
    EXPECT_EQ(blockFiles(), 1u);
    // The new key drops the old key's block without sending it; the only post is the earlier
    // refused one.
    restart("ANOTHERKEY0123456789");
    EXPECT_EQ(stored(), 0u);
    EXPECT_EQ(blockFiles(), 0u);
    EXPECT_EQ(collector->reports().size(), 1u);
}

TEST_F(PulseDataSenderTest, RepliesSetAndRemoveTheCookiesThatTheNextReportCarries)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    // This reply's cookie list sets two cookies in the global storage.
    collector->setReply({200, cookieReply({{"id", "42"}, {"zone", "eu"}})});
    send("first");
    settle();
    EXPECT_EQ(settings->persistentCookiesMap(), (PulseCookieMap{{bytesOf("id"), bytesOf("42")}, {bytesOf("zone"), bytesOf("eu")}}));

    collector->setReply({200, cookieReply({{"zone", ""}})});
    auto session = PulseSession::sessionWithAPIKey(kApiKey, "1", NSDate::date());
    // A real session report, so the reader can see which cookies the upload carried.
    dispatch_async(queue, [session] { PulseDataSender::instance()->sendSessionsData(*session->dataForSessions({session})); });
    settle();
    auto report = PulseReportReader::read(collector->reports().back());
    ASSERT_TRUE(report);
    // The report carries the cookies known before this reply.
    EXPECT_EQ(report->cookies, (std::vector<std::pair<std::string, std::string>>{{"id", "42"}, {"zone", "eu"}}));
    EXPECT_EQ(settings->persistentCookiesMap(), (PulseCookieMap{{bytesOf("id"), bytesOf("42")}})) << "an empty value removes";

    restart();
    EXPECT_EQ(PulseGlobalVariableStorage::sharedInstance()->persistentCookiesMap(), (PulseCookieMap{{bytesOf("id"), bytesOf("42")}}))
        << "kept on disk";
    // A reply without a cookie list clears the map in memory, though the restart showed the
    // cookies were kept on disk.
    collector->setReply({200, ""});
    send("empty reply");
    settle();
    EXPECT_TRUE(PulseGlobalVariableStorage::sharedInstance()->persistentCookiesMap().empty()) << "forgotten in memory";
}

TEST_F(PulseDataSenderTest, AMalformedReplyEndsTheParseWithoutASaveAndWithoutAResend)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    // The cookies file's write time shows whether a reply caused a save.
    const std::string cookiesFile = *settings->persistentCookiesFilePath();
    struct Case {
        const char* name;
        std::string body;
    };
    std::string negative = cookieReply({{"k", "v"}});
    // Byte 10 is the first of the key's two length bytes, so the length reads as negative.
    negative[10] = '\xff';   // the key's length
    const Case cases[] = {
        {"negative length", negative},
        {"past the end", cookieReply({{"key", "value"}}).substr(0, 14)},
        {"no trailing field", cookieReply({{"k", "v"}}, false)},
        {"another chunk type", std::string("\x01\x1f\0\0\0\0\0\0\0\0\0\0", 12)},
    };
    for (const Case& c : cases) {
        const auto before = fs::last_write_time(cookiesFile);
        const size_t posts = collector->reports().size();
        collector->setReply({200, c.body});
        send(c.name);
        settle();
        // The reply was a 200, so the block is deleted despite the faulty body, and it is not
        // posted again.
        EXPECT_EQ(stored(), 0u) << "case " << c.name;
        EXPECT_EQ(collector->reports().size(), posts + 1) << "case " << c.name;
        EXPECT_EQ(fs::last_write_time(cookiesFile), before) << "case " << c.name;
    }
    // The "no trailing field" case reads k=v before it fails, and that cookie stays even though
    // nothing is saved.
    EXPECT_EQ(settings->persistentCookiesMap().count(bytesOf("k")), 1u) << "a cookie read before the fault stays in memory";
}

}  // namespace
